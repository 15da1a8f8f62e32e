/*
 * Builds repeatable fleet reports for the export tests. MakeFleetReport starts from the sample
 * report with the requested device count and names the computer after nReport / 2, so each
 * consecutive pair of reports shares one computer. It then varies devices, services and events in
 * that order, each step driven by Mix of the report or computer number. Because Mix depends only
 * on its arguments, a given report number always gives the same report. WriteFleet stores reports
 * 0 .. nCount-1 as compound files.
 */
#include "fleet_reports.h"

#include <cstdio>
#include <cstring>

#include "devtree/cm_log_conf.h"

#include "eventlog/el_event.h"
#include "services/scm_file_ver_info.h"
#include "services/scm_service.h"
#include "sysinfo/system_info.h"
#include "tools/tovdump/record_fields.h"

namespace tovdump::test {

namespace {

// A small hash of a report's and an item's numbers, so that every report
// differs and the same report is made the same each time.
size_t Mix(size_t a, size_t b) {
  // Multiplies both numbers by odd constants and adds a third. It then xors the high bits into the
  // low ones, multiplies again and keeps the bits above the lowest 32, so nearby inputs such as
  // (0, 4) and (0, 5) give unrelated results.
  size_t h = a * 0x9E3779B97F4A7C15ull + b * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
  h ^= h >> 29;
  return h * 0xBF58476D1CE4E5B9ull >> 32;
}

const char* const kHardwareIds[] = {
    "PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086",
    "PCI\\VEN_10EC&DEV_8139&SUBSYS_813910EC",
    "USB\\VID_046D&PID_C52B&REV_1201",
};
const char* const kDriverVersions[] = {"8.4.1.0", "8.4.2.0", "8.5.0.3"};
constexpr DWORD kBaseTime = 1765000000;

// A basic configuration asking for 64 KiB of memory anywhere below 4 GiB:
// a descriptor with one range, and one that is not decoded (type 6).
CCmLogConf* MakeBasicConf() {
  // The 68-byte buffer is zeroed before the fields are placed. The count 1 goes at offset 0, the
  // alignment mask ~0xFFFF at 32, the length 0x10000 at 40 and the maximum 0xFFFFFFFF at 52.
  auto* pMem = new CCmResDes;
  pMem->m_hResDes = 0x301;
  pMem->m_ulResType = 1;
  pMem->m_bRequirements = TRUE;
  pMem->m_ulDataSize = 32 + 36;
  pMem->m_pData.reset(new BYTE[pMem->m_ulDataSize]());
  const DWORD nCount = 1, nBytes = 0x10000;
  const ULONGLONG nAlign = ~0xFFFFull, nMax = 0xFFFFFFFF;
  std::memcpy(&pMem->m_pData[0], &nCount, 4);
  std::memcpy(&pMem->m_pData[32], &nAlign, 8);
  std::memcpy(&pMem->m_pData[40], &nBytes, 4);
  std::memcpy(&pMem->m_pData[52], &nMax, 8);
  auto* pOther = new CCmResDes;
  pOther->m_hResDes = 0x302;
  pOther->m_ulResType = 6;
  pOther->m_bRequirements = TRUE;
  pOther->m_ulDataSize = 3;
  pOther->m_pData.reset(new BYTE[3]{1, 2, 3});
  // The undecoded descriptor is chained after the memory one, so the configuration lists two
  // descriptors in that order.
  pMem->m_pNext = pOther;
  auto* pConf = new CCmLogConf;
  pConf->m_hLogConf = 0x300;
  pConf->m_ulType = 0;
  pConf->m_pFirstResDes = pMem;
  return pConf;
}

// nIndex counts devices in the order ForEachDevice visits them. Device 1 gets the basic
// configuration, and devices 0 to 3 are otherwise left alone. From index 4 on, the hash uses the
// computer rather than the report, so both reports of a computer get the same hardware IDs,
// problems and drivers; the only exception is index 5.
void VaryDevices(SampleReport& report, size_t nReport) {
  const size_t nComputer = nReport / 2;
  size_t n = 0;
  ForEachDevice(report.devTree.m_pRoot, [&](const CCmDevice& d) {
    // ForEachDevice hands out const references, but these devices belong to the report being built
    // here.
    auto& device = const_cast<CCmDevice&>(d);
    const size_t nIndex = n++;
    if (nIndex == 1) device.m_apLogConf[0] = MakeBasicConf();
    if (nIndex < 4) return;
    const size_t h = Mix(nComputer, nIndex);
    // The first of them is always a network adapter of the e1000 driver.
    const size_t nKind = nIndex == 4 ? 0 : h % 3;
    device.m_strHardwareIds = std::string(kHardwareIds[nKind]) + "\n" + (nKind == 2 ? "USB\\VID_046D" : "PCI\\CC_0200") + "\n";
    // h % 23 == 0 gives problem 10, otherwise h % 41 == 0 gives 28, and anything else gives 0. For
    // example, h = 46 gives 10, and h = 82 gives 28 because 82 % 23 is 13.
    device.m_ulProblem = h % 23 == 0 ? 10 : h % 41 == 0 ? 28 : 0;
    if (nKind == 0) {
      device.m_strService = "E1000";
      device.m_strDriverFiles = "C:\\WINDOWS\\system32\\DRIVERS\\e1000.sys\nC:\\WINDOWS\\system32\\DRIVERS\\ndis.sys";
    }
    // A device that is there in only one of a computer's two reports.
    if (nIndex == 5 && nReport % 2 == 1) device.m_strDeviceId = "USB\\VID_0781&PID_5567\\" + std::to_string(nComputer);
  });
}

// Appends to the manager's singly linked chain. While the chain is empty, m_pLast is null and the
// service becomes m_pFirst; otherwise it becomes the old last service's m_pNext. m_pLast and
// m_nCount are then updated to match.
CSCMService* AppendService(CSCMServiceMan& man, const std::string& strName, DWORD dwStart, DWORD dwState) {
  auto* p = new CSCMService;
  p->m_pOwner = &man;
  p->m_strServiceName = strName;
  p->m_strDisplayName = "Generated " + strName;
  p->m_dwServiceType = p->m_status.dwServiceType = 0x10;
  p->m_dwStartType = dwStart;
  p->m_status.dwCurrentState = dwState;
  p->m_strBinaryPathName = "C:\\WINDOWS\\system32\\" + strName + ".exe";
  p->m_strServiceStartName = "LocalSystem";
  (man.m_pLast == nullptr ? man.m_pFirst : man.m_pLast->m_pNext) = p;
  man.m_pLast = p;
  ++man.m_nCount;
  return p;
}

// Returns an index 0..2 into kDriverVersions. For even computers the report's parity is added, so
// report 1 of computer 0 is one version past report 0. Odd computers get the same index for both
// of their reports.
size_t DriverVersion(size_t nReport) {
  // Half of the computers update their driver between their two reports.
  const size_t nComputer = nReport / 2;
  return (Mix(nComputer, 7) + (nComputer % 2 == 0 ? nReport % 2 : 0)) % 3;
}

void VaryServices(SampleReport& report, size_t nReport, size_t nServices) {
  // The driver service comes first in the chain and is named E1000, like the service of the
  // adapters that VaryDevices gives the e1000 driver. Its file version follows DriverVersion, so
  // it changes between reports exactly where the driver is updated.
  CSCMService* pDriver = AppendService(report.services, "E1000", 1, 4);
  pDriver->m_dwServiceType = pDriver->m_status.dwServiceType = 1;
  pDriver->m_strBinaryPathName = "system32\\DRIVERS\\e1000.sys";
  pDriver->m_pVerInfo = new CSCMFileVerInfo;
  pDriver->m_pVerInfo->m_strFileName = "C:\\WINDOWS\\system32\\DRIVERS\\e1000.sys";
  pDriver->m_pVerInfo->m_strOriginalFilename = "e1000.sys";
  pDriver->m_pVerInfo->m_strFileVersion = kDriverVersions[DriverVersion(nReport)];
  for (size_t i = 0; i < nServices; ++i) {
    const size_t h = Mix(nReport, 1000 + i);
    char name[32];
    std::snprintf(name, sizeof name, "svc%03zu", i);
    // Start type 3 when h % 4 == 0 and 2 otherwise; the service is stopped when h % 5 == 0.
    AppendService(report.services, name, h % 4 == 0 ? 3 : 2, h % 5 == 0 ? SERVICE_STOPPED : SERVICE_RUNNING);
  }
}

void VaryEvents(SampleReport& report, size_t nReport, size_t nEvents) {
  // Each report is captured an hour after the one before it; report 3, for example, is at
  // kBaseTime + 10800.
  const DWORD nTime = kBaseTime + static_cast<DWORD>(nReport) * 3600;
  for (CElEventLog& log : report.logs) log.m_timeCaptured = CTime(nTime);
  const size_t h = Mix(nReport, 99);
  for (size_t i = 0; i < nEvents; ++i) {
    // Event i lies 60 * (i + 1) seconds before the capture, and its record number counts down from
    // 5000 + nEvents, so the newest event has the highest number.
    const DWORD nAt = nTime - static_cast<DWORD>(60 * (i + 1));
    const DWORD nRecord = static_cast<DWORD>(5000 + nEvents - i);
    if (i == 1 && h % 4 == 0) {
      // Service svc00N failed to start.
      const std::string strService = "svc00" + std::to_string(h % 7);
      AddEvent(report.logs[0], MakeEventRecord(nRecord, nAt, 0xC0001B58, 1, "Service Control Manager", {strService, "%%2"}),
               "The " + strService + " service failed to start.");
    } else if (i == 2 && (DriverVersion(nReport) == 1 ? h % 2 == 0 : h % 9 == 0)) {
      AddEvent(report.logs[0], MakeEventRecord(nRecord, nAt, 0x400003E9, 1, "BugCheck", {"0x0000000a"}),
               "The computer has rebooted from a bugcheck.");
    } else {
      AddEvent(report.logs[0], MakeEventRecord(nRecord, nAt, 7036, 4, "Service Control Manager", {"svc000", "running"}),
               "The svc000 service entered the running state.");
    }
    if (i % 2 == 0) {
      // Even-numbered events alternate between logs 1 and 2 (i = 0 goes to log 1, i = 2 to log 2,
      // i = 4 to log 1 again), which gives the other two logs together half as many events as the
      // System log.
      AddEvent(report.logs[1 + i / 2 % 2], MakeEventRecord(nRecord, nAt, 528, 8, "Security", {}), "");
    }
  }
}

}  // namespace

std::unique_ptr<SampleReport> MakeFleetReport(size_t nReport, const FleetShape& shape) {
  auto report = MakeSampleReport(shape.nDevices);
  char name[32];
  std::snprintf(name, sizeof name, "PC-%04zu", nReport / 2);
  report->devTree.m_pSysInfo->m_strComputerName = name;
  VaryDevices(*report, nReport);
  VaryServices(*report, nReport, shape.nServices);
  VaryEvents(*report, nReport, shape.nEvents);
  return report;
}

bool WriteFleet(const std::string& strDir, size_t nCount, const FleetShape& shape) {
  for (size_t n = 0; n < nCount; ++n) {
    char name[48];
    std::snprintf(name, sizeof name, "/report-%04zu.tov", n);
    auto report = MakeFleetReport(n, shape);
    // Stops at the first report that cannot be written and leaves the files already written in
    // place.
    if (!WriteCompoundFile(strDir + name, StoreReport(*report))) return false;
  }
  return true;
}

}  // namespace tovdump::test
