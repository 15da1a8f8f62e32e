// Reading "DevMan" records back: what a loaded tree holds, schemas, and
// hostile or cut-short data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "devtree/cm_dev_tree.h"
#include "devtree/cm_log_conf.h"
#include "sysinfo/system_info.h"
#include "tests/archive/archive_test_support.h"
#include "tests/devtree/devman_fixture.h"

namespace {

// Writes the tree's whole DevMan record into a byte vector through the same Serialize that loading
// uses.
Bytes StoreTree(CCmDevTree& tree) {
  return StoreBytes([&](CArchive& ar) { tree.Serialize(ar); });
}

// The reference record is the fixture's small tree, stored. Each loading test starts from these
// bytes.
Bytes SmallTreeBytes() {
  CCmDevTree tree;
  BuildSmallTree(tree);
  return StoreTree(tree);
}

void LoadTree(const Bytes& bytes, CCmDevTree& tree) {
  LoadBytes(bytes, [&](CArchive& ar) { tree.Serialize(ar); });
}

TEST(DevManLoad, ReadsTheTreeAsLoadedObjects) {
  CCmDevTree tree;
  LoadTree(SmallTreeBytes(), tree);

  // Loaded objects are marked as loaded and carry no API pointer, since nothing was collected from
  // a live system.
  EXPECT_TRUE(tree.m_bLoaded);
  EXPECT_EQ(tree.m_wCmVersion, 0x0400);
  EXPECT_EQ(tree.m_ulGlobalState, 0x0Au);
  const CCmDevice* pRoot = tree.m_pRoot;
  ASSERT_NE(pRoot, nullptr);
  EXPECT_TRUE(pRoot->m_bLoaded);
  EXPECT_EQ(pRoot->m_lDetailsCollected, TRUE);
  EXPECT_EQ(pRoot->m_pApi, nullptr);
  EXPECT_EQ(pRoot->m_pTree, &tree);
  EXPECT_EQ(pRoot->m_pParent, nullptr);
  EXPECT_EQ(pRoot->m_strPdoName, "D");
  EXPECT_EQ(pRoot->m_ulProblem, 0x17u);
  // The 16 stored GUID bytes 01..10 read back as little-endian fields. For example, 01 02 03 04
  // becomes Data1 0x04030201 and 05 06 becomes Data2 0x0605.
  EXPECT_TRUE(pRoot->m_guidClass ==
              (GUID{0x04030201, 0x0605, 0x0807, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}}));

