// The live machine's event logs: the entries of the journal or of the text
// logs as the records of the System, Security and Norvan logs, with message
// files registered so that each record renders as the entry's text.
// docs/live-machine.md ("Event logs") gives the mapping field by field.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/event_record_builder.h"
#include "platform/machine/live/live_eventlogs.h"
#include "platform/machine/live/live_files.h"
#include "win32_api.h"

namespace tov::machine::live {

namespace {

// A capture reads records in batches of 4096 bytes, so a longer entry is
// shortened to fit one batch rather than end the capture.
constexpr size_t kMaxRecordBytes = 4096;
constexpr size_t kMaxNameBytes = 255;  // a source or computer name
constexpr std::string_view kCut = "...";

constexpr const char* kEventLogKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\";
// The message files every source registers, in the system folder: one whose
// messages 0 to 7 (the priorities) are the entry's text, one whose
// categories are the syslog facilities, numbered from 1.
constexpr const char* kMessageFile = "journalmsg.dll";
constexpr const char* kCategoryFile = "journalcat.dll";
constexpr const char* kFacilities[kFacilityCount] = {
    "kern",   "user",   "mail",   "daemon",   "auth",    "syslog",       "lpr",    "news",
    "uucp",   "cron",   "authpriv", "ftp",    "ntp",     "security",     "console", "solaris-cron",
    "local0", "local1", "local2", "local3",   "local4",  "local5",       "local6", "local7"};

// A user ID: a decimal number below 2^32.
bool IsUid(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
         (text.size() < 10 || (text.size() == 10 && text <= "4294967295"));
}

// At most `limit` bytes of `text`, cut before a UTF-8 sequence, never inside
// one. A sequence is at most 4 bytes: in text that is no UTF-8 (a run of
// continuation bytes) the cut moves back no further than 3, so a name never
// becomes empty.
std::string Cut(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && limit - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

uint16_t EventType(int priority) {
  if (priority <= 3) return EVENTLOG_ERROR_TYPE;  // emerg, alert, crit, err
  if (priority == 4) return EVENTLOG_WARNING_TYPE;
  return EVENTLOG_INFORMATION_TYPE;  // notice, info, debug
}

std::string UserSid(const std::string& uid) { return "S-1-22-1-" + uid; }

// Shortens the message so that the whole record fits one read batch.
void FitRecord(LogEntry& e, const std::string& computer) {
  EventRecordFields fields;
  fields.source = e.source;
  fields.computer = computer;
  if (e.uid) fields.sid = SidFromText(UserSid(*e.uid)).value_or(std::vector<uint8_t>());
  fields.strings = {e.message};
  size_t size = BuildEventRecord(fields).size();
  if (size <= kMaxRecordBytes) return;
  // Padding to a 4-byte boundary may grow by up to 3 bytes as the text shrinks.
  size_t room = e.message.size() - (size - kMaxRecordBytes) - 3 - kCut.size();
  e.message = Cut(std::move(e.message), room) + std::string(kCut);
}

void AddRecords(const std::string& log, std::vector<LogEntry> entries, Machine& machine) {
  RegistryKey& key = machine.Registry().Key(kEventLogKey + log);
  for (LogEntry& e : entries) {
    FitRecord(e, e.computer.empty() ? machine.ComputerName() : e.computer);
    EventEntry& record = machine.AddEvent(log, static_cast<uint32_t>(e.priority));
    record.Source(e.source).At(e.time).Type(EventType(e.priority)).Strings({e.message});
    if (e.facility >= 0) record.Category(static_cast<uint16_t>(e.facility + 1));
    if (!e.computer.empty()) record.Computer(e.computer);
    if (e.uid) record.User(UserSid(*e.uid));
    RegistryKey& source = key.Key(e.source);
    source.ExpandSz("EventMessageFile", kMessageFile)
        .ExpandSz("CategoryMessageFile", kCategoryFile)
        .Dword("CategoryCount", kFacilityCount)
        .Dword("TypesSupported", EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE |
                                     EVENTLOG_INFORMATION_TYPE);
  }
}

// The message files, in the system folder where a bare registered name is found.
void AddMessageFiles(Machine& machine) {
  std::string folder = machine.WindowsDirectory() + "\\System32\\";
  MachineFile& messages = machine.File(folder + kMessageFile);
  for (uint32_t priority = 0; priority < 8; ++priority) messages.Message(priority, "%1\r\n");
  MachineFile& categories = machine.File(folder + kCategoryFile);
  for (int i = 0; i < kFacilityCount; ++i) {
    categories.Message(static_cast<uint32_t>(i + 1), std::string(kFacilities[i]) + "\r\n");
  }
}

// The accounts of /etc/passwd (its text) as the SIDs S-1-22-1-<uid>, local
// accounts of this computer.
void AddAccounts(const std::string& passwd, Machine& machine) {
  size_t start = 0;
  while (start < passwd.size()) {
    size_t end = std::min(passwd.find('\n', start), passwd.size());
    std::string line = passwd.substr(start, end - start);
    start = end + 1;
    size_t name_end = line.find(':');
    size_t uid_start = name_end == std::string::npos ? name_end : line.find(':', name_end + 1);
    if (uid_start == std::string::npos || name_end == 0) continue;
    std::string uid = line.substr(uid_start + 1, line.find(':', uid_start + 1) - uid_start - 1);
    if (IsUid(uid)) machine.Account(UserSid(uid), machine.ComputerName(), line.substr(0, name_end));
  }
}

}  // namespace

void FitEntryTexts(LogEntry& e) {
  std::replace(e.source.begin(), e.source.end(), '\\', '/');
  e.source = Cut(std::move(e.source), kMaxNameBytes);
  e.computer = Cut(std::move(e.computer), kMaxNameBytes);
  // No more of a message is kept than fits a record (FitRecord cuts it to its
  // final length): a journal entry may carry megabytes.
  e.message = Cut(std::move(e.message), kMaxRecordBytes);
  // A NUL would end the string early; in a source or a computer name it
  // would also move the names after it.
  for (std::string* text : {&e.source, &e.computer, &e.message}) {
    std::replace(text->begin(), text->end(), '\0', ' ');
  }
  if (e.uid && !IsUid(*e.uid)) e.uid.reset();
}

std::function<void(Machine&)> ReadLiveEventLogs(const LiveRoot& where, int64_t now) {
  LogEntries logs = ReadJournal(where);
  // Hosts without a journal, or whose journal this process cannot read, may
  // keep text logs instead.
  bool journal_empty = std::all_of(logs.begin(), logs.end(),
                                   [](const auto& log) { return log.second.empty(); });
  if (journal_empty) logs = ReadTextLogs(where, now);
  std::string passwd = ReadFile(where, "/etc/passwd").value_or("");

  return [logs = std::move(logs), passwd = std::move(passwd)](Machine& machine) mutable {
    for (const char* log : {"System", "Security", "Norvan"}) {
      machine.EventLogs().Log(log);
      machine.Registry().Key(kEventLogKey + std::string(log));
    }
    AddMessageFiles(machine);
    AddAccounts(passwd, machine);
    for (const char* log : {"System", "Security", "Norvan"}) {
      AddRecords(log, std::move(logs[log]), machine);
    }
  };
}

void LoadLiveEventLogs(const LiveRoot& where, Machine& machine) {
  ReadLiveEventLogs(where, machine.Now())(machine);
}

}  // namespace tov::machine::live
