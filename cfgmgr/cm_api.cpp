// Construction and destruction of the binding, and its entry-point
// operations: each takes the lock, binds on first use and calls, or answers
// the entry point's missing result.
#include "cfgmgr/cm_api.h"

#include <new>

#include "cfgmgr/ole_exception.h"

namespace {
// The HRESULT that carries a platform error code (facility 7, failure bit).
HRESULT HResultFromError(DWORD error) {
  // The low 16 bits of the error go under facility 7 with the failure bit: error 5 gives
  // 0x80070005, and error 0 gives S_OK. Any higher bits of the error are dropped.
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFF) | 0x80070000u);
}
}  // namespace

// It starts as null; code that uses the binding must point it at a live CCmApi and clear it before
// that object is destroyed.
CCmApi* g_pCmApi = nullptr;

// If the lock cannot be made, construction fails by throwing. Error 14 maps to E_OUTOFMEMORY
// (0x8007000E) and becomes std::bad_alloc; any other error becomes a COleException carrying its
// HRESULT. Either way, no library is loaded yet.
CCmApi::CCmApi() {
  if (!InitializeCriticalSectionAndSpinCount(&m_cs, 0)) {
    HRESULT hr = HResultFromError(GetLastError());
    if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
    throw COleException(hr);
  }
  // Each library is loaded on its own, and a failed load leaves its handle null. The operations
  // then answer their missing result instead of calling.
  m_hCfgMgr32 = LoadLibraryA("CFGMGR32.DLL");
  m_hSetupApi = LoadLibraryA("SETUPAPI.DLL");
  m_hNewDev = LoadLibraryA("NEWDEV.DLL");
}

// Each non-null module is freed and every handle is nulled. The critical section is deleted only
// after that, because it was the first thing the constructor made.
CCmApi::~CCmApi() {
  for (HMODULE* phLib : {&m_hCfgMgr32, &m_hSetupApi, &m_hNewDev}) {
    if (*phLib != nullptr) FreeLibrary(*phLib);
    *phLib = nullptr;
  }
  DeleteCriticalSection(&m_cs);
}

// Call takes the module, the entry-point member it fills on first use, the export name, and the
// result to give when the entry point is missing. For the version, that result is 0.
WORD CCmApi::CM_Get_Version() {
  return Call(m_hCfgMgr32, m_epGetVersion, "CM_Get_Version", WORD{0});
}

// The void operations go through CallIfBound, which has no result to give back. A missing entry
// point therefore reaches the caller only through what it finds in its out-parameters.
void CCmApi::CM_Get_Global_State(PULONG pulState, ULONG ulFlags) {
  CallIfBound(m_hCfgMgr32, m_epGetGlobalState, "CM_Get_Global_State", pulState, ulFlags);
}

void CCmApi::CM_Locate_DevNodeA(PDEVINST pdnDevInst, DEVINSTID_A pDeviceID, ULONG ulFlags) {
  CallIfBound(m_hCfgMgr32, m_epLocateDevNode, "CM_Locate_DevNodeA", pdnDevInst, pDeviceID,
              ulFlags);
}

// Every CONFIGRET operation answers CR_CALL_NOT_IMPLEMENTED when the entry point is missing. A
// tree walk therefore sees an ordinary failure code and stops, rather than crashing.
CONFIGRET CCmApi::CM_Get_Parent(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags) {
  return Call(m_hCfgMgr32, m_epGetParent, "CM_Get_Parent", CONFIGRET{CR_CALL_NOT_IMPLEMENTED},
              pdnDevInst, dnDevInst, ulFlags);
}

CONFIGRET CCmApi::CM_Get_Sibling(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags) {
  return Call(m_hCfgMgr32, m_epGetSibling, "CM_Get_Sibling", CONFIGRET{CR_CALL_NOT_IMPLEMENTED},
              pdnDevInst, dnDevInst, ulFlags);
}

CONFIGRET CCmApi::CM_Get_Child(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags) {
  return Call(m_hCfgMgr32, m_epGetChild, "CM_Get_Child", CONFIGRET{CR_CALL_NOT_IMPLEMENTED},
              pdnDevInst, dnDevInst, ulFlags);
}

CONFIGRET CCmApi::CM_Get_DevNode_Registry_PropertyA(DEVINST dnDevInst, ULONG ulProperty,
                                                    PULONG pulRegDataType, PVOID Buffer,
                                                    PULONG pulLength, ULONG ulFlags) {
  // The buffer and its length pointer pass through unchanged, so sizing calls with a null or short
  // buffer behave exactly as the library makes them.
  return Call(m_hCfgMgr32, m_epGetDevNodeRegistryProperty, "CM_Get_DevNode_Registry_PropertyA",
              CONFIGRET{CR_CALL_NOT_IMPLEMENTED}, dnDevInst, ulProperty, pulRegDataType, Buffer,
              pulLength, ulFlags);
}

