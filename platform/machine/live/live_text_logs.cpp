// The text logs of a syslog daemon as the entries of the System, Security
// and Norvan logs, for hosts whose journal gives none: each log file is read
// from its end, line by line, and each line taken apart by ParseSyslogLine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/machine/live/live_eventlogs.h"
#include "platform/machine/live/live_files.h"
#include "platform/machine/live/syslog_line.h"

namespace tov::machine::live {

namespace {

// The general log and the authentication log by the names distributions
// give them: the first of each that exists is read, then the file it was
// last rotated to.
constexpr const char* kGeneralLogs[] = {"/var/log/syslog", "/var/log/messages"};
constexpr const char* kAuthLogs[] = {"/var/log/auth.log", "/var/log/secure"};
constexpr const char* kRotated = ".1";
constexpr std::string_view kNorvan = "norvan";
// The source of a line that names no program.
constexpr const char* kNoProgram = "syslog";
// A capture stops at the first record older than its ten-day window: a
// file is read no further back than its first line older than that.
constexpr int64_t kWindowSeconds = 864000;
constexpr size_t kPieceBytes = 65536;
// A file is read no further back than this: a general log may be gigabytes
// (or a captured one a sparse file of terabytes) with none of a program's lines.
constexpr off_t kMaxBytesPerFile = off_t{64} << 20;
// A longer line is no syslog line (a daemon writes a few kilobytes at most).
constexpr size_t kMaxLineBytes = 65536;

struct FdCloser {
  explicit FdCloser(int fd) : fd(fd) {}
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int fd;
};

// Reads the piece [start, start + size) of the file whole; false when it cannot.
bool ReadPiece(int fd, off_t start, std::string& piece) {
  size_t done = 0;
  while (done < piece.size()) {
    ssize_t n = pread(fd, piece.data() + done, piece.size() - done, start + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Calls `line` with each line of the regular file `path` that is neither
// empty nor longer than kMaxLineBytes, the last line first, until it
// answers false or the file has no more.
void ForEachLineBackwards(const LiveRoot& where, const std::string& path,
                          const std::function<bool(std::string_view)>& line) {
  std::optional<std::string> host = HostPath(where, path);
  if (!host) return;
  // Opened without waiting (a pipe in a captured tree would block the open),
  // and then read only when it is a regular file.
  FdCloser file(open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  off_t end = st.st_size;
  off_t begin = std::max<off_t>(0, end - kMaxBytesPerFile);  // the oldest byte read
  std::string pending;   // the start of a line read so far: the text after `end`
  bool overlong = false;  // `pending` is the end of a line too long to keep
  std::string data;
  while (end > begin) {
    off_t start = end - std::min<off_t>(end - begin, static_cast<off_t>(kPieceBytes));
    data.assign(static_cast<size_t>(end - start), '\0');
    if (!ReadPiece(file.fd, start, data)) return;
    data += pending;
    end = start;
    size_t first = data.find('\n');
    if (first == std::string::npos) {
      pending.swap(data);
      if (pending.size() > kMaxLineBytes) {
        pending.clear();
        overlong = true;
      }
      continue;
    }
    // The lines after the piece's first line end, the last first.
    size_t stop = data.size();
    for (size_t at = data.rfind('\n');; at = data.rfind('\n', at - 1)) {
      std::string_view text(data.data() + at + 1, stop - at - 1);
      bool keep = !overlong && !text.empty() && text.size() <= kMaxLineBytes;
      overlong = false;
      if (keep && !line(text)) return;
      stop = at;
      if (at == first) break;
    }
    pending.assign(data, 0, first);
  }
  // The file's first line, unless the read stopped inside a line.
  if (begin == 0 && !overlong && !pending.empty() && pending.size() <= kMaxLineBytes) line(pending);
}

// The first of `names` whose file or rotated file exists, or empty.
template <size_t N>
std::string FirstLog(const LiveRoot& where, const char* const (&names)[N]) {
  for (const char* name : names) {
    if (IsFile(where, name) || IsFile(where, std::string(name) + kRotated)) return name;
  }
  return {};
}

// The newest entries of one log file and the one it was rotated to: the
// entries `all` gives every line to, and those of the program `program`.
// Both newest first; each holds at most kEntriesPerLog.
struct FileEntries {
  std::vector<LogEntry> all;
  std::vector<LogEntry> program;
};

FileEntries ReadLogFile(const LiveRoot& where, const std::string& name, std::string_view program,
                        int64_t now) {
  FileEntries out;
  if (name.empty()) return out;
  bool done = false;
  auto take = [&](std::string_view text) {
    // After a crash the blocks the daemon had not written read as NUL
    // bytes, and its next line follows them with no line end between.
    text.remove_prefix(std::min(text.size(), text.find_first_not_of('\0')));
    std::optional<SyslogLine> line = ParseSyslogLine(text);
    if (!line) return true;
    std::optional<int64_t> time = SyslogSeconds(line->time, now);
    if (!time) return true;
    LogEntry e;
    e.time = *time;
    e.priority = line->severity >= 0 ? line->severity : kDefaultPriority;
    e.facility = line->facility;
    e.source = line->program.empty() ? kNoProgram : std::string(line->program);
    e.computer = std::string(line->host);
    e.message = std::string(line->message);
    FitEntryTexts(e);
    if (line->program == program && out.program.size() < kEntriesPerLog) out.program.push_back(e);
    if (out.all.size() < kEntriesPerLog) out.all.push_back(std::move(e));
    done = *time < now - kWindowSeconds ||
           (out.all.size() == kEntriesPerLog && out.program.size() == kEntriesPerLog);
    return !done;
  };
  ForEachLineBackwards(where, name, take);
  if (!done) ForEachLineBackwards(where, name + kRotated, take);
  return out;
}

// The newest kEntriesPerLog of two lists that are each newest first, newest
// first; of two entries of one time, the first list's comes first.
std::vector<LogEntry> MergeNewest(std::vector<LogEntry> a, std::vector<LogEntry> b) {
  std::vector<LogEntry> out;
  size_t i = 0;
  size_t j = 0;
  while (out.size() < kEntriesPerLog && (i < a.size() || j < b.size())) {
    bool from_a = j == b.size() || (i < a.size() && a[i].time >= b[j].time);
    out.push_back(std::move(from_a ? a[i++] : b[j++]));
  }
  return out;
}

std::vector<LogEntry> OldestFirst(std::vector<LogEntry> entries) {
  std::reverse(entries.begin(), entries.end());
  return entries;
}

}  // namespace

LogEntries ReadTextLogs(const LiveRoot& where, int64_t now) {
  FileEntries general = ReadLogFile(where, FirstLog(where, kGeneralLogs), kNorvan, now);
  FileEntries auth = ReadLogFile(where, FirstLog(where, kAuthLogs), kNorvan, now);
  LogEntries logs;
  logs["System"] = OldestFirst(std::move(general.all));
  logs["Security"] = OldestFirst(std::move(auth.all));
  logs["Norvan"] = OldestFirst(MergeNewest(std::move(general.program), std::move(auth.program)));
  return logs;
}

}  // namespace tov::machine::live
