#include "platform/machine/live/live_kernel_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/live/live_files.h"

namespace tov::machine::live {

namespace {

constexpr std::string_view kNewForm = ": probe with driver ";
constexpr std::string_view kOldForm = ": probe of ";
constexpr std::string_view kFailed = " failed with error ";
// The kernel's ring buffer is at most 32 MiB; a file longer than that below
// a captured root is read no further.
constexpr size_t kMaxLogBytes = 32u << 20;
// A record is at most a few kilobytes; the device reads one per call and
// refuses a buffer too small for it.
constexpr size_t kReadBytes = 16384;
constexpr size_t kMaxRecordBytes = 65536;

// Where the last record of `text` begins: after the last line end that a
// line not led by a blank follows, looked for from `from` on; 0 when there
// is none.
size_t LastRecordStart(std::string_view text, size_t from) {
  std::string_view tail = text.substr(from);
  for (size_t end = tail.size(); end > 0;) {
    size_t at = tail.rfind('\n', end - 1);
    if (at == std::string_view::npos) break;
    size_t next = from + at + 1;
    if (next < text.size() && text[next] != ' ') return next;
    end = at;
  }
  return 0;
}

// The records of `text`: each begins at a line that is not led by a blank.
std::vector<std::string_view> SplitRecords(std::string_view text) {
  std::vector<std::string_view> records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    do {
      end = text.find('\n', end);
      end = end == std::string_view::npos ? text.size() : end + 1;
    } while (end < text.size() && text[end] == ' ');
    records.push_back(text.substr(start, end - start));
    start = end;
  }
  return records;
}

// The value of a " KEY=value" line of the record, or nothing.
std::optional<std::string_view> DictValue(std::string_view lines, std::string_view key) {
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string_view::npos) end = lines.size();
    std::string_view line = lines.substr(at, end - at);
    at = end + 1;
    if (line.size() > key.size() + 1 && line[0] == ' ' && line.substr(1, key.size()) == key &&
        line[key.size() + 1] == '=') {
      return line.substr(key.size() + 2);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProbeFailure> ParseProbeFailure(std::string_view record) {
  size_t line_end = record.find('\n');
  std::string_view first = record.substr(0, line_end);
  std::string_view dict = line_end == std::string_view::npos ? std::string_view()
                                                             : record.substr(line_end + 1);
  size_t semicolon = first.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  std::string_view text = first.substr(semicolon + 1);
  size_t failed = text.find(kFailed);
  if (failed == std::string_view::npos) return std::nullopt;

  ProbeFailure out;
  if (size_t at = text.find(kNewForm); at != std::string_view::npos && at < failed) {
    // "<driver> <device>: probe with driver ..."; the DEVICE line, where
    // present, names the bus as well: "+<bus>:<device>".
    std::optional<std::string_view> device = DictValue(dict, "DEVICE");
    size_t colon = device ? device->find(':') : std::string_view::npos;
    if (device && device->size() > 1 && (*device)[0] == '+' && colon != std::string_view::npos) {
      out.subsystem = std::string(device->substr(1, colon - 1));
      out.device = std::string(device->substr(colon + 1));
    } else {
      std::string_view prefix = text.substr(0, at);
      size_t blank = prefix.rfind(' ');
      if (blank == std::string_view::npos) return std::nullopt;
      out.device = std::string(prefix.substr(blank + 1));
    }
  } else if (size_t old = text.find(kOldForm); old != std::string_view::npos && old < failed) {
    // "<driver>: probe of <device> failed with error ..."
    out.device = std::string(text.substr(old + kOldForm.size(), failed - old - kOldForm.size()));
  } else {
    return std::nullopt;
  }
  if (out.device.empty() || out.device.find_first_of(" /") != std::string::npos) return std::nullopt;
  return out;
}

std::vector<ProbeFailure> ReadProbeFailures(const LiveRoot& where) {
  std::vector<ProbeFailure> failures;
  std::optional<std::string> path = HostPath(where, "/dev/kmsg");
  if (!path) return failures;
  // Without blocking: at the end of the ring buffer the device answers EAGAIN.
  int fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failures;
  auto take = [&failures](std::string_view records) {
    for (std::string_view record : SplitRecords(records)) {
      if (record.find(kFailed) == std::string_view::npos) continue;
      if (std::optional<ProbeFailure> failure = ParseProbeFailure(record)) {
        failures.push_back(std::move(*failure));
      }
    }
  };
  // The device gives one record a read, a file many; a record is whole once
  // the next one begins.
  std::string pending;
  std::string buffer(kReadBytes, '\0');
  size_t total = 0;
  while (total < kMaxLogBytes) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EPIPE)) continue;  // EPIPE: records overwritten
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    // What was pending holds no record's start: only the new bytes (and the
    // line end before them) are looked at.
    size_t from = pending.empty() ? 0 : pending.size() - 1;
    pending.append(buffer.data(), static_cast<size_t>(n));
    size_t last = LastRecordStart(pending, from);
    take(std::string_view(pending).substr(0, last));
    pending.erase(0, last);
    if (pending.size() > kMaxRecordBytes) pending.clear();  // no kernel record is that long
  }
  close(fd);
  take(pending);
  return failures;
}

}  // namespace tov::machine::live