CONFIGRET CCmApi::CM_Get_Device_IDA(DEVINST dnDevInst, PCHAR Buffer, ULONG BufferLen,
                                    ULONG ulFlags) {
  return Call(m_hCfgMgr32, m_epGetDeviceId, "CM_Get_Device_IDA",
              CONFIGRET{CR_CALL_NOT_IMPLEMENTED}, dnDevInst, Buffer, BufferLen, ulFlags);
}

CONFIGRET CCmApi::CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber,
                                        DEVINST dnDevInst, ULONG ulFlags) {
  return Call(m_hCfgMgr32, m_epGetDevNodeStatus, "CM_Get_DevNode_Status",
              CONFIGRET{CR_CALL_NOT_IMPLEMENTED}, pulStatus, pulProblemNumber, dnDevInst, ulFlags);
}

void CCmApi::CM_Get_First_Log_Conf(PLOG_CONF plcLogConf, DEVINST dnDevInst, ULONG ulFlags) {
  CallIfBound(m_hCfgMgr32, m_epGetFirstLogConf, "CM_Get_First_Log_Conf", plcLogConf, dnDevInst,
              ulFlags);
}

void CCmApi::CM_Get_Next_Log_Conf(PLOG_CONF plcLogConf, LOG_CONF lcLogConf, ULONG ulFlags) {
  CallIfBound(m_hCfgMgr32, m_epGetNextLogConf, "CM_Get_Next_Log_Conf", plcLogConf, lcLogConf,
              ulFlags);
}

void CCmApi::CM_Free_Log_Conf_Handle(LOG_CONF lcLogConf) {
  CallIfBound(m_hCfgMgr32, m_epFreeLogConfHandle, "CM_Free_Log_Conf_Handle", lcLogConf);
}

void CCmApi::CM_Get_Log_Conf_Priority(LOG_CONF lcLogConf, PPRIORITY pPriority, ULONG ulFlags) {
  CallIfBound(m_hCfgMgr32, m_epGetLogConfPriority, "CM_Get_Log_Conf_Priority", lcLogConf,
              pPriority, ulFlags);
}

void CCmApi::CM_Get_Next_Res_Des(PRES_DES prdResDes, RES_DES rdResDes, RESOURCEID ForResource,
                                 PRESOURCEID pResourceID, ULONG ulFlags) {
  CallIfBound(m_hCfgMgr32, m_epGetNextResDes, "CM_Get_Next_Res_Des", prdResDes, rdResDes,
              ForResource, pResourceID, ulFlags);
}

// Unlike freeing a log configuration handle, freeing a resource descriptor handle reports its
// CONFIGRET to the caller.
CONFIGRET CCmApi::CM_Free_Res_Des_Handle(RES_DES rdResDes) {
  return Call(m_hCfgMgr32, m_epFreeResDesHandle, "CM_Free_Res_Des_Handle",
              CONFIGRET{CR_CALL_NOT_IMPLEMENTED}, rdResDes);
}

void CCmApi::CM_Get_Res_Des_Data_Size(PULONG pulSize, RES_DES rdResDes, ULONG ulFlags) {
  CallIfBound(m_hCfgMgr32, m_epGetResDesDataSize, "CM_Get_Res_Des_Data_Size", pulSize, rdResDes,
              ulFlags);
}

CONFIGRET CCmApi::CM_Get_Res_Des_Data(RES_DES rdResDes, PVOID Buffer, ULONG BufferLen,
                                      ULONG ulFlags) {
  return Call(m_hCfgMgr32, m_epGetResDesData, "CM_Get_Res_Des_Data",
              CONFIGRET{CR_CALL_NOT_IMPLEMENTED}, rdResDes, Buffer, BufferLen, ulFlags);
}

CONFIGRET CCmApi::CM_Get_Class_Registry_PropertyA(LPGUID ClassGuid, ULONG ulProperty,
                                                  PULONG pulRegDataType, PVOID Buffer,
                                                  PULONG pulLength, ULONG ulFlags,
                                                  HMACHINE hMachine) {
  return Call(m_hCfgMgr32, m_epGetClassRegistryProperty, "CM_Get_Class_Registry_PropertyA",
              CONFIGRET{CR_CALL_NOT_IMPLEMENTED}, ClassGuid, ulProperty, pulRegDataType, Buffer,
              pulLength, ulFlags, hMachine);
}

