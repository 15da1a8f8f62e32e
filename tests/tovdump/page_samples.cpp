/*
 * Builds in-memory sample reports for the tests: a workstation with a device tree, a service list
 * and three event logs; a later capture of the same machine with a few changes; and a small report
 * whose text fields carry markup and odd bytes. Each part is written as a table of rows
 * (DeviceRow, ServiceRow, EventRow) that the Fill functions turn into linked objects.
 * ResourceBytes and MakeConf turn resources into raw descriptor bytes. MakeWorkstationReportLater
 * starts from copies of the workstation tables and edits them by position, so the positions it
 * uses must match WorkstationRows and WorkstationServices.
 */
#include "page_samples.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "devtree/cm_log_conf.h"
#include "eventlog/el_event.h"
#include "services/scm_file_ver_info.h"
#include "services/scm_service.h"

namespace tovdump::test {

namespace {

constexpr DWORD kCaptured = 1765425000;  // 2025-12-11T03:50:00Z, when FillLog's logs were captured
// The unit of EventRow's nAgo offsets, as in 7 * kHour.
constexpr DWORD kHour = 3600;

// An assigned resource, or (with bRequirement) a range a device accepts.
struct Res {
  ULONG ulType;  // 1 memory, 2 I/O, 3 DMA, 4 IRQ
  // Bounds of a range; Dma and Irq store their single number as both.
  ULONGLONG from, to;
  // Read only for IRQ descriptors, where it is written as 1 or 0.
  bool bShared = false;
};
// Shorthands for the four types: Mem and Io keep a range, Dma and Irq repeat one value, and only
// Irq sets bShared.
Res Mem(ULONGLONG from, ULONGLONG to) { return {1, from, to}; }
Res Io(ULONGLONG from, ULONGLONG to) { return {2, from, to}; }
Res Dma(ULONG channel) { return {3, channel, channel}; }
Res Irq(ULONG irq, bool bShared) { return {4, irq, irq, bShared}; }

// Copies the first width bytes of v's representation, which on a little-endian host are its low
// bytes; at + width must lie inside b, which callers size beforehand.
void Put(std::vector<BYTE>& b, size_t at, ULONGLONG v, size_t width) { std::memcpy(&b[at], &v, width); }

// The descriptor bytes in the 32-bit layouts: the header with the assigned
// values; a requirement adds one range from `from` to `to`.
std::vector<BYTE> ResourceBytes(const Res& r, bool bRequirement) {
  std::vector<BYTE> b;
  switch (r.ulType) {
    case 1:
    case 2: {
      // Memory and I/O differ only in sizes: a memory requirement is 32 + 36 = 68 bytes, an I/O
      // one 28 + 40 = 68, and the assigned forms are 32 and 28 bytes.
      const size_t nHeader = r.ulType == 1 ? 32 : 28, nRange = r.ulType == 1 ? 36 : 40;
      b.resize(nHeader + (bRequirement ? nRange : 0));
      // Assigned values go at offsets 8 and 16; in a requirement these stay zero and the range
      // carries the values. Io(0xCF8, 0xCFF) assigned gives 28 bytes with 0xCF8 at 8 and 0xCFF at
      // 16.
      Put(b, 8, bRequirement ? 0 : r.from, 8), Put(b, 16, bRequirement ? 0 : r.to, 8);
      if (bRequirement) {
        // A requirement writes 1 at offset 0, alongside the one range that follows the header.
        Put(b, 0, 1, 4);
        Put(b, nHeader, ~ULONGLONG{0xFF}, 8);  // aligned to 256
        Put(b, nHeader + 8, 0x100, 4);
        // The range limits sit 12 and 20 bytes into the range block.
        Put(b, nHeader + 12, r.from, 8), Put(b, nHeader + 20, r.to, 8);
      }
      break;
    }
    case 3:
      // DMA takes 16 bytes with the channel at offset 12, the same for assigned and requirement
      // forms.
      b.resize(16);
      Put(b, 12, r.from, 4);
      break;
    // Any type other than 1 to 3 is laid out as an IRQ: 20 bytes, the shared flag at 8, the
    // assigned IRQ at 12 (zero in a requirement) and an all-ones word at 16. A requirement adds 12
    // bytes, with 1 at 0 and the range at 20 and 24.
    default:
      b.resize(20 + (bRequirement ? 12 : 0));
      Put(b, 8, r.bShared ? 1 : 0, 4), Put(b, 12, bRequirement ? 0 : r.from, 4), Put(b, 16, 0xFFFFFFFF, 4);
      if (bRequirement) Put(b, 0, 1, 4), Put(b, 20, r.from, 4), Put(b, 24, r.to, 4);
      break;
  }
  return b;
}

// Builds one logical configuration for slot ulSlot, holding the resources in the given order.
CCmLogConf* MakeConf(ULONG ulSlot, const std::vector<Res>& resources) {
  auto* pConf = new CCmLogConf;
  pConf->m_ulType = ulSlot;
  // Only slot 0 gets a nonzero priority.
  pConf->m_ulPriority = ulSlot == 0 ? 0x2000 : 0;
  // Slots 0, 1 and 5 hold requirement descriptors. The others, including slots 2 and 3 for
  // allocated and boot resources, hold assigned values.
  const bool bRequirement = ulSlot == 0 || ulSlot == 1 || ulSlot == 5;
  // Points at the link to fill next, so the first descriptor lands in m_pFirstResDes and each
  // later one in the previous descriptor's m_pNext, keeping the given order.
  CCmResDes** ppNext = &pConf->m_pFirstResDes;
  for (const Res& r : resources) {
    std::vector<BYTE> bytes = ResourceBytes(r, bRequirement);
    auto* pRes = new CCmResDes;
    pRes->m_ulResType = r.ulType;
    pRes->m_bRequirements = bRequirement;
    pRes->m_ulDataSize = static_cast<ULONG>(bytes.size());
    // Each descriptor gets its own copy of the bytes, and m_ulDataSize records their count.
    pRes->m_pData.reset(new BYTE[bytes.size()]);
    std::memcpy(pRes->m_pData.get(), bytes.data(), bytes.size());
    *ppNext = pRes;
    ppNext = &pRes->m_pNext;
  }
  return pConf;
}

struct SetupClass {
  const char* pszGuid;
  const char* pszDesc;
};

// Looks up a setup class by name; unknown or empty names, as in the root row, give kNone with
// empty texts.
const SetupClass& ClassOf(const std::string& strName) {
  static const std::map<std::string, SetupClass> kClasses = {
      {"Computer", {"{4D36E966-E325-11CE-BFC1-08002BE10318}", "Computer"}},
      {"System", {"{4D36E97D-E325-11CE-BFC1-08002BE10318}", "System devices"}},
      {"Processor", {"{50127DC3-0F36-415E-A6CC-4CB3BE910B65}", "Processors"}},
      {"Net", {"{4D36E972-E325-11CE-BFC1-08002BE10318}", "Network adapters"}},
      {"Display", {"{4D36E968-E325-11CE-BFC1-08002BE10318}", "Display adapters"}},
      {"hdc", {"{4D36E96A-E325-11CE-BFC1-08002BE10318}", "IDE ATA/ATAPI controllers"}},
      {"DiskDrive", {"{4D36E967-E325-11CE-BFC1-08002BE10318}", "Disk drives"}},
      {"USB", {"{36FC9E60-C465-11CF-8056-444553540000}", "Universal Serial Bus controllers"}},
      {"HIDClass", {"{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}", "Human Interface Devices"}},
      {"Keyboard", {"{4D36E96B-E325-11CE-BFC1-08002BE10318}", "Keyboards"}},
      {"Ports", {"{4D36E978-E325-11CE-BFC1-08002BE10318}", "Ports (COM & LPT)"}},
      {"fdc", {"{4D36E969-E325-11CE-BFC1-08002BE10318}", "Floppy disk controllers"}},
      {"MEDIA", {"{4D36E96C-E325-11CE-BFC1-08002BE10318}", "Sound, video and game controllers"}},
      {"LegacyDriver", {"{8ECC055D-047F-11D1-A537-0000F8753ED1}", "Non-Plug and Play Drivers"}},
  };
  // Static, so the returned reference stays valid after the call.
  static const SetupClass kNone{"", ""};
  auto found = kClasses.find(strName);
  return found == kClasses.end() ? kNone : found->second;
}

// The binary form of a GUID's registry text; all zeros for no text.
GUID GuidOf(const char* pszText) {
  // Starts zeroed and is filled only when all 11 fields parse, so text that does not match leaves
  // an all-zero GUID.
  GUID guid{};
  unsigned long data1 = 0;
  // %x needs unsigned int targets, so the fields are read here and narrowed afterwards.
  unsigned data2 = 0, data3 = 0, bytes[8] = {};
  if (std::sscanf(pszText, "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &data1, &data2, &data3, &bytes[0], &bytes[1],
                  &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6], &bytes[7]) == 11) {
    guid.Data1 = data1;
    guid.Data2 = static_cast<WORD>(data2);
    guid.Data3 = static_cast<WORD>(data3);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(bytes[i]);
  }
  return guid;
}

struct DeviceRow {
  int nParent;  // row of the parent, -1 for the root
  const char* pszId;
  const char* pszDesc;
  const char* pszClass;
  const char* pszService;
  ULONG ulProblem;
  // Put into configuration slot 2 as assigned values.
  std::vector<Res> allocated;
  // Put into slot 3; in the workstation table only COM2 has any.
  std::vector<Res> boot;
};

// Rows in pre-order. Row 3 is the PCI bus, row 5 a bridge whose window holds
// the network card's memory (shared), rows 8 and 10 share IRQ 11, rows 20
// and 21 want the same ports (COM2 has only its boot configuration: a
// conflict), row 15 lies nine levels deep.
const std::vector<DeviceRow>& WorkstationRows() {
  // Built once; the later report copies it before editing rows.
  static const std::vector<DeviceRow> kRows = {
      {-1, "HTREE\\ROOT\\0", "", "", "", 0, {}, {}},
      {0, "ROOT\\ACPI_HAL\\0000", "ACPI Multiprocessor PC", "Computer", "", 0, {}, {}},
      {1, "ACPI_HAL\\PNP0C08\\0", "Microsoft ACPI-Compliant System", "System", "ACPI", 0, {Irq(9, true)}, {}},
      {2, "ACPI\\PNP0A03\\0", "PCI bus", "System", "pci", 0, {Io(0xCF8, 0xCFF)}, {}},
      {3, "PCI\\VEN_8086&DEV_29C0&SUBSYS_02111028&REV_02\\3&172E68DD&0&00",
       "Intel(R) 82G33 Processor to DRAM Controller - 29C0", "System", "", 0, {}, {}},
      {3, "PCI\\VEN_8086&DEV_244E&SUBSYS_00000000&REV_F2\\3&172E68DD&0&F0",
       "Intel(R) 82801 PCI Bridge - 244E", "System", "pci", 0,
       {Mem(0xFE800000, 0xFE9FFFFF), Io(0xD000, 0xDFFF)}, {}},
      {5, "PCI\\VEN_10EC&DEV_8139&SUBSYS_813910EC&REV_10\\4&2A87A6C5&0&08F0",
       "Realtek RTL8139 Family PCI Fast Ethernet NIC", "Net", "rtl8139", 0,
       {Mem(0xFE8FF000, 0xFE8FF0FF), Io(0xD800, 0xD8FF), Irq(11, true)}, {}},
      {3, "PCI\\VEN_10DE&DEV_0191&SUBSYS_039C10DE&REV_A2\\4&1C3D25BB&0&0008",
       "NVIDIA GeForce 8800 GTX", "Display", "nv", 0,
       {Mem(0xF6000000, 0xF6FFFFFF), Mem(0xE0000000, 0xEFFFFFFF), Irq(16, true)}, {}},
      {3, "PCI\\VEN_8086&DEV_2922&SUBSYS_02111028&REV_02\\3&172E68DD&0&FA",
       "Intel(R) ICH9 SATA AHCI Controller", "hdc", "iaStor", 0, {Io(0xC000, 0xC01F), Irq(11, true)}, {}},
      {8, "SCSI\\DISK&VEN_&PROD_ST3500630AS\\4&2E5A7C1&0&000", "ST3500630AS", "DiskDrive", "disk", 0, {}, {}},
      {3, "PCI\\VEN_8086&DEV_293A&SUBSYS_02111028&REV_02\\3&172E68DD&0&EF",
       "Intel(R) ICH9 USB2 Enhanced Host Controller - 293A", "USB", "usbehci", 0,
       {Mem(0xFED1C000, 0xFED1C3FF), Irq(11, true)}, {}},
      {10, "USB\\ROOT_HUB20\\4&3A1B2C3D&0", "USB Root Hub", "USB", "usbhub", 0, {}, {}},
      {11, "USB\\VID_05E3&PID_0608\\5&1F0D2E3C&0&4", "Generic USB Hub", "USB", "usbhub", 0, {}, {}},
      {12, "USB\\VID_046D&PID_C52B\\6&2D4F1A&0&1", "USB Composite Device", "USB", "usbccgp", 0, {}, {}},
      {13, "USB\\VID_046D&PID_C52B&MI_00\\7&3B2C1D4&0&0000", "USB Input Device", "HIDClass", "HidUsb", 0, {}, {}},
      {14, "HID\\VID_046D&PID_C52B&MI_00\\8&16A4F2B&0&0000", "HID Keyboard Device", "Keyboard", "kbdhid", 0, {}, {}},
      {12, "USB\\VID_0BDA&PID_0151\\20071114173400000", "USB2.0-CRW", "", "", 28, {}, {}},
      {3, "PCI\\VEN_8086&DEV_293E&SUBSYS_02111028&REV_02\\3&172E68DD&0&D8",
       "High Definition Audio Controller", "System", "HDAudBus", 10, {Mem(0xFEBF8000, 0xFEBFBFFF), Irq(22, false)}, {}},
      {2, "ACPI\\GENUINEINTEL_-_X86_FAMILY_6_MODEL_15\\_0",
       "Intel(R) Core(TM)2 CPU 6600 @ 2.40GHz", "Processor", "intelppm", 0, {}, {}},
      {2, "ACPI\\PNP0000\\4&1D401FB5&0", "Programmable interrupt controller", "System", "", 0,
       {Io(0x20, 0x21), Io(0xA0, 0xA1), Irq(2, false)}, {}},
      {2, "ACPI\\PNP0501\\1", "Communications Port (COM1)", "Ports", "Serial", 0,
       {Io(0x3F8, 0x3FF), Irq(4, false)}, {}},
      {2, "ACPI\\PNP0501\\2", "Communications Port (COM2)", "Ports", "Serial", 12,
       {}, {Io(0x3F8, 0x3FF), Irq(3, false)}},
      {2, "ACPI\\PNP0700\\4&1D401FB5&0", "Standard floppy disk controller", "fdc", "Fdc", 22, {}, {}},
      {2, "ACPI\\PNP0200\\4&1D401FB5&0", "Direct memory access controller", "System", "", 0,
       {Io(0x0, 0xF), Dma(4)}, {}},
      {0, "ROOT\\LEGACY_NORVANGUARD\\0000", "Norvan Guard Filter", "LegacyDriver", "NorvanGuard", 0, {}, {}},
      {0, "ROOT\\LEGACY_DISK\\0000", "Disk Driver", "LegacyDriver", "disk", 0, {}, {}},
      {0, "ROOT\\SYSTEM\\0000", "Plug and Play Software Device Enumerator", "System", "swenum", 0, {}, {}},
  };
  return kRows;
}

CCmDevice* MakeRowDevice(CCmDevTree& tree, const DeviceRow& row, size_t nRow) {
  // Builds one device from a row without linking it; FillTree sets its parent and siblings.
  auto* p = new CCmDevice;
  p->m_pTree = &tree;
  // Instance numbers start at 1: row 0 gets 1 and row 6 gets 7.
  p->m_dnDevInst = static_cast<DWORD>(nRow + 1);
  p->m_strDeviceId = row.pszId;
  p->m_strDeviceDesc = row.pszDesc;
  const std::string strId = row.pszId;
  // The enumerator is the id up to the first backslash, such as PCI or ACPI.
  const std::string strBus = strId.substr(0, strId.find('\\'));
  p->m_strEnumeratorName = strBus;
  // The single hardware id is the device id without its last segment, plus a newline:
  // ACPI\PNP0501\1 gives ACPI\PNP0501 and a newline.
  p->m_strHardwareIds = strId.substr(0, strId.rfind('\\')) + "\n";
  // Only HID devices get compatible ids.
  if (strBus == "HID") p->m_strCompatibleIds = "HID_DEVICE_SYSTEM_KEYBOARD\nHID_DEVICE_UP:0001_U:0006\nHID_DEVICE\n";
  const SetupClass& cls = ClassOf(row.pszClass);
  p->m_strClassName = row.pszClass;
  p->m_strClassGuid = cls.pszGuid;
  p->m_guidClass = GuidOf(cls.pszGuid);
  p->m_strClassDesc = cls.pszDesc;
  p->m_strService = row.pszService;
  // Only rows with a service get a driver path, driver files, provider, INF and driver key; the
  // others keep these empty.
  if (*row.pszService != '\0') {
    p->m_strServicePath = std::string("C:\\WINDOWS\\system32\\drivers\\") + row.pszService + ".sys";
    p->m_strDriverFiles = p->m_strServicePath;
    // The provider name depends on the vendor id in a PCI device id.
    p->m_strProviderName = strBus == "PCI" && strId.find("VEN_10EC") != std::string::npos ? "Realtek" : "Microsoft";
    p->m_strInfPath = "machine.inf";
    // The driver key is the class GUID, a backslash and the row number padded to four digits for
    // rows below 100: row 6 gives 0006 and row 20 gives 0020.
    p->m_strDriverKey = cls.pszGuid + std::string("\\") + (nRow < 10 ? "000" : "00") + std::to_string(nRow);
  }
  // The manufacturer repeats the provider, so rows without a service have none.
  p->m_strMfg = p->m_strProviderName;
  p->m_ulProblem = row.ulProblem;
  // Started with its driver loaded, or with a problem flagged.
  p->m_ulStatus = row.ulProblem == 0 ? 0x0180200A : 0x01806400;
  // Allocated resources fill slot 2 and boot resources slot 3; rows without them leave those slots
  // untouched.
  if (!row.allocated.empty()) p->m_apLogConf[2] = MakeConf(2, row.allocated);
  if (!row.boot.empty()) p->m_apLogConf[3] = MakeConf(3, row.boot);
  // PCI devices get a location built from their instance number.
  if (strBus == "PCI") p->m_strLocationInfo = "PCI bus 0, device " + std::to_string(nRow + 1) + ", function 0";
  return p;
}

// The devices of the rows as a tree; gives them in row order.
std::vector<CCmDevice*> FillTree(CCmDevTree& tree, const std::string& strComputer, const std::vector<DeviceRow>& rows) {
  // Sets the tree's version and system info before any device is made.
  tree.m_wCmVersion = 0x0400;
  tree.m_pSysInfo = MakeSystemInfo(strComputer);
  std::vector<CCmDevice*> made;
  // lastChild[i] is the latest child of row i, so siblings are chained in row order without
  // walking the list.
  std::vector<CCmDevice*> lastChild(rows.size(), nullptr);
  for (size_t n = 0; n < rows.size(); ++n) {
    CCmDevice* p = MakeRowDevice(tree, rows[n], n);
    made.push_back(p);
    // The row with a negative parent becomes the root.
    if (rows[n].nParent < 0) {
      tree.m_pRoot = p;
      continue;
    }
    // Parents are looked up in made by row, so each parent row must come before its children,
    // which pre-order gives.
    CCmDevice* pParent = made[rows[n].nParent];
    p->m_pParent = pParent;
    p->m_dnParent = pParent->m_dnDevInst;
    CCmDevice*& pLast = lastChild[rows[n].nParent];
    (pLast == nullptr ? pParent->m_pFirstChild : pLast->m_pNextSibling) = p;
    pLast = p;
  }
  return made;
}

void FillWorkstationTree(CCmDevTree& tree, const std::vector<DeviceRow>& rows) {
  // made is in row order, so index 6 below is row 6 of the table given, a row the later report
  // leaves in place.
  std::vector<CCmDevice*> made = FillTree(tree, "WS-4711", rows);
  // The network card's list of what it accepts.
  made[6]->m_apLogConf[0] = MakeConf(0, {Io(0xD000, 0xDFFF), Irq(3, true), Mem(0xFE800000, 0xFE9FFFFF)});
}

struct ServiceRow {
  const char* pszName;
  const char* pszDisplay;
  DWORD dwType, dwStart, dwState;
  const char* pszDependencies;
  const char* pszImage;
  const char* pszVersion;  // file version, or null for no version record
};

// Built once; the later report copies it and drops the last row.
const std::vector<ServiceRow>& WorkstationServices() {
  static const std::vector<ServiceRow> kRows = {
      {"ACPI", "Microsoft ACPI Driver", 1, 0, 4, "", "system32\\DRIVERS\\ACPI.sys", "5.1.2600.5512"},
      {"Afd", "AFD Networking Support Environment", 1, 1, 4, "",
       "\\SystemRoot\\System32\\drivers\\afd.sys", "5.1.2600.5625"},
      {"Dhcp", "DHCP Client", 0x20, 2, 4, "Tcpip\nAfd\nNetBT",
       "%SystemRoot%\\system32\\svchost.exe -k netsvcs", nullptr},
      {"disk", "Disk Driver", 1, 0, 4, "", "system32\\DRIVERS\\disk.sys", "5.1.2600.0"},
      {"Fdc", "Floppy Disk Controller Driver", 1, 4, 1, "", "system32\\DRIVERS\\fdc.sys", nullptr},
      {"HDAudBus", "Microsoft UAA Bus Driver for High Definition Audio", 1, 3, 1, "",
       "system32\\DRIVERS\\HDAudBus.sys", "5.10.1.5013"},
      {"iaStor", "Intel RAID Controller", 1, 0, 4, "", "system32\\DRIVERS\\iaStor.sys", "8.9.0.1023"},
      {"NetBT", "NetBios over Tcpip", 1, 1, 4, "Tcpip", "system32\\DRIVERS\\netbt.sys", nullptr},
      {"NorvanGuard", "Norvan Guard Service", 0x10, 2, 1, "RpcSs\n+TDI",
       "\"C:\\Program Files\\Norvan\\nvsvc.exe\"", "4.2.0.17"},
      {"nv", "nv", 1, 3, 4, "", "system32\\DRIVERS\\nv4_mini.sys", "6.14.11.6921"},
      {"RpcSs", "Remote Procedure Call (RPC)", 0x20, 2, 4, "", "%SystemRoot%\\system32\\svchost.exe -k rpcss", nullptr},
      {"rtl8139", "Realtek RTL8139 Family PCI Fast Ethernet NIC NT Driver", 1, 3, 4, "",
       "system32\\DRIVERS\\RTL8139.SYS", "5.396.530.2003"},
      {"Serial", "Serial port driver", 1, 1, 4, "", "system32\\DRIVERS\\serial.sys", nullptr},
      {"Spooler", "Print Spooler", 0x110, 2, 1, "RPCSS", "C:\\WINDOWS\\system32\\spoolsv.exe", "5.1.2600.5512"},
      {"Tcpip", "TCP/IP Protocol Driver", 1, 1, 4, "IPSec", "system32\\DRIVERS\\tcpip.sys", "5.1.2600.5625"},
      {"W32Time", "Windows Time", 0x20, 2, 1, "", "C:\\WINDOWS\\System32\\svchost.exe -k netsvcs", nullptr},
  };
  return kRows;
}

void FillServiceRows(CSCMServiceMan& man, const std::vector<ServiceRow>& rows) {
  // The list is built from m_pFirst, so man must start empty for m_pLast and m_nCount to match the
  // list.
  CSCMService** ppNext = &man.m_pFirst;
  for (const ServiceRow& row : rows) {
    auto* p = new CSCMService;
    p->m_pOwner = &man;
    p->m_strServiceName = row.pszName;
    p->m_strDisplayName = row.pszDisplay;
    p->m_status.dwServiceType = row.dwType;
    p->m_status.dwCurrentState = row.dwState;
    // Only a running service accepts controls.
    p->m_status.dwControlsAccepted = row.dwState == SERVICE_RUNNING ? 1 : 0;
    p->m_dwServiceType = row.dwType;
    p->m_dwStartType = row.dwStart;
    p->m_dwErrorControl = 1;
    p->m_strBinaryPathName = row.pszImage;
    p->m_strDependencies = row.pszDependencies;
    // Types with a bit of 0x30 set, such as 0x10, 0x20 and 0x110, run as LocalSystem; type 1 rows
    // get an empty account.
    p->m_strServiceStartName = row.dwType & 0x30 ? "LocalSystem" : "";
    // A version record exists only for rows with a version, and it names the image as its file.
    if (row.pszVersion != nullptr) {
      p->m_pVerInfo = new CSCMFileVerInfo;
      p->m_pVerInfo->m_strFileName = row.pszImage;
      p->m_pVerInfo->m_strFileVersion = row.pszVersion;
      // The company name depends on the service name; every other versioned row gets the same
      // name.
      p->m_pVerInfo->m_strCompanyName = std::string(row.pszName) == "NorvanGuard" ? "Norvan" : "Microsoft Corporation";
      p->m_pVerInfo->m_strProductName = row.pszDisplay;
    }
    *ppNext = p;
    ppNext = &p->m_pNext;
    man.m_pLast = p;
    ++man.m_nCount;
  }
}

// Linear search by exact name; returns null when no service has it.
CSCMService* FindService(CSCMServiceMan& man, const char* pszName) {
  for (CSCMService* p = man.m_pFirst; p != nullptr; p = p->m_pNext) {
    if (p->m_strServiceName == pszName) return p;
  }
  return nullptr;
}

// FindService results are used without a check, so each name used here must be among the rows; the
// later report drops only W32Time, which is not one of them.
void FillWorkstationServices(CSCMServiceMan& man, const std::vector<ServiceRow>& rows) {
  FillServiceRows(man, rows);
  FindService(man, "NorvanGuard")->m_status.dwWin32ExitCode = 1066;
  FindService(man, "NorvanGuard")->m_status.dwServiceSpecificExitCode = 42;
  FindService(man, "NorvanGuard")->m_strDescription = "Guards files and mail against malicious software.";
  FindService(man, "Spooler")->m_status.dwWin32ExitCode = 1067;
  FindService(man, "Spooler")->m_strDescription = "Loads files to memory for later printing.";
  FindService(man, "Dhcp")->m_strDescription =
      "Manages network configuration by registering and updating IP addresses.";
  FindService(man, "Dhcp")->m_strServiceDll = "%SystemRoot%\\System32\\dhcpcsvc.dll";
}

struct EventRow {
  int nLog;  // 0 System, 1 Norvan, 2 Security
  DWORD nRecord, nAgo;  // seconds before the capture
  DWORD dwEventId;
  WORD wType;
  const char* pszSource;
  const char* pszMessage;
};

void FillWorkstationLogs(SampleReport& report) {
  // The three logs are set up before any event is added, and nLog indexes this order.
  FillLog(report.logs[0], "System");
  FillLog(report.logs[1], "Norvan");
  FillLog(report.logs[2], "Security");
  static const EventRow kEvents[] = {
      {0, 5120, 1 * kHour, 0xC0001B58, 1, "Service Control Manager",
       "The Norvan Guard Service service failed to start due to the following error: \r\n"
       "The service has returned a service-specific error code 42."},
      {0, 5119, 3 * kHour, 0xC0001B5F, 1, "Service Control Manager",
       "The Print Spooler service terminated with the following error: \r\nThe process terminated unexpectedly."},
      {0, 5118, 5 * kHour, 0x80001082, 2, "Tcpip", "TCP/IP has reached the security limit imposed on the number of "
       "concurrent TCP connect attempts."},
      {0, 5117, 6 * kHour, 0x40001B7C, 4, "Service Control Manager",
       "The DHCP Client service entered the running state."},
      {0, 5116, 7 * kHour, 0x80001775, 4, "EventLog", "The Event log service was started."},
      {0, 5115, 30 * kHour, 0xC004000B, 1, "iaStor",
       "The driver detected a controller error on \\Device\\Ide\\iaStor0."},
      {0, 5114, 50 * kHour, 0x800003EB, 2, "Dhcp", "Your computer has lost the lease to its IP address 10.0.0.23 on "
       "the Network Card with network address 00C0F0123456."},
      {1, 820, 2 * kHour, 1002, 1, "NorvanGuard",
       "The scan engine could not load its signatures: the file is damaged."},
      {1, 819, 26 * kHour, 1001, 4, "NorvanGuard", "Scan of C:\\ finished: 0 threats."},
      {2, 30412, 4 * kHour, 528, 8, "Security", "Successful Logon:\r\n\tUser Name:\talice\r\n\tDomain:\tWS-4711\r\n"
       "\tLogon Type:\t2"},
      {2, 30411, 4 * kHour + 60, 529, 16, "Security", "Logon Failure:\r\n\tReason:\tUnknown user name or bad password"
       "\r\n\tUser Name:\talice\r\n\tDomain:\tWS-4711"},
  };
  // Within each log, rows are listed newest first, with record numbers falling as nAgo grows.
  for (const EventRow& e : kEvents) {
    CElEventLog& log = report.logs[e.nLog];
    // Each event's time is kCaptured minus nAgo: record 5119, at 3 * kHour, lies 10800 seconds
    // before the capture.
    AddEvent(log, MakeEventRecord(e.nRecord, kCaptured - e.nAgo, e.dwEventId, e.wType, e.pszSource, {}, "WS-4711"),
             e.pszMessage);
    // m_pLast is the event just added, so only events of log 1 get a category.
    if (e.nLog == 1) log.m_pLast->m_strCategory = "Scanning";
  }
}

}  // namespace

