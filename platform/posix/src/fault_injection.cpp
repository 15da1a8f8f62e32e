/*
 * Makes one chosen platform operation, or one memory allocation, fail on a given call, or counts
 * calls of every operation, as set by a plan parsed from text such as the TOV_FAULT variable.
 * ParseFaultPlan turns the text into a FaultPlan, and InstallFaultPlan publishes it through the
 * atomic mode. Each wrapped operation then asks FaultFires, and each allocation asks
 * AllocationFaultFires, whether it should fail. Both share one call counter that is reset on each
 * install, and a once-only flag that reports the first injected failure on standard error. In
 * count mode a mutex-guarded map tallies calls per operation, and PrintCounts reports them at
 * exit.
 */
#include "platform/posix/src/fault_injection.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "win32_api.h"

namespace tov::posix {

namespace {

// kNone checks nothing, kOperation fails one named operation, kAllocation fails one allocation,
// and kCount only tallies calls.
enum class Mode { kNone, kOperation, kAllocation, kCount };

std::atomic<Mode> g_mode{Mode::kNone};
FaultPlan g_plan;                  // written only while no other thread runs
std::atomic<long long> g_calls{0};  // calls of the planned operation, or allocations
// Counts the faults that fired; only its first increment prints the report, and FaultsFired reads
// it.
std::atomic<long long> g_fired{0};

std::mutex g_count_mutex;
// Made on the first count install and never deleted here, so PrintCounts can still read it when
// run from atexit.
std::map<std::string, long long, std::less<>>* g_counts = nullptr;  // kept for the exit report

// What a failing call reports, as its platform namesake does when it fails
// for a reason the caller cannot foresee (no memory, access refused, a
// handle that went stale). 0: the operation cannot fail on the platform.
// Operations not listed report ERROR_ACCESS_DENIED; the configuration
// manager's operations return CR_FAILURE whatever this says.
struct FailureCode {
  const char* operation;
  DWORD code;
};
constexpr FailureCode kFailureCodes[] = {
    {"GetACP", 0},
    {"GetSystemInfo", 0},
    {"GetVersion", 0},
    {"RegQueryValueExA", ERROR_FILE_NOT_FOUND},
    {"RegCloseKey", ERROR_INVALID_HANDLE},
    {"CloseServiceHandle", ERROR_INVALID_HANDLE},
    {"CloseEventLog", ERROR_INVALID_HANDLE},
    {"CloseHandle", ERROR_INVALID_HANDLE},
    {"FreeLibrary", ERROR_INVALID_HANDLE},
    {"SetEvent", ERROR_INVALID_HANDLE},
    {"ResetEvent", ERROR_INVALID_HANDLE},
    {"WaitForSingleObject", ERROR_INVALID_HANDLE},
    {"ResumeThread", ERROR_INVALID_HANDLE},
    {"SetThreadPriority", ERROR_INVALID_HANDLE},
    {"GetExitCodeThread", ERROR_INVALID_HANDLE},
    {"SetupCloseFileQueue", ERROR_INVALID_HANDLE},
    {"SetupDiDestroyDeviceInfoList", ERROR_INVALID_HANDLE},
    {"CreateEventA", ERROR_NOT_ENOUGH_MEMORY},
    {"CreateThread", ERROR_NOT_ENOUGH_MEMORY},
    {"_beginthreadex", ERROR_NOT_ENOUGH_MEMORY},
    {"InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY},
    {"DialogBoxParamA", ERROR_NOT_ENOUGH_MEMORY},
    {"SetupDiCreateDeviceInfoList", ERROR_NOT_ENOUGH_MEMORY},
    {"SetupOpenFileQueue", ERROR_NOT_ENOUGH_MEMORY},
    {"ExpandEnvironmentStringsA", ERROR_NOT_ENOUGH_MEMORY},
    {"MultiByteToWideChar", ERROR_INVALID_PARAMETER},
    {"LoadLibraryA", ERROR_MOD_NOT_FOUND},
    {"LoadLibraryExA", ERROR_MOD_NOT_FOUND},
    {"GetProcAddress", ERROR_PROC_NOT_FOUND},
    {"GetFileAttributesA", ERROR_FILE_NOT_FOUND},
    {"GetFileVersionInfoSizeA", ERROR_RESOURCE_TYPE_NOT_FOUND},
    {"GetFileVersionInfoA", ERROR_RESOURCE_TYPE_NOT_FOUND},
    {"VerQueryValueA", ERROR_RESOURCE_TYPE_NOT_FOUND},
    {"FormatMessageA", ERROR_MR_MID_NOT_FOUND},
    {"LookupAccountSidA", ERROR_NONE_MAPPED},
    {"StgCreateStorageEx", static_cast<DWORD>(STG_E_ACCESSDENIED)},
    {"IStorage::CreateStream", static_cast<DWORD>(STG_E_MEDIUMFULL)},
    {"IStream::Write", static_cast<DWORD>(STG_E_MEDIUMFULL)},
    {"IStorage::Commit", static_cast<DWORD>(STG_E_MEDIUMFULL)},
};

DWORD FailureCodeOf(std::string_view operation) {
  for (const FailureCode& f : kFailureCodes) {
    // A linear scan that compares a string_view with each C string, so finding a code allocates
    // nothing.
    if (operation == f.operation) return f.code;
  }
  return ERROR_ACCESS_DENIED;
}

// Said once per process on standard error, without allocating: the walk that
// drives the program learns from it that the fault was met.
void TellFired(const char* what, long long call) {
  // fetch_add returns the old count, so only the first fault that fires prints; later ones only
  // count.
  if (g_fired.fetch_add(1) != 0) return;
  char line[160];
  // A stack buffer and write() keep the report off the heap, which matters when the failing call
  // is itself an allocation. The call number printed is the plan's, which for an onward plan is
  // the first call that fails.
  int n = std::snprintf(line, sizeof line, "tov: injected fault: %s fails at call %lld%s\n", what,
                        call, g_plan.onward ? " and after" : "");
  if (n > 0) {
    // snprintf returns the length it wanted, so when the line was cut, only the stored bytes minus
    // the NUL are written.
    ssize_t ignored = write(STDERR_FILENO, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
    (void)ignored;
  }
}

void PrintCounts() {
  std::lock_guard<std::mutex> lock(g_count_mutex);
  if (g_counts == nullptr) return;
  // std::map yields the operations in name order.
  for (const auto& [operation, calls] : *g_counts) {
    std::fprintf(stderr, "tov: calls: %s %lld\n", operation.c_str(), calls);
  }
  std::fprintf(stderr, "tov: calls: alloc %lld\n", g_calls.load());
}

}  // namespace

bool ParseFaultPlan(std::string_view text, FaultPlan* plan, std::string* error) {
  if (text == "count") {
    *plan = FaultPlan{"count", 0, false};
    return true;
  }
  // The split is at the last colon, so names containing :: still parse: IStorage::Commit:2 gives
  // the operation IStorage::Commit and call 2.
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    *error = "expected <operation>:<N>, <operation>:<N>+, alloc:<N> or count";
    return false;
  }
  std::string_view number = text.substr(colon + 1);
  // A trailing + makes every call from the nth onward fail: GetProcAddress:3+ fails calls 3, 4, 5
  // and on.
  bool onward = !number.empty() && number.back() == '+';
  if (onward) number.remove_suffix(1);
  long long nth = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), nth);
  // from_chars must consume every character and the result must be at least 1, so an empty number,
  // 2x and 0 are all refused.
  if (ec != std::errc() || end != number.data() + number.size() || nth < 1) {
    *error = "the call number must be a whole number from 1";
    return false;
  }
  std::string_view operation = text.substr(0, colon);
  // AllocationFaultFires fails a single call only, so alloc:<N>+ is refused rather than quietly
  // read as alloc:<N>.
  if (operation == "alloc" && onward) {
    *error = "only one allocation can be made to fail";
    return false;
  }
  *plan = FaultPlan{std::string(operation), nth, onward};
  return true;
}

