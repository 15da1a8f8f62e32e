// The fleet tables in a SQLite database through its C API. The database is
// marked as ours by its application id and carries the tables' version in
// its user version; anything else is refused before a byte of it is
// changed. Rows go in through one prepared statement per table, a report
// per transaction, each committed to disk before the next begins.
#include <sqlite3.h>

#include <cstdlib>
#include <vector>

#include "tools/tovdump/fleet_sinks.h"

namespace tovdump {

namespace {

// "TOVD": the application id of a database of the fleet tables.
constexpr int kApplicationId = 0x544F5644;

std::string CreateTableSql(const FleetTableSpec& spec) {
  std::string sql = std::string("CREATE TABLE ") + spec.pszName + " (";
  for (size_t i = 0; i < spec.columns.size(); ++i) {
    const FleetColumn& c = spec.columns[i];
    sql += (i == 0 ? "" : ", ") + c.strName + (c.type == ColumnType::kInteger ? " INTEGER" : " TEXT");
    // A report is known by its content; the key makes a second copy fail.
    if (&spec == &FleetTableOf(kReportsTable) && c.strName == "report_id") sql += " NOT NULL PRIMARY KEY";
  }
  return sql + ")";
}

std::string InsertSql(const FleetTableSpec& spec) {
  std::string sql = std::string("INSERT INTO ") + spec.pszName + " VALUES (";
  for (size_t i = 0; i < spec.columns.size(); ++i) sql += i == 0 ? "?" : ", ?";
  return sql + ")";
}

class SqliteFleet final : public FleetSink {
 public:
  SqliteFleet(CodePage codePage) : m_codePage(codePage) {}

  ~SqliteFleet() override {
    for (sqlite3_stmt* p : m_insert) sqlite3_finalize(p);
    sqlite3_finalize(m_contains);
    sqlite3_close(m_db);
  }