std::unique_ptr<SampleReport> MakeWorkstationReport() {
  auto report = std::make_unique<SampleReport>();
  // Fills the tree, the services and the logs from the shared tables.
  FillWorkstationTree(report->devTree, WorkstationRows());
  FillWorkstationServices(report->services, WorkstationServices());
  FillWorkstationLogs(*report);
  return report;
}

std::unique_ptr<SampleReport> MakeWorkstationReportLater() {
  // Works on copies, so the shared tables stay as MakeWorkstationReport uses them.
  std::vector<DeviceRow> rows = WorkstationRows();
  // Row 16 keeps parent 12 and has no children, so replacing it keeps the pre-order valid; the
  // device with problem 28 becomes a disk without a problem.
  rows[16] = {12, "USBSTOR\\DISK&VEN_SANDISK&PROD_CRUZER\\0001", "SanDisk Cruzer USB Device", "DiskDrive", "disk", 0,
              {}, {}};
  // Row 17 loses its problem code, which was 10.
  rows[17].ulProblem = 0;
  auto report = std::make_unique<SampleReport>();
  FillWorkstationTree(report->devTree, rows);
  std::vector<ServiceRow> services = WorkstationServices();
  // W32Time is the last service row.
  services.pop_back();  // W32Time
  FillWorkstationServices(report->services, services);
  // In this capture the Spooler is running.
  FindService(report->services, "Spooler")->m_status.dwCurrentState = SERVICE_RUNNING;
  FillWorkstationLogs(*report);
  // Replaces the message of the System log's first event and leaves its other fields unchanged.
  report->logs[0].m_pFirst->m_strMessage =
      "The Norvan Guard Service service failed to start: the service did not respond.";
  // One new event in log 1 at the capture time itself, numbered 821 after the existing 820; unlike
  // the events from FillWorkstationLogs, it gets no category.
  AddEvent(report->logs[1], MakeEventRecord(821, kCaptured, 1001, 4, "NorvanGuard", {}, "WS-4711"),
           "Scan of D:\\ finished: 1 threat.");
  return report;
}

