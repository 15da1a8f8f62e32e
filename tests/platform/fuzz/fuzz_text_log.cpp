// libFuzzer target over the text logs: the input is the general log and,
// after its first NUL, the authentication log, read as the System, Security
// and Norvan logs at a fixed time. Each line of the input is also taken
// apart by the line parser on its own. What they give keeps within its
// bounds: the parts lie inside the line, the numbers in their ranges, a log
// holds at most 200 entries that a record can hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/machine/live/live_eventlogs.h"
#include "platform/machine/live/syslog_line.h"
#include "tests/platform/fuzz/fuzz_root.h"

namespace {

using namespace tov::machine::live;

// 2026-01-05 12:00:00 UTC.
constexpr int64_t kNow = 1767614400;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool Inside(std::string_view part, std::string_view line) {
  return part.empty() || (part.data() >= line.data() &&
                          part.data() + part.size() <= line.data() + line.size());
}

void CheckLine(std::string_view text) {
  std::optional<SyslogLine> line = ParseSyslogLine(text);
  if (!line) return;
  Check(Inside(line->host, text) && Inside(line->program, text) && Inside(line->message, text));
  Check(line->facility >= -1 && line->facility < kFacilityCount);
  Check(line->severity >= -1 && line->severity <= 7);
  Check(line->time.month >= 1 && line->time.month <= 12 && line->time.day >= 1 &&
        line->time.day <= 31);
  if (std::optional<int64_t> seconds = SyslogSeconds(line->time, kNow)) {
    Check(*seconds >= 0 && *seconds <= int64_t{0xFFFFFFFF});
    if (line->time.year == 0) Check(*seconds <= kNow + 86400);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "UTC0", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= input.size();) {
    size_t end = std::min(input.find('\n', at), input.size());
    CheckLine(input.substr(at, end - at));
    at = end + 1;
  }

  auto [general, auth] = tov::fuzz::SplitAtNul(input);
  tov::fuzz::WriteFile("/var/log/syslog", general);
  tov::fuzz::WriteFile("/var/log/auth.log", auth);
  LogEntries logs = ReadTextLogs(LiveRoot{tov::fuzz::FuzzRoot()}, kNow);
  for (const char* name : {"System", "Security", "Norvan"}) {
    const std::vector<LogEntry>& entries = logs[name];
    Check(entries.size() <= kEntriesPerLog);
    for (const LogEntry& e : entries) {
      Check(e.time >= 0 && e.time <= int64_t{0xFFFFFFFF});
      Check(e.priority >= 0 && e.priority <= 7 && e.facility < kFacilityCount);
      Check(!e.source.empty() && e.source.size() <= 255 && e.computer.size() <= 255);
      for (const std::string* text : {&e.source, &e.computer, &e.message}) {
        Check(text->find('\0') == std::string::npos);  // a record's strings end at a NUL
      }
      Check(!e.uid);  // a text log names no user
    }
  }
  return 0;
}
