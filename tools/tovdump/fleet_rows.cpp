// Every row starts with the report's identity. Devices are numbered in
// pre-order (device_index) and keep their parent's number (parent_index),
// so the tree can be rebuilt from the table alone; configurations are
// numbered per device in the order the JSON document lists them.
#include "tools/tovdump/fleet_rows.h"

#include <stdexcept>

#include "devtree/cm_dev_tree.h"
#include "devtree/cm_log_conf.h"
#include "eventlog/el_event.h"
#include "eventlog/el_event_log.h"
#include "services/scm_service.h"
#include "services/scm_service_man.h"
#include "sysinfo/system_info.h"
#include "tools/tovdump/field_sink.h"
#include "tools/tovdump/raw_blocks.h"
#include "tools/tovdump/record_fields.h"

namespace tovdump {

namespace {

// The columns of a table by the keys of one of its blocks: a column named
// "<block>_<key>" stands for the key where the plain name is taken by
// another field of the row.
std::unordered_map<std::string_view, int> ColumnsOfBlock(FleetTable table, const std::string& strBlock) {
  // Starts from the table's own name map, then maps the bare key of every "<block>_<key>" column
  // to that column, replacing a plain column of the same name. For example, with block "record", a
  // column "record_x" makes key "x" land there. An empty block name adds nothing.
  const FleetTableSpec& spec = FleetTableOf(table);
  std::unordered_map<std::string_view, int> columns = spec.byName;
  const std::string strPrefix = strBlock + "_";
  for (size_t i = 0; i < spec.columns.size(); ++i) {
    const std::string& name = spec.columns[i].strName;
    if (!strBlock.empty() && name.compare(0, strPrefix.size(), strPrefix) == 0) {
      columns[std::string_view(name).substr(strPrefix.size())] = static_cast<int>(i);
    }
  }
  return columns;
}

// The "EvLog_" prefix is six characters, so skipping six yields the log name. Streams of any other
// class give null and get no log column.
const char* LogOf(const StreamSpec& spec) {
  // "EvLog_System" is the log "System".
  return spec.pClass == RUNTIME_CLASS(CElEventLog) ? spec.pszName + 6 : nullptr;
}

}  // namespace

// The fields of a decoded block go into the columns of its row; a list goes
// into one column as its JSON text.
class FleetRows::BlockSink final : public FieldSink {
 public:
  // Top-level fields go to columns through Set. Everything inside a list (m_nDepth above zero)
  // goes instead to the one-line JSON writer shared through FleetRows.
  BlockSink(FleetRows& rows, FleetRow& row, const BlockColumns& columns)
      : m_rows(rows), m_row(row), m_columns(columns), m_listJson(rows.m_listJson) {}

  void Uint(const char* pszKey, uint64_t value) override {
    if (m_nDepth != 0) return m_listJson.Uint(pszKey, value);
    Set(pszKey, FleetValue::kNumber, std::to_string(value));
  }
  void Text(const char* pszKey, std::string_view strBytes) override {
    if (m_nDepth != 0) return m_listJson.Text(pszKey, strBytes);
    Set(pszKey, FleetValue::kText, strBytes);
  }
  void String(const char* pszKey, std::string_view strUtf8) override {
    if (m_nDepth != 0) return m_listJson.String(pszKey, strUtf8);
    Set(pszKey, FleetValue::kString, strUtf8);
  }
  void Hex(const char* pszKey, const uint8_t* p, size_t n) override {
    if (m_nDepth != 0) return m_listJson.Hex(pszKey, p, n);
    Set(pszKey, FleetValue::kString, HexText(p, n));
  }
  void BeginList(const char* pszKey) override {
    // For the outermost list, the key is remembered for its column and the array opens without a
    // key, so the column holds a bare JSON array. Nested lists keep their keys inside that text.
    if (m_nDepth++ == 0) {
      m_pszListKey = pszKey;
      m_listJson.BeginList(nullptr);
    } else {
      m_listJson.BeginList(pszKey);
    }
  }
  void EndList() override {
    m_listJson.EndList();
    // Closing the outermost list takes the whole array text, which also empties the shared buffer,
    // and stores it as one string in the remembered key's column.
    if (--m_nDepth == 0) Set(m_pszListKey, FleetValue::kString, m_rows.TakeListJson());
  }
  // A group is an item of a list, so it always goes straight to the JSON text.
  void BeginGroup() override { m_listJson.BeginGroup(); }
  void EndGroup() override { m_listJson.EndGroup(); }