  // Slot 2 holds the allocated configuration, the only slot the fixture fills.
  const CCmLogConf* pLogConf = pRoot->m_apLogConf[2];
  ASSERT_NE(pLogConf, nullptr);
  EXPECT_TRUE(pLogConf->m_bLoaded);
  EXPECT_EQ(pLogConf->m_ulPriority, 0x3000u);
  const CCmResDes* pResDes = pLogConf->m_pFirstResDes;
  ASSERT_NE(pResDes, nullptr);
  EXPECT_EQ(Bytes(pResDes->m_pData.get(), pResDes->m_pData.get() + pResDes->m_ulDataSize),
            Bytes({0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(pResDes->m_bRequirements, FALSE);

  const CCmDevice* pChild = pRoot->m_pFirstChild;
  ASSERT_NE(pChild, nullptr);
  EXPECT_EQ(pChild->m_pParent, pRoot);
  EXPECT_EQ(pChild->m_pTree, &tree);
  EXPECT_EQ(pChild->m_pNextSibling, nullptr);
  // FindDevice looks devices up by handle. The child was stored with handle 2, and no device has
  // handle 3.
  EXPECT_EQ(tree.FindDevice(2), pChild);
  EXPECT_EQ(tree.FindDevice(3), nullptr);

  ASSERT_NE(tree.m_pSysInfo, nullptr);
  EXPECT_EQ(tree.m_pSysInfo->m_strComputerName, "PC");
}

TEST(DevManLoad, RecomputesThePciAddressWhichIsNotStored) {
  CCmDevTree tree;
  BuildSmallTree(tree);
  CCmDevice* pChild = tree.m_pRoot->m_pFirstChild;
  pChild->m_strEnumeratorName = "PCI";
  pChild->m_strLocationInfo = "PCI bus 2, device 0, function 1";
  Bytes stored = StoreTree(tree);

  CCmDevTree loaded;
  LoadTree(stored, loaded);
  // The record holds no PCI address. After loading, it is derived from the enumerator and location
  // text: bus 2, device 0, function 1 gives 0x0201.
  EXPECT_EQ(loaded.m_pRoot->m_pFirstChild->m_wPciAddress, 0x0201);
}

TEST(DevManLoad, ReadsEverySchemaOfTheDeviceClassAlike) {
  Bytes stored = SmallTreeBytes();
  // The device's class record starts after the version and state: FF FF, schema.
  ASSERT_EQ(stored[6], 0xFF);
  ASSERT_EQ(stored[8], 0x03);
  for (BYTE bSchema : {1, 2}) {
    SCOPED_TRACE(bSchema);
    Bytes bytes = stored;
    bytes[8] = bSchema;
    CCmDevTree tree;
    LoadTree(bytes, tree);
    ASSERT_NE(tree.m_pRoot, nullptr);
    EXPECT_EQ(tree.m_pRoot->m_strPdoName, "D");
    ASSERT_NE(tree.m_pRoot->m_pFirstChild, nullptr);
    // Written again, the tree carries the program's own schema.
    Bytes restored = StoreTree(tree);
    // A record loaded in an older schema, when stored again, gives the same bytes as the schema-3
    // original.
    EXPECT_EQ(Hex(restored), Hex(stored));
  }
}

TEST(DevManLoad, ReplacesTheRootAndSystemRecordATreeHeld) {
  CCmDevTree tree;
  // Destroyed() is a shared list, so it is cleared first and only this load's destructions are
  // counted. The old root must appear in it exactly once.
  CountedDevice::Destroyed().clear();
  auto* pOld = new CountedDevice;
  tree.m_pRoot = pOld;
  tree.m_pSysInfo = new CSystemInfo;
  LoadTree(SmallTreeBytes(), tree);
  EXPECT_EQ(CountedDevice::Destroyed(), std::vector<const void*>{pOld});
  EXPECT_EQ(tree.m_pSysInfo->m_strComputerName, "PC");
}

TEST(DevManLoad, FailsOnEveryCutShortRecord) {
  Bytes stored = SmallTreeBytes();
  // Every prefix, from empty up to one byte short, must fail with endOfFile. None may load as a
  // shorter valid tree.
  for (size_t nLength = 0; nLength < stored.size(); ++nLength) {
    SCOPED_TRACE(nLength);
    CCmDevTree tree;
    Bytes cut(stored.begin(), stored.begin() + nLength);
    EXPECT_EQ(ArchiveErrorCause([&] { LoadTree(cut, tree); }), CArchiveException::endOfFile);
  }
}

// Malformed graphs, written as they stand: the writer does not check them, so
// their bytes are what a hostile file would hold.
struct HostileCase {
  const char* name;
  std::function<void(CCmDevTree& tree, CCmDevTree& other)> spoil;
  std::function<void(CCmDevTree& tree)> repair;  // before the spoilt tree is destroyed
};

TEST(DevManLoad, RejectsLinksThatWouldShareOrLoseObjects) {
  auto child = [](CCmDevTree& tree) { return tree.m_pRoot->m_pFirstChild; };
  const HostileCase cases[] = {
      {"child is its own parent", [&](CCmDevTree& t, CCmDevTree&) { child(t)->m_pParent = child(t); },
       [](CCmDevTree&) {}},
      {"parent is a new device", [&](CCmDevTree& t, CCmDevTree&) { child(t)->m_pParent = new CCmDevice; },
       [&](CCmDevTree& t) { delete child(t)->m_pParent; }},
      {"tree is a new tree", [&](CCmDevTree& t, CCmDevTree& other) { child(t)->m_pTree = &other; },
       [](CCmDevTree&) {}},
      {"configuration shared by two slots",
       [](CCmDevTree& t, CCmDevTree&) { t.m_pRoot->m_apLogConf[3] = t.m_pRoot->m_apLogConf[2]; },
       [](CCmDevTree& t) { t.m_pRoot->m_apLogConf[3] = nullptr; }},
      {"descriptor shared by two configurations",
       [](CCmDevTree& t, CCmDevTree&) {
         auto* pLogConf = new CCmLogConf;
         pLogConf->m_pFirstResDes = t.m_pRoot->m_apLogConf[2]->m_pFirstResDes;
         t.m_pRoot->m_apLogConf[4] = pLogConf;
       },
       [](CCmDevTree& t) { t.m_pRoot->m_apLogConf[4]->m_pFirstResDes = nullptr; }},
      {"child's child is the root", [&](CCmDevTree& t, CCmDevTree&) { child(t)->m_pFirstChild = t.m_pRoot; },
       [&](CCmDevTree& t) { child(t)->m_pFirstChild = nullptr; }},
      {"child's sibling is the root", [&](CCmDevTree& t, CCmDevTree&) { child(t)->m_pNextSibling = t.m_pRoot; },
       [&](CCmDevTree& t) { child(t)->m_pNextSibling = nullptr; }},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    CCmDevTree other;
    CCmDevTree tree;
    BuildSmallTree(tree);
    // Each spoil changes a link that the writer stores as it stands, so the bytes hold a shared,
    // cyclic or foreign reference.
    c.spoil(tree, other);
    Bytes stored = StoreTree(tree);
    // Left spoilt, the links would make the tree's destructor free an object twice or leave the
    // extra device unfreed.
    c.repair(tree);

    CCmDevTree loaded;
    EXPECT_EQ(ArchiveErrorCause([&] { LoadTree(stored, loaded); }), CArchiveException::badIndex);
    // A rejected load leaves the target with no root, so no partly built graph stays attached.
    EXPECT_EQ(loaded.m_pRoot, nullptr);
  }
}

TEST(DevManLoad, DescriptorSizeBeyondTheStreamFailsBeforeAllocating) {
  Bytes stored = SmallTreeBytes();
  const Bytes sizeAndData = {0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
  // The descriptor's size field is found by its pattern: size 3 followed by AA BB CC.
  auto found = std::search(stored.begin(), stored.end(), sizeAndData.begin(), sizeAndData.end());
  ASSERT_NE(found, stored.end());
  const Bytes hugeSize = U32(0xFFFFFFF0);
  // The size becomes 0xFFFFFFF0, far beyond the few bytes left in the stream. The load must then
  // report endOfFile.
  std::copy(hugeSize.begin(), hugeSize.end(), found);
  CCmDevTree loaded;
  EXPECT_EQ(ArchiveErrorCause([&] { LoadTree(stored, loaded); }), CArchiveException::endOfFile);
}

}  // namespace
