/// The rows of the fleet tables, made from each report as the reader loads
/// it, stream by stream, and the destination they go to: a SQLite database
/// or a folder of JSON lines.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/tovdump/fleet_tables.h"
#include "tools/tovdump/json_writer.h"
#include "tools/tovdump/record_fields.h"
#include "tools/tovdump/report_reader.h"

class CCmDevice;
class CCmDevTree;
class CSCMServiceMan;
class CElEventLog;

namespace tovdump {

/// One value of a row: absent (NULL), a number in decimal digits (a minus
/// sign first when negative), a text of the report in its 8-bit code page,
/// or a text made by this program (UTF-8).
struct FleetValue {
  enum Kind { kNull, kNumber, kText, kString };
  Kind kind = kNull;
  std::string str;
  /// Keeps the text's room, as rows are filled again and again.
  void Set(Kind k, std::string_view s) {
    kind = k;
    str.assign(s.data(), s.size());
  }
};
/// The values of one row, in the order of its table's columns.
using FleetRow = std::vector<FleetValue>;

/// Where the rows go. A report's rows come between BeginReport and
/// EndReport and are stored all together or not at all.
class FleetSink {
 public:
  virtual ~FleetSink() = default;
  /// Whether the report with this identity is stored already.
  virtual bool Contains(const std::string& strReportId) = 0;
  virtual void BeginReport() = 0;
  virtual void AddRow(FleetTable table, const FleetRow& row) = 0;
  /// Stores the report's rows; false, with the reason in Error(), when
  /// they (or any row of the report) could not be stored.
  virtual bool EndReport() = 0;
  virtual const std::string& Error() const = 0;
};

/// Makes the rows of one report after another. Texts keep their code page
/// until the destination writes them.
class FleetRows {
 public:
  FleetRows(FleetSink& sink, CodePage codePage);

  /// Starts a report: its identity (the hash of the file) and its name.
  void BeginReport(const std::string& strReportId, const std::string& strFile);
  /// The row of the stream in `streams` and the rows of its record.
  void AddStream(const LoadedStream& stream);
  /// The row of a stream of a file that could not be opened at all.
  void AddUnreadStream(const StreamSpec& spec, const std::string& strProblem);
  /// Ends the report with its row in `reports`; false as FleetSink::EndReport.
  bool EndReport(const std::vector<std::string>* pOtherElements);

 private:
  /// Column indexes by the keys a decoded block gives.
  using BlockColumns = std::unordered_map<std::string_view, int>;
  class BlockSink;

  FleetRow& Start(FleetTable table);
  void Put(FleetTable table, const std::vector<FieldValue>& fields);
  void PutNumber(FleetTable table, const char* pszColumn, unsigned long long value);
  void PutString(FleetTable table, const char* pszColumn, std::string_view strValue);
  void Emit(FleetTable table) { m_sink.AddRow(table, m_rows[table]); }

  void AddDevTree(const CCmDevTree& tree);
  void AddDevice(const CCmDevice& device, unsigned long long nIndex, long long nParentIndex);
  void AddLogConfs(const CCmDevice& device, unsigned long long nIndex);
  void AddList(FleetTable table, const char* pszColumn, const std::string& strList, unsigned long long nIndex);
  void AddServices(const CSCMServiceMan& man);
  void AddEvents(const char* pszLog, const CElEventLog& log);

  /// The JSON form of a list held in one column.
  std::string TakeListJson();

  FleetSink& m_sink;
  CodePage m_codePage;
  FleetRow m_rows[kFleetTableCount];
  std::string m_strReportId;
  BlockColumns m_systemInfo, m_versionInfo, m_resource, m_status, m_record;
  std::ostringstream m_listOut;
  JsonWriter m_listJson;
};

}  // namespace tovdump
