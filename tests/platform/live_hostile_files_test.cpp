// The file readers of the live machine over files made to hurt them: huge,
// empty, binary, without line ends, unreadable, folders, pipes, link loops
// and links out of the captured root. Each read ends with what the file
// holds or with nothing, and never holds more than its stated bound.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine/live/live_files.h"
#include "tests/platform/temp_tree.h"

namespace tov::machine::live {
namespace {

// A line as its length, its offset and its first byte (lines here may be a
// megabyte long: a failure shows these rather than the text).
using LineShape = std::tuple<size_t, uint64_t, char>;

std::vector<LineShape> Shapes(const LiveRoot& where, const std::string& path, bool* opened) {
  std::vector<LineShape> shapes;
  LineReader reader;
  *opened = reader.Open(where, path);
  reader.ForEachLine(0, [&](std::string_view line, uint64_t at) {
    shapes.emplace_back(line.size(), at, line.empty() ? '\0' : line[0]);
    return true;
  });
  return shapes;
}

TEST(LiveHostileFiles, EveryReadEndsWithTheTextOrNothing) {
  constexpr size_t kMaxLine = LineReader::kMaxLine;
  test::TempTree tree;
  LiveRoot where{tree.Root()};
  const std::string binary = test::LiteralBytes("\x7f" "ELF\0\xff\n\0\n");
  const std::string long_line = std::string(3 * kMaxLine, 'x') + "\nnext";
  tree.File("/empty", "")
      .File("/binary", binary)
      .File("/long-line", long_line)
      .File("/folder/inside", "")
      .File("/etc/passwd", "root:x:0:0::/root:/bin/sh\n")
      .Link("/loop", "loop")
      .Link("/out-of-root", "/etc/passwd")
      .Link("/up-and-out", "../../../../../etc/passwd")
      .Sparse("/huge", kMaxWholeFile + 1)
      .Sparse("/at-the-limit", kMaxWholeFile)
      .Pipe("/pipe");

  struct Case {
    const char* path;
    std::optional<size_t> whole;  // the size ReadFile gives, or nothing
    bool opens;                   // LineReader
    std::vector<LineShape> lines;
  };
  const Case cases[] = {
      {"/empty", 0, true, {}},
      {"/binary", binary.size(), true, {{6, 0, '\x7f'}, {1, 7, '\0'}}},
      // Past the limit a file is not read whole, and the line reader gives its
      // one line cut at kMaxLine bytes.
      {"/huge", std::nullopt, true, {{kMaxLine, 0, '\0'}}},
      {"/at-the-limit", kMaxWholeFile, true, {{kMaxLine, 0, '\0'}}},
      {"/long-line", long_line.size(), true, {{kMaxLine, 0, 'x'}, {4, 3 * kMaxLine + 1, 'n'}}},
      {"/folder", std::nullopt, false, {}},
      {"/pipe", std::nullopt, false, {}},
      {"/loop", std::nullopt, false, {}},
      // Links out of the root end inside it: the captured passwd, not the host's.
      {"/out-of-root", 26, true, {{25, 0, 'r'}}},
      {"/up-and-out", 26, true, {{25, 0, 'r'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<std::string> whole = ReadFile(where, c.path);
    EXPECT_EQ(whole ? std::optional<size_t>(whole->size()) : std::nullopt, c.whole);
    bool opened = false;
    EXPECT_EQ(Shapes(where, c.path, &opened), c.lines);
    EXPECT_EQ(opened, c.opens);
  }
  EXPECT_EQ(ReadFile(where, "/binary").value_or(""), binary);
  EXPECT_EQ(ReadAttribute(where, "/huge"), "");
  EXPECT_EQ(ReadAttribute(where, "/out-of-root"), "root:x:0:0::/root:/bin/sh");
}

// Without the right to read, a file reads as nothing. Root may read anything,
// so this only shows for another user.
TEST(LiveHostileFiles, UnreadableFilesReadAsNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  test::TempTree tree;
  tree.File("/secret", "text\n");
  ASSERT_EQ(chmod((tree.Root() + "/secret").c_str(), 0), 0);
  LiveRoot where{tree.Root()};
  EXPECT_FALSE(ReadFile(where, "/secret").has_value());
  bool opened = true;
  EXPECT_EQ(Shapes(where, "/secret", &opened), std::vector<LineShape>{});
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace tov::machine::live
