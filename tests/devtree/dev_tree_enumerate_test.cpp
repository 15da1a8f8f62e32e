// Enumerate and the second pass over machine models: the order of progress
// reports, the links of the tree, stopping, and missing parts of the system.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/mem_file.h"
#include "devtree/cm_dev_tree.h"
#include "sysinfo/system_info.h"
#include "tests/devtree/device_machine.h"

using tov::machine::DeviceNode;
using tov::machine::Machine;
using tov::machine::ScopedMachine;

namespace {

// What the callback saw: (code, device ID or count).
using Report = std::pair<LONG, std::string>;

struct Recorder {
  std::vector<Report> reports;
  int nStopAtDevice = 0;  // answer FALSE on this code-1 report (1-based), 0: never

  // Answers every range report with TRUE after storing its count as decimal text, so counts and
  // device IDs fit one pair type and a whole run compares as one vector.
  static BOOL Callback(LONG nCode, ULONG_PTR value, void* pParam) {
    auto* pSelf = static_cast<Recorder*>(pParam);
    if (nCode == PROGRESS_RANGE) {
      pSelf->reports.emplace_back(nCode, std::to_string(value));
      return TRUE;
    }
    // Every other code carries a device pointer in value. The ID is copied at once, because a
    // reported device need not stay in the tree: without CM_Get_Parent the extra devices are
    // freed.
    pSelf->reports.emplace_back(nCode, reinterpret_cast<const CCmDevice*>(value)->m_strDeviceId);
    // nStopAtDevice counts down once per code-1 report. With the default 0 the first decrement
    // gives -1, so no report stops the walk. With 2, R brings it to 1 and A to 0, so the report
    // for A answers FALSE.
    if (nCode == PROGRESS_DEVICE && --pSelf->nStopAtDevice == 0) return FALSE;
    return TRUE;
  }
};

// Root R with children A and B; A has the child A1.
void AddFamily(Machine& m) {
  DeviceNode& root = m.Devices().Root("R");
  DeviceNode& a = root.Child("A");
  root.Child("B");
  a.Child("A1");
}

class DevTreeEnumerate : public testing::Test {
 protected:
  // Each test shapes the machine model first and then calls this. The callback is set before any
  // Enumerate, so the recorder sees the first report.
  void Install() {
    m_pUse = std::make_unique<ScopedMachine>(m);
    m_pApi = std::make_unique<BoundApi>();
    m_pTree = std::make_unique<CCmDevTree>();
    m_pTree->SetProgressCallback(&Recorder::Callback, &m_recorder);
  }
  // Frees in the reverse order of Install: the tree first, then the API and the machine scope.
  // Handles are counted only once the tree and the API are gone.
  void TearDown() override {
    m_pTree.reset();
    m_pApi.reset();
    // Only a test that called Install has a machine in use to count handles against.
    if (m_pUse) {
      EXPECT_EQ(m.OpenHandles(), 0);
    }
    m_pUse.reset();
  }

  Machine m;
  Recorder m_recorder;
  std::unique_ptr<CCmDevTree> m_pTree;

