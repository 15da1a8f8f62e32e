// CollectDevice, Refresh and CollectDriverFiles.
#include "devtree/device_collect.h"

#include <cstring>
#include <memory>
#include <new>

#include "cfgmgr/class_key_readers.h"
#include "cfgmgr/registry_readers.h"
#include "devtree/log_conf_collect.h"

namespace {

// Each value below this key is named by a class GUID string and lists that class's co-installers;
// ReadClassKeyValues reads the one named by the device's class GUID.
constexpr char kCoDeviceInstallersKey[] = "System\\CurrentControlSet\\Control\\CoDeviceInstallers";
// Configuration types in the order they are collected: assignments first.
constexpr ULONG kLogConfOrder[] = {ALLOC_LOG_CONF,    BOOT_LOG_CONF,   BASIC_LOG_CONF,
                                   FILTERED_LOG_CONF, FORCED_LOG_CONF, OVERRIDE_LOG_CONF};
// Tries to take a device's busy flag before the detail step gives up.
constexpr int kBusyTries = 3;

// Copies the buffer only after a successful read, so a failed read leaves the field as it was and
// never takes what an earlier read left in a reused buffer.
void TakeText(BOOL bRead, const PathBuffer& szValue, std::string& strField) {
  if (bRead) strField = szValue;
}

void ReadProperty(CCmApi& api, DEVINST dnDevInst, ULONG ulProperty, std::string& strField) {
  PathBuffer szValue;
  TakeText(api.GetDevNodeString(dnDevInst, ulProperty, szValue), szValue, strField);
}

// As with text, a DWORD that cannot be read leaves the field unchanged.
void ReadDword(CCmApi& api, DEVINST dnDevInst, ULONG ulProperty, ULONG& ulField) {
  ULONG ulValue;
  if (api.GetDevNodeDword(dnDevInst, ulProperty, &ulValue)) ulField = ulValue;
}

// Each value opens its key afresh and closes it again.
void ReadKeyLines(const char* pszKeyPath, const char* pszName, std::string& strField) {
  ScopedRegKey key = OpenKeyForRead(HKEY_LOCAL_MACHINE, pszKeyPath);
  PathBuffer szLines;
  // A missing key or value leaves the field unchanged.
  if (key) TakeText(RegReadMultiString(key.get(), pszName, szLines), szLines, strField);
}

void ReadKeyText(const char* pszKeyPath, const char* pszName, std::string& strField) {
  ScopedRegKey key = OpenKeyForRead(HKEY_LOCAL_MACHINE, pszKeyPath);
  PathBuffer szValue;
  if (key) TakeText(RegReadString(key.get(), pszName, szValue, MAX_PATH), szValue, strField);
}

// The value is read from the key whose path GetEnumKeyPath gives for the node; without a path
// nothing is read.
void ReadEnumKeyLines(CCmApi& api, DEVINST dnDevInst, const char* pszName, std::string& strField) {
  PathBuffer szPath;
  if (api.GetEnumKeyPath(dnDevInst, szPath)) ReadKeyLines(szPath, pszName, strField);
}

// Same as above, but under the path GetDriverKeyPath gives for the node.
void ReadDriverKeyLines(CCmApi& api, DEVINST dnDevInst, const char* pszName, std::string& strField) {
  PathBuffer szPath;
  if (api.GetDriverKeyPath(dnDevInst, szPath)) ReadKeyLines(szPath, pszName, strField);
}

void ReadDriverKeyText(CCmApi& api, DEVINST dnDevInst, const char* pszName, std::string& strField) {
  PathBuffer szPath;
  if (api.GetDriverKeyPath(dnDevInst, szPath)) ReadKeyText(szPath, pszName, strField);
}

// One buffer serves all six class getters; TakeText takes it only after the getter reports
// success, so a failed getter cannot pass on the previous getter's text.
void ReadClassKeyValues(CCmDevice& device) {
  const char* pszGuid = device.m_strClassGuid.c_str();
  PathBuffer szValue;
  TakeText(GetClassDescription(pszGuid, szValue), szValue, device.m_strClassDesc);
  ReadKeyLines(kCoDeviceInstallersKey, pszGuid, device.m_strClassCoInstallers);
  TakeText(GetClassEnumPropPages(pszGuid, szValue), szValue, device.m_strClassEnumPropPages);
  TakeText(GetClassInstaller(pszGuid, szValue), szValue, device.m_strClassInstaller);
  TakeText(GetClassTroubleShooter(pszGuid, szValue), szValue, device.m_strClassTroubleShooter);
  TakeText(GetClassLowerFilters(pszGuid, szValue), szValue, device.m_strClassLowerFilters);
  TakeText(GetClassUpperFilters(pszGuid, szValue), szValue, device.m_strClassUpperFilters);
}

}  // namespace

