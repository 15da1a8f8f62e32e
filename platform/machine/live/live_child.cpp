#include "platform/machine/live/live_child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tov::machine::live {

namespace {

constexpr unsigned kChildSeconds = 300;

// The child: no core file, no messages, the work's bytes to `out`, and an
// end that runs none of the parent's exit handlers.
[[noreturn]] void Child(const std::function<std::string()>& work, int out) {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // The parent waits for the child's end, so a child that never ends (a
  // lock that another thread of the parent held at the fork, say) would
  // hold the whole run: it is ended, as a failed read, after a bound far
  // above any healthy read.
  alarm(kChildSeconds);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDERR_FILENO);
  // An exception must not leave this function: above it is the parent's
  // stack, copied.
  std::string bytes;
  try {
    bytes = work();
  } catch (...) {
    _exit(1);
  }
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(out, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    done += static_cast<size_t>(n);
  }
  _exit(0);
}

}  // namespace

std::optional<std::string> RunInChild(const std::function<std::string()>& work, size_t limit) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(ends[0]);
    Child(work, ends[1]);
  }
  close(ends[1]);
  std::string bytes;
  bool whole = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) whole = false;
    if (n <= 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      whole = false;  // the child's next write ends it: nobody reads
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return bytes;
}

}  // namespace tov::machine::live