 private:
  void Set(const char* pszKey, FleetValue::Kind kind, std::string_view strValue) {
    auto found = m_columns.find(pszKey);
    // A key without a column would be data lost without a word.
    if (found == m_columns.end()) throw std::logic_error(std::string("no column for the key ") + pszKey);
    m_row[found->second].Set(kind, strValue);
  }

  FleetRows& m_rows;
  FleetRow& m_row;
  const BlockColumns& m_columns;
  // Writes into the single JsonWriter that FleetRows owns, so every BlockSink shares one buffer.
  JsonFieldSink m_listJson;
  const char* m_pszListKey = nullptr;
  int m_nDepth = 0;
};

// The key-to-column maps are built once per FleetRows rather than per row. List texts are written
// on one line in the export's code page.
FleetRows::FleetRows(FleetSink& sink, CodePage codePage)
    : m_sink(sink),
      m_codePage(codePage),
      m_systemInfo(ColumnsOfBlock(kReportsTable, "system_info")),
      m_versionInfo(ColumnsOfBlock(kReportsTable, "version_info")),
      m_resource(ColumnsOfBlock(kResourcesTable, "")),
      m_status(ColumnsOfBlock(kServicesTable, "status")),
      m_record(ColumnsOfBlock(kEventsTable, "record")),
      m_listJson(m_listOut, codePage, JsonLayout::kOneLine) {}

// Flushing first makes sure the writer's pending output is in m_listOut. Resetting the stream
// leaves it empty for the next list.
std::string FleetRows::TakeListJson() {
  m_listJson.Flush();
  std::string text = m_listOut.str();
  m_listOut.str({});
  return text;
}

// Each table has one reusable row. It is resized to the table's column count and every cell is
// nulled, so nothing of the previous row survives, and column 0 always carries the report's
// identity.
FleetRow& FleetRows::Start(FleetTable table) {
  FleetRow& row = m_rows[table];
  row.resize(FleetTableOf(table).columns.size());
  for (FleetValue& value : row) value.kind = FleetValue::kNull;
  row[0].Set(FleetValue::kString, m_strReportId);
  return row;
}

// Fills cells of the row last started for the table. The text flag chooses kText, a text in the
// report's code page, over kNumber. An unknown key throws rather than being dropped.
void FleetRows::Put(FleetTable table, const std::vector<FieldValue>& fields) {
  const FleetTableSpec& spec = FleetTableOf(table);
  FleetRow& row = m_rows[table];
  for (const FieldValue& f : fields) {
    const int nColumn = spec.Find(f.pszKey);
    if (nColumn < 0) throw std::logic_error(std::string("no column for the key ") + f.pszKey);
    row[nColumn].Set(f.bText ? FleetValue::kText : FleetValue::kNumber, f.strValue);
  }
}

// The number is stored as its decimal text, for example 42 as "42", with the kind kNumber.
void FleetRows::PutNumber(FleetTable table, const char* pszColumn, unsigned long long value) {
  Put(table, {{pszColumn, false, std::to_string(value)}});
}

void FleetRows::PutString(FleetTable table, const char* pszColumn, std::string_view strValue) {
  m_rows[table][FleetTableOf(table).Find(pszColumn)].Set(FleetValue::kString, strValue);
}

// The identity is kept for every row until the next BeginReport. The reports row is started here
// but emitted only in EndReport, so AddDevTree can fill its system fields in between.
void FleetRows::BeginReport(const std::string& strReportId, const std::string& strFile) {
  m_strReportId = strReportId;
  m_sink.BeginReport();
  Start(kReportsTable);
  PutString(kReportsTable, "file", strFile);
}

// A stream that could not be read still gets its row: status "failed", zero bytes, and the open
// error.
void FleetRows::AddUnreadStream(const StreamSpec& spec, const std::string& strProblem) {
  Start(kStreamsTable);
  PutString(kStreamsTable, "stream", spec.pszName);
  if (const char* pszLog = LogOf(spec)) PutString(kStreamsTable, "log", pszLog);
  PutString(kStreamsTable, "status", "failed");
  PutNumber(kStreamsTable, "bytes", 0);
  PutString(kStreamsTable, "error", strProblem);
  Emit(kStreamsTable);
}

void FleetRows::AddStream(const LoadedStream& stream) {
  // Indexed by stream.state, so the order must follow the state values: loaded, missing, failed.
  static const char* const kStates[] = {"loaded", "missing", "failed"};
  Start(kStreamsTable);
  PutString(kStreamsTable, "stream", stream.pSpec->pszName);
  const char* pszLog = LogOf(*stream.pSpec);
  if (pszLog != nullptr) PutString(kStreamsTable, "log", pszLog);
  PutString(kStreamsTable, "status", kStates[stream.state]);
  PutNumber(kStreamsTable, "bytes", stream.nBytes);
  if (!stream.strProblem.empty()) PutString(kStreamsTable, "error", stream.strProblem);
  // Rows of the detail tables are emitted before the stream's own row, which is emitted last,
  // after its summary fields are added.
  if (const CObject* pObject = stream.pObject.get()) {
    if (pObject->IsKindOf(RUNTIME_CLASS(CCmDevTree))) {
      const auto& tree = static_cast<const CCmDevTree&>(*pObject);
      Put(kStreamsTable, DevTreeFields(tree));
      AddDevTree(tree);
    } else if (pObject->IsKindOf(RUNTIME_CLASS(CSCMServiceMan))) {
      const auto& man = static_cast<const CSCMServiceMan&>(*pObject);
      Put(kStreamsTable, ServiceManFields(man));
      AddServices(man);
    } else if (pObject->IsKindOf(RUNTIME_CLASS(CElEventLog))) {
      const auto& log = static_cast<const CElEventLog&>(*pObject);
      Put(kStreamsTable, EventLogFields(log));
      AddEvents(pszLog, log);
    }
  }
  Emit(kStreamsTable);
}

// A null list means the file did not open, and other_elements stays null. An empty list gives
// "[]".
bool FleetRows::EndReport(const std::vector<std::string>* pOtherElements) {
  if (pOtherElements != nullptr) {
    m_listJson.BeginArray();
    for (const std::string& name : *pOtherElements) m_listJson.String(name);
    m_listJson.EndArray();
    PutString(kReportsTable, "other_elements", TakeListJson());
  }
  Emit(kReportsTable);
  // The sink's result is the only failure reported here; false makes Export::Load stop the run.
  return m_sink.EndReport();
}

void FleetRows::AddDevTree(const CCmDevTree& tree) {
  // The raw system and version blocks are decoded into the reports row, using the "system_info_"
  // and "version_info_" column prefixes.
  if (const CSystemInfo* pInfo = tree.m_pSysInfo) {
    Put(kReportsTable, SystemInfoFields(*pInfo));
    FleetRow& report = m_rows[kReportsTable];
    if (pInfo->m_pSystemInfo != nullptr) {
      BlockSink sink(*this, report, m_systemInfo);
      WriteSystemInfoBlock(sink, pInfo->m_pSystemInfo.get(), pInfo->m_cbSystemInfo);
    }
    if (pInfo->m_pVersionInfo != nullptr) {
      BlockSink sink(*this, report, m_versionInfo);
      WriteVersionInfoBlock(sink, pInfo->m_pVersionInfo.get(), pInfo->m_cbVersionInfo);
    }
  }
  // Pre-order with an explicit stack, as the JSON document walks the tree:
  // per open level, the device to take next and the number of its parent.
  struct Level {
    const CCmDevice* pNext;
    long long nParentIndex;
  };
  // Example with root R, whose children are A (with child A1) and B. R gets number 0 and no
  // parent, A gets 1 with parent 0, A1 gets 2 with parent 1, and B gets 3 with parent 0. A level
  // whose next device is null has finished and is popped.
  std::vector<Level> levels{{tree.m_pRoot, -1}};
  unsigned long long nIndex = 0;
  while (!levels.empty()) {
    const CCmDevice* pDevice = levels.back().pNext;
    if (pDevice == nullptr) {
      levels.pop_back();
      continue;
    }
    const long long nParentIndex = levels.back().nParentIndex;
    levels.back().pNext = pDevice->m_pNextSibling;
    AddDevice(*pDevice, nIndex, nParentIndex);
    levels.push_back({pDevice->m_pFirstChild, static_cast<long long>(nIndex)});
    ++nIndex;
  }
}

void FleetRows::AddDevice(const CCmDevice& device, unsigned long long nIndex, long long nParentIndex) {
  Start(kDevicesTable);
  PutNumber(kDevicesTable, "device_index", nIndex);
  // Only the root has no parent, so its parent_index cell stays null.
  if (nParentIndex >= 0) PutNumber(kDevicesTable, "parent_index", static_cast<unsigned long long>(nParentIndex));
  Put(kDevicesTable, DeviceFields(device));
  Emit(kDevicesTable);
  // Child rows follow the device row and carry its device_index: hardware IDs, driver files, then
  // configurations.
  AddList(kHardwareIdsTable, "hardware_id", device.m_strHardwareIds, nIndex);
  AddList(kDriverFilesTable, "driver_file", device.m_strDriverFiles, nIndex);
  AddLogConfs(device, nIndex);
}

// One row per entry of a list held in one text: a multi-string ends each
// entry with a line feed, the driver file list separates them by one.
void FleetRows::AddList(FleetTable table, const char* pszColumn, const std::string& strList,
                        unsigned long long nIndex) {
  // For example, "a\nb\n" gives rows "a" and "b", and "a\n\nb" skips the empty entry. Setting
  // nStart past the end ends the loop.
  size_t nStart = 0;
  while (nStart < strList.size()) {
    size_t nEnd = strList.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = strList.size();
    if (nEnd > nStart) {
      FleetRow& row = Start(table);
      PutNumber(table, "device_index", nIndex);
      row[FleetTableOf(table).Find(pszColumn)].Set(FleetValue::kText,
                                                   std::string_view(strList).substr(nStart, nEnd - nStart));
      Emit(table);
    }
    nStart = nEnd + 1;
  }
}

void FleetRows::AddLogConfs(const CCmDevice& device, unsigned long long nIndex) {
  unsigned long long nConf = 0;
  // conf_index runs on across all slots of one device, while slot records which list a
  // configuration came from. For example, two configurations in slot 0 and one in slot 2 get 0, 1
  // and 2.
  for (ULONG nSlot = 0; nSlot < kLogConfTypes; ++nSlot) {
    for (const CCmLogConf* pConf = device.m_apLogConf[nSlot]; pConf != nullptr; pConf = pConf->m_pNext, ++nConf) {
      Start(kLogConfsTable);
      Put(kLogConfsTable, {{"device_index", false, std::to_string(nIndex)},
                           {"conf_index", false, std::to_string(nConf)},
                           {"slot", false, std::to_string(nSlot)},
                           {"log_conf", false, std::to_string(pConf->m_hLogConf)},
                           {"type", false, std::to_string(pConf->m_ulType)},
                           {"priority", false, std::to_string(pConf->m_ulPriority)}});
      Emit(kLogConfsTable);
      // Each resource descriptor row is keyed by device_index and conf_index. Its data block is
      // decoded into the resource columns under their plain names.
      for (const CCmResDes* pRes = pConf->m_pFirstResDes; pRes != nullptr; pRes = pRes->m_pNext) {
        FleetRow& row = Start(kResourcesTable);
        Put(kResourcesTable, {{"device_index", false, std::to_string(nIndex)},
                              {"conf_index", false, std::to_string(nConf)},
                              {"res_des", false, std::to_string(pRes->m_hResDes)},
                              {"res_type", false, std::to_string(pRes->m_ulResType)},
                              {"requirements", false, pRes->m_bRequirements != FALSE ? "1" : "0"},
                              {"data_size", false, std::to_string(pRes->m_ulDataSize)}});
        if (pRes->m_pData != nullptr) {
          BlockSink sink(*this, row, m_resource);
          WriteResourceBlock(sink, pRes->m_ulResType, pRes->m_pData.get(), pRes->m_ulDataSize);
        }
        Emit(kResourcesTable);
      }
    }
  }
}

// Services are numbered in list order. Each service's status structure is decoded as raw bytes
// into the "status_" columns.
void FleetRows::AddServices(const CSCMServiceMan& man) {
  unsigned long long nIndex = 0;
  for (const CSCMService* p = man.m_pFirst; p != nullptr; p = p->m_pNext, ++nIndex) {
    FleetRow& row = Start(kServicesTable);
    PutNumber(kServicesTable, "service_index", nIndex);
    Put(kServicesTable, ServiceFields(*p));
    BlockSink sink(*this, row, m_status);
    WriteServiceStatusBlock(sink, reinterpret_cast<const uint8_t*>(&p->m_status), sizeof p->m_status);
    // Without version information, those columns stay null.
    if (p->m_pVerInfo != nullptr) Put(kServicesTable, VersionInfoFields(*p->m_pVerInfo));
    Emit(kServicesTable);
  }
}

void FleetRows::AddEvents(const char* pszLog, const CElEventLog& log) {
  unsigned long long nIndex = 0;
  // Events are numbered per log. The record's size is taken from the little-endian 32-bit value at
  // its start.
  for (const CElEvent* p = log.m_pFirst; p != nullptr; p = p->m_pNext, ++nIndex) {
    FleetRow& row = Start(kEventsTable);
    PutString(kEventsTable, "log", pszLog);
    PutNumber(kEventsTable, "event_index", nIndex);
    if (p->m_pRecord != nullptr) {
      BlockSink sink(*this, row, m_record);
      WriteEventRecordBlock(sink, p->m_pRecord, Le32(p->m_pRecord));
    }
    Put(kEventsTable, EventTextFields(*p));
    Emit(kEventsTable);
  }
}

}  // namespace tovdump
