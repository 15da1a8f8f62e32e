/// The parts of the live event logs: the entries of the System, Security and
/// Norvan logs, read from the systemd journal or, where it has none, from
/// the text logs of a syslog daemon. ReadLiveEventLogs (live_source.h) makes
/// records of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/live/live_source.h"

namespace tov::machine::live {

/// A capture reads at most the newest 200 records of a log, so no more
/// entries are loaded.
constexpr size_t kEntriesPerLog = 200;
/// The syslog priority of an entry that names none: informational.
constexpr int kDefaultPriority = 6;
/// The syslog facilities, kern (0) to local7 (23).
constexpr int kFacilityCount = 24;

/// One entry of a log, as far as a record needs it.
struct LogEntry {
  int64_t time = 0;  // seconds since 1970-01-01 UTC
  int priority = kDefaultPriority;  // 0 (emerg) to 7 (debug)
  int facility = -1;                // 0 (kern) to 23 (local7); -1: none
  std::string source;
  std::string computer;  // empty: the machine's own name
  std::string message;
  std::optional<std::string> uid;  // a user ID, decimal, below 2^32
};

/// The entries of each log ("System", "Security", "Norvan"), oldest first.
using LogEntries = std::map<std::string, std::vector<LogEntry>>;

/// Makes an entry's texts fit a record: a source is a registry key's name,
/// so a backslash in it becomes '/'; a source and a computer name keep at
/// most 255 bytes; a NUL in any of the texts (which would end the record's
/// string) becomes a blank; a user ID that is not one is dropped.
void FitEntryTexts(LogEntry& entry);

/// The newest entries of each log in the journal files below the root
/// that this process may read; no logs when there are none.
LogEntries ReadJournal(const LiveRoot& where);

/// The newest entries of each log in the text logs below the root, their
/// times read at `now` (a time without a year is put in the past of it).
LogEntries ReadTextLogs(const LiveRoot& where, int64_t now);

}  // namespace tov::machine::live
