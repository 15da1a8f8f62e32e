// The fleet export's throughput beside the JSON document's, all in this one
// process: the reports in a folder are read file by file as `tovdump --json`
// does (the JSON made, then discarded) and exported with `tovdump export
// --sqlite` and `--format=jsonl` into a scratch folder; each is timed and
// given as MB of report files per second, by the clock and by the process's
// processor time (which a busy machine does not stretch). bench/fleet_bench.py
// runs it beside the same commands run as processes.
//
//     fleet_export_bench REPORTS_DIR SCRATCH_DIR
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "tools/tovdump/tovdump_cli.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Output that goes nowhere, so the JSON is made but not written.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
double CpuSeconds(std::clock_t start) { return double(std::clock() - start) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fleet_export_bench REPORTS_DIR SCRATCH_DIR\n");
    return 2;
  }
  const fs::path dir = argv[2];
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> files;
  double mb = 0;
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    files.push_back(entry.path().string());
    mb += entry.file_size() / 1e6;
  }
  std::sort(files.begin(), files.end());
  std::printf("in one process, %zu reports, %.1f MB:\n", files.size(), mb);

  NullBuffer nothing;
  std::ostream null(&nothing);
  std::ostringstream err;
  auto start = Clock::now();
  std::clock_t cpu = std::clock();
  for (const std::string& file : files) {
    if (tovdump::RunTovdump({file}, null, err) != 0) {
      std::fprintf(stderr, "%s", err.str().c_str());
      return 1;
    }
  }
  const double json = Seconds(start), jsonCpu = CpuSeconds(cpu);
  std::printf("  JSON document, file by file: %.2f s = %.1f MB/s (processor: %.2f s = %.1f MB/s)\n", json, mb / json,
              jsonCpu, mb / jsonCpu);

  const struct {
    const char* pszName;
    std::vector<std::string> args;
  } exports[] = {
      {"export --sqlite", {"export", "--sqlite", (dir / "fleet.db").string()}},
      {"export --format=jsonl", {"export", "--format=jsonl", (dir / "jsonl").string()}},
  };
  for (const auto& e : exports) {
    std::vector<std::string> args = e.args;
    args.insert(args.end(), files.begin(), files.end());
    std::ostringstream out;
    start = Clock::now();
    cpu = std::clock();
    const int nStatus = tovdump::RunTovdump(args, out, err);
    const double seconds = Seconds(start), cpuSeconds = CpuSeconds(cpu);
    std::printf("  %s: %.2f s = %.1f MB/s (processor: %.2f s = %.1f MB/s); %.2f of the JSON document's throughput "
                "by the clock, %.2f by processor time; %s",
                e.pszName, seconds, mb / seconds, cpuSeconds, mb / cpuSeconds, json / seconds, jsonCpu / cpuSeconds,
                out.str().c_str());
    if (nStatus != 0) {
      std::fprintf(stderr, "%s", err.str().c_str());
      return 1;
    }
  }
  fs::remove_all(dir);
  return 0;
}
