// The export into SQLite, checked against the JSON document: every row
// holds exactly the fields of its JSON object under the same names, the
// tree comes back from parent_index, a report is stored once, a damaged
// report keeps what loaded, and databases that are not ours are refused
// untouched. The JSON lines hold the same rows as the database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "fleet_reports.h"
#include "hostile_files.h"
#include "test_files.h"

namespace tovdump::test {
namespace {

using nlohmann::json;
using Row = std::map<std::string, json>;

// The rows of a query, each column as JSON: integer, text or null.
std::vector<Row> Query(const std::string& strDb, const std::string& strSql) {
  // Failures to open or prepare are recorded as test failures without stopping. A statement that
  // did not prepare leaves p null, so the loop never runs and the result is empty; the callers'
  // size checks then report it.
  sqlite3* db = nullptr;
  std::vector<Row> rows;
  EXPECT_EQ(sqlite3_open_v2(strDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* p = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, strSql.c_str(), -1, &p, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << ": " << strSql;
  while (p != nullptr && sqlite3_step(p) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < sqlite3_column_count(p); ++i) {
      // Keys are the result column names, so an alias such as "count(*) AS n" is read back as
      // row["n"].
      const std::string name = sqlite3_column_name(p, i);
      // Only integer and text values keep their value; real and blob columns fall to the default
      // and read as null.
      switch (sqlite3_column_type(p, i)) {
        case SQLITE_INTEGER: row[name] = sqlite3_column_int64(p, i); break;
        case SQLITE_TEXT: row[name] = reinterpret_cast<const char*>(sqlite3_column_text(p, i)); break;
        default: row[name] = nullptr; break;
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(p);
  sqlite3_close(db);
  return rows;
}

// Columns of our own, not keys of the JSON document.
const std::set<std::string> kOwnColumns = {"report_id", "device_index", "parent_index", "conf_index",
                                           "service_index", "event_index", "log", "stream"};

// Expects the row to hold exactly the JSON object's fields, but those in
// `skip`: each key in the column of its name, a nested object's keys in
// theirs (or in "<object>_<key>" where the row has that column), a list
// as its JSON text, true and false as 1 and 0.
void ExpectRowIs(const Row& row, const json& object, const std::set<std::string>& skip, const std::string& what) {
  // Starting from kOwnColumns exempts the export's own keys from the final check for columns the
  // JSON never filled.
  std::set<std::string> filled = kOwnColumns;
  // Recurses into nested objects with block set to that object's key, so only the innermost key
  // serves as a prefix; the skip names apply at every depth.
  std::function<void(const json&, const std::string&)> compare = [&](const json& obj, const std::string& block) {
    for (const auto& [key, value] : obj.items()) {
      if (skip.count(key) != 0) continue;
      if (value.is_object()) {
        compare(value, key);
        continue;
      }
      // A block that is absent: its columns stay empty, which the check
      // of values without a field below sees.
      if (value.is_null() && row.count(key) == 0) continue;
      // Prefers the prefixed column when the row has it: inside block "file", key "size" goes to
      // "file_size" if that column exists, and otherwise to "size".
      const std::string column = !block.empty() && row.count(block + "_" + key) ? block + "_" + key : key;
      filled.insert(column);
      auto found = row.find(column);
      if (found == row.end()) {
        ADD_FAILURE() << what << ": no column " << column;
      } else if (value.is_array()) {
        // Lists are stored as JSON text; parsing it and comparing values ignores the stored text's
        // spacing and key order.
        EXPECT_EQ(json::parse(found->second.get<std::string>()), value) << what << ": " << column;
      } else if (value.is_boolean()) {
        // SQLite has no boolean type, so true must read back as integer 1 and false as 0.
        EXPECT_EQ(found->second, value.get<bool>() ? 1 : 0) << what << ": " << column;
      } else {
        // Integers compare with the int64 from Query and strings with the text; a JSON null that
        // reaches this branch needs a null column.
        EXPECT_EQ(found->second, value) << what << ": " << column;
      }
    }
  };
  compare(object, "");
  // Null columns may go unmatched, which covers absent blocks; any other unmatched value means the
  // row holds data the JSON does not.
  for (const auto& [column, value] : row) {
    if (!value.is_null() && filled.count(column) == 0) ADD_FAILURE() << what << ": " << column << " holds " << value << ", the JSON nothing";
  }
}

// Splits at '\n' and drops empty pieces, so "a\n\nb\n" gives {"a", "b"}; a last piece without a
// newline is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t nStart = 0;
  while (nStart < text.size()) {
    size_t nEnd = text.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = text.size();
    if (nEnd > nStart) lines.push_back(text.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
  return lines;
}

// Each test gets its own database file and JSONL directory, removed before and after it.
class FleetSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing paths that do not exist just returns without error, so a fresh run starts here too.
    std::filesystem::remove(db);
    std::filesystem::remove_all(dir);
  }
  // Clears both again so no files are left behind.
  void TearDown() override { SetUp(); }

  // Builds fleet report n, stores it as a compound file at a scratch path and returns that path;
  // AReportIsStoredOnceWhateverItsName relies on n 4 and 5 giving two distinct reports.
  std::string WriteReport(size_t n, const std::string& strName) {
    auto report = MakeFleetReport(n, {12, 5, 6});
    const std::string path = ScratchPath(strName);
    EXPECT_TRUE(WriteCompoundFile(path, StoreReport(*report)));
    return path;
  }

  // Named by the test, as ctest runs the cases side by side.
  const std::string db = ScratchPath(TestName() + "_db");
  const std::string dir = ScratchPath(TestName() + "_dir");
};

// The reference is the program's own JSON dump of the same file, so the database is checked
// against it field by field, not against fixed values.
TEST_F(FleetSqliteTest, EveryRowHoldsTheFieldsOfItsJsonObject) {
  const std::string path = WriteReport(3, "fleet_fields");
  RunResult dump = RunCommand({path});
  ASSERT_EQ(dump.nStatus, 0) << dump.strErr;
  const json doc = json::parse(dump.strOut);
  RunResult r = RunCommand({"export", "--sqlite", db, path});
  ASSERT_EQ(r.nStatus, 0) << r.strErr;
  // One new report, none damaged and none already present, as the database starts fresh.
  EXPECT_EQ(r.strOut, "loaded 1 report (0 damaged), 0 already there\n");

  const std::vector<Row> reports = Query(db, "SELECT * FROM reports");
  ASSERT_EQ(reports.size(), 1u);
  // The reports row merges system_info with the document's top-level file and other_elements
  // parts.
  json report = doc["streams"]["DevMan"]["record"]["system_info"];
  report["file"] = doc["file"];
  report["other_elements"] = doc["other_elements"];
  ExpectRowIs(reports[0], report, {}, "report");
  // report_id is a text key of 64 characters that the other tables refer to.
  EXPECT_EQ(reports[0].at("report_id").get<std::string>().size(), 64u);

  const std::vector<Row> streams = Query(db, "SELECT * FROM streams ORDER BY rowid");
  ASSERT_EQ(streams.size(), 5u);
  size_t i = 0;
  // The stream rows must appear in exactly this order by rowid.
  for (const std::string name : {"DevMan", "Services", "EvLog_System", "EvLog_Norvan", "EvLog_Security"}) {
    const json& stream = doc["streams"][name];
    json fields = stream;
    fields.erase("record");
    // A stream row holds the stream's own fields plus the record's plain values; the record's
    // objects, lists and nulls are not expected in it.
    for (const auto& [key, value] : stream["record"].items()) {
      if (!value.is_object() && !value.is_array() && !value.is_null()) fields[key] = value;
    }
    ExpectRowIs(streams[i], fields, {}, name);
    EXPECT_EQ(streams[i].at("stream"), name);
    // log is the name after the six-letter "EvLog_" prefix, so "EvLog_System" gives "System"; the
    // other streams must hold null.
    EXPECT_EQ(streams[i].at("log"), name.rfind("EvLog_", 0) == 0 ? json(name.substr(6)) : json(nullptr));
    ++i;
  }

  // Devices in pre-order, each knowing its parent's number.
  std::vector<std::pair<json, json>> devices;
  // index is taken before the children are walked, so it is the device's pre-order position and
  // each child receives it as its parent; top-level devices get null.
  std::function<void(const json&, json)> walk = [&](const json& list, json parent) {
    for (const json& d : list) {
      const json index = static_cast<int64_t>(devices.size());
      devices.push_back({d, parent});
      walk(d["children"], index);
    }
  };
  walk(doc["streams"]["DevMan"]["record"]["devices"], nullptr);
  const std::vector<Row> rows = Query(db, "SELECT * FROM devices ORDER BY device_index");
  ASSERT_EQ(rows.size(), devices.size());
  size_t nConfs = 0, nResources = 0, nHardwareIds = 0, nDriverFiles = 0;
  for (size_t d = 0; d < rows.size(); ++d) {
    const std::string what = "device " + std::to_string(d);
    // children and log_confs are checked through the pre-order walk and their own tables, not as
    // columns.
    ExpectRowIs(rows[d], devices[d].first, {"children", "log_confs"}, what);
    EXPECT_EQ(rows[d].at("parent_index"), devices[d].second) << what;
    // Child table rows are matched to a device by its pre-order index, and resources also by the
    // configuration's position c in log_confs.
    const std::string where = " WHERE device_index = " + std::to_string(d);
    const std::vector<Row> confs = Query(db, "SELECT * FROM log_confs" + where + " ORDER BY conf_index");
    const json& jsonConfs = devices[d].first["log_confs"];
    ASSERT_EQ(confs.size(), jsonConfs.size()) << what;
    for (size_t c = 0; c < confs.size(); ++c) {
      ExpectRowIs(confs[c], jsonConfs[c], {"res_des"}, what);
      const std::vector<Row> res = Query(db, "SELECT * FROM resources" + where + " AND conf_index = " +
                                                 std::to_string(c) + " ORDER BY rowid");
      ASSERT_EQ(res.size(), jsonConfs[c]["res_des"].size()) << what;
      for (size_t k = 0; k < res.size(); ++k) ExpectRowIs(res[k], jsonConfs[c]["res_des"][k], {}, what + " resource");
      nResources += res.size();
    }
    nConfs += confs.size();
    // Each tuple names the table, the device's JSON key and the column that holds one entry.
    for (const auto& [table, key, column] : {std::tuple{"hardware_ids", "hardware_ids", "hardware_id"},
                                             std::tuple{"driver_files", "driver_files", "driver_file"}}) {
      std::vector<json> expected;
      // The JSON keeps these lists as newline-separated text; each non-empty line must be one row,
      // in rowid order.
      for (const std::string& line : Lines(devices[d].first[key])) expected.push_back(line);
      std::vector<json> got;
      for (const Row& row : Query(db, std::string("SELECT * FROM ") + table + where + " ORDER BY rowid")) {
        got.push_back(row.at(column));
      }
      EXPECT_EQ(got, expected) << what << " " << table;
      (std::string(table) == "hardware_ids" ? nHardwareIds : nDriverFiles) += got.size();
    }
  }
  // The fleet report has what each table is for.
  EXPECT_GT(nConfs, 1u);
  EXPECT_GT(nResources, 4u);
  EXPECT_GT(nHardwareIds, 0u);
  EXPECT_GT(nDriverFiles, 0u);

  const json& services = doc["streams"]["Services"]["record"]["services"];
  const std::vector<Row> serviceRows = Query(db, "SELECT * FROM services ORDER BY service_index");
  ASSERT_EQ(serviceRows.size(), services.size());
  for (size_t s = 0; s < services.size(); ++s) ExpectRowIs(serviceRows[s], services[s], {}, "service " + std::to_string(s));

  // All three logs share the events table and are told apart by the log column.
  for (const char* pszLog : {"System", "Norvan", "Security"}) {
    const json& events = doc["streams"][std::string("EvLog_") + pszLog]["record"]["events"];
    const std::vector<Row> eventRows =
        Query(db, std::string("SELECT * FROM events WHERE log = '") + pszLog + "' ORDER BY event_index");
    ASSERT_EQ(eventRows.size(), events.size()) << pszLog;
    for (size_t e = 0; e < events.size(); ++e) ExpectRowIs(eventRows[e], events[e], {}, std::string(pszLog) + " event");
  }
}

TEST_F(FleetSqliteTest, JsonLinesHoldTheSameRowsAsTheDatabase) {
  // Two reports, so the rows of more than one report must also appear in the same order in both
  // exports.
  const std::vector<std::string> files = {WriteReport(0, "fleet_a"), WriteReport(1, "fleet_b")};
  ASSERT_EQ(RunCommand({"export", "--sqlite", db, files[0], files[1]}).nStatus, 0);
  RunResult r = RunCommand({"export", "--format=jsonl", dir, files[0], files[1]});
  ASSERT_EQ(r.nStatus, 0) << r.strErr;
  for (const char* pszTable : {"reports", "streams", "devices", "hardware_ids", "driver_files", "log_confs",
                               "resources", "services", "events"}) {
    std::ifstream in(dir + "/" + pszTable + ".jsonl", std::ios::binary);
    std::vector<Row> lines;
    // Each line must be a JSON object whose keys become the Row's columns, compared with SQLite's
    // rows in insertion order.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line).get<Row>());
    EXPECT_EQ(lines, Query(db, std::string("SELECT * FROM ") + pszTable + " ORDER BY rowid")) << pszTable;
    // An empty file would match an empty table, so every table must have rows.
    EXPECT_FALSE(lines.empty()) << pszTable;
  }
}

TEST_F(FleetSqliteTest, AReportIsStoredOnceWhateverItsName) {
  const std::string first = WriteReport(4, "fleet_once");
  const std::string copy = ScratchPath("fleet_copy");
  // The copy has the same bytes under another name, so a report is known by its content, not by
  // its path.
  std::filesystem::copy_file(first, copy, std::filesystem::copy_options::overwrite_existing);
  const std::string other = WriteReport(5, "fleet_other");
  RunResult r = RunCommand({"export", "--sqlite", db, first, copy, first});
  ASSERT_EQ(r.nStatus, 0) << r.strErr;
  // first is loaded once; the copy and first given again count as already there.
  EXPECT_EQ(r.strOut, "loaded 1 report (0 damaged), 2 already there\n");
  r = RunCommand({"export", "--sqlite", db, copy, other});
  // The copy was stored in the first run under another name, so only other is new.
  EXPECT_EQ(r.strOut, "loaded 1 report (0 damaged), 1 already there\n");
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM reports")[0]["n"], 2);
  EXPECT_EQ(Query(db, "SELECT count(DISTINCT report_id) AS n FROM devices")[0]["n"], 2);
  // Repeated files add no devices: two stored reports give 24 device rows.
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM devices")[0]["n"], 24);
}

TEST_F(FleetSqliteTest, DamagedReportsKeepWhatLoadedAndTheOthersLoad) {
  const std::string good = WriteReport(6, "fleet_good");
  auto report = MakeFleetReport(7, {12, 5, 6});
  // The cut comes before the erase: erasing first would shift the vector, and index 2 would then
  // name another stream.
  std::vector<Stream> streams = StoreReport(*report);
  streams[2].second.resize(streams[2].second.size() / 2);  // EvLog_System cut short
  streams.erase(streams.begin() + 1);                     // no Services
  const std::string damaged = ScratchPath("fleet_damaged");
  ASSERT_TRUE(WriteCompoundFile(damaged, streams));
  const std::string text = ScratchPath("fleet_text");
  // 600 bytes of text, which are not a compound file.
  WriteFileBytes(text, std::vector<BYTE>(600, 'x'));
  const std::string absent = ScratchPath("fleet_absent");
  // Removed so that opening it fails.
  std::filesystem::remove(absent);

  RunResult r = RunCommand({"export", "--sqlite", db, damaged, text, absent, good});
  // Status 1 reports that some input failed, while the other inputs still load.
  EXPECT_EQ(r.nStatus, 1);
  // The text file counts as a loaded but damaged report; the file that cannot be opened is not
  // counted at all.
  EXPECT_EQ(r.strOut, "loaded 3 reports (2 damaged), 0 already there\n");
  // The System message is matched only up to "byte ", since a position follows it.
  for (const std::string& problem : {damaged + ": stream Services is missing", damaged + ": stream EvLog_System, byte ",
                                     text + ": not a compound file", absent + ": cannot open the file"}) {
    EXPECT_NE(r.strErr.find("tovdump: " + problem), std::string::npos) << problem << " in\n" << r.strErr;
  }
  const std::vector<Row> states = Query(db,
      "SELECT r.file, s.stream, s.status, s.error IS NOT NULL AS has_error FROM streams s "
      "JOIN reports r ON r.report_id = s.report_id ORDER BY r.file, s.rowid");
  std::map<std::string, std::string> seen;
  // Builds "stream:status " per file in rowid order, with "!" after the status when an error is
  // stored.
  for (const Row& row : states) {
    seen[row.at("file").get<std::string>()] += row.at("stream").get<std::string>() + ":" +
                                              row.at("status").get<std::string>() +
                                              (row.at("has_error") == 1 ? "!" : "") + " ";
  }
  EXPECT_EQ(seen[damaged], "DevMan:loaded Services:missing! EvLog_System:failed! EvLog_Norvan:loaded EvLog_Security:loaded ");
  EXPECT_EQ(seen[text], "DevMan:failed! Services:failed! EvLog_System:failed! EvLog_Norvan:failed! EvLog_Security:failed! ");
  EXPECT_EQ(seen[good], "DevMan:loaded Services:loaded EvLog_System:loaded EvLog_Norvan:loaded EvLog_Security:loaded ");
  // The damaged report's devices and other logs are there; its failed log is not.
  const std::string id = "(SELECT report_id FROM reports WHERE file = '" + damaged + "')";
  // The device tree still loaded, though Services is missing and System failed.
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM devices WHERE report_id = " + id)[0]["n"], 12);
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM events WHERE log = 'System' AND report_id = " + id)[0]["n"], 0);
  EXPECT_GT(Query(db, "SELECT count(*) AS n FROM events WHERE log = 'Security' AND report_id = " + id)[0]["n"], 0);
}

TEST_F(FleetSqliteTest, DatabasesThatAreNotOursAreRefusedUntouched) {
  const std::string path = WriteReport(8, "fleet_refused");
  // Opens the database, creating it when absent, and runs the SQL; an ASSERT here returns only
  // from the lambda.
  auto sqlite = [this](const std::string& strSql) {
    sqlite3* p = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &p), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(p, strSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(p);
    sqlite3_close(p);
  };
  // Each case prepares the file, names itself for messages and gives the exact error expected.
  const struct {
    const char* pszCase;
    std::function<void()> make;
    const char* pszMessage;
  } cases[] = {
      {"another program's database", [&] { sqlite("CREATE TABLE notes (text TEXT)"); },
       "not a database of tovdump's fleet tables"},
      {"another program's application id", [&] { sqlite("PRAGMA application_id = 7"); },
       "not a database of tovdump's fleet tables"},
      {"a newer version of ours", [&] {
         // A real export comes first, so the tables are ours. With reports emptied, an export that
         // went ahead would load the report anew and change the file.
         ASSERT_EQ(RunCommand({"export", "--sqlite", db, path}).nStatus, 0);
         sqlite("DELETE FROM reports; PRAGMA user_version = 2");
       },
       "the database holds the fleet tables of version 2, newer than this tovdump's 1"},
      {"no database at all", [&] { WriteFileBytes(db, std::vector<BYTE>(4096, 'x')); }, "not a SQLite database"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's database before making this one.
    SetUp();
    c.make();
    // The file as made, compared after the run, since a refused export must not write to it.
    const std::vector<BYTE> before = ReadFileBytes(db);
    RunResult r = RunCommand({"export", "--sqlite", db, path});
    EXPECT_EQ(r.nStatus, 1) << c.pszCase;
    // The whole error output is one line with the path and the reason.
    EXPECT_EQ(r.strErr, "tovdump: " + db + ": " + c.pszMessage + "\n") << c.pszCase;
    EXPECT_EQ(r.strOut, "") << c.pszCase;
    EXPECT_EQ(ReadFileBytes(db), before) << c.pszCase;
  }
}

}  // namespace
}  // namespace tovdump::test
