#include "tools/tovdump/page_data.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "devtree/cm_dev_tree.h"
#include "tools/tovdump/record_fields.h"
#include "tools/tovdump/report_json.h"

namespace tovdump {

namespace {

// Each distinct text of the device rows once, rows naming texts by their
// place: the texts of a tree repeat (classes, makers, drivers), and a page's
// size is what a browser pays for in reading it. The texts are kept one
// after the other in large blocks, so that adding one allocates nothing and
// the texts met last lie close together in memory.
class TextTable {
 public:
  size_t Place(std::string_view text) {
    auto found = m_places.find(text);
    if (found != m_places.end()) return found->second;
    const std::string_view kept = Keep(text);
    m_places.emplace(kept, m_texts.size());
    m_texts.push_back(kept);
    return m_texts.size() - 1;
  }
  std::string_view At(size_t nPlace) const { return m_texts[nPlace]; }
  void Write(JsonWriter& json) const {
    json.BeginArray();
    for (std::string_view text : m_texts) json.Text(text);
    json.EndArray();
  }

 private:
  static constexpr size_t kBlockSize = 1 << 20;
  std::string_view Keep(std::string_view text) {
    if (m_blocks.empty() || m_nUsed + text.size() > m_nBlockSize) {
      m_nBlockSize = std::max(kBlockSize, text.size());
      m_blocks.push_back(std::make_unique<char[]>(m_nBlockSize));
      m_nUsed = 0;
    }
    char* pAt = m_blocks.back().get() + m_nUsed;
    std::copy(text.begin(), text.end(), pAt);
    m_nUsed += text.size();
    return {pAt, text.size()};
  }
  std::vector<std::unique_ptr<char[]>> m_blocks;
  size_t m_nBlockSize = 0, m_nUsed = 0;
  std::unordered_map<std::string_view, size_t> m_places;
  std::vector<std::string_view> m_texts;
};

// One device's fields as the changes from the device before it in the
// walk (siblings and cousins mostly share their class, maker and driver):
// pairs of the field's number and its new value; notes the keys of the
// first device.
class RowWriter : public FieldVisitor {
 public:
  RowWriter(JsonWriter& json, TextTable& texts) : m_json(json), m_texts(texts) {}
  void Text(const char* pszKey, const std::string& strValue) override {
    Note(pszKey, true);
    uint64_t& nLast = m_last[m_nField];
    // Comparing with the text before is cheaper than looking the text up.
    if (IsFirstRow() || m_texts.At(nLast) != strValue) Change(nLast, m_texts.Place(strValue));
    ++m_nField;
  }
  void Number(const char* pszKey, unsigned long long value) override {
    Note(pszKey, false);
    uint64_t& nLast = m_last[m_nField];
    if (IsFirstRow() || nLast != value) Change(nLast, value);
    ++m_nField;
  }
  void EndRow() {
    m_bKeysDone = true;
    m_nField = 0;
  }
  void WriteKeys() const {
    m_json.BeginArray();
    for (const auto& [pszKey, bText] : m_keys) {
      m_json.BeginArray();
      m_json.String(pszKey);
      m_json.Bool(bText);
      m_json.EndArray();
    }
    m_json.EndArray();
  }