std::unique_ptr<SampleReport> MakeHostileReport() {
  // Four rows under one root, with text fields that hold markup, quotes, control characters and
  // non-ASCII bytes, for tests of how output handles such text.
  static const std::vector<DeviceRow> kRows = {
      {-1, "HTREE\\ROOT\\0", "", "", "", 0, {}, {}},
      {0, "ROOT\\<svg onload=\"window.__pwned=3\">\\0000", "<img src=x onerror=\"window.__pwned=1\">", "System",
       "evil", 28, {}, {}},
      {0, "ROOT\\CONTROL\\0000", "Ctl\x01\x07\x1b[31mred", "System", "", 0, {}, {}},
      {0, "ROOT\\BYTES\\0000", "Caf\xe9 \x81\x9d", "System", "", 0, {}, {}},
  };
  auto report = std::make_unique<SampleReport>();
  // Only FillTree is used, so this tree gets no extra configuration.
  FillTree(report->devTree, "<b>HOST</b>", kRows);
  // One service whose name matches row 1's service; its type 0x10 makes it run as LocalSystem.
  FillServiceRows(report->services, {{"evil", "</script><script>window.__pwned=2</script>", 0x10, 2, 1,
                                      "<!--\n</script>", "C:\\evil.exe", "1.0"}});
  report->services.m_pFirst->m_strDescription = "</script><script>window.__pwned=2</script>";
  FillLog(report->logs[0], "System");
  FillLog(report->logs[1], "Norvan");
  FillLog(report->logs[2], "Security");
  // One System event; the other two logs stay as FillLog leaves them.
  AddEvent(report->logs[0], MakeEventRecord(1, kCaptured - 60, 1, 1, "<i>src</i>", {"<x>"}, "WS-4711"),
           "<b>bold</b> & \"quotes\" 'single' </script>");
  return report;
}

}  // namespace tovdump::test