CONFIGRET CCmApi::CM_Get_Class_NameA(LPGUID ClassGuid, PCHAR Buffer, PULONG pulLength,
                                     ULONG ulFlags) {
  return Call(m_hCfgMgr32, m_epGetClassName, "CM_Get_Class_NameA",
              CONFIGRET{CR_CALL_NOT_IMPLEMENTED}, ClassGuid, Buffer, pulLength, ulFlags);
}

// When the entry point is missing, this answers INVALID_HANDLE_VALUE, the same value
// SetupDiCreateDeviceInfoList returns when it fails. Callers need only that one check.
HDEVINFO CCmApi::SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND hwndParent) {
  return Call(m_hSetupApi, m_epCreateDeviceInfoList, "SetupDiCreateDeviceInfoList",
              HDEVINFO{INVALID_HANDLE_VALUE}, ClassGuid, hwndParent);
}

BOOL CCmApi::SetupDiOpenDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceInstanceId,
                                    HWND hwndParent, DWORD OpenFlags,
                                    PSP_DEVINFO_DATA DeviceInfoData) {
  // The BOOL operations answer FALSE when the entry point is missing, as they would on an ordinary
  // failure.
  return Call(m_hSetupApi, m_epOpenDeviceInfo, "SetupDiOpenDeviceInfoA", BOOL{FALSE},
              DeviceInfoSet, DeviceInstanceId, hwndParent, OpenFlags, DeviceInfoData);
}

BOOL CCmApi::SetupDiSetDeviceInstallParamsA(HDEVINFO DeviceInfoSet,
                                            PSP_DEVINFO_DATA DeviceInfoData,
                                            PSP_DEVINSTALL_PARAMS_A DeviceInstallParams) {
  return Call(m_hSetupApi, m_epSetDeviceInstallParams, "SetupDiSetDeviceInstallParamsA",
              BOOL{FALSE}, DeviceInfoSet, DeviceInfoData, DeviceInstallParams);
}

BOOL CCmApi::SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        DWORD DriverType) {
  return Call(m_hSetupApi, m_epBuildDriverInfoList, "SetupDiBuildDriverInfoList", BOOL{FALSE},
              DeviceInfoSet, DeviceInfoData, DriverType);
}

BOOL CCmApi::SetupDiSetSelectedDriverA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       PSP_DRVINFO_DATA_V1_A DriverInfoData) {
  // The library takes either structure version and tells them apart by cbSize.
  return Call(m_hSetupApi, m_epSetSelectedDriver, "SetupDiSetSelectedDriverA", BOOL{FALSE},
              DeviceInfoSet, DeviceInfoData, reinterpret_cast<PSP_DRVINFO_DATA_A>(DriverInfoData));
}

HSPFILEQ CCmApi::SetupOpenFileQueue() {
  // When the entry point is missing, the queue handle is null.
  return Call(m_hSetupApi, m_epOpenFileQueue, "SetupOpenFileQueue", HSPFILEQ{nullptr});
}

BOOL CCmApi::SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                       PSP_DEVINFO_DATA DeviceInfoData) {
  // This is the only operation in the file that goes through CallUnguarded rather than Call. Its
  // arguments and missing result follow the same pattern as the others.
  return CallUnguarded(m_hSetupApi, m_epCallClassInstaller, "SetupDiCallClassInstaller",
                       BOOL{FALSE}, InstallFunction, DeviceInfoSet, DeviceInfoData);
}

BOOL CCmApi::SetupScanFileQueueA(HSPFILEQ FileQueue, DWORD Flags, HWND Window,
                                 PSP_FILE_CALLBACK_A CallbackRoutine, PVOID CallbackContext,
                                 PDWORD Result) {
  // The callback and its context are handed to the library as given; the library calls back for
  // each file in the queue.
  return Call(m_hSetupApi, m_epScanFileQueue, "SetupScanFileQueueA", BOOL{FALSE}, FileQueue,
              Flags, Window, CallbackRoutine, CallbackContext, Result);
}

void CCmApi::SetupCloseFileQueue(HSPFILEQ QueueHandle) {
  CallIfBound(m_hSetupApi, m_epCloseFileQueue, "SetupCloseFileQueue", QueueHandle);
}

// Like closing a file queue, destroying a device information list reports nothing back when its
// entry point is missing.
void CCmApi::SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  CallIfBound(m_hSetupApi, m_epDestroyDeviceInfoList, "SetupDiDestroyDeviceInfoList",
              DeviceInfoSet);
}
