// Each table is a file <table>.jsonl of one JSON object per line, every
// column present (null where the value is absent), texts decoded as in the
// JSON document. A report's lines are gathered in memory and appended when
// it ends, its line in reports.jsonl last: a report is in the folder once
// that line is. A file that does not end in a line feed was cut off by a
// run that stopped while writing; rows added after it would be lost in the
// broken line, so such a folder is refused.
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_set>

#include "tools/tovdump/fleet_sinks.h"

namespace tovdump {

namespace {

namespace fs = std::filesystem;

// How every line of reports.jsonl begins; the report's identity follows.
constexpr char kReportLineStart[] = "{\"report_id\": \"";

class JsonLinesFleet final : public FleetSink {
 public:
  JsonLinesFleet(const std::string& strDir, CodePage codePage) : m_strDir(strDir), m_dir(strDir), m_codePage(codePage) {}

  bool Open(std::string& strError) {
    std::error_code ec;
    fs::create_directories(m_dir, ec);
    if (ec || !fs::is_directory(m_dir)) {
      strError = "cannot make the folder";
      return false;
    }
    for (int t = 0; t < kFleetTableCount; ++t) {
      if (!EndsInLineFeed(FileOf(static_cast<FleetTable>(t)))) {
        strError = NameOf(static_cast<FleetTable>(t)) + " ends in a cut-off line";
        return false;
      }
    }
    if (!ReadReportIds(strError)) return false;
    for (int t = 0; t < kFleetTableCount; ++t) {
      m_files[t].open(FileOf(static_cast<FleetTable>(t)), std::ios::binary | std::ios::app);
      if (!m_files[t]) {
        strError = "cannot write " + NameOf(static_cast<FleetTable>(t));
        return false;
      }
      m_writers[t].emplace(m_buffers[t], m_codePage, JsonLayout::kOneLine);
    }
    return true;
  }

  bool Contains(const std::string& strReportId) override { return m_ids.count(strReportId) != 0; }

  void BeginReport() override {
    for (int t = 0; t < kFleetTableCount; ++t) {
      m_writers[t]->Flush();
      m_buffers[t].str({});
    }
  }

  void AddRow(FleetTable table, const FleetRow& row) override {
    if (table == kReportsTable) m_strReportId = row[0].str;
    JsonWriter& json = *m_writers[table];
    const FleetTableSpec& spec = FleetTableOf(table);
    json.BeginObject();
    for (size_t i = 0; i < row.size(); ++i) {
      json.Key(spec.columns[i].strName);
      const FleetValue& value = row[i];
      switch (value.kind) {
        case FleetValue::kNull: json.Null(); break;
        case FleetValue::kNumber: json.Number(value.str); break;
        case FleetValue::kText: json.Text(value.str); break;
        case FleetValue::kString: json.String(value.str); break;
      }
    }
    json.EndObject();
    json.EndLine();
  }

  bool EndReport() override {
    for (int t = 1; t <= kFleetTableCount; ++t) {
      const int nTable = t % kFleetTableCount;  // the report's own line (table 0) last
      m_writers[nTable]->Flush();
      const std::string text = m_buffers[nTable].str();
      m_files[nTable].write(text.data(), static_cast<std::streamsize>(text.size()));
      m_files[nTable].flush();
      if (!m_files[nTable]) {
        m_strError = "cannot write " + NameOf(static_cast<FleetTable>(nTable));
        return false;
      }
    }
    m_ids.insert(m_strReportId);
    return true;
  }

  const std::string& Error() const override { return m_strError; }

 private:
  fs::path FileOf(FleetTable table) const { return m_dir / (std::string(FleetTableOf(table).pszName) + ".jsonl"); }
  std::string NameOf(FleetTable table) const { return m_strDir + "/" + FleetTableOf(table).pszName + ".jsonl"; }

  // True for a file that is absent, empty, or ends in a line feed.
  static bool EndsInLineFeed(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) return true;
    in.seekg(-1, std::ios::end);
    return in.get() == '\n';
  }

  // The identities of the reports the folder holds already.
  bool ReadReportIds(std::string& strError) {
    const fs::path path = FileOf(kReportsTable);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (!fs::exists(path)) return true;
      strError = "cannot read " + NameOf(kReportsTable);
      return false;
    }
    std::string line;
    while (std::getline(in, line)) {
      const size_t nStart = sizeof kReportLineStart - 1;
      const size_t nEnd = line.find('"', nStart);
      if (line.compare(0, nStart, kReportLineStart) != 0 || nEnd == std::string::npos) {
        strError = NameOf(kReportsTable) + " is not a table of tovdump's fleet export";
        return false;
      }
      m_ids.insert(line.substr(nStart, nEnd - nStart));
    }
    return true;
  }

  std::string m_strDir;
  fs::path m_dir;
  CodePage m_codePage;
  std::unordered_set<std::string> m_ids;
  std::ofstream m_files[kFleetTableCount];
  std::ostringstream m_buffers[kFleetTableCount];
  std::optional<JsonWriter> m_writers[kFleetTableCount];
  std::string m_strReportId;
  std::string m_strError;
};

}  // namespace

std::unique_ptr<FleetSink> OpenJsonLinesFleet(const std::string& strDir, CodePage codePage, std::string& strError) {
  auto fleet = std::make_unique<JsonLinesFleet>(strDir, codePage);
  if (!fleet->Open(strError)) return nullptr;
  return fleet;
}

}  // namespace tovdump