// Fills one device from node dnDevInst, replacing what an earlier collection held. FALSE only when
// the device ID cannot be read; the neighbour handles are then already set, and the other fields
// stay as ClearDetails left them.
BOOL CollectDevice(CCmDevice& device, DEVINST dnDevInst, CCmApi& api) {
  device.m_dnDevInst = dnDevInst;
  device.m_pApi = &api;
  device.ClearDetails();

  // Read before the ID, so that even a device whose ID fails has the parent handle Enumerate links
  // it by.
  api.CM_Get_Parent(&device.m_dnParent, dnDevInst, 0);
  api.CM_Get_Sibling(&device.m_dnSibling, dnDevInst, 0);
  api.CM_Get_Child(&device.m_dnChild, dnDevInst, 0);

  if (!api.GetDeviceId(dnDevInst, device.m_strDeviceId)) return FALSE;

  ReadProperty(api, dnDevInst, CM_DRP_DEVICEDESC, device.m_strDeviceDesc);
  ReadProperty(api, dnDevInst, CM_DRP_FRIENDLYNAME, device.m_strFriendlyName);
  ReadProperty(api, dnDevInst, CM_DRP_MFG, device.m_strMfg);
  ReadProperty(api, dnDevInst, CM_DRP_LOCATION_INFORMATION, device.m_strLocationInfo);
  ReadProperty(api, dnDevInst, CM_DRP_ENUMERATOR_NAME, device.m_strEnumeratorName);

  ReadDword(api, dnDevInst, CM_DRP_ADDRESS, device.m_ulAddress);
  ReadDword(api, dnDevInst, CM_DRP_UI_NUMBER, device.m_ulUINumber);
  ULONG ulCharacteristics;
  GUID guidClass;
  // The device's own characteristics win; only without them are its class's characteristics taken,
  // found through the node's class GUID.
  if (api.GetDevNodeDword(dnDevInst, CM_DRP_CHARACTERISTICS, &ulCharacteristics)) {
    device.m_ulCharacteristics = ulCharacteristics;
  } else if (api.GetDevNodeClassGuid(dnDevInst, &guidClass) &&
             GetClassCharacteristics(api, &guidClass, &ulCharacteristics)) {
    device.m_ulCharacteristics = ulCharacteristics;
  }
  ReadDword(api, dnDevInst, CM_DRP_CAPABILITIES, device.m_ulCapabilities);

  ReadEnumKeyLines(api, dnDevInst, "CompatibleIDs", device.m_strCompatibleIds);
  ReadEnumKeyLines(api, dnDevInst, "HardwareID", device.m_strHardwareIds);

  PathBuffer szInfPath, szSection, szSectionExt;
  // The section and its extension are joined, so "Install" and ".NT" give "Install.NT".
  if (api.GetInfInfo(dnDevInst, szInfPath, &szSection, &szSectionExt)) {
    device.m_strInfPath = szInfPath;
    device.m_strInfSection = std::string(szSection) + szSectionExt;
  }

  ReadDriverKeyLines(api, dnDevInst, "CoInstallers32", device.m_strCoInstallers);
  ReadDriverKeyText(api, dnDevInst, "EnumPropPages32", device.m_strEnumPropPages);
  ReadDriverKeyText(api, dnDevInst, "Installer32", device.m_strInstaller);
  ReadEnumKeyLines(api, dnDevInst, "LowerFilters", device.m_strLowerFilters);
  ReadEnumKeyLines(api, dnDevInst, "UpperFilters", device.m_strUpperFilters);
  ReadDriverKeyText(api, dnDevInst, "ProviderName", device.m_strProviderName);

  ReadProperty(api, dnDevInst, CM_DRP_CLASSGUID, device.m_strClassGuid);
  if (api.GetDevNodeClassGuid(dnDevInst, &guidClass)) device.m_guidClass = guidClass;
  PathBuffer szClassName;
  TakeText(api.GetDevNodeClassName(dnDevInst, szClassName), szClassName, device.m_strClassName);
  // The class key values are looked up by the GUID string; a device without one keeps those fields
  // as they were.
  if (!device.m_strClassGuid.empty()) ReadClassKeyValues(device);

  ReadProperty(api, dnDevInst, CM_DRP_DRIVER, device.m_strDriverKey);
  ReadProperty(api, dnDevInst, CM_DRP_SERVICE, device.m_strService);
  ReadProperty(api, dnDevInst, CM_DRP_PHYSICAL_DEVICE_OBJECT_NAME, device.m_strPdoName);
  PathBuffer szServicePath;
  TakeText(api.GetServiceImagePath(dnDevInst, szServicePath, sizeof(szServicePath)), szServicePath,
           device.m_strServicePath);
  device.m_ulDeviceReference = api.GetDeviceReference(dnDevInst);
  // Refresh takes a status of 0 to mean the device is gone.
  device.m_ulStatus = api.GetDevNodeStatus(dnDevInst, &device.m_ulProblem);

  // kLogConfOrder sets the order in which the configuration types are collected.
  for (ULONG ulType : kLogConfOrder) CollectLogConfs(device, ulType);
  device.DerivePciAddress();
  return TRUE;
}

