// The export into JSON lines, on both builds: one line per row, the
// report's identity first on each, a folder that keeps each report once
// across runs, and folders it must not write into. Also the export's usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fleet_reports.h"
#include "hostile_files.h"
#include "test_files.h"
#include "tools/tovdump/fleet_sinks.h"

namespace tovdump::test {
namespace {

// Lines come without their newline. A missing file gives an empty list, because getline fails at
// once on a stream that did not open.
std::vector<std::string> FileLines(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class FleetJsonLinesTest : public ::testing::Test {
 protected:
  // The folder is removed before and after each case, so the export always starts from a missing
  // folder.
  void SetUp() override { std::filesystem::remove_all(dir); }
  void TearDown() override { SetUp(); }

  std::string WriteReport(size_t n) {
    // 10 devices, 3 services and 4 events; the file name carries n, so each report gets its own
    // path.
    auto report = MakeFleetReport(n, {10, 3, 4});
    const std::string path = ScratchPath("jsonl_" + std::to_string(n));
    EXPECT_TRUE(WriteCompoundFile(path, StoreReport(*report)));
    return path;
  }
  std::vector<std::string> Table(const char* pszTable) { return FileLines(dir + "/" + pszTable + ".jsonl"); }

  // Named by the test, as ctest runs the cases side by side.
  const std::string dir = ScratchPath(TestName() + "_dir");
};

TEST_F(FleetJsonLinesTest, AFolderKeepsEachReportOnceAcrossRuns) {
  const std::string a = WriteReport(0), b = WriteReport(1), c = WriteReport(2);
  RunResult r = RunCommand({"export", "--format=jsonl", dir, a, b});
  ASSERT_EQ(r.nStatus, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "loaded 2 reports (0 damaged), 0 already there\n");
  const std::vector<std::string> reports = Table("reports");
  ASSERT_EQ(reports.size(), 2u);
  // Every row of every table starts with its report's identity.
  const std::string idA = reports[0].substr(0, 80), idB = reports[1].substr(0, 80);
  EXPECT_EQ(idA.substr(0, 15), "{\"report_id\": \"");
  EXPECT_NE(idA, idB);
  // Each report adds 10 device rows and 5 stream rows, which gives the counts here and the 30 and
  // 15 after the second run.
  EXPECT_EQ(Table("devices").size(), 20u);
  EXPECT_EQ(Table("streams").size(), 10u);
  for (const char* pszTable : {"streams", "devices", "hardware_ids", "log_confs", "resources", "services", "events"}) {
    for (const std::string& line : Table(pszTable)) {
      ASSERT_TRUE(line.compare(0, 80, idA) == 0 || line.compare(0, 80, idB) == 0) << pszTable << ": " << line;
    }
  }

  // a and b are in the folder already, so only c is loaded, and every table grows by exactly one
  // report's rows.
  r = RunCommand({"export", "--format=jsonl", dir, b, c, a});
  ASSERT_EQ(r.nStatus, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "loaded 1 report (0 damaged), 2 already there\n");
  EXPECT_EQ(Table("reports").size(), 3u);
  EXPECT_EQ(Table("devices").size(), 30u);
  EXPECT_EQ(Table("streams").size(), 15u);
}

TEST_F(FleetJsonLinesTest, FoldersItMustNotWriteIntoAreRefusedUntouched) {
  const std::string report = WriteReport(3);
  const struct {
    const char* pszCase;
    const char* pszFile;
    const char* pszBytes;
    const char* pszMessage;
  } cases[] = {
      {"a cut-off line", "devices.jsonl", "{\"report_id\": \"ab\"}\n{\"report_", "/devices.jsonl ends in a cut-off line"},
      {"another program's table", "reports.jsonl", "{\"id\": 1}\n",
       "/reports.jsonl is not a table of tovdump's fleet export"},
  };
  for (const auto& c : cases) {
    // Called directly to empty the folder between cases, since the fixture's own SetUp runs once
    // per test.
    SetUp();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + c.pszFile;
    const std::string bytes = c.pszBytes;
    WriteFileBytes(path, std::vector<BYTE>(bytes.begin(), bytes.end()));
    RunResult r = RunCommand({"export", "--format=jsonl", dir, report});
    EXPECT_EQ(r.nStatus, 1) << c.pszCase;
    EXPECT_EQ(r.strErr, "tovdump: " + dir + ": " + dir + c.pszMessage + "\n") << c.pszCase;
    const std::vector<BYTE> after = ReadFileBytes(path);
    EXPECT_EQ(std::string(after.begin(), after.end()), bytes) << c.pszCase;
    EXPECT_FALSE(std::filesystem::exists(dir + "/events.jsonl")) << c.pszCase;
  }
}

TEST(FleetExportUsageTest, BadCommandLinesAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* pszError;
  } cases[] = {
      {{"export", "a.tov"}, "export needs --sqlite DB or --format=jsonl DIR"},
      {{"export", "--format=jsonl", "dir"}, "export needs at least one report file"},
      {{"export", "--format=csv", "dir", "a.tov"}, "unknown option --format=csv"},
      {{"export", "--format=jsonl", "dir", "--codepage", "437", "a.tov"}, "code page 437 is not supported"},
  };
  for (const auto& c : cases) {
    RunResult r = RunCommand(c.args);
    EXPECT_EQ(r.nStatus, 2) << c.pszError;
    // Only the first line of the error output is compared, as the text after it may differ.
    EXPECT_EQ(r.strErr.substr(0, r.strErr.find('\n')), std::string("tovdump: ") + c.pszError);
  }
  // Only a build without SQLite refuses --sqlite as a usage error.
  if (!SqliteFleetAvailable()) {
    RunResult r = RunCommand({"export", "--sqlite", "fleet.db", "a.tov"});
    EXPECT_EQ(r.nStatus, 2);
    EXPECT_EQ(r.strErr.substr(0, r.strErr.find('\n')),
              "tovdump: this build of tovdump has no SQLite; export with --format=jsonl");
  }
}

}  // namespace
}  // namespace tovdump::test
