// Work run in a child process: its bytes come back when it ends well, and
// nothing when it ends with a signal, fails, or makes more than asked for.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "platform/machine/live/live_child.h"

namespace tov::test {
namespace {

using machine::live::RunInChild;

TEST(LiveChild, GivesTheChildsBytesOnlyWhenItEndsWell) {
  struct Case {
    const char* name;
    std::function<std::string()> work;
    size_t limit;
    std::optional<std::string> expected;
  };
  const std::string big(200000, 'x');  // more than a pipe holds at once
  const Case cases[] = {
      {"bytes", [] { return std::string("a\0b", 3); }, 16, std::string("a\0b", 3)},
      {"nothing", [] { return std::string(); }, 16, std::string()},
      {"more than a pipe holds", [&big] { return big; }, big.size(), big},
      {"more than the limit", [&big] { return big; }, big.size() - 1, std::nullopt},
      {"an abort", []() -> std::string { std::abort(); }, 16, std::nullopt},
      {"a signal", []() -> std::string { raise(SIGSEGV); return "late"; }, 16, std::nullopt},
      {"a failing exit", []() -> std::string { std::_Exit(3); }, 16, std::nullopt},
      {"an exception", []() -> std::string { throw std::bad_alloc(); }, 16, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunInChild(c.work, c.limit), c.expected);
  }
}

}  // namespace
}  // namespace tov::test