void InstallFaultPlan(const FaultPlan& plan) {
  // The mode goes to kNone before the plan and counters change and is set last, so a check made in
  // between sees no plan.
  g_mode = Mode::kNone;
  g_plan = plan;
  g_calls = 0;
  g_fired = 0;
  if (plan.operation == "count") {
    std::lock_guard<std::mutex> lock(g_count_mutex);
    // The map must exist before the mode becomes kCount, because FaultFires dereferences it in
    // that mode without a null check.
    if (g_counts == nullptr) g_counts = new std::map<std::string, long long, std::less<>>();
    g_counts->clear();
    g_mode = Mode::kCount;
  } else {
    g_mode = plan.operation == "alloc" ? Mode::kAllocation : Mode::kOperation;
  }
}

void ClearFaultPlan() {
  // Leaves g_plan and the count map in place; with the mode at kNone, FaultFires reads neither.
  g_mode = Mode::kNone;
  g_calls = 0;
  g_fired = 0;
}

bool InstallFaultPlanFromEnvironment(std::string* error) {
  const char* text = std::getenv("TOV_FAULT");
  // An unset or empty variable leaves whatever plan is installed and reports success.
  if (text == nullptr || *text == '\0') return true;
  FaultPlan plan;
  if (!ParseFaultPlan(text, &plan, error)) {
    *error = "TOV_FAULT=" + std::string(text) + ": " + *error;
    return false;
  }
  InstallFaultPlan(plan);
  // Counts are printed at exit only for plans taken from the environment; InstallFaultPlan on its
  // own registers nothing.
  if (plan.operation == "count") std::atexit(PrintCounts);
  return true;
}