 private:
  std::unique_ptr<ScopedMachine> m_pUse;
  std::unique_ptr<BoundApi> m_pApi;
};

TEST_F(DevTreeEnumerate, ReportsAndLinksDevicesInPreOrderThenDetailsThem) {
  AddDeviceLibraries(m);
  AddFamily(m);
  // These values are what m_wCmVersion and m_ulGlobalState are checked against after the walk.
  m.Devices().Version(0x0400).GlobalState(0x0A);
  Install();

  // Enumerate makes the code-1 reports. StartDetailPass(FALSE) runs the second pass on this thread
  // and makes the code-2 reports before it returns.
  EXPECT_TRUE(m_pTree->Enumerate());
  m_pTree->StartDetailPass(FALSE);

  // Each pass opens with a range report of 4 devices, then reports once per device in pre-order:
  // R, its first child A, A's child A1, then A's sibling B.
  const std::vector<Report> expected = {
      {0, "4"}, {1, "R"}, {1, "A"}, {1, "A1"}, {1, "B"},
      {0, "4"}, {2, "R"}, {2, "A"}, {2, "A1"}, {2, "B"},
  };
  EXPECT_EQ(m_recorder.reports, expected);
  CCmDevice* pR = m_pTree->m_pRoot;
  ASSERT_NE(pR, nullptr);
  CCmDevice* pA = pR->m_pFirstChild;
  ASSERT_NE(pA, nullptr);
  EXPECT_EQ(pA->m_strDeviceId, "A");
  ASSERT_NE(pA->m_pNextSibling, nullptr);
  EXPECT_EQ(pA->m_pNextSibling->m_strDeviceId, "B");
  EXPECT_EQ(pA->m_pNextSibling->m_pNextSibling, nullptr);
  ASSERT_NE(pA->m_pFirstChild, nullptr);
  EXPECT_EQ(pA->m_pFirstChild->m_pParent, pA);
  EXPECT_EQ(pA->m_pParent, pR);
  EXPECT_EQ(pR->m_pParent, nullptr);
  // NextDevice, bounded by pR, visits every device once in pre-order, so each link, the detail
  // flag and the FindDevice lookup by instance are checked for all four.
  for (CCmDevice* p = pR; p != nullptr; p = CCmDevTree::NextDevice(p, pR)) {
    EXPECT_EQ(p->m_pTree, m_pTree.get());
    EXPECT_EQ(p->m_lDetailsCollected, TRUE);
    EXPECT_EQ(m_pTree->FindDevice(p->m_dnDevInst), p);
  }
  // No device has instance 99, so the lookup gives null rather than some device.
  EXPECT_EQ(m_pTree->FindDevice(99), nullptr);
  EXPECT_EQ(m_pTree->m_wCmVersion, 0x0400);
  EXPECT_EQ(m_pTree->m_ulGlobalState, 0x0Au);
  ASSERT_NE(m_pTree->m_pSysInfo, nullptr);
  EXPECT_EQ(m_pTree->m_pSysInfo->m_strComputerName, "WORKSTATION");
  EXPECT_TRUE(m_pTree->IsDetailPassDone());
}

TEST_F(DevTreeEnumerate, CallbackAnsweringFalseEndsTheWalk) {
  AddDeviceLibraries(m);
  AddFamily(m);
  Install();
  // The countdown reaches 0 on the second code-1 report, the one for A.
  m_recorder.nStopAtDevice = 2;

  EXPECT_FALSE(m_pTree->Enumerate());

  // The walk ends as soon as A is reported. A stays linked as R's first child, but neither A1 nor
  // B joins the tree.
  const std::vector<Report> expected = {{0, "4"}, {1, "R"}, {1, "A"}};
  EXPECT_EQ(m_recorder.reports, expected);
  ASSERT_NE(m_pTree->m_pRoot, nullptr);
  ASSERT_NE(m_pTree->m_pRoot->m_pFirstChild, nullptr);
  EXPECT_EQ(m_pTree->m_pRoot->m_pFirstChild->m_strDeviceId, "A");
  EXPECT_EQ(m_pTree->m_pRoot->m_pFirstChild->m_pFirstChild, nullptr);
  EXPECT_EQ(m_pTree->m_pRoot->m_pFirstChild->m_pNextSibling, nullptr);
}

TEST_F(DevTreeEnumerate, SecondPassStopsWhenTheCallbackSaysSo) {
  AddDeviceLibraries(m);
  AddFamily(m);
  Install();
  m_pTree->Enumerate();
  // Answers FALSE only on A1's detail report.
  m_pTree->SetProgressCallback(
      [](LONG nCode, ULONG_PTR value, void*) -> BOOL {
        return nCode != PROGRESS_DEVICE_DETAIL ||
               reinterpret_cast<const CCmDevice*>(value)->m_strDeviceId != "A1";
      },
      nullptr);
  m_pTree->StartDetailPass(FALSE);
  CCmDevice* pA = m_pTree->m_pRoot->m_pFirstChild;
  // The report comes before each device's details. So R and A are detailed, A1 is not, and B,
  // after A1 in pre-order, is never reached. The pass still counts as done.
  EXPECT_EQ(m_pTree->m_pRoot->m_lDetailsCollected, TRUE);
  EXPECT_EQ(pA->m_lDetailsCollected, TRUE);
  EXPECT_EQ(pA->m_pFirstChild->m_lDetailsCollected, FALSE);
  EXPECT_EQ(pA->m_pNextSibling->m_lDetailsCollected, FALSE);
  EXPECT_TRUE(m_pTree->IsDetailPassDone());
}

// The machine model has no device libraries here, so Enumerate finds nothing, not even a range to
// report.
TEST_F(DevTreeEnumerate, WithoutTheLibraryCollectsNothing) {
  AddFamily(m);
  Install();
  EXPECT_FALSE(m_pTree->Enumerate());
  EXPECT_EQ(m_pTree->m_wCmVersion, 0);
  EXPECT_EQ(m_pTree->m_ulGlobalState, 0u);
  EXPECT_EQ(m_pTree->m_pSysInfo, nullptr);
  EXPECT_EQ(m_pTree->m_pRoot, nullptr);
  EXPECT_TRUE(m_recorder.reports.empty());
}

// Libraries but no devices: the range report gives 0 and Enumerate answers FALSE, yet the system
// record is still made.
TEST_F(DevTreeEnumerate, WithoutARootReportsZeroButKeepsTheSystemRecord) {
  AddDeviceLibraries(m);
  Install();
  EXPECT_FALSE(m_pTree->Enumerate());
  EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{0, "0"}}));
  EXPECT_EQ(m_pTree->m_pRoot, nullptr);
  EXPECT_NE(m_pTree->m_pSysInfo, nullptr);
}

