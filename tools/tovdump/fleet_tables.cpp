// The columns that carry a record's plain fields come from the same field
// lists as the JSON document (record_fields.h), taken from an empty record,
// so the two cannot name a field differently; the decoded blocks' keys (and
// the device tree's two numbers) are listed here, and the tests check them
// against the JSON document.
#include "tools/tovdump/fleet_tables.h"

#include <array>
#include <initializer_list>

#include "devtree/cm_device.h"
#include "eventlog/el_event.h"
#include "eventlog/el_event_log.h"
#include "services/scm_file_ver_info.h"
#include "services/scm_service.h"
#include "services/scm_service_man.h"
#include "sysinfo/system_info.h"
#include "tools/tovdump/record_fields.h"

namespace tovdump {

namespace {

constexpr ColumnType I = ColumnType::kInteger;
constexpr ColumnType T = ColumnType::kText;

class Columns {
 public:
  Columns& Add(std::initializer_list<FleetColumn> columns) {
    for (const FleetColumn& c : columns) Add(c.strName, c.type);
    return *this;
  }
  Columns& Add(const std::vector<FieldValue>& fields) {
    for (const FieldValue& f : fields) Add(f.pszKey, f.bText ? T : I);
    return *this;
  }
  // Integer columns named in one text, blank-separated.
  Columns& Numbers(std::string_view names) {
    while (!names.empty()) {
      const size_t nEnd = names.find(' ');
      Add(std::string(names.substr(0, nEnd)), I);
      names.remove_prefix(nEnd == std::string_view::npos ? names.size() : nEnd + 1);
    }
    return *this;
  }
  std::vector<FleetColumn> Take() { return std::move(m_columns); }

 private:
  // A name met twice (the stored count of the service list and of a log)
  // is one column.
  void Add(const std::string& strName, ColumnType type) {
    for (const FleetColumn& c : m_columns) {
      if (c.strName == strName) return;
    }
    m_columns.push_back({strName, type});
  }
  std::vector<FleetColumn> m_columns;
};

std::vector<FleetColumn> ReportsColumns() {
  return Columns()
      .Add({{"report_id", T}, {"file", T}, {"other_elements", T}})
      .Add(SystemInfoFields(CSystemInfo()))
      .Numbers("processor_architecture page_size minimum_application_address maximum_application_address "
               "active_processor_mask number_of_processors processor_type allocation_granularity "
               "processor_level processor_revision")
      .Add({{"system_info_hex", T}})
      .Numbers("size major_version minor_version build_number platform_id")
      .Add({{"csd_version", T}})
      .Numbers("service_pack_major service_pack_minor suite_mask product_type reserved")
      .Add({{"version_info_hex", T}})
      .Take();
}

std::vector<FleetColumn> StreamsColumns() {
  return Columns()
      .Add({{"report_id", T}, {"stream", T}, {"log", T}, {"status", T}, {"bytes", I}, {"error", T}})
      .Numbers("cm_version global_state")  // a tree is not made for its two numbers: it makes events
      .Add(ServiceManFields(CSCMServiceMan()))
      .Add(EventLogFields(CElEventLog()))
      .Take();
}

std::vector<FleetColumn> DevicesColumns() {
  return Columns()
      .Add({{"report_id", T}, {"device_index", I}, {"parent_index", I}})
      .Add(DeviceFields(CCmDevice()))
      .Take();
}

std::vector<FleetColumn> ResourcesColumns() {
  return Columns()
      .Add({{"report_id", T}, {"device_index", I}, {"conf_index", I}})
      .Numbers("res_des res_type requirements data_size")
      .Add({{"kind", T}})
      .Numbers("count type alloc_base alloc_end flags channel irq affinity")
      .Add({{"ranges", T}, {"hex", T}})
      .Take();
}

std::vector<FleetColumn> ServicesColumns() {
  return Columns()
      .Add({{"report_id", T}, {"service_index", I}})
      .Add(ServiceFields(CSCMService()))
      .Numbers("status_service_type current_state controls_accepted win32_exit_code service_specific_exit_code "
               "check_point wait_hint")
      .Add({{"state", T}, {"hex", T}})
      .Add(VersionInfoFields(CSCMFileVerInfo()))
      .Take();
}

std::vector<FleetColumn> EventsColumns() {
  return Columns()
      .Add({{"report_id", T}, {"log", T}, {"event_index", I}})
      .Numbers("length record_number event_id event_code event_type num_strings event_category string_offset "
               "user_sid_length user_sid_offset data_length data_offset")
      .Add({{"time_generated", T},
            {"time_written", T},
            {"type", T},
            {"source", T},
            {"computer", T},
            {"strings", T},
            {"user_sid", T},
            {"data", T},
            {"hex", T}})
      .Add(EventTextFields(CElEvent()))
      .Take();
}

FleetTableSpec Spec(const char* pszName, std::vector<FleetColumn> columns) {
  FleetTableSpec spec{pszName, std::move(columns), {}};
  for (size_t i = 0; i < spec.columns.size(); ++i) spec.byName.emplace(spec.columns[i].strName, static_cast<int>(i));
  return spec;
}

}  // namespace

int FleetTableSpec::Find(std::string_view strName) const {
  auto found = byName.find(strName);
  return found == byName.end() ? -1 : found->second;
}

const FleetTableSpec& FleetTableOf(FleetTable table) {
  // Built once; the name index points into the columns' own strings, which
  // the array never moves.
  static const std::array<FleetTableSpec, kFleetTableCount> tables = {
      Spec("reports", ReportsColumns()),
      Spec("streams", StreamsColumns()),
      Spec("devices", DevicesColumns()),
      Spec("hardware_ids", Columns().Add({{"report_id", T}, {"device_index", I}, {"hardware_id", T}}).Take()),
      Spec("driver_files", Columns().Add({{"report_id", T}, {"device_index", I}, {"driver_file", T}}).Take()),
      Spec("log_confs", Columns()
                            .Add({{"report_id", T}})
                            .Numbers("device_index conf_index slot log_conf type priority")
                            .Take()),
      Spec("resources", ResourcesColumns()),
      Spec("services", ServicesColumns()),
      Spec("events", EventsColumns()),
  };
  return tables[table];
}

const std::vector<FleetIndex>& FleetIndexes() {
  static const std::vector<FleetIndex> indexes = {
      {"reports_by_computer", kReportsTable, "computer_name"},                  // a computer's reports
      {"streams_of_report", kStreamsTable, "report_id, stream"},                // ... and when each was taken
      // Covering where a question reads many rows, so it never visits the
      // wide rows themselves.
      {"devices_with_problem", kDevicesTable, "problem, report_id, device_index, device_id"},  // problem 10 on an ID
      {"hardware_ids_by_id", kHardwareIdsTable, "hardware_id, report_id, device_index"},
      {"devices_of_report", kDevicesTable, "report_id, device_index"},          // devices that came or went
      {"services_of_report", kServicesTable, "report_id, service_name"},        // services that changed
      {"services_by_start_and_state", kServicesTable, "start_type, current_state, report_id, service_name"},
      // ... automatic and stopped
      {"services_by_image_file", kServicesTable, "original_filename"},          // a driver file's versions
      {"events_by_code", kEventsTable, "event_code, log"},                      // crashes, event 7000
  };
  return indexes;
}

}  // namespace tovdump