 private:
  bool IsFirstRow() const { return !m_bKeysDone; }
  void Note(const char* pszKey, bool bText) {
    if (m_bKeysDone) return;
    m_keys.emplace_back(pszKey, bText);
    m_last.push_back(0);
  }
  void Change(uint64_t& nLast, uint64_t value) {
    m_json.Uint(m_nField);
    m_json.Uint(value);
    nLast = value;
  }
  JsonWriter& m_json;
  TextTable& m_texts;
  std::vector<std::pair<const char*, bool>> m_keys;
  bool m_bKeysDone = false;
  size_t m_nField = 0;
  std::vector<uint64_t> m_last;  // per field: its value (a text's place) in the row before
};

// The devices in pre-order; a row's parent is the last row written one
// level up, so the walk needs no map from devices to rows.
void WriteDeviceRows(JsonWriter& json, const CCmDevice* pRoot) {
  TextTable texts;
  RowWriter row(json, texts);
  std::vector<size_t> lastRowAt;  // per depth: the last row written there
  size_t nRow = 0;
  json.Key("devices").BeginArray();
  ForEachDevice(pRoot, [&](const CCmDevice& device, size_t nDepth) {
    lastRowAt.resize(nDepth + 1);
    lastRowAt[nDepth] = nRow++;
    json.BeginArray();
    if (nDepth == 0) {
      json.Int(-1);
    } else {
      json.Uint(lastRowAt[nDepth - 1]);
    }
    json.BeginArray();
    VisitDeviceFields(device, row);
    row.EndRow();
    json.EndArray();
    WriteLogConfsValue(json, device);
    json.EndArray();
  });
  json.EndArray();
  json.Key("device_keys");
  row.WriteKeys();
  json.Key("device_texts");
  texts.Write(json);
}

void WriteDevTreeRecord(JsonWriter& json, const CCmDevTree& tree) {
  json.BeginObject();
  json.Key("cm_version").Uint(tree.m_wCmVersion);
  json.Key("global_state").Uint(tree.m_ulGlobalState);
  json.Key("system_info");
  WriteSystemInfoValue(json, tree.m_pSysInfo);
  WriteDeviceRows(json, tree.m_pRoot);
  json.EndObject();
}

void WriteFields(JsonWriter& json, const DiffItem* pItem) {
  json.BeginObject();
  if (pItem != nullptr) {
    for (const FieldValue& field : pItem->fields) {
      json.Key(field.pszKey);
      WriteComparedValue(json, field);
    }
  }
  json.EndObject();
}

// Items by key; keys are unique within a category (see DiffItems).
class ItemIndex {
 public:
  explicit ItemIndex(const std::vector<DiffItem>& items) {
    for (const DiffItem& item : items) m_byKey.emplace(item.strKey, &item);
  }
  const DiffItem* Find(const std::string& strKey) const {
    auto found = m_byKey.find(strKey);
    return found == m_byKey.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::string, const DiffItem*> m_byKey;
};

void WriteItems(JsonWriter& json, const char* pszKey, const std::vector<std::string>& keys,
                const ItemIndex& items) {
  json.Key(pszKey).BeginArray();
  for (const std::string& key : keys) {
    json.BeginObject();
    json.Key("key").Text(key);
    json.Key("fields");
    WriteFields(json, items.Find(key));
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

void WritePageStream(JsonWriter& json, const LoadedStream& stream) {
  json.BeginObject();
  WriteStreamStatus(json, stream);
  if (stream.pObject) {
    json.Key("record");
    if (stream.pObject->IsKindOf(RUNTIME_CLASS(CCmDevTree))) {
      WriteDevTreeRecord(json, static_cast<const CCmDevTree&>(*stream.pObject));
    } else {
      WriteRecordValue(json, *stream.pObject);
    }
  }
  json.EndObject();
}

void WritePageDiffCategory(JsonWriter& json, const CategoryDiff& diff, const std::vector<DiffItem>& before,
                           const std::vector<DiffItem>& after) {
  const ItemIndex itemsBefore(before), itemsAfter(after);
  json.BeginObject();
  json.Key("name").String(diff.strCategory);
  WriteItems(json, "added", diff.added, itemsAfter);
  WriteItems(json, "removed", diff.removed, itemsBefore);
  json.Key("changed").BeginArray();
  for (const CategoryDiff::Change& change : diff.changed) {
    json.BeginObject();
    json.Key("key").Text(change.strKey);
    json.Key("changes");
    WriteChangedFields(json, change);
    json.Key("fields");  // the item as it is now, to name it by
    WriteFields(json, itemsAfter.Find(change.strKey));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace tovdump
