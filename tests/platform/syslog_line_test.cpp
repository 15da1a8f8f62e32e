// Text log lines taken apart, and their times put in the right year.
#include "platform/machine/live/syslog_line.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/platform/scoped_time_zone.h"

namespace tov::machine::live {
namespace {

TEST(SyslogLine, FormsAndFields) {
  struct Case {
    const char* line;
    int year, month, day, hour, minute, second;
    bool has_offset;
    int offset;
    int facility, severity;
    const char* host;
    const char* program;
    const char* message;
  };
  const Case cases[] = {
      // RFC 3164 as rsyslog writes its files: day padded with a blank.
      {"Jan  5 10:20:30 debian12 sshd[812]: Accepted key for alice", 0, 1, 5, 10, 20, 30, false, 0,
       -1, -1, "debian12", "sshd", "Accepted key for alice"},
      {"Dec 31 23:59:60 h kernel: [ 1.5] leap", 0, 12, 31, 23, 59, 60, false, 0, -1, -1, "h",
       "kernel", "[ 1.5] leap"},
      {"Feb 29 00:00:00 h cron: x", 0, 2, 29, 0, 0, 0, false, 0, -1, -1, "h", "cron", "x"},
      // A tag without a colon is no tag; the message is the rest.
      {"Mar 09 01:02:03 h -- MARK --", 0, 3, 9, 1, 2, 3, false, 0, -1, -1, "h", "", "-- MARK --"},
      {"Mar 9 01:02:03 h prog[12 x]: y", 0, 3, 9, 1, 2, 3, false, 0, -1, -1, "h", "", "prog[12 x]: y"},
      {"Mar 9 01:02:03 h prog:", 0, 3, 9, 1, 2, 3, false, 0, -1, -1, "h", "prog", ""},
      {"Mar 9 01:02:03 h", 0, 3, 9, 1, 2, 3, false, 0, -1, -1, "h", "", ""},
      // With a priority: facility 4 (auth), severity 6 (info).
      {"<38>Jan  5 10:20:30 h su: ok", 0, 1, 5, 10, 20, 30, false, 0, 4, 6, "h", "su", "ok"},
      // RFC 3339 times, as rsyslog's high-precision format writes them.
      {"2026-01-05T11:00:00.123456+01:00 h norvan[901]: scan", 2026, 1, 5, 11, 0, 0, true, 3600, -1,
       -1, "h", "norvan", "scan"},
      {"2024-02-29t23:59:59z h a: b", 2024, 2, 29, 23, 59, 59, true, 0, -1, -1, "h", "a", "b"},
      {"2026-07-01T08:00:00-05:30 h a: b", 2026, 7, 1, 8, 0, 0, true, -19800, -1, -1, "h", "a", "b"},
      // RFC 5424: nil fields, structured data with escapes, a byte order mark.
      {"<11>1 2026-01-05T11:30:00Z debian12 norvan 901 ID7 [origin ip=\"10.0.0.2\"] \xEF\xBB\xBFscan failed",
       2026, 1, 5, 11, 30, 0, true, 0, 1, 3, "debian12", "norvan", "scan failed"},
      {"<165>1 2003-10-11T22:14:15.003Z - - - - [a b=\"x\\\"]\"][c] msg", 2003, 10, 11, 22, 14, 15,
       true, 0, 20, 5, "", "", "msg"},
      {"<0>1 2003-10-11T22:14:15Z h app - - -", 2003, 10, 11, 22, 14, 15, true, 0, 0, 0, "h", "app",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::optional<SyslogLine> got = ParseSyslogLine(c.line);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->time.year, c.year);
    EXPECT_EQ(got->time.month, c.month);
    EXPECT_EQ(got->time.day, c.day);
    EXPECT_EQ(got->time.hour, c.hour);
    EXPECT_EQ(got->time.minute, c.minute);
    EXPECT_EQ(got->time.second, c.second);
    EXPECT_EQ(got->time.has_offset, c.has_offset);
    EXPECT_EQ(got->time.offset, c.offset);
    EXPECT_EQ(got->facility, c.facility);
    EXPECT_EQ(got->severity, c.severity);
    EXPECT_EQ(got->host, c.host);
    EXPECT_EQ(got->program, c.program);
    EXPECT_EQ(got->message, c.message);
  }
}

TEST(SyslogLine, LinesThatAreNotSyslogLines) {
  const char* const lines[] = {
      "",
      "   ",
      "continued from the line before",
      "Jan  5 10:20:30",               // nothing after the time
      "Jan  5 10:20:30 ",              // no host
      "Jan 32 10:20:30 h a: b",        // no such day
      "Feb 30 10:20:30 h a: b",
      "Jan  5 24:00:00 h a: b",        // no such hour
      "Jan  5 10:60:00 h a: b",
      "Jan  5 10:20 h a: b",           // no seconds
      "jan  5 10:20:30 h a: b",        // month names as written
      "Jan  510:20:30 h a: b",
      "2025-02-29T10:00:00Z h a: b",   // not a leap year
      "2026-13-01T10:00:00Z h a: b",
      "2026-01-05T10:00:00 h a: b",    // an RFC 3339 time has an offset
      "2026-01-05T10:00:00+24:00 h a: b",
      "2026-01-05T10:00:00.Z h a: b",
      "<192>Jan  5 10:20:30 h a: b",   // no such priority
      "<1a>Jan  5 10:20:30 h a: b",
      "<12",
      "<13>1 - h app - - - no time",   // RFC 5424 without a time: nowhere to put it
      "<13>1 2026-01-05T10:00:00Z h app - - [unended msg",
      "<13>1 2026-01-05T10:00:00Z h app - - x msg",  // structured data is "-" or [...]
      "<13>1 2026-01-05T10:00:00Z h",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParseSyslogLine(line).has_value());
  }
}

// 2026-01-05 12:00:00 UTC, a Monday in January.
constexpr int64_t kJanuary5 = 1767614400;

std::optional<int64_t> Seconds(const char* line, int64_t now) {
  std::optional<SyslogLine> parsed = ParseSyslogLine(line);
  EXPECT_TRUE(parsed.has_value()) << line;
  return parsed ? SyslogSeconds(parsed->time, now) : std::nullopt;
}

TEST(SyslogLine, YearsAndZones) {
  test::ScopedTimeZone utc("UTC0");
  struct Case {
    const char* line;
    int64_t now;
    std::optional<int64_t> seconds;
  };
  const Case cases[] = {
      // Read in January, last December is last year's.
      {"Dec 31 23:50:00 h a: b", kJanuary5, 1767225000},
      {"Jan  5 11:59:00 h a: b", kJanuary5, 1767614340},
      // Up to a day ahead of the clock is this year; more is last year.
      {"Jan  5 13:00:00 h a: b", kJanuary5, 1767618000},
      {"Jan  7 12:00:00 h a: b", kJanuary5, 1736251200},
      // Read on New Year's Eve, a line of New Year's Day (a clock ahead) is next year's.
      {"Jan  1 00:00:10 h a: b", 1767225590, 1767225610},
      // 29 February: the latest leap year in the past.
      {"Feb 29 08:00:00 h a: b", kJanuary5, 1709193600},
      // With a year and an offset, the clock and the zone do not matter.
      {"2026-01-05T11:00:00.5+01:00 h a: b", 0, 1767607200},
      {"2026-01-05T11:30:00Z h a: b", kJanuary5, 1767612600},
      // A record holds 32-bit unsigned times.
      {"1969-12-31T23:59:59Z h a: b", kJanuary5, std::nullopt},
      {"2106-02-07T06:28:15Z h a: b", kJanuary5, 4294967295},
      {"2106-02-07T06:28:16Z h a: b", kJanuary5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Seconds(c.line, c.now), c.seconds);
  }
  // A line without a zone is in the local time of this process's zone.
  test::ScopedTimeZone east("<+03>-3");
  EXPECT_EQ(Seconds("Jan  5 11:59:00 h a: b", kJanuary5), 1767614340 - 3 * 3600);
  EXPECT_EQ(Seconds("2026-01-05T11:30:00Z h a: b", kJanuary5), 1767612600);
}

}  // namespace
}  // namespace tov::machine::live
