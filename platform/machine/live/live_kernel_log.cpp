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
  std::string log;
  std::string buffer(kReadBytes, '\0');
  while (log.size() < kMaxLogBytes) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      log.append(buffer.data(), static_cast<size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EPIPE)) {
      continue;  // EPIPE: records were overwritten while reading; read on
    } else {
      break;
    }
  }
  close(fd);
  // Records begin at a line that does not start with a blank.
  size_t start = 0;
  while (start < log.size()) {
    size_t end = start;
    do {
      end = log.find('\n', end);
      end = end == std::string::npos ? log.size() : end + 1;
    } while (end < log.size() && log[end] == ' ');
    std::string_view record(log.data() + start, end - start);
    if (record.find(kFailed) != std::string_view::npos) {
      if (std::optional<ProbeFailure> failure = ParseProbeFailure(record)) {
        failures.push_back(std::move(*failure));
      }
    }
    start = end;
  }
  return failures;
}

}  // namespace tov::machine::live
