// Memory running out at any allocation of the second pass: the device's busy
// flag is given back, the pass counts as finished, and a pass on its own
// thread ends quietly while a writer waits for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive/archive.h"
#include "archive/mem_file.h"
#include "devtree/cm_dev_tree.h"
#include "devtree/device_collect.h"
#include "tests/devtree/device_machine.h"
#include "tests/platform/allocation_walk.h"

namespace {

using tov::machine::DeviceNode;
using tov::machine::Machine;
using tov::machine::ScopedMachine;

// A root with three disks, each with a service whose image path becomes its
// driver file list; the first disk.
DeviceNode& AddDisks(Machine& m) {
  AddDeviceLibraries(m);
  DeviceNode& root = m.Devices().Root("HTREE\\ROOT\\0");
  DeviceNode* pFirst = nullptr;
  for (int i = 0; i < 3; ++i) {
    std::string service = "disk" + std::to_string(i);
    DeviceNode& disk = root.Child("ROOT\\DISK\\" + std::to_string(i)).Prop(CM_DRP_SERVICE, service);
    if (pFirst == nullptr) pFirst = &disk;
    m.Registry()
        .Key("SYSTEM\\CurrentControlSet\\Services\\" + service)
        .ExpandSz("ImagePath", "system32\\DRIVERS\\" + service + ".sys");
  }
  return *pFirst;
}

bool AnyDeviceBusy(const CCmDevTree& tree) {
  for (const CCmDevice* p = tree.m_pRoot; p != nullptr; p = CCmDevTree::NextDevice(p, tree.m_pRoot)) {
    if (p->m_lBusy) return true;
  }
  return false;
}

TEST(DetailPassMemory, TheDeviceIsGivenBackWhateverAllocationFails) {
  Machine m;
  DeviceNode& disk = AddDisks(m);
  ScopedMachine use(m);
  BoundApi api;
  CCmDevice device;
  CollectDevice(device, disk.Handle(), api.Api());
  int nThrown = tov::test::WalkAllocationFailures(
      [&] { CollectDriverFiles(device); },
      [&](long long n) {
        EXPECT_EQ(device.m_lBusy, FALSE) << "allocation " << n;
        device.m_lDetailsCollected = FALSE;
      });
  EXPECT_GT(nThrown, 0);
  // The device still takes its list once memory is there again.
  EXPECT_TRUE(CollectDriverFiles(device));
  EXPECT_EQ(device.m_strDriverFiles, "C:\\WINDOWS\\system32\\DRIVERS\\disk0.sys");
}

TEST(DetailPassMemory, APassEndedByMemoryRunningOutCountsAsFinished) {
  for (BOOL bOwnThread : {FALSE, TRUE}) {
    Machine m;
    AddDisks(m);
    ScopedMachine use(m);
    BoundApi api;
    CCmDevTree tree;
    tree.Enumerate();
    // On its own thread the pass meets the failure there, while this thread
    // writes the tree and so waits for the pass to end.
    tov::test::WalkAllocationFailures(
        [&] {
          tree.StartDetailPass(bOwnThread);
          if (bOwnThread) {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            tree.Serialize(ar);
            ar.Close();
          }
        },
        [&](long long n) {
          // A pass whose thread was made runs to its end even when writing
          // failed first.
          if (bOwnThread && tree.m_hDetailThread != nullptr) {
            WaitForSingleObject(tree.m_hDetailThread, INFINITE);
          }
          if (!bOwnThread || tree.m_hDetailThread != nullptr) {
            EXPECT_TRUE(tree.IsDetailPassDone()) << "own thread " << bOwnThread << ", allocation " << n;
          }
          tree.StopDetailThread();
          EXPECT_FALSE(AnyDeviceBusy(tree)) << "own thread " << bOwnThread << ", allocation " << n;
          tree.Enumerate();
        });
  }
}

}  // namespace
