// The systemd journal, read directly from its files with sd-journal, as the
// entries of the System, Security and Norvan logs. sd-journal ends the
// process with an assertion on some damaged compressed fields, so it reads
// in a child process and hands the entries over as bytes.
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "platform/machine/live/live_child.h"
#include "platform/machine/live/live_eventlogs.h"
#include "platform/machine/live/live_files.h"

namespace tov::machine::live {

namespace {

constexpr const char* kJournalDirectories[] = {"/var/log/journal", "/run/log/journal"};
constexpr int kAuth = 4;
constexpr int kAuthPriv = 10;

struct JournalDeleter {
  void operator()(sd_journal* j) const { sd_journal_close(j); }
};
using Journal = std::unique_ptr<sd_journal, JournalDeleter>;

// The journal files below the root that this process may read: those of the
// journal folders and of their per-machine subfolders.
std::vector<std::string> JournalFiles(const LiveRoot& where) {
  std::vector<std::string> files;
  auto add_folder = [&](const std::string& folder) {
    for (const std::string& name : ListDirectory(where, folder)) {
      std::string path = folder + "/" + name;
      bool journal = name.size() > 8 && (name.compare(name.size() - 8, 8, ".journal") == 0 ||
                                         name.compare(name.size() - 9, 9, ".journal~") == 0);
      if (!journal || !IsFile(where, path)) continue;
      std::optional<std::string> host = HostPath(where, path);
      if (host && access(host->c_str(), R_OK) == 0) files.push_back(*host);
    }
  };
  for (const char* dir : kJournalDirectories) {
    add_folder(dir);
    for (const std::string& name : ListDirectory(where, dir)) {
      std::string folder = std::string(dir) + "/" + name;
      if (IsDirectory(where, folder)) add_folder(folder);
    }
  }
  return files;
}

std::optional<std::string> Field(sd_journal* j, const char* name) {
  const void* data = nullptr;
  size_t length = 0;
  if (sd_journal_get_data(j, name, &data, &length) < 0) return std::nullopt;
  std::string_view text(static_cast<const char*>(data), length);
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(equals + 1));
}

std::optional<int> SmallNumber(const std::optional<std::string>& text, int limit) {
  if (!text || text->empty() || text->size() > 3) return std::nullopt;
  int value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value < limit ? std::optional<int>(value) : std::nullopt;
}

LogEntry ReadEntry(sd_journal* j) {
  LogEntry e;
  uint64_t usec = 0;
  if (sd_journal_get_realtime_usec(j, &usec) >= 0) e.time = static_cast<int64_t>(usec / 1000000);
  e.priority = SmallNumber(Field(j, "PRIORITY"), 8).value_or(kDefaultPriority);
  e.facility = SmallNumber(Field(j, "SYSLOG_FACILITY"), kFacilityCount).value_or(-1);
  e.source = Field(j, "SYSLOG_IDENTIFIER").value_or(Field(j, "_COMM").value_or("journal"));
  e.computer = Field(j, "_HOSTNAME").value_or("");
  e.message = Field(j, "MESSAGE").value_or("");
  e.uid = Field(j, "_UID");
  FitEntryTexts(e);
  return e;
}

// The newest entries that match `matches` (alternatives of one field) and
// that `keep` accepts, oldest first.
template <class Keep>
std::vector<LogEntry> NewestEntries(sd_journal* j, const std::vector<std::string>& matches,
                                    Keep keep) {
  sd_journal_flush_matches(j);
  for (const std::string& match : matches) sd_journal_add_match(j, match.data(), match.size());
  std::vector<LogEntry> entries;
  if (sd_journal_seek_tail(j) < 0) return entries;
  while (entries.size() < kEntriesPerLog && sd_journal_previous(j) > 0) {
    LogEntry e = ReadEntry(j);
    if (keep(e)) entries.push_back(std::move(e));
  }
  std::reverse(entries.begin(), entries.end());
  return entries;
}

// The newest entries of each log in `files`, read in this process.
LogEntries ReadFiles(const std::vector<std::string>& files) {
  LogEntries logs;
  std::vector<const char*> paths;
  for (const std::string& file : files) paths.push_back(file.c_str());
  paths.push_back(nullptr);
  sd_journal* raw = nullptr;
  if (sd_journal_open_files(&raw, paths.data(), 0) < 0) return logs;
  Journal journal(raw);
  auto any = [](const LogEntry&) { return true; };
  logs["System"] = NewestEntries(journal.get(), {}, [](const LogEntry& e) {
    return e.facility != kAuth && e.facility != kAuthPriv;
  });
  logs["Security"] = NewestEntries(journal.get(), {"SYSLOG_FACILITY=4", "SYSLOG_FACILITY=10"}, any);
  logs["Norvan"] = NewestEntries(journal.get(), {"SYSLOG_IDENTIFIER=norvan"}, any);
  return logs;
}

// The logs as the child hands them over: per log its name and entry count,
// per entry its numbers and texts; every number 8 bytes in this machine's
// order, every text its length and bytes.
void PutNumber(std::string& out, uint64_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutText(std::string& out, const std::string& text) {
  PutNumber(out, text.size());
  out += text;
}

std::string Encode(const LogEntries& logs) {
  std::string out;
  for (const auto& [name, entries] : logs) {
    PutText(out, name);
    PutNumber(out, entries.size());
    for (const LogEntry& e : entries) {
      PutNumber(out, static_cast<uint64_t>(e.time));
      PutNumber(out, static_cast<uint64_t>(e.priority));
      PutNumber(out, static_cast<uint64_t>(e.facility));
      PutText(out, e.source);
      PutText(out, e.computer);
      PutText(out, e.message);
      PutNumber(out, e.uid.has_value());
      if (e.uid) PutText(out, *e.uid);
    }
  }
  return out;
}

// Reads what Encode wrote; `ok` turns false at the first read past the end.
struct Decoder {
  std::string_view in;
  bool ok = true;

  uint64_t Number() {
    uint64_t value = 0;
    if (in.size() < sizeof value) {
      ok = false;
      return 0;
    }
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return value;
  }
  std::string Text() {
    uint64_t size = Number();
    if (size > in.size()) ok = false;
    if (!ok) return {};
    std::string text(in.substr(0, size));
    in.remove_prefix(size);
    return text;
  }
};

std::optional<LogEntries> Decode(std::string_view bytes) {
  LogEntries logs;
  Decoder d{bytes};
  while (d.ok && !d.in.empty()) {
    std::vector<LogEntry>& entries = logs[d.Text()];
    uint64_t count = d.Number();
    if (count > kEntriesPerLog) return std::nullopt;
    for (uint64_t i = 0; d.ok && i < count; ++i) {
      LogEntry e;
      e.time = static_cast<int64_t>(d.Number());
      e.priority = static_cast<int>(d.Number());
      e.facility = static_cast<int>(d.Number());
      e.source = d.Text();
      e.computer = d.Text();
      e.message = d.Text();
      if (d.Number() != 0) e.uid = d.Text();
      entries.push_back(std::move(e));
    }
  }
  if (!d.ok) return std::nullopt;
  return logs;
}

// Three logs of at most 200 entries, each of texts cut to fit a record.
constexpr size_t kMostHandedOver = 8u << 20;

std::optional<LogEntries> ReadFilesInChild(const std::vector<std::string>& files) {
  std::optional<std::string> bytes =
      RunInChild([&files] { return Encode(ReadFiles(files)); }, kMostHandedOver);
  if (!bytes) return std::nullopt;
  return Decode(*bytes);
}

}  // namespace

LogEntries ReadJournal(const LiveRoot& where) {
  std::vector<std::string> files = JournalFiles(where);
  if (files.empty()) return {};
  if (std::optional<LogEntries> logs = ReadFilesInChild(files)) return std::move(*logs);
  // A file ended the reader: each file is read alone, and the entries of
  // those that read are merged by time, the newest of each log kept.
  LogEntries merged;
  for (const std::string& file : files) {
    std::optional<LogEntries> logs = ReadFilesInChild({file});
    if (!logs) continue;
    for (auto& [name, entries] : *logs) {
      std::vector<LogEntry>& into = merged[name];
      std::move(entries.begin(), entries.end(), std::back_inserter(into));
    }
  }
  for (auto& [name, entries] : merged) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LogEntry& a, const LogEntry& b) { return a.time < b.time; });
    if (entries.size() > kEntriesPerLog) {
      entries.erase(entries.begin(), entries.end() - kEntriesPerLog);
    }
  }
  return merged;
}

}  // namespace tov::machine::live
