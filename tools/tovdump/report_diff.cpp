/*
 * Reduces each loaded stream to a list of keyed items, compares an old and a new list, and writes
 * the result as JSON or text. DiffItems picks the key by record kind: a device's instance ID, a
 * service's name, or an event's record number or place in its log. MakeKeysUnique then suffixes
 * repeated keys so each item can be matched. CompareItems matches items by key and their fields by
 * position, and sorts them into added, removed and changed. The category name comes from the
 * caller, and the two writers render a whole vector of CategoryDiff.
 */
#include "tools/tovdump/report_diff.h"

#include <unordered_map>

#include "devtree/cm_dev_tree.h"
#include "eventlog/el_event.h"
#include "eventlog/el_event_log.h"
#include "services/scm_service.h"
#include "services/scm_service_man.h"
#include "tools/tovdump/json_writer.h"
#include "tools/tovdump/raw_blocks.h"
#include "tools/tovdump/summary.h"

namespace tovdump {

namespace {

// Keys that occur more than once (two devices with one instance ID in a
// damaged tree) get "#2", "#3", ... so that every item keeps a key.
void MakeKeysUnique(std::vector<DiffItem>& items) {
  // Counts each key as it passes, so three items keyed "X" become "X", "X#2" and "X#3", and the
  // first keeps its bare key.
  std::unordered_map<std::string, size_t> seen;
  for (DiffItem& item : items) {
    size_t n = ++seen[item.strKey];
    if (n > 1) item.strKey += "#" + std::to_string(n);
  }
}

}  // namespace

std::vector<DiffItem> DiffItems(const LoadedStream& stream) {
  std::vector<DiffItem> items;
  // A stream without an object gives no items, so every item on the other side of the comparison
  // comes out as added or removed.
  if (!stream.pObject) return items;
  const CObject& object = *stream.pObject;
  if (object.IsKindOf(RUNTIME_CLASS(CCmDevTree))) {
    // Devices come in ForEachDevice's pre-order, but order does not matter to the comparison,
    // which matches by key.
    ForEachDevice(static_cast<const CCmDevTree&>(object).m_pRoot, [&items](const CCmDevice& d) {
      items.push_back({d.m_strDeviceId, DeviceFields(d)});
    });
  } else if (object.IsKindOf(RUNTIME_CLASS(CSCMServiceMan))) {
    for (const CSCMService* p = static_cast<const CSCMServiceMan&>(object).m_pFirst; p; p = p->m_pNext) {
      DiffItem item{p->m_strServiceName, ServiceFields(*p)};
      // Appended after ServiceFields so the state takes the same position in the old and new
      // lists.
      item.fields.push_back({"state", false, std::to_string(p->m_status.dwCurrentState)});
      items.push_back(std::move(item));
    }
  } else if (object.IsKindOf(RUNTIME_CLASS(CElEventLog))) {
    size_t nPosition = 0;
    for (const CElEvent* p = static_cast<const CElEventLog&>(object).m_pFirst; p; p = p->m_pNext) {
      ++nPosition;
      // The record's first four bytes, read little-endian, give its length; a null record counts
      // as length 0 and so is keyed by position.
      const DWORD nLength = p->m_pRecord != nullptr ? Le32(p->m_pRecord) : 0;
      // Events are known by their record number; one without a whole head
      // only by its place in the log.
      DiffItem item{nLength >= 56 ? "record " + std::to_string(Le32(p->m_pRecord + 8))
                                  : "event " + std::to_string(nPosition),
                    EventTextFields(*p)};
      // The whole record is compared as one hex value, so a change in any of its bytes shows up as
      // a changed "record" field.
      item.fields.push_back({"record", false, HexText(p->m_pRecord, nLength)});
      items.push_back(std::move(item));
    }
  }
  // Run after every item is in place, so which duplicate keeps the bare key follows the walk
  // order.
  MakeKeysUnique(items);
  return items;
}

// Added keys come out in the order of the new list, and removed keys in the order of the old list.
// Only strValue is compared, and only up to the shorter field list; for example, lists of 13 and
// 12 fields compare their first 12.
CategoryDiff CompareItems(std::string strCategory, const std::vector<DiffItem>& before,
                          const std::vector<DiffItem>& after) {
  CategoryDiff diff;
  diff.strCategory = std::move(strCategory);
  std::unordered_map<std::string, const DiffItem*> old;
  for (const DiffItem& item : before) old.emplace(item.strKey, &item);
  for (const DiffItem& item : after) {
    auto found = old.find(item.strKey);
    if (found == old.end()) {
      diff.added.push_back(item.strKey);
      continue;
    }
    CategoryDiff::Change change{item.strKey, {}};
    const DiffItem& was = *found->second;
    for (size_t i = 0; i < item.fields.size() && i < was.fields.size(); ++i) {
      if (item.fields[i].strValue != was.fields[i].strValue) change.fields.push_back({was.fields[i], item.fields[i]});
    }
    if (!change.fields.empty()) diff.changed.push_back(std::move(change));
    // A matched key is erased so that only unmatched old items remain for the removed pass.
    old.erase(found);
  }
  for (const DiffItem& item : before) {
    if (old.count(item.strKey) != 0) diff.removed.push_back(item.strKey);
  }
  return diff;
}

// Numbers, and the hex of a record, are written with String as JSON strings, unlike the report,
// which writes numbers as JSON numbers.
void WriteComparedValue(JsonWriter& json, const FieldValue& field) {
  if (field.bText) {
    json.Text(field.strValue);
  } else {
    json.String(field.strValue);
  }
}

void WriteChangedFields(JsonWriter& json, const CategoryDiff::Change& change) {
  json.BeginObject();
  for (const auto& [was, now] : change.fields) {
    // The old field's key names the pair; both sides hold the same key because they sit at the
    // same position.
    json.Key(was.pszKey).BeginObject();
    json.Key("old");
    WriteComparedValue(json, was);
    json.Key("new");
    WriteComparedValue(json, now);
    json.EndObject();
  }
  json.EndObject();
}

void WriteDiffJson(std::ostream& out, const std::vector<CategoryDiff>& diffs, CodePage codePage) {
  JsonWriter json(out, codePage);
  json.BeginObject();
  for (const CategoryDiff& diff : diffs) {
    json.Key(diff.strCategory).BeginObject();
    json.Key("added").BeginArray();
    for (const std::string& key : diff.added) json.Text(key);
    json.EndArray();
    json.Key("removed").BeginArray();
    for (const std::string& key : diff.removed) json.Text(key);
    json.EndArray();
    json.Key("changed").BeginArray();
    for (const CategoryDiff::Change& change : diff.changed) {
      json.BeginObject();
      json.Key("key").Text(change.strKey);
      json.Key("fields");
      WriteChangedFields(json, change);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndObject();
  // Finish follows the outermost EndObject.
  json.Finish();
}

// Field keys are printed as they are, since they are literals; the item keys and all values go
// through DisplayText for the given code page.
void WriteDiffText(std::ostream& out, const std::vector<CategoryDiff>& diffs, CodePage codePage) {
  for (const CategoryDiff& diff : diffs) {
    out << diff.strCategory << ": " << diff.added.size() << " added, " << diff.removed.size() << " removed, "
        << diff.changed.size() << " changed\n";
    for (const std::string& key : diff.added) out << "  + " << DisplayText(key, codePage) << "\n";
    for (const std::string& key : diff.removed) out << "  - " << DisplayText(key, codePage) << "\n";
    for (const CategoryDiff::Change& change : diff.changed) {
      out << "  ~ " << DisplayText(change.strKey, codePage) << "\n";
      for (const auto& [was, now] : change.fields) {
        out << "      " << was.pszKey << ": " << DisplayText(was.strValue, codePage) << " -> "
            << DisplayText(now.strValue, codePage) << "\n";
      }
    }
  }
}

}  // namespace tovdump