  bool Open(const std::string& strPath, std::string& strError) {
    if (sqlite3_open_v2(strPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      strError = std::string("cannot open the database: ") + (m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
      return false;
    }
    // Another export into the same database waits for this one's report.
    sqlite3_busy_timeout(m_db, 30000);
    if (!CheckOrCreate(strError)) return false;
    // A report's pages are appended, so the rollback journal holds little,
    // where a log written ahead would write every page twice.
    if (!Exec("PRAGMA journal_mode = TRUNCATE") || !Exec("PRAGMA synchronous = NORMAL") ||
        !Exec("PRAGMA cache_size = -65536")) {
      strError = m_strError;
      return false;
    }
    for (int t = 0; t < kFleetTableCount; ++t) {
      if (!Prepare(InsertSql(FleetTableOf(static_cast<FleetTable>(t))), m_insert[t])) {
        strError = m_strError;
        return false;
      }
    }
    if (!Prepare("SELECT 1 FROM reports WHERE report_id = ?", m_contains)) {
      strError = m_strError;
      return false;
    }
    return true;
  }

  bool Contains(const std::string& strReportId) override {
    sqlite3_bind_text(m_contains, 1, strReportId.data(), static_cast<int>(strReportId.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(m_contains);
    sqlite3_reset(m_contains);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail();
    return rc == SQLITE_ROW;
  }

  void BeginReport() override {
    m_bFailed = false;
    // Immediate: the write lock is taken now, so a second export waits here
    // rather than failing at its first row.
    if (!Exec("BEGIN IMMEDIATE")) m_bFailed = true;
  }

  void AddRow(FleetTable table, const FleetRow& row) override {
    if (m_bFailed) return;
    sqlite3_stmt* p = m_insert[table];
    if (m_scratch.size() < row.size()) m_scratch.resize(row.size());
    for (size_t i = 0; i < row.size(); ++i) Bind(p, static_cast<int>(i), row[i]);
    if (sqlite3_step(p) != SQLITE_DONE) Fail();
    sqlite3_reset(p);
  }

  bool EndReport() override {
    if (!m_bFailed && Exec("COMMIT")) return true;
    const std::string strError = m_strError;
    Exec("ROLLBACK");
    m_strError = strError;
    return false;
  }

  const std::string& Error() const override { return m_strError; }

 private:
  // The database must be ours and of our version, or new: a file that does
  // not exist yet or holds nothing.
  bool CheckOrCreate(std::string& strError) {
    if (!Exec("BEGIN IMMEDIATE")) {
      strError = m_strError;
      return false;
    }
    const long long nId = Number("PRAGMA application_id");
    const long long nVersion = Number("PRAGMA user_version");
    const long long nObjects = Number("SELECT count(*) FROM sqlite_master");
    if (nId < 0 || nVersion < 0 || nObjects < 0) {
      strError = m_strError;
    } else if (nId == 0 && nVersion == 0 && nObjects == 0) {
      if (CreateTables()) return Exec("COMMIT") || (strError = m_strError, false);
      strError = m_strError;
    } else if (nId != kApplicationId) {
      strError = "not a database of tovdump's fleet tables";
    } else if (nVersion > kFleetSchemaVersion) {
      strError = "the database holds the fleet tables of version " + std::to_string(nVersion) +
                 ", newer than this tovdump's " + std::to_string(kFleetSchemaVersion);
    } else if (nVersion != kFleetSchemaVersion) {
      strError = "the database holds the fleet tables of version " + std::to_string(nVersion) +
                 ", which this tovdump does not read";
    } else {
      return Exec("COMMIT") || (strError = m_strError, false);
    }
    Exec("ROLLBACK");
    return false;
  }

  bool CreateTables() {
    for (int t = 0; t < kFleetTableCount; ++t) {
      if (!Exec(CreateTableSql(FleetTableOf(static_cast<FleetTable>(t))))) return false;
    }
    for (const FleetIndex& index : FleetIndexes()) {
      const std::string sql = std::string("CREATE INDEX ") + index.pszName + " ON " +
                              FleetTableOf(index.table).pszName + " (" + index.pszColumns + ")";
      if (!Exec(sql)) return false;
    }
    return Exec("PRAGMA application_id = " + std::to_string(kApplicationId)) &&
           Exec("PRAGMA user_version = " + std::to_string(kFleetSchemaVersion));
  }

  void Bind(sqlite3_stmt* p, int nColumn, const FleetValue& value) {
    const int nParam = nColumn + 1;
    switch (value.kind) {
      case FleetValue::kNull:
        sqlite3_bind_null(p, nParam);
        return;
      case FleetValue::kNumber:
        // SQLite's integers are signed 64-bit: an unsigned value of 2^63 or
        // more keeps its bits and reads negative.
        sqlite3_bind_int64(p, nParam,
                           value.str[0] == '-' ? std::strtoll(value.str.c_str(), nullptr, 10)
                                               : static_cast<sqlite3_int64>(std::strtoull(value.str.c_str(), nullptr, 10)));
        return;
      case FleetValue::kText:
        if (!IsAscii(value.str)) {
          std::string& text = m_scratch[nColumn];
          text.clear();
          DecodeText(m_codePage, value.str, [&text](char32_t c) { AppendUtf8(text, c); });
          sqlite3_bind_text(p, nParam, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
          return;
        }
        [[fallthrough]];
      case FleetValue::kString:
        sqlite3_bind_text(p, nParam, value.str.data(), static_cast<int>(value.str.size()), SQLITE_STATIC);
        return;
    }
  }

  static bool IsAscii(const std::string& text) {
    for (unsigned char c : text) {
      if (c >= 0x80) return false;
    }
    return true;
  }

  // The first column of the first row of a query, or -1 (with the reason).
  long long Number(const char* pszSql) {
    sqlite3_stmt* p = nullptr;
    if (!Prepare(pszSql, p)) return -1;
    const int rc = sqlite3_step(p);
    const long long n = rc == SQLITE_ROW ? sqlite3_column_int64(p, 0) : -1;
    if (rc != SQLITE_ROW) Fail();
    sqlite3_finalize(p);
    return n;
  }

  bool Prepare(const std::string& sql, sqlite3_stmt*& p) {
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &p, nullptr) == SQLITE_OK) return true;
    Fail();
    return false;
  }

  bool Exec(const std::string& sql) {
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    Fail();
    return false;
  }

  void Fail() {
    m_bFailed = true;
    // "file is not a database" reads better with its subject.
    m_strError = sqlite3_errcode(m_db) == SQLITE_NOTADB ? "not a SQLite database" : sqlite3_errmsg(m_db);
  }

  CodePage m_codePage;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_insert[kFleetTableCount] = {};
  sqlite3_stmt* m_contains = nullptr;
  std::vector<std::string> m_scratch;  // per column: a text decoded to UTF-8
  bool m_bFailed = false;
  std::string m_strError;
};

}  // namespace

bool SqliteFleetAvailable() { return true; }

std::unique_ptr<FleetSink> OpenSqliteFleet(const std::string& strPath, CodePage codePage, std::string& strError) {
  auto fleet = std::make_unique<SqliteFleet>(codePage);
  if (!fleet->Open(strPath, strError)) return nullptr;
  return fleet;
}

}  // namespace tovdump
