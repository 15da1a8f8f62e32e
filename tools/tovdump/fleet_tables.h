/// The tables that a fleet of reports is exported to, the same in every
/// engine (SQLite, JSON lines for ClickHouse): their names and columns, in
/// order, and the version of this layout. docs/fleet.md documents each
/// column. Columns are named as the keys of the JSON document; a block's
/// key that would repeat a column of its row takes the block's name as a
/// prefix (system_info_hex, status_service_type).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovdump {

/// The version of the tables; a database of a newer one is refused.
constexpr int kFleetSchemaVersion = 1;

enum class ColumnType { kInteger, kText };

struct FleetColumn {
  std::string strName;
  ColumnType type;
};

enum FleetTable {
  kReportsTable,
  kStreamsTable,
  kDevicesTable,
  kHardwareIdsTable,
  kDriverFilesTable,
  kLogConfsTable,
  kResourcesTable,
  kServicesTable,
  kEventsTable,
  kFleetTableCount
};

struct FleetTableSpec {
  const char* pszName;
  std::vector<FleetColumn> columns;
  /// The index of the column named strName, or -1.
  int Find(std::string_view strName) const;

  std::unordered_map<std::string_view, int> byName;
};

/// The table's layout.
const FleetTableSpec& FleetTableOf(FleetTable table);

/// An index of the SQLite database, named for the question it serves.
struct FleetIndex {
  const char* pszName;
  FleetTable table;
  const char* pszColumns;  // as in CREATE INDEX, e.g. "problem, report_id"
};
const std::vector<FleetIndex>& FleetIndexes();

}  // namespace tovdump