bool FaultFires(const char* operation, DWORD* code) {
  // A relaxed load is enough because the plan was written before any other thread started.
  Mode mode = g_mode.load(std::memory_order_relaxed);
  if (mode == Mode::kCount) {
    std::lock_guard<std::mutex> lock(g_count_mutex);
    auto it = g_counts->find(operation);
    // std::less<> lets the lookup take the C string directly, so a std::string key is built only
    // on an operation's first call.
    if (it == g_counts->end()) it = g_counts->emplace(operation, 0).first;
    ++it->second;
    return false;
  }
  if (mode != Mode::kOperation || g_plan.operation != operation) return false;
  DWORD failure = FailureCodeOf(operation);
  // Operations whose code is 0 never fail and do not advance the counter.
  if (failure == 0) return false;
  long long call = g_calls.fetch_add(1) + 1;
  // With nth 3, calls 1 and 2 pass, call 3 fails, and calls 4 onward pass unless the plan is
  // onward.
  if (call < g_plan.nth || (call > g_plan.nth && !g_plan.onward)) return false;
  TellFired(operation, g_plan.nth);
  // The code also goes to SetLastError for callers that read it; code may be null for callers that
  // need only the boolean.
  SetLastError(failure);
  if (code != nullptr) *code = failure;
  return true;
}

bool AllocationFaultFires() {
  Mode mode = g_mode.load(std::memory_order_relaxed);
  if (mode == Mode::kCount) {
    // In count mode, allocations are tallied in g_calls without the mutex, and PrintCounts reports
    // that total as alloc.
    g_calls.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (mode != Mode::kAllocation) return false;
  // Exactly the nth allocation since install fails: with nth 2, the first passes, the second fails
  // and the rest pass.
  if (g_calls.fetch_add(1) + 1 != g_plan.nth) return false;
  TellFired("alloc", g_plan.nth);
  return true;
}

long long FaultsFired() { return g_fired.load(); }

}  // namespace tov::posix