TEST_F(DevTreeEnumerate, DevicesWithoutAParentObjectAreReportedButNotKept) {
  // Without CM_Get_Parent no device knows its parent: the first becomes the
  // root; the others are reported and freed.
  AddDeviceLibraries(m, {"CM_Get_Parent"});
  AddFamily(m);
  Install();
  // A root was found, so Enumerate answers TRUE even though only the root is kept.
  EXPECT_TRUE(m_pTree->Enumerate());
  // The walk cannot climb without parents either: it ends after A1.
  const std::vector<Report> expected = {{0, "3"}, {1, "R"}, {1, "A"}, {1, "A1"}};
  EXPECT_EQ(m_recorder.reports, expected);
  ASSERT_NE(m_pTree->m_pRoot, nullptr);
  EXPECT_EQ(m_pTree->m_pRoot->m_strDeviceId, "R");
  EXPECT_EQ(m_pTree->m_pRoot->m_pFirstChild, nullptr);
  EXPECT_EQ(m_pTree->m_pRoot->m_pNextSibling, nullptr);
}

// Equal bytes show that a second Enumerate replaces the first tree rather than adding to it.
TEST_F(DevTreeEnumerate, EnumeratingAgainBuildsTheSameTree) {
  AddDeviceLibraries(m);
  AddFamily(m);
  Install();
  m_pTree->Enumerate();
  CMemFile first;
  {
    CArchive ar(&first, CArchive::store);
    m_pTree->Serialize(ar);
    ar.Close();
  }
  EXPECT_TRUE(m_pTree->Enumerate());
  CMemFile second;
  {
    CArchive ar(&second, CArchive::store);
    m_pTree->Serialize(ar);
    ar.Close();
  }
  EXPECT_EQ(first.Data(), second.Data());
}

TEST_F(DevTreeEnumerate, SecondPassIgnoresATreeReadFromAFile) {
  AddDeviceLibraries(m);
  AddFamily(m);
  Install();
  m_pTree->Enumerate();
  // Marking the tree as loaded turns both forms of StartDetailPass into no-ops: no reports, no
  // thread and no details. The reports from Enumerate are cleared first, so only the pass's
  // reports would show.
  m_pTree->m_bLoaded = TRUE;
  m_recorder.reports.clear();
  m_pTree->StartDetailPass(FALSE);
  m_pTree->StartDetailPass(TRUE);
  EXPECT_TRUE(m_recorder.reports.empty());
  EXPECT_EQ(m_pTree->m_hDetailThread, nullptr);
  EXPECT_EQ(m_pTree->m_pRoot->m_lDetailsCollected, FALSE);
}

}  // namespace
