// Machine fixtures made to break the loader: trees and documents nested far
// deeper than the C++ stack would allow a recursive reader (each is loaded and
// its machine destroyed on a small stack), faults at the bottom of them, texts
// that would break a message's line, files that are not JSON at all. Each
// gives the machine or one message naming the file and the place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/machine/current_machine.h"
#include "platform/machine/fixture_loader.h"
#include "tests/archive/small_stack_thread.h"
#include "tests/platform/temp_tree.h"

namespace tov::machine {
namespace {

constexpr int kDeep = 20000;
// Far less than a thread's usual 8 MiB, and than 20,000 levels of any
// recursion would take.
constexpr size_t kSmallStack = 512 * 1024;

// A device tree `levels` deep below the root, one node a level; `bottom` is
// the deepest node's body after its id.
std::string DeepTree(int levels, const std::string& bottom = "") {
  std::string text = R"({"devices": {"root": {"id": "HTREE\\ROOT\\0")";
  for (int i = 0; i < levels; ++i) text += R"(, "children": [{"id": "ROOT\\N)" + std::to_string(i) + "\"";
  text += bottom;
  for (int i = 0; i < levels; ++i) text += "}]";
  return text + "}}}";
}

// "/children/0" once for each level.
std::string DeepPath(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += "/children/0";
  return path;
}

using test::LiteralBytes;

int Depth(const Machine& m) {
  int depth = 0;
  for (const DeviceNode* n = m.Devices().Root(); n->FirstChild() != nullptr; n = n->FirstChild()) ++depth;
  return depth;
}

TEST(FixtureHostile, CraftedDocumentsGiveTheMachineOrOneMessage) {
  const std::string kDeepFault = "/status: expected a whole number from 0, found string";
  struct Case {
    const char* name;
    std::string text;
    // The message begins and ends so (both empty: the fixture loads).
    std::string begins;
    std::string ends;
    std::function<void(const Machine&)> check;
  };
  const Case cases[] = {
      {"a device tree 20,000 levels deep", DeepTree(kDeep), "", "",
       [](const Machine& m) {
         EXPECT_EQ(Depth(m), kDeep);
         EXPECT_NE(m.Devices().FindById("ROOT\\N19999"), nullptr);
       }},
      {"a fault at the bottom of a tree 300 levels deep is named by its whole path",
       DeepTree(300, R"(, "status": "on")"), "fixture.json: /devices/root" + DeepPath(300) + kDeepFault,
       "", nullptr},
      {"one 20,000 levels deep, by the beginning and the end of its path",
       DeepTree(kDeep, R"(, "status": "on")"), "fixture.json: /devices/root" + DeepPath(90),
       DeepPath(270) + kDeepFault, nullptr},
      {"an ID taken twice at the bottom", DeepTree(3, R"(, "children": [{"id": "ROOT\\N0"}])"),
       "fixture.json: /devices/root" + DeepPath(4) + ": two device nodes with the instance ID ROOT\\N0",
       "", nullptr},
      {"siblings and children keep the document's order",
       R"({"devices": {"root": {"id": "R", "children": [{"id": "A", "children": [{"id": "A1"}]}, {"id": "B"}]}}})",
       "", "",
       [](const Machine& m) {
         const DeviceNode* a = m.Devices().Root()->FirstChild();
         ASSERT_NE(a, nullptr);
         EXPECT_EQ(a->InstanceId(), "A");
         EXPECT_EQ(a->FirstChild()->InstanceId(), "A1");
         ASSERT_NE(a->NextSibling(), nullptr);
         EXPECT_EQ(a->NextSibling()->InstanceId(), "B");
       }},
      {"arrays nested 100,000 deep where a section belongs",
       R"({"environment": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "fixture.json: /environment: expected an object, found array", "", nullptr},
      {"a section nested 100,000 deep and never closed",
       R"({"computer": )" + std::string(100000, '{') + std::string(100000, '['),
       "fixture.json: malformed JSON: parse error at line 1, column 15: syntax error while parsing "
       "object key - unexpected '{'; expected string literal",
       "", nullptr},
      {"a member nested 1,000 deep where none belongs",
       R"({"registry": {"A": {"values": [{"type": "REG_SZ", "data": "x", "bad": )" +
           std::string(1000, '[') + std::string(1000, ']') + "}]}}}",
       "fixture.json: /registry/A/values/0/bad: unknown member (expected: name, type, data, hex)", "",
       nullptr},
      {"line breaks and a terminal's escape in a name and a text stay on one line",
       R"({"registry": {"A\nB": {"values": [{"type": "\u001b[2J\n"}]}}})",
       "fixture.json: /registry/A\\x0AB/values/0/type: unknown type \"\\x1B[2J\\x0A\"", "", nullptr},
      {"a text of 100,000 characters, quoted in the message",
       R"({"registry": {"A": {"values": [{"type": ")" + std::string(100000, 'T') + R"("}]}}})",
       "fixture.json: /registry/A/values/0/type: unknown type \"TTTT", "TTTT\"", nullptr},
      {"an empty file", "",
       "fixture.json: malformed JSON: parse error at line 1, column 1: syntax error while parsing "
       "value - unexpected end of input; expected '[', '{', or a literal",
       "", nullptr},
      {"binary bytes", LiteralBytes("\x7f" "ELF\x02\x01\x01\0\0\0"),
       "fixture.json: malformed JSON: parse error at line 1, column 1: syntax error while parsing "
       "value - invalid literal; last read: '\\x7F'",
       "", nullptr},
      {"a NUL inside a name", R"({"computer": {"name": "A\u0000B"}})", "", "",
       [](const Machine& m) { EXPECT_EQ(m.ComputerName(), LiteralBytes("A\0B")); }},
  };
  Machine threads;  // the platform's threads run on a machine of their own
  ScopedMachine use(threads);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    bool loaded = false;
    // Loaded and dropped on a small stack: nothing may recurse per level.
    RunWithStack(kSmallStack, [&] {
      Machine m;
      loaded = ParseMachineFixture(c.text, "fixture.json", m, &error);
      if (loaded && c.check) c.check(m);
    });
    EXPECT_EQ(loaded, c.begins.empty());
    if (loaded) continue;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_LE(error.size(), 4096u + 5u);
    EXPECT_EQ(error.substr(0, c.begins.size()), c.begins);
    if (c.ends.empty()) {
      EXPECT_EQ(error, c.begins);
    } else {
      EXPECT_NE(error.find(" ... "), std::string::npos) << error;
      ASSERT_GE(error.size(), c.ends.size());
      EXPECT_EQ(error.substr(error.size() - c.ends.size()), c.ends);
    }
  }
}

// What is named as the fixture is not a file: refused with one message,
// without waiting on a pipe.
TEST(FixtureHostile, NamesThatAreNotFiles) {
  test::TempTree tree;
  tree.Folder("/folder").Link("/loop.json", "loop.json").Pipe("/pipe.json");
  std::string fifo = tree.Root() + "/pipe.json";
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {tree.Root() + "/folder", tree.Root() + "/folder: the machine fixture is not a file"},
      {fifo, fifo + ": the machine fixture is not a file"},
      {tree.Root() + "/loop.json",
       tree.Root() + "/loop.json: cannot open the machine fixture: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Machine m;
    std::string error;
    EXPECT_FALSE(LoadMachineFixture(c.path, m, &error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
}  // namespace tov::machine
