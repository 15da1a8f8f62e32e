/// Work done in a child process of its own, for libraries that end the
/// process on some damaged inputs (an assertion in a decoder) instead of
/// returning an error: the child's end leaves this process running.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tov::machine::live {

/// Runs `work` in a forked child and returns the bytes it made, or nothing
/// when the child ended with a signal or a failure, or made more than
/// `limit` bytes. The child's standard error goes nowhere and it leaves no
/// core file: its end is an answer here, not a fault to report.
std::optional<std::string> RunInChild(const std::function<std::string()>& work, size_t limit);

}  // namespace tov::machine::live
