// A live device's status and problem: the kernel log's failed probes, and
// trees that show each rule: this machine's (no module tree: no marks) and
// a made one whose devices have drivers loaded, missing, switched off or
// failing (tests/fixtures/live-unbound, made by its generate script).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/live/live_kernel_log.h"
#include "platform/machine/live/live_source.h"
#include "platform/machine/machine.h"
#include "tests/platform/temp_tree.h"
#include "win32_api.h"

namespace tov::machine::live {
namespace {

const std::string kFixtures = TOV_FIXTURES_DIR;
constexpr ULONG kBound = DN_DRIVER_LOADED | DN_STARTED;

void CollectAll(const DeviceNode& node, std::vector<const DeviceNode*>& out) {
  out.push_back(&node);
  for (const DeviceNode* c = node.FirstChild(); c != nullptr; c = c->NextSibling()) CollectAll(*c, out);
}

TEST(ProbeFailure, RecordsOfTheKernelLog) {
  struct Case {
    const char* record;
    bool failure;
    const char* subsystem;
    const char* device;
  };
  const Case cases[] = {
      // Kernels from 6.10: the DEVICE line names bus and device.
      {"3,440,2301188,-;snd_hda_intel 0000:00:1b.0: probe with driver snd_hda_intel failed with "
       "error -12\n SUBSYSTEM=pci\n DEVICE=+pci:0000:00:1b.0\n",
       true, "pci", "0000:00:1b.0"},
      // Without its DEVICE line (or with one of a device number): the
      // device named before the colon, on a bus the record does not say.
      {"3,12,5,-;i2c_hid i2c-ELAN0001:00: probe with driver i2c_hid failed with error -121\n", true,
       "", "i2c-ELAN0001:00"},
      {"3,12,5,-;sd 0:0:0:0: probe with driver sd failed with error -5\n DEVICE=b8:0\n", true, "",
       "0:0:0:0"},
      // Earlier kernels, with no DEVICE line.
      {"4,301,1702345,-;ahci: probe of 0000:00:1f.2 failed with error -16\n", true, "",
       "0000:00:1f.2"},
      {"4,301,1702345,c;serial8250: probe of serial8250 failed with error -28", true, "",
       "serial8250"},
      // Not failed probes.
      {"6,441,1,-;i801_smbus 0000:00:1f.3: SMBus controller disabled\n DEVICE=+pci:0000:00:1f.3\n",
       false, "", ""},
      {"6,2,3,-;usb 1-1: probe of the hub failed with error -71", false, "", ""},  // no device name
      {"6,2,3,-;probe with driver x failed with error -5", false, "", ""},  // no device before it
      {"probe of 0000:00:1f.2 failed with error -16", false, "", ""},       // no record header
      {"6,2,3,-; failed with error -5: probe of x", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::optional<ProbeFailure> got = ParseProbeFailure(c.record);
    ASSERT_EQ(got.has_value(), c.failure);
    if (!got) continue;
    EXPECT_EQ(got->subsystem, c.subsystem);
    EXPECT_EQ(got->device, c.device);
  }
}

// This machine, a virtual machine whose kernel loads no modules: no module
// tree, so no driver is known to be missing, and its log has no failed
// probe. Processors, memory, ACPI and PNP nodes, platform devices and the
// host bridge have no driver and no mark; drivers are registered on every
// bus that has devices without one.
TEST(LiveDeviceStatus, ThisMachineShowsNoProblem) {
  Machine m;
  LoadLiveDevices(LiveRoot{kFixtures + "/live-vm"}, m);
  std::vector<const DeviceNode*> nodes;
  CollectAll(*m.Devices().Root(), nodes);
  ASSERT_GT(nodes.size(), 15u);
  for (const DeviceNode* node : nodes) {
    SCOPED_TRACE(node->InstanceId());
    std::optional<std::pair<ULONG, ULONG>> status = node->StatusAndProblem();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->second, 0u);
    EXPECT_EQ(status->first & DN_HAS_PROBLEM, 0u);
  }
  struct Case {
    const char* id;
    ULONG status;
  };
  const Case cases[] = {
      {"PCI\\VEN_8086&DEV_0D57&SUBSYS_00000000&REV_00\\0000:00:00.0", DN_STARTED},
      {"PCI\\VEN_1AF4&DEV_1041&SUBSYS_10411AF4&REV_01\\0000:00:03.0", kBound},
      {"CPU\\cpu0", DN_STARTED},
      {"MEMORY\\memory0", DN_STARTED},
      {"ACPI\\PNP0A08:00", DN_STARTED},
      {"PNP\\00:00", kBound},
      {"PNP\\00:01", DN_STARTED},
      {"PLATFORM\\pcspkr", DN_STARTED},
      {"PLATFORM\\rtc_cmos", DN_STARTED},
      {"PLATFORM\\serial8250", kBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const DeviceNode* node = m.Devices().FindById(c.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->StatusAndProblem(), std::make_pair(c.status, ULONG{0}));
  }
}

TEST(LiveDeviceStatus, EachRuleOfAMachineWithAModuleTree) {
  Machine m;
  LoadLiveDevices(LiveRoot{kFixtures + "/live-unbound"}, m);
  struct Case {
    const char* id;
    ULONG status;
    ULONG problem;
  };
  const Case cases[] = {
      // Its module exists and is not loaded: the driver is not installed.
      {"PCI\\VEN_8086&DEV_10D3&SUBSYS_021D1028&REV_02\\0000:00:19.0", DN_HAS_PROBLEM,
       CM_PROB_FAILED_INSTALL},
      // The bus binds no devices by itself and a driver built into the
      // kernel names it.
      {"VIRTIO\\virtio0", DN_HAS_PROBLEM, CM_PROB_FAILED_INSTALL},
      // The kernel logged its driver's failed probe: it cannot start.
      {"PCI\\VEN_8086&DEV_293E&SUBSYS_021D1028&REV_02\\0000:00:1b.0", DN_HAS_PROBLEM,
       CM_PROB_FAILED_START},
      // Bound, after an earlier failed probe.
      {"PCI\\VEN_8086&DEV_2922&SUBSYS_021D1028&REV_02\\0000:00:1f.2", kBound, 0},
      // Its module is loaded and was given the device: it declined it.
      {"PCI\\VEN_8086&DEV_2930&SUBSYS_021D1028&REV_02\\0000:00:1f.3", DN_STARTED, 0},
      // A host bridge, whose memory-error module is not loaded.
      {"PCI\\VEN_8086&DEV_29E0&SUBSYS_021D1028&REV_02\\0000:00:00.0", DN_STARTED, 0},
      // Modules blacklisted and switched off by an install command.
      {"PLATFORM\\pcspkr", DN_STARTED, 0},
      {"PLATFORM\\iTCO_wdt", DN_STARTED, 0},
      // An ACPI node and a processor, whose aliases name modules not loaded.
      {"ACPI\\PNP0C0C:00", DN_STARTED, 0},
      {"CPU\\cpu0", DN_STARTED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const DeviceNode* node = m.Devices().FindById(c.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->StatusAndProblem(), std::make_pair(c.status, c.problem));
  }
}

// The kernel's log is read whole from a file that ends without a line end,
// and a record's blank-led lines stay with it.
TEST(LiveDeviceStatus, KernelLogReadWholeRecordByRecord) {
  test::TempTree tree;
  tree.File("/dev/kmsg",
            "6,1,0,-;pci 0000:00:01.0: something\n DEVICE=+pci:0000:00:01.0\n"
            "4,2,0,-;e100: probe of 0000:00:08.0 failed with error -5\n"
            "3,3,0,-;foo 1-1: probe with driver foo failed with error -71\n SUBSYSTEM=usb\n"
            " DEVICE=+usb:1-1\n3,4,0,-;bar 3-2: probe with driver bar failed with error -5");
  std::vector<ProbeFailure> got = ReadProbeFailures(LiveRoot{tree.Root()});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].device, "0000:00:08.0");
  EXPECT_EQ(got[1].subsystem, "usb");
  EXPECT_EQ(got[1].device, "1-1");
  EXPECT_EQ(got[2].device, "3-2");
  EXPECT_TRUE(ReadProbeFailures(LiveRoot{tree.Root() + "/nothing"}).empty());
}

}  // namespace
}  // namespace tov::machine::live
