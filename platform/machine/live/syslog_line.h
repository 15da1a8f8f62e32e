/// The lines of a text log as syslog daemons write them, taken apart. The
/// parser is a pure function of the line's text: no reading, no clock, no
/// time zone; every byte may be hostile (a log holds what any program sent).
///
/// Forms read, each with an optional "<PRI>" in front:
///   "Jan  5 10:20:30 host sshd[812]: Accepted key"          (RFC 3164: no year, local time)
///   "2026-01-05T10:20:30.123456+01:00 host sshd[812]: ..."  (the same with an RFC 3339 time)
///   "<38>1 2026-01-05T10:20:30Z host sshd 812 ID47 [x@1 a=\"b\"] Accepted key"  (RFC 5424)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tov::machine::live {

/// A line's time as written.
struct SyslogTime {
  int year = 0;  // 0 when the line gives none (RFC 3164)
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool has_offset = false;  // false: the local time of the host that wrote it
  int offset = 0;           // seconds east of UTC
};

/// A line taken apart; the texts point into the line.
struct SyslogLine {
  SyslogTime time;
  int facility = -1;  // 0 (kern) to 23 (local7) from "<PRI>"; -1 without one
  int severity = -1;  // 0 (emerg) to 7 (debug) from "<PRI>"; -1 without one
  std::string_view host;     // empty when not given ("-")
  std::string_view program;  // the tag or app name without its process ID; may be empty
  std::string_view message;
};

/// The parts of one line (without its line end), or nothing when the line
/// does not begin with a syslog header and a valid time.
std::optional<SyslogLine> ParseSyslogLine(std::string_view line);

/// The time in seconds since 1970-01-01 UTC. A time without an offset is
/// the local time of this process's time zone; a time without a year takes
/// the latest year that puts it no more than a day after `now` (a clock a
/// little ahead of ours still counts as now): read on 5 January, "Dec 31" is
/// last year's. Nothing for a date that does not exist in any year near
/// `now` or a time that a record cannot hold (before 1970, after 2106).
std::optional<int64_t> SyslogSeconds(const SyslogTime& time, int64_t now);

}  // namespace tov::machine::live
