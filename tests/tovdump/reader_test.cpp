// Reading real reports (written by the records' own store code) back to the
// same values, and the error model: missing streams, files that are not
// reports, bytes after a record, usage errors, help and version, long chains.
#include <gtest/gtest.h>

#include <regex>

#include "eventlog/el_event.h"
#include "hostile_files.h"
#include "sample_report.h"
#include "test_files.h"
#include "tools/tovdump/report_reader.h"

namespace tovdump::test {
namespace {

TEST(ReaderTest, EveryStreamLoadsBackToTheBytesItWasWrittenFrom) {
  // Forty devices build a tree with several buses that hold children, unlike the default four
  // devices.
  auto report = MakeSampleReport(40);
  std::vector<Stream> streams = StoreReport(*report);
  const std::string path = ScratchPath("roundtrip");
  ASSERT_TRUE(WriteCompoundFile(path, streams));

  ReaderHost host(CodePage::kWindows1252);
  ReportReader reader(host);
  std::string strError;
  ASSERT_TRUE(reader.Open(path, strError)) << strError;
  EXPECT_TRUE(reader.OtherElements().empty());
  for (size_t i = 0; i < streams.size(); ++i) {
    // StoreReport writes the streams in the reader's own order, so index i names the same stream
    // in both.
    const StreamSpec& spec = ReportStreams()[i];
    ASSERT_EQ(spec.pszName, streams[i].first);
    LoadedStream loaded = reader.Load(spec);
    ASSERT_EQ(loaded.state, LoadedStream::kLoaded) << loaded.strProblem;
    EXPECT_EQ(loaded.strProblem, "");
    // Storing the loaded object again gives the same bytes only if every
    // value came back.
    EXPECT_EQ(StoreObject(*loaded.pObject), streams[i].second) << spec.pszName;
  }
}

TEST(ReaderTest, TheHashOfAFileIsItsSha256) {
  const struct {
    std::string strBytes;
    const char* pszHash;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Sha256Hex gives lowercase hex. The cases are the empty input, three bytes within one block,
  // and a million bytes spread over many 64-byte blocks.
  for (const auto& c : cases) {
    EXPECT_EQ(ReaderHost::Sha256Hex(reinterpret_cast<const uint8_t*>(c.strBytes.data()), c.strBytes.size()), c.pszHash)
        << c.strBytes.size() << " bytes";
  }
}

TEST(ReaderTest, AMissingStreamIsNamedAndTheOthersAreStillPrinted) {
  auto report = MakeSampleReport();
  const std::vector<Stream> all = StoreReport(*report);
  // Each pass drops one stream, so every stream is tried as the missing one while the other four
  // must still load.
  for (size_t nMissing = 0; nMissing < all.size(); ++nMissing) {
    std::vector<Stream> streams = all;
    streams.erase(streams.begin() + static_cast<std::ptrdiff_t>(nMissing));
    // One scratch path serves every pass; creating the file replaces the file from the previous
    // pass.
    const std::string path = ScratchPath("missing");
    ASSERT_TRUE(WriteCompoundFile(path, streams));
    RunResult r = RunCommand({path});
    const std::string name = all[nMissing].first;
    EXPECT_EQ(r.nStatus, 1) << name;
    EXPECT_NE(r.strErr.find("stream " + name + " is missing"), std::string::npos) << r.strErr;
    // The match includes the newline and six-space indent of the default output, so "status" must
    // be the stream's first member.
    EXPECT_NE(r.strOut.find("\"" + name + "\": {\n      \"status\": \"missing\""), std::string::npos) << r.strOut;
    for (const Stream& other : streams) {
      EXPECT_NE(r.strOut.find("\"" + other.first + "\": {\n      \"status\": \"loaded\""), std::string::npos)
          << other.first << " beside missing " << name;
    }
  }
}

TEST(ReaderTest, FilesThatAreNoReportSaySo) {
  const std::string text = ScratchPath("text");
  // These 600 bytes of 'x' exist but are no compound file, and the second path cannot be opened.
  // Each gives exactly one line on standard error and nothing on standard output.
  WriteFileBytes(text, std::vector<BYTE>(600, 'x'));
  const struct {
    std::string path;
    const char* pszMessage;
  } cases[] = {
      {text, "not a compound file"},
      {ScratchPath("does_not_exist"), "cannot open the file"},
  };
  for (const auto& c : cases) {
    RunResult r = RunCommand({c.path});
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_EQ(r.strErr, "tovdump: " + c.path + ": " + c.pszMessage + "\n");
    EXPECT_EQ(r.strOut, "");
  }
}

TEST(ReaderTest, BytesAfterARecordAreReportedButTheRecordIsPrinted) {
  auto report = MakeSampleReport();
  std::vector<Stream> streams = StoreReport(*report);
  // nEnd is the record's length before the three extra bytes, so the reported offset is where
  // those bytes start.
  const size_t nEnd = streams[1].second.size();
  streams[1].second.insert(streams[1].second.end(), {1, 2, 3});
  const std::string path = ScratchPath("trailing");
  ASSERT_TRUE(WriteCompoundFile(path, streams));
  // --stream limits the output to Services, the stream with the trailing bytes. Its record is
  // printed, and the status is still 1.
  RunResult r = RunCommand({"--stream", "Services", path});
  EXPECT_EQ(r.nStatus, 1);
  EXPECT_NE(r.strErr.find("stream Services, byte " + std::to_string(nEnd) + ": 3 bytes follow the record"),
            std::string::npos)
      << r.strErr;
  EXPECT_NE(r.strOut.find("\"service_name\": \"Norvan\""), std::string::npos);
}

TEST(ReaderTest, UsageErrorsExitWithTwo) {
  // These cases are: no file, two files, an unknown option, an unknown stream, an unsupported code
  // page, an option without its value, a diff with one file, and a diff with --summary. Each ends
  // with status 2, usage on standard error, and nothing on standard output.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a", "b"},
      {"--bogus", "a"},
      {"--stream", "NoSuch", "a"},
      {"--codepage", "437", "a"},
      {"--stream"},
      {"diff", "a"},
      {"diff", "--summary", "a", "b"},
  };
  for (const auto& args : cases) {
    RunResult r = RunCommand(args);
    EXPECT_EQ(r.nStatus, 2);
    EXPECT_NE(r.strErr.find("usage: tovdump"), std::string::npos);
    EXPECT_EQ(r.strOut, "");
  }
}

// --help and --version answer on standard output with status 0, before any
// file is needed or opened, also after other options and in a diff.
TEST(ReaderTest, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;  // regular expression for all of standard output
  };
  // [\s\S]* matches across newlines, and regex_match must cover the whole output. The usage text
  // therefore has to hold an indented line listing --help | --version.
  const char* const kUsage = "usage: tovdump [\\s\\S]*\n +tovdump --help \\| --version\n[\\s\\S]*";
  // The version output is one line: the name and a dotted number of at least two parts.
  const char* const kVersion = "tovdump [0-9]+(\\.[0-9]+)+\n";
  const std::vector<Case> cases = {
      {{"--help"}, kUsage},
      {{"--summary", "--codepage", "65001", "--help", "missing.dat"}, kUsage},
      {{"diff", "--help"}, kUsage},
      {{"--version"}, kVersion},
      {{"--version", "--bogus", "a", "b"}, kVersion},
      {{"diff", "a", "--version"}, kVersion},
  };
  for (const Case& c : cases) {
    RunResult r = RunCommand(c.args);
    EXPECT_EQ(r.nStatus, 0) << c.args.back();
    EXPECT_EQ(r.strErr, "");
    EXPECT_TRUE(std::regex_match(r.strOut, std::regex(c.expected))) << r.strOut;
  }
}

TEST(ReaderTest, LongEventChainsReadWithoutDeepRecursion) {
  const StreamSpec& log = *FindReportStream("EvLog_System");
  // All 20000 chained events must load; the count walks m_pNext from m_pFirst to the end.
  LoadedStream loaded = ReportReader::LoadBytes(log, EventChainStream(20000));
  ASSERT_EQ(loaded.state, LoadedStream::kLoaded) << loaded.strProblem;
  EXPECT_EQ(loaded.strProblem, "");
  size_t n = 0;
  for (CElEvent* p = static_cast<CElEventLog&>(*loaded.pObject).m_pFirst; p != nullptr; p = p->m_pNext) ++n;
  EXPECT_EQ(n, 20000u);

  // Far longer chains either read or fail with a message; they never crash.
  LoadedStream huge = ReportReader::LoadBytes(log, EventChainStream(400000));
  // With 400000 events, a load must carry no problem and a failure must carry one.
  EXPECT_TRUE(huge.state == LoadedStream::kLoaded ? huge.strProblem.empty() : !huge.strProblem.empty());
}

}  // namespace
}  // namespace tovdump::test
