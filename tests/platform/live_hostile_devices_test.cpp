// The live device loader over captured sysfs trees made to hurt it: uevent
// files of a thousand keys, a 64 KiB modalias, attribute files that are
// folders, pipes, binary, huge or links out of the root, folders nested far
// deeper than sysfs nests, many devices of one name. Each tree gives the
// devices it can, and nothing of the host's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/machine/live/live_source.h"
#include "platform/machine/machine.h"
#include "tests/platform/temp_tree.h"
#include "win32_api.h"

namespace tov::machine::live {
namespace {

// With vendor and device read normally, kPci gets kPciId. The vendor-pipe case below expects
// VEN_0000 instead.
const std::string kPci = "/sys/devices/pci0000:00/0000:00:1f.2";
const std::string kPciId = "PCI\\VEN_8086&DEV_2922&SUBSYS_00000000&REV_00\\0000:00:1f.2";

using test::LiteralBytes;

// A PCI device with only its uevent, IDs and subsystem link. Cases add resource files as they need
// them.
void AddPci(test::TempTree& tree) {
  tree.File(kPci + "/uevent", "PCI_SLOT_NAME=0000:00:1f.2\n")
      .File(kPci + "/vendor", "0x8086\n")
      .File(kPci + "/device", "0x2922\n")
      .Link(kPci + "/subsystem", "../../../bus/pci");
}

// Gives 0 when the node or its hardware ID property is missing, so a check cannot tell these apart
// from an empty list.
size_t HardwareIdBytes(const Machine& m, const std::string& id) {
  const DeviceNode* node = m.Devices().FindById(id);
  if (node == nullptr) return 0;
  const DeviceProperty* ids = node->FindProp(CM_DRP_HARDWAREID);
  return ids == nullptr ? 0 : ids->data.size();
}

std::vector<std::string> ChildIds(const DeviceNode& node) {
  std::vector<std::string> ids;
  for (const DeviceNode* c = node.FirstChild(); c != nullptr; c = c->NextSibling()) {
    ids.push_back(c->InstanceId());
  }
  return ids;
}

int Depth(const Machine& m) {
  int depth = 0;
  // Follows only first children down from the root, counting one step per level.
  for (const DeviceNode* n = m.Devices().Root(); n->FirstChild() != nullptr; n = n->FirstChild()) ++depth;
  return depth;
}

TEST(LiveHostileDevices, CraftedTreesGiveTheDevicesTheyCan) {
  // A file outside the captured root, which no link may lead the loader to.
  test::TempTree host;
  // Holds a modalias that must never reach any device through a link.
  host.File("/uevent", "MODALIAS=host:secret\n");
  struct Case {
    const char* name;
    std::function<void(test::TempTree&)> make;
    std::function<void(const Machine&)> check;
  };
  const Case cases[] = {
      {"a uevent of a thousand keys",
       [](test::TempTree& t) {
         std::string text;
         for (int i = 0; i < 1000; ++i) text += "KEY" + std::to_string(i) + "=" + std::string(50, 'v') + "\n";
         t.File("/sys/devices/dev/uevent", text + "MODALIAS=platform:dev\n");
       },
       [](const Machine& m) { EXPECT_EQ(HardwareIdBytes(m, "ROOT\\dev"), 14u); }},
      {"a modalias of 64 KiB",
       [](test::TempTree& t) {
         t.File("/sys/devices/dev/uevent", "MODALIAS=" + std::string(64 * 1024, 'm') + "\n");
       },
       [](const Machine& m) { EXPECT_EQ(HardwareIdBytes(m, "ROOT\\dev"), 64u * 1024u + 2u); }},
      {"an empty uevent, and one of binary bytes without a line end",
       [](test::TempTree& t) {
         t.File("/sys/devices/a/uevent", "")
             .File("/sys/devices/b/uevent", LiteralBytes("\0\xff=\n=x\nMODALIAS"));
       },
       [](const Machine& m) {
         EXPECT_EQ(ChildIds(*m.Devices().Root()), (std::vector<std::string>{"ROOT\\a", "ROOT\\b"}));
         // The binary uevent still makes a device, but one with no hardware IDs.
         EXPECT_EQ(HardwareIdBytes(m, "ROOT\\b"), 0u);
       }},
      {"a uevent that is a folder, a pipe or a link out of the root",
       [&host](test::TempTree& t) {
         t.Folder("/sys/devices/folder/uevent")
             .Pipe("/sys/devices/pipe/uevent")
             .Link("/sys/devices/link/uevent", host.Root() + "/uevent");
       },
       [](const Machine& m) {
         // The three devices still appear, in name order, but none takes a hardware ID, the linked
         // host file included.
         EXPECT_EQ(ChildIds(*m.Devices().Root()),
                   (std::vector<std::string>{"ROOT\\folder", "ROOT\\link", "ROOT\\pipe"}));
         for (const char* id : {"ROOT\\folder", "ROOT\\link", "ROOT\\pipe"}) {
           EXPECT_EQ(HardwareIdBytes(m, id), 0u) << id;
         }
       }},
      {"a PCI device whose resource file is huge",
       [](test::TempTree& t) {
         AddPci(t);
         t.Sparse(kPci + "/resource", 64ull << 20);
       },
       [](const Machine& m) {
         ASSERT_NE(m.Devices().FindById(kPciId), nullptr);
         // A 64 MiB sparse resource file yields the device but no allocated configuration.
         EXPECT_TRUE(m.Devices().FindById(kPciId)->LogConfs(ALLOC_LOG_CONF).empty());
       }},
      {"a PCI device whose resource file is binary and whose vendor is a pipe",
       [](test::TempTree& t) {
         AddPci(t);
         t.File(kPci + "/resource", LiteralBytes("\x01\x02\0\n0x\n\xff\xff 0x 0x1 0x200"));
         std::filesystem::remove(t.Root() + kPci + "/vendor");
         t.Pipe(kPci + "/vendor");
       },
       [](const Machine& m) {
         // The unreadable vendor reads as 0, so the ID carries VEN_0000.
         const char* id = "PCI\\VEN_0000&DEV_2922&SUBSYS_00000000&REV_00\\0000:00:1f.2";
         ASSERT_NE(m.Devices().FindById(id), nullptr);
         EXPECT_TRUE(m.Devices().FindById(id)->LogConfs(ALLOC_LOG_CONF).empty());
       }},
      {"folders nested 200 deep, each a device",
       [](test::TempTree& t) {
         std::string path = "/sys/devices";
         for (int i = 0; i < 200; ++i) path += "/d" + std::to_string(i);
         for (std::string at = path; at != "/sys/devices"; at = at.substr(0, at.rfind('/'))) {
           t.File(at + "/uevent", "");
         }
       },
       [](const Machine& m) { EXPECT_EQ(Depth(m), 65); }},
      {"a folder that links to itself, and /sys a link to elsewhere in the root",
       [](test::TempTree& t) {
         t.File("/captured/sys/devices/own/uevent", "")
             .Link("/captured/sys/devices/own/self", ".")
             .Link("/sys", "/captured/sys");
       },
       [](const Machine& m) {
         // The /sys link inside the root is followed, and the self-link adds no second device.
         EXPECT_EQ(ChildIds(*m.Devices().Root()), std::vector<std::string>{"ROOT\\own"});
       }},
      {"/sys a link out of the root",
       [](test::TempTree& t) { t.Link("/sys", "/sys"); },
       [](const Machine& m) { EXPECT_EQ(m.Devices().Root()->FirstChild(), nullptr); }},
      {"a thousand devices of one name",
       [](test::TempTree& t) {
         for (int i = 0; i < 1000; ++i) t.File("/sys/devices/p" + std::to_string(i) + "/x/uevent", "");
       },
       [](const Machine& m) {
         EXPECT_NE(m.Devices().FindById("ROOT\\x"), nullptr);
         EXPECT_NE(m.Devices().FindById("ROOT\\x&1000"), nullptr);
         // The first x is bare, and the other 999 take &2 through &1000, so no &1001 exists.
         EXPECT_EQ(m.Devices().FindById("ROOT\\x&1001"), nullptr);
       }},
  };
  // Each case builds its own tree and machine, and the root node must exist whatever the tree
  // holds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    c.make(tree);
    Machine m;
    LoadLiveDevices(LiveRoot{tree.Root()}, m);
    ASSERT_NE(m.Devices().Root(), nullptr);
    c.check(m);
  }
}

}  // namespace
}  // namespace tov::machine::live