// Collects the device again and compares its neighbours. With bRecursive, children are refreshed
// depth-first along the links Enumerate made; the first child that fails ends the walk, and its
// later siblings are not refreshed.
BOOL CCmDevice::Refresh(BOOL bRecursive) {
  if (m_pApi == nullptr || m_dnDevInst == 0) return FALSE;
  // The neighbours from the last collection, kept because CollectDevice overwrites them.
  DWORD dnParent = m_dnParent;
  DWORD dnSibling = m_dnSibling;
  DWORD dnChild = m_dnChild;
  CollectDevice(*this, m_dnDevInst, *m_pApi);
  // A device that is gone has no status; one that moved has other neighbours.
  if (m_ulStatus == 0 || m_dnParent != dnParent || m_dnSibling != dnSibling || m_dnChild != dnChild) {
    return FALSE;
  }
  if (!bRecursive) return TRUE;
  for (CCmDevice* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
    if (!pChild->Refresh(TRUE)) return FALSE;
  }
  return TRUE;
}

// TRUE only when this call collected the list. FALSE when the device has no API, when its busy
// flag stays taken after kBusyTries tries (about 1 ms apart), or when the list was already tried.
BOOL CollectDriverFiles(CCmDevice& device) {
  if (device.m_pApi == nullptr) return FALSE;
  bool bTaken = false;
  for (int nTry = 0; nTry < kBusyTries && !bTaken; ++nTry) {
    // The flag is taken only if it was FALSE, so two passes never work on one device at once.
    bTaken = InterlockedCompareExchange(&device.m_lBusy, TRUE, FALSE) == FALSE;
    if (!bTaken) Sleep(1);
  }
  if (!bTaken) return FALSE;
  // The flag is given back however the step ends, memory running out
  // included: a flag left set would lock the device out of every later pass.
  struct GiveBack {
    CCmDevice& device;
    ~GiveBack() { InterlockedExchange(&device.m_lBusy, FALSE); }
  } giveBack{device};

  BOOL bResult = FALSE;
  if (!device.m_lDetailsCollected) {
    std::unique_ptr<char[]> pszList(new (std::nothrow) char[kDriverFileListSize]);
    if (pszList && device.m_pApi->GetDriverFileList(device.m_dnDevInst, pszList.get())) {
      // strnlen caps the length at the buffer's size, in case the list fills it without a
      // terminating zero.
      device.m_strDriverFiles.assign(pszList.get(), strnlen(pszList.get(), kDriverFileListSize));
    }
    // Also after a failure: the list is tried once per collection.
    InterlockedExchange(&device.m_lDetailsCollected, TRUE);
    // Reported as collected even when the list could not be read.
    bResult = TRUE;
  }
  return bResult;
}
