/*
 * Turns the plain members of device-tree, system, service-list, version, event-log, device,
 * service and event records into ordered lists of FieldValue: a key, a flag for report text, and
 * the value as a string. Numbers become decimal strings through std::to_string, while texts keep
 * the report's own 8-bit bytes. Device fields are produced by one visit, VisitDeviceFields, and
 * DeviceFields builds its list from that same visit, so the two always agree in keys and order.
 * That order matters beyond output: CompareItems pairs the fields of an old and a new item by
 * position, so every list must come out in one fixed order.
 */
#include "tools/tovdump/record_fields.h"

#include "devtree/cm_dev_tree.h"
#include "eventlog/el_event.h"
#include "eventlog/el_event_log.h"
#include "services/scm_file_ver_info.h"
#include "services/scm_service.h"
#include "services/scm_service_man.h"
#include "sysinfo/system_info.h"
#include "tools/tovdump/raw_blocks.h"
#include "tools/tovdump/report_json.h"

namespace tovdump {

namespace {

// Only Text sets bText, which tells the writers to treat the value as report text in its code page
// rather than as a number.
FieldValue Text(const char* pszKey, const std::string& strValue) { return {pszKey, true, strValue}; }
// Unsigned members of any width widen to unsigned long long first, so a WORD of 0x0500 is stored
// as "1280".
FieldValue Number(const char* pszKey, unsigned long long value) { return {pszKey, false, std::to_string(value)}; }
// Kept apart from Number so a negative value keeps its sign: a span of -3600 seconds is stored as
// "-3600" instead of wrapping to a huge unsigned value.
FieldValue Signed(const char* pszKey, long long value) { return {pszKey, false, std::to_string(value)}; }

}  // namespace

// The devices and the system record are listed elsewhere; only the tree's version and global state
// are fields here.
std::vector<FieldValue> DevTreeFields(const CCmDevTree& t) {
  return {Number("cm_version", t.m_wCmVersion), Number("global_state", t.m_ulGlobalState)};
}

std::vector<FieldValue> SystemInfoFields(const CSystemInfo& i) {
  return {Text("computer_name", i.m_strComputerName), Text("windows_dir", i.m_strWindowsDir)};
}

std::vector<FieldValue> ServiceManFields(const CSCMServiceMan& m) {
  return {
      Text("machine_name", m.m_strMachineName),
      Text("database_name", m.m_strDatabaseName),
      Number("reserved", m.m_dwReserved),
      Number("count", m.m_nCount),
  };
}

std::vector<FieldValue> VersionInfoFields(const CSCMFileVerInfo& v) {
  return {
      Text("file_name", v.m_strFileName),
      Text("comments", v.m_strComments),
      Text("internal_name", v.m_strInternalName),
      Text("product_name", v.m_strProductName),
      Text("company_name", v.m_strCompanyName),
      Text("legal_copyright", v.m_strLegalCopyright),
      Text("product_version", v.m_strProductVersion),
      Text("file_description", v.m_strFileDescription),
      Text("legal_trademarks", v.m_strLegalTrademarks),
      Text("private_build", v.m_strPrivateBuild),
      Text("file_version", v.m_strFileVersion),
      Text("original_filename", v.m_strOriginalFilename),
      Text("special_build", v.m_strSpecialBuild),
  };
}

// The span goes through Signed because GetTotalSeconds yields a signed count; the start and
// capture times are both given as UTC text.
std::vector<FieldValue> EventLogFields(const CElEventLog& l) {
  // The times are ASCII, so they read the same in every code page.
  return {
      Text("server_name", l.m_strServerName),
      Text("log_name", l.m_strLogName),
      Text("time_captured", FormatUtc(l.m_timeCaptured.GetTime())),
      Number("filter", l.m_dwFilter),
      Text("time_start", FormatUtc(l.m_timeStart.GetTime())),
      Signed("span_window", l.m_spanWindow.GetTotalSeconds()),
      Number("max_events", l.m_nMaxEvents),
      Number("count", l.m_nCount),
  };
}

// The dev_inst, parent, sibling and child values are the stored numbers, not the pointer links
// that ForEachDevice walks. These calls set the order of the keys in the JSON report and the
// positions that CompareItems pairs.
void VisitDeviceFields(const CCmDevice& d, FieldVisitor& visitor) {
  visitor.Number("dev_inst", d.m_dnDevInst);
  visitor.Number("parent", d.m_dnParent);
  visitor.Number("sibling", d.m_dnSibling);
  visitor.Number("child", d.m_dnChild);
  visitor.Text("device_id", d.m_strDeviceId);
  visitor.Text("device_desc", d.m_strDeviceDesc);
  visitor.Text("friendly_name", d.m_strFriendlyName);
  visitor.Text("mfg", d.m_strMfg);
  visitor.Text("location_info", d.m_strLocationInfo);
  visitor.Text("enumerator_name", d.m_strEnumeratorName);
  visitor.Number("address", d.m_ulAddress);
  visitor.Number("ui_number", d.m_ulUINumber);
  visitor.Number("characteristics", d.m_ulCharacteristics);
  visitor.Number("capabilities", d.m_ulCapabilities);
  visitor.Text("hardware_ids", d.m_strHardwareIds);
  visitor.Text("compatible_ids", d.m_strCompatibleIds);
  visitor.Text("driver_files", d.m_strDriverFiles);
  visitor.Text("inf_path", d.m_strInfPath);
  visitor.Text("inf_section", d.m_strInfSection);
  visitor.Text("co_installers", d.m_strCoInstallers);
  visitor.Text("enum_prop_pages", d.m_strEnumPropPages);
  visitor.Text("installer", d.m_strInstaller);
  visitor.Text("lower_filters", d.m_strLowerFilters);
  visitor.Text("upper_filters", d.m_strUpperFilters);
  visitor.Text("provider_name", d.m_strProviderName);
  visitor.Number("device_reference", d.m_ulDeviceReference);
  visitor.Text("class_guid", d.m_strClassGuid);
  // Given beside class_guid, which is the record's own string, so the binary GUID is shown in
  // GuidText's uppercase braced form.
  visitor.Text("guid_class", GuidText(d.m_guidClass));
  visitor.Text("class_name", d.m_strClassName);
  visitor.Text("class_desc", d.m_strClassDesc);
  visitor.Text("class_co_installers", d.m_strClassCoInstallers);
  visitor.Text("class_enum_prop_pages", d.m_strClassEnumPropPages);
  visitor.Text("class_installer", d.m_strClassInstaller);
  visitor.Text("class_trouble_shooter", d.m_strClassTroubleShooter);
  visitor.Text("class_lower_filters", d.m_strClassLowerFilters);
  visitor.Text("class_upper_filters", d.m_strClassUpperFilters);
  visitor.Text("driver_key", d.m_strDriverKey);
  visitor.Text("service", d.m_strService);
  visitor.Text("service_path", d.m_strServicePath);
  visitor.Text("pdo_name", d.m_strPdoName);
  visitor.Number("status", d.m_ulStatus);
  visitor.Number("problem", d.m_ulProblem);
  // The last of 43 calls; any field added here also needs room in the reserve in DeviceFields.
  visitor.Number("pci_address", d.m_wPciAddress);
}

std::vector<FieldValue> DeviceFields(const CCmDevice& d) {
  // Collects the visited fields as values.
  struct Collector : FieldVisitor {
    std::vector<FieldValue> fields;
    void Text(const char* pszKey, const std::string& strValue) override { fields.push_back({pszKey, true, strValue}); }
    void Number(const char* pszKey, unsigned long long value) override {
      fields.push_back({pszKey, false, std::to_string(value)});
    }
  } collector;
  // The visit makes 43 calls, so 48 slots hold them all without regrowing.
  collector.fields.reserve(48);
  VisitDeviceFields(d, collector);
  // The move is explicit because the list is a member of the local collector, which a plain return
  // would copy.
  return std::move(collector.fields);
}

// The service state is not listed here; DiffItems appends it after these fields, so the positions
// stay aligned.
std::vector<FieldValue> ServiceFields(const CSCMService& s) {
  return {
      Text("service_name", s.m_strServiceName),
      Text("display_name", s.m_strDisplayName),
      Text("description", s.m_strDescription),
      Number("service_type", s.m_dwServiceType),
      Number("start_type", s.m_dwStartType),
      Number("error_control", s.m_dwErrorControl),
      Text("binary_path_name", s.m_strBinaryPathName),
      Text("load_order_group", s.m_strLoadOrderGroup),
      Number("tag_id", s.m_dwTagId),
      Text("service_start_name", s.m_strServiceStartName),
      Text("dependencies", s.m_strDependencies),
      Text("service_dll", s.m_strServiceDll),
  };
}

// Only the texts are listed; DiffItems adds the event record as hex after them.
std::vector<FieldValue> EventTextFields(const CElEvent& e) {
  return {Text("message", e.m_strMessage), Text("category", e.m_strCategory), Text("user", e.m_strUser)};
}

}  // namespace tovdump
