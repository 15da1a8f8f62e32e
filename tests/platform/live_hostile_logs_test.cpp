// The kernel's log and the text logs over files made to hurt their readers:
// pipes and folders where a file belongs, sparse files of a terabyte, binary
// bytes, logs without line ends, a million lines, links that loop or leave
// the captured root. Each read ends, holds no more than its bound, and gives
// what the file holds or nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/machine/live/live_eventlogs.h"
#include "platform/machine/live/live_kernel_log.h"
#include "platform/machine/live/live_source.h"
#include "tests/platform/scoped_time_zone.h"
#include "tests/platform/temp_tree.h"

namespace tov::machine::live {
namespace {

constexpr uintmax_t kTerabyte = uintmax_t{1} << 40;
constexpr uintmax_t kMebibyte = uintmax_t{1} << 20;
// 2026-01-05 12:00:00 UTC; the lines' times are read in UTC.
constexpr int64_t kNow = 1767614400;

// A syslog line of an hour before now.
std::string Line(const std::string& message) { return "Jan  5 11:00:00 h app: " + message + "\n"; }

TEST(LiveHostileLogs, KernelLogsThatAreNoLogs) {
  const std::string failure = "3,1,0,-;e1000e: probe of 0000:00:19.0 failed with error -5\n";
  struct Case {
    const char* name;
    void (*make)(test::TempTree&, const std::string&);
    size_t failures;
  };
  const Case cases[] = {
      {"a pipe", [](test::TempTree& t, const std::string&) { t.Pipe("/dev/kmsg"); }, 0},
      {"a folder", [](test::TempTree& t, const std::string&) { t.Folder("/dev/kmsg"); }, 0},
      {"a terabyte of zeros", [](test::TempTree& t, const std::string&) {
         t.Sparse("/dev/kmsg", kTerabyte);
       }, 0},
      // A record longer than any the kernel writes is dropped; the next is read.
      {"an endless record, then a failure", [](test::TempTree& t, const std::string& f) {
         t.File("/dev/kmsg", "6,0,0,-;" + std::string(200000, 'x') + "\n" + f);
       }, 1},
      {"blank-led lines only", [](test::TempTree& t, const std::string& f) {
         t.File("/dev/kmsg", std::string(100000, ' ') + "\n" + f);
       }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    c.make(tree, failure);
    EXPECT_EQ(ReadProbeFailures(LiveRoot{tree.Root()}).size(), c.failures);
  }
}

TEST(LiveHostileLogs, TextLogsOfEveryShape) {
  test::ScopedTimeZone utc("UTC0");
  struct Case {
    const char* name;
    void (*make)(test::TempTree&);
    size_t system;
    size_t security;
    size_t norvan;
    const char* newest;  // the newest System message, where there is one
  };
  const Case cases[] = {
      {"empty", [](test::TempTree& t) { t.File("/var/log/syslog", ""); }, 0, 0, 0, nullptr},
      {"a terabyte of zeros", [](test::TempTree& t) { t.Sparse("/var/log/syslog", kTerabyte); },
       0, 0, 0, nullptr},
      {"a terabyte of zeros, then a line", [](test::TempTree& t) {
         t.Sparse("/var/log/syslog", kTerabyte)
             .WriteAt("/var/log/syslog", kTerabyte, "\n" + Line("last"));
       }, 1, 0, 0, "last"},
      // A crash leaves NUL bytes where the daemon had not written; its next
      // line follows them.
      {"a crash's NUL bytes before a line", [](test::TempTree& t) {
         t.File("/var/log/syslog", Line("before") + std::string(4096, '\0') + Line("after"));
       }, 2, 0, 0, "after"},
      // Of a file only the last 64 MiB are read.
      {"a line 65 MiB before the end", [](test::TempTree& t) {
         t.Sparse("/var/log/syslog", 65 * kMebibyte).WriteAt("/var/log/syslog", 0, Line("first"));
       }, 0, 0, 0, nullptr},
      {"a line 63 MiB before the end", [](test::TempTree& t) {
         t.Sparse("/var/log/syslog", 63 * kMebibyte).WriteAt("/var/log/syslog", 0, Line("first"));
       }, 1, 0, 0, "first"},
      // A NUL would end the record's string: it becomes a blank.
      {"binary bytes, and a line with a NUL", [](test::TempTree& t) {
         t.File("/var/log/syslog", test::LiteralBytes("\x7f" "ELF\0\xff\n") +
                                       Line(test::LiteralBytes("a\0b")) + "\xff\xfe\x80\n\n\n");
       }, 1, 0, 0, "a b"},
      // In a host or program name a NUL would also move the record's names
      // after it.
      {"NULs in the host and the program", [](test::TempTree& t) {
         t.File("/var/log/syslog", test::LiteralBytes("Jan  5 11:00:00 h\0st a\0p: m\n"));
       }, 1, 0, 0, "m"},
      // A program's name of 300 bytes that are no UTF-8 is cut at 255, not
      // to nothing.
      {"a long program name that is no UTF-8", [](test::TempTree& t) {
         t.File("/var/log/syslog", "Jan  5 11:00:00 h " + std::string(300, '\x80') + ": m\n");
       }, 1, 0, 0, "m"},
      {"a megabyte without a line end", [](test::TempTree& t) {
         t.File("/var/log/syslog", std::string(kMebibyte, 'x'));
       }, 0, 0, 0, nullptr},
      {"a megabyte without a line end, then a line", [](test::TempTree& t) {
         t.File("/var/log/syslog", std::string(kMebibyte, 'x') + "\n" + Line("after"));
       }, 1, 0, 0, "after"},
      // A line longer than 64 KiB is skipped whole, even when it begins well.
      {"a line of 64 KiB and more after a short one", [](test::TempTree& t) {
         t.File("/var/log/syslog", Line("short") + Line(std::string(65536, 'y')));
       }, 1, 0, 0, "short"},
      {"a million lines of other text after a line", [](test::TempTree& t) {
         std::string text = Line("first");
         for (int i = 0; i < 1000000; ++i) text += "not a syslog line\n";
         t.File("/var/log/syslog", text);
       }, 1, 0, 0, "first"},
      {"a line cut short", [](test::TempTree& t) {
         t.File("/var/log/syslog", Line("whole") + "Jan  5 11:00");
       }, 1, 0, 0, "whole"},
      // Where a log is no file, the file it was rotated to is still read.
      {"a pipe", [](test::TempTree& t) {
         t.Pipe("/var/log/syslog").File("/var/log/syslog.1", Line("rotated"));
       }, 1, 0, 0, "rotated"},
      {"a folder", [](test::TempTree& t) {
         t.Folder("/var/log/syslog").File("/var/log/syslog.1", Line("rotated"));
       }, 1, 0, 0, "rotated"},
      {"a link loop", [](test::TempTree& t) { t.Link("/var/log/syslog", "syslog"); },
       0, 0, 0, nullptr},
      // A link out of the root ends inside it: the captured file, not the host's.
      {"a link out of the root", [](test::TempTree& t) {
         t.File("/etc/hostname", Line("captured")).Link("/var/log/syslog", "/etc/hostname");
       }, 1, 0, 0, "captured"},
      {"the other distributions' names", [](test::TempTree& t) {
         t.File("/var/log/messages", Line("general"))
             .File("/var/log/secure", "Jan  5 10:00:00 h norvan[1]: checked\n");
       }, 1, 1, 1, "general"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    c.make(tree);
    LogEntries logs = ReadTextLogs(LiveRoot{tree.Root()}, kNow);
    EXPECT_EQ(logs["System"].size(), c.system);
    EXPECT_EQ(logs["Security"].size(), c.security);
    EXPECT_EQ(logs["Norvan"].size(), c.norvan);
    if (c.newest != nullptr && !logs["System"].empty()) {
      const LogEntry& newest = logs["System"].back();
      EXPECT_EQ(newest.message, c.newest);
      EXPECT_EQ(newest.time, kNow - 3600);
      EXPECT_FALSE(newest.source.empty());
      EXPECT_LE(newest.source.size(), 255u);
      EXPECT_EQ(newest.source.find('\0'), std::string::npos) << newest.source;
      EXPECT_EQ(newest.computer.find('\0'), std::string::npos) << newest.computer;
    }
  }
}

TEST(LiveHostileLogs, UnreadableTextLogReadsAsNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  test::TempTree tree;
  tree.File("/var/log/syslog", Line("secret"));
  ASSERT_EQ(chmod((tree.Root() + "/var/log/syslog").c_str(), 0), 0);
  EXPECT_TRUE(ReadTextLogs(LiveRoot{tree.Root()}, kNow)["System"].empty());
}

}  // namespace
}  // namespace tov::machine::live
