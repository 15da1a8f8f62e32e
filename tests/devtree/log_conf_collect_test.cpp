// Collecting configurations and descriptors: what enters the snapshot, in
// which order, with which requirements flag, and that every handle is
// released exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "devtree/cm_log_conf.h"
#include "devtree/device_collect.h"
#include "tests/archive/archive_test_support.h"
#include "tests/devtree/device_machine.h"

using tov::machine::DeviceNode;
using tov::machine::Machine;
using tov::machine::ScopedMachine;

namespace {

// Returns the descriptor's data as a byte vector: m_ulDataSize bytes starting at m_pData.
Bytes DataOf(const CCmResDes& resDes) {
  return Bytes(resDes.m_pData.get(), resDes.m_pData.get() + resDes.m_ulDataSize);
}

// Collects one device of m with everything released afterwards.
void CollectAndCheckHandles(Machine& m, const DeviceNode& node, CCmDevice& device) {
  {
    // Makes m the current machine and binds the API for the collection only. Both end before the
    // release count is read.
    ScopedMachine use(m);
    BoundApi api;
    ASSERT_TRUE(CollectDevice(device, node.Handle(), api.Api()));
    // Every configuration and descriptor handle the collection opened must be closed by the time
    // it returns.
    EXPECT_EQ(m.OpenHandles(tov::machine::kLogConfHandle), 0);
    EXPECT_EQ(m.OpenHandles(tov::machine::kResDesHandle), 0);
  }
  // Read after the scope ends. The machine must have counted no bad release.
  EXPECT_EQ(m.Devices().Releases().BadReleases(), 0);
}

TEST(LogConfCollect, KeepsConfigurationsWithReadableDescriptorsInPlatformOrder) {
  Machine m;
  AddDeviceLibraries(m);
  DeviceNode& node = m.Devices().Root("HTREE\\ROOT\\0").Child("PCI\\VEN_1\\0");
  node.LogConf(ALLOC_LOG_CONF, LCPRI_BOOTCONFIG)
      .Res(ResType_IRQ, {0x01, 0x00, 0x0B, 0x00})
      .Res(ResType_Mem, {0x00, 0x00, 0xF0, 0xFE, 0xFF, 0x0F});
  // This second allocated configuration has one unreadable descriptor and one with no data. It is
  // dropped, so the allocated slot holds only the first configuration.
  node.LogConf(ALLOC_LOG_CONF).UnreadableRes(ResType_IO, 8).Res(ResType_DMA, {});

  CCmDevice device;
  CollectAndCheckHandles(m, node, device);

  const CCmLogConf* pLogConf = device.m_apLogConf[ALLOC_LOG_CONF];
  ASSERT_NE(pLogConf, nullptr);
  EXPECT_EQ(pLogConf->m_pNext, nullptr);
  EXPECT_EQ(pLogConf->m_ulType, static_cast<ULONG>(ALLOC_LOG_CONF));
  EXPECT_EQ(pLogConf->m_ulPriority, static_cast<ULONG>(LCPRI_BOOTCONFIG));
  // The handle value stays in the snapshot even though the handle itself has been released.
  EXPECT_NE(pLogConf->m_hLogConf, 0u);
  const CCmResDes* pIrq = pLogConf->m_pFirstResDes;
  ASSERT_NE(pIrq, nullptr);
  EXPECT_EQ(pIrq->m_ulResType, static_cast<ULONG>(ResType_IRQ));
  EXPECT_EQ(DataOf(*pIrq), (Bytes{0x01, 0x00, 0x0B, 0x00}));
  EXPECT_EQ(pIrq->m_bRequirements, FALSE);
  const CCmResDes* pMem = pIrq->m_pNext;
  ASSERT_NE(pMem, nullptr);
  EXPECT_EQ(pMem->m_ulResType, static_cast<ULONG>(ResType_Mem));
  EXPECT_EQ(DataOf(*pMem), (Bytes{0x00, 0x00, 0xF0, 0xFE, 0xFF, 0x0F}));
  EXPECT_EQ(pMem->m_bRequirements, FALSE);
  EXPECT_EQ(pMem->m_pNext, nullptr);
  // Slot 2 is ALLOC_LOG_CONF; every other type stays empty.
  for (ULONG ulType : {0u, 1u, 3u, 4u, 5u}) EXPECT_EQ(device.m_apLogConf[ulType], nullptr);
}

TEST(LogConfCollect, MarksRequirementsForBasicFilteredAndOverrideTypes) {
  Machine m;
  AddDeviceLibraries(m);
  DeviceNode& node = m.Devices().Root("HTREE\\ROOT\\0").Child("PCI\\VEN_1\\0");
  // Adds one configuration of each of the six types. Each single descriptor's byte equals its
  // type, so they can be told apart.
  for (ULONG ulType = 0; ulType < kLogConfTypes; ++ulType) {
    node.LogConf(ulType).Res(ResType_IO, {static_cast<BYTE>(ulType)});
  }

  CCmDevice device;
  CollectAndCheckHandles(m, node, device);

  // Types 0, 1 and 5 (basic, filtered, override) are marked as requirements. Allocated, boot and
  // forced are not.
  const BOOL abExpected[kLogConfTypes] = {TRUE, TRUE, FALSE, FALSE, FALSE, TRUE};
  for (ULONG ulType = 0; ulType < kLogConfTypes; ++ulType) {
    SCOPED_TRACE(ulType);
    const CCmLogConf* pLogConf = device.m_apLogConf[ulType];
    ASSERT_NE(pLogConf, nullptr);
    EXPECT_EQ(pLogConf->m_ulType, ulType);
    ASSERT_NE(pLogConf->m_pFirstResDes, nullptr);
    EXPECT_EQ(pLogConf->m_pFirstResDes->m_bRequirements, abExpected[ulType]);
    EXPECT_EQ(DataOf(*pLogConf->m_pFirstResDes), Bytes{static_cast<BYTE>(ulType)});
  }
}

TEST(LogConfCollect, KeepsSeveralConfigurationsOfOneTypeInOrder) {
  Machine m;
  AddDeviceLibraries(m);
  DeviceNode& node = m.Devices().Root("HTREE\\ROOT\\0").Child("PCI\\VEN_1\\0");
  // Adds three basic configurations, told apart by their descriptor bytes 1, 2 and 3.
  for (BYTE b : {1, 2, 3}) node.LogConf(BASIC_LOG_CONF).Res(ResType_IRQ, {b});

  CCmDevice device;
  CollectAndCheckHandles(m, node, device);

  Bytes seen;
  // Walks the chain through m_pNext. The order must match the order in which the configurations
  // were added.
  for (const CCmLogConf* p = device.m_apLogConf[BASIC_LOG_CONF]; p != nullptr; p = p->m_pNext) {
    seen.push_back(p->m_pFirstResDes->m_pData[0]);
  }
  EXPECT_EQ(seen, (Bytes{1, 2, 3}));
}

TEST(LogConfCollect, MissingEntryPointsLeaveNoConfigurations) {
  Machine m;
  // Without CM_Get_First_Log_Conf the collection still succeeds, but it reads no configuration.
  AddDeviceLibraries(m, {"CM_Get_First_Log_Conf"});
  DeviceNode& node = m.Devices().Root("HTREE\\ROOT\\0").Child("PCI\\VEN_1\\0");
  node.LogConf(ALLOC_LOG_CONF).Res(ResType_IRQ, {1});
  CCmDevice device;
  CollectAndCheckHandles(m, node, device);
  for (const CCmLogConf* pLogConf : device.m_apLogConf) EXPECT_EQ(pLogConf, nullptr);
}

// Descriptors from no data to a mebibyte: one without data is dropped with
// its configuration; any other keeps its bytes whole, in memory and in its
// record (the size, then exactly that many bytes, then the end of the chain),
// and reads back the same.
TEST(LogConfCollect, DescriptorsOfEverySizeAreKeptAndWrittenWhole) {
  for (ULONG ulSize : {0u, 1u, 4096u, 65537u, 1u << 20}) {
    SCOPED_TRACE(ulSize);
    Bytes data(ulSize);
    // i*7 alone would repeat every 256 bytes. Adding i/251 breaks that period, so a shifted block
    // of bytes would not compare equal.
    for (ULONG i = 0; i < ulSize; ++i) data[i] = static_cast<BYTE>(i * 7 + i / 251);
    Machine m;
    AddDeviceLibraries(m);
    DeviceNode& node = m.Devices().Root("HTREE\\ROOT\\0").Child("PCI\\VEN_1\\0");
    node.LogConf(ALLOC_LOG_CONF).Res(ResType_MemLarge, data);
    CCmDevice device;
    CollectAndCheckHandles(m, node, device);

    const CCmLogConf* pLogConf = device.m_apLogConf[ALLOC_LOG_CONF];
    // A descriptor with no data is dropped, and with it its only configuration.
    if (ulSize == 0) {
      EXPECT_EQ(pLogConf, nullptr);
      continue;
    }
    ASSERT_NE(pLogConf, nullptr);
    const CCmResDes* pResDes = pLogConf->m_pFirstResDes;
    ASSERT_NE(pResDes, nullptr);
    EXPECT_EQ(pResDes->m_ulResType, static_cast<ULONG>(ResType_MemLarge));
    EXPECT_EQ(pResDes->m_ulDataSize, ulSize);
    EXPECT_TRUE(DataOf(*pResDes) == data);

    // Serialize is not const, hence the cast. Only the descriptor itself is stored.
    Bytes stored = StoreBytes([&](CArchive& ar) { const_cast<CCmResDes*>(pResDes)->Serialize(ar); });
    // The expected tail is the 32-bit size, then that many data bytes, then a null next reference.
    Bytes tail = Cat({U32(ulSize), data, U16(0)});
    ASSERT_GE(stored.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored.end() - static_cast<long>(tail.size())));
    CCmResDes loaded;
    // LoadBytes returns how many bytes were read. Consuming them all shows the size field and the
    // data agree.
    EXPECT_EQ(LoadBytes(stored, [&](CArchive& ar) { loaded.Serialize(ar); }), stored.size());
    EXPECT_EQ(loaded.m_ulDataSize, ulSize);
    EXPECT_TRUE(DataOf(loaded) == data);
  }
}

}  // namespace
