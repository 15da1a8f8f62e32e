// Key names are the members' names without the m_ and type prefixes, in
// snake case. Devices are written as a tree with an explicit stack, so a
// hostile tree of any depth cannot exhaust the C++ stack here either.
#include "tools/tovdump/report_json.h"

#include "devtree/cm_dev_tree.h"
#include "devtree/cm_log_conf.h"
#include "eventlog/el_event.h"
#include "eventlog/el_event_log.h"
#include "services/scm_file_ver_info.h"
#include "services/scm_service.h"
#include "services/scm_service_man.h"
#include "sysinfo/system_info.h"
#include "tools/tovdump/raw_blocks.h"
#include "tools/tovdump/record_fields.h"

namespace tovdump {

namespace {

// The key is written even for a missing block, whose value is then null. Otherwise the block's
// decoder fills an object through a JsonFieldSink bound to the same writer.
void WriteBlock(JsonWriter& json, const char* pszKey, const BYTE* p, size_t n,
                void (*pfnWrite)(FieldSink&, const uint8_t*, size_t)) {
  json.Key(pszKey);
  if (p == nullptr) {
    json.Null();
    return;
  }
  json.BeginObject();
  JsonFieldSink sink(json);
  pfnWrite(sink, p, n);
  json.EndObject();
}

void WriteFieldValues(JsonWriter& json, const std::vector<FieldValue>& fields) {
  for (const FieldValue& f : fields) {
    json.Key(f.pszKey);
    if (f.bText) {
      json.Text(f.strValue);
    } else {
      // Numeric values are already decimal strings, so they pass through unchanged as JSON
      // numbers.
      json.Number(f.strValue);
    }
  }
}

// The root device and its siblings, each with its subtree in "children".
void WriteDevices(JsonWriter& json, const CCmDevice* pRoot) {
  // Each entry on the stack stands for one open array: the bottom one is "devices" and each entry
  // above it is an open "children" array.
  json.Key("devices").BeginArray();
  std::vector<const CCmDevice*> next{pRoot};  // per open array: the device to write next
  while (!next.empty()) {
    const CCmDevice* pDevice = next.back();
    // A null entry means that array has no siblings left, so the array is closed. Unless it was
    // the top "devices" array, the device object that owns it is closed as well.
    if (pDevice == nullptr) {
      next.pop_back();
      json.EndArray();
      if (!next.empty()) json.EndObject();
      continue;
    }
    // The entry moves to the next sibling before the child is pushed, so the walk comes back to
    // that sibling once this subtree is done.
    next.back() = pDevice->m_pNextSibling;
    json.BeginObject();
    WriteFieldValues(json, DeviceFields(*pDevice));
    json.Key("log_confs");
    WriteLogConfsValue(json, *pDevice);
    // The device's object stays open until its children array ends. For a root A with one child B,
    // the output is "devices":[{A…,"children":[{B…,"children":[]}]}].
    json.Key("children").BeginArray();
    next.push_back(pDevice->m_pFirstChild);
  }
}

void WriteDevTree(JsonWriter& json, const CCmDevTree& tree) {
  WriteFieldValues(json, DevTreeFields(tree));
  json.Key("system_info");
  // A tree without a system record writes null here.
  WriteSystemInfoValue(json, tree.m_pSysInfo);
  WriteDevices(json, tree.m_pRoot);
}

void WriteVersionInfo(JsonWriter& json, const CSCMFileVerInfo* pInfo) {
  json.Key("ver_info");
  if (pInfo == nullptr) {
    json.Null();
    return;
  }
  json.BeginObject();
  WriteFieldValues(json, VersionInfoFields(*pInfo));
  json.EndObject();
}

void WriteServices(JsonWriter& json, const CSCMServiceMan& man) {
  WriteFieldValues(json, ServiceManFields(man));
  json.Key("services").BeginArray();
  for (const CSCMService* p = man.m_pFirst; p != nullptr; p = p->m_pNext) {
    json.BeginObject();
    WriteFieldValues(json, ServiceFields(*p));
    // The status struct is passed as its raw bytes and decoded by the status block writer.
    WriteBlock(json, "status", reinterpret_cast<const BYTE*>(&p->m_status), sizeof p->m_status,
               WriteServiceStatusBlock);
    WriteVersionInfo(json, p->m_pVerInfo);
    json.EndObject();
  }
  json.EndArray();
}

void WriteEventLog(JsonWriter& json, const CElEventLog& log) {
  WriteFieldValues(json, EventLogFields(log));
  json.Key("events").BeginArray();
  for (const CElEvent* p = log.m_pFirst; p != nullptr; p = p->m_pNext) {
    json.BeginObject();
    json.Key("record");
    if (p->m_pRecord == nullptr) {
      json.Null();
    } else {
      json.BeginObject();
      JsonFieldSink sink(json);
      // The record's own length field, its first little-endian four bytes, sets how much of it is
      // decoded.
      WriteEventRecordBlock(sink, p->m_pRecord, Le32(p->m_pRecord));
      json.EndObject();
    }
    WriteFieldValues(json, EventTextFields(*p));
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

void WriteSystemInfoValue(JsonWriter& json, const CSystemInfo* pInfo) {
  if (pInfo == nullptr) {
    json.Null();
    return;
  }
  json.BeginObject();
  WriteFieldValues(json, SystemInfoFields(*pInfo));
  // Either block is written as null when its buffer is empty, whatever its stored size.
  WriteBlock(json, "system_info", pInfo->m_pSystemInfo.get(), pInfo->m_cbSystemInfo, WriteSystemInfoBlock);
  WriteBlock(json, "version_info", pInfo->m_pVersionInfo.get(), pInfo->m_cbVersionInfo, WriteVersionInfoBlock);
  json.EndObject();
}

void WriteLogConfsValue(JsonWriter& json, const CCmDevice& device) {
  json.BeginArray();
  // Every configuration in each slot's chain is written, and "slot" records which of the
  // kLogConfTypes chains it came from.
  for (ULONG nType = 0; nType < kLogConfTypes; ++nType) {
    for (const CCmLogConf* pConf = device.m_apLogConf[nType]; pConf != nullptr; pConf = pConf->m_pNext) {
      json.BeginObject();
      json.Key("slot").Uint(nType);
      json.Key("log_conf").Uint(pConf->m_hLogConf);
      json.Key("type").Uint(pConf->m_ulType);
      json.Key("priority").Uint(pConf->m_ulPriority);
      json.Key("res_des").BeginArray();
      for (const CCmResDes* pRes = pConf->m_pFirstResDes; pRes != nullptr; pRes = pRes->m_pNext) {
        json.BeginObject();
        json.Key("res_des").Uint(pRes->m_hResDes);
        json.Key("res_type").Uint(pRes->m_ulResType);
        json.Key("requirements").Bool(pRes->m_bRequirements != FALSE);
        json.Key("data_size").Uint(pRes->m_ulDataSize);
        json.Key("data");
        // A resource with no data buffer writes null; otherwise its bytes are decoded according to
        // its resource type.
        if (pRes->m_pData == nullptr) {
          json.Null();
        } else {
          json.BeginObject();
          JsonFieldSink sink(json);
          WriteResourceBlock(sink, pRes->m_ulResType, pRes->m_pData.get(), pRes->m_ulDataSize);
          json.EndObject();
        }
        json.EndObject();
      }
      json.EndArray();
      json.EndObject();
    }
  }
  json.EndArray();
}

// An object of any other class still writes an empty object, so "record" always has a value.
void WriteRecordValue(JsonWriter& json, const CObject& object) {
  json.BeginObject();
  if (object.IsKindOf(RUNTIME_CLASS(CCmDevTree))) {
    WriteDevTree(json, static_cast<const CCmDevTree&>(object));
  } else if (object.IsKindOf(RUNTIME_CLASS(CSCMServiceMan))) {
    WriteServices(json, static_cast<const CSCMServiceMan&>(object));
  } else if (object.IsKindOf(RUNTIME_CLASS(CElEventLog))) {
    WriteEventLog(json, static_cast<const CElEventLog&>(object));
  }
  json.EndObject();
}

std::string GuidText(const GUID& g) {
  // Formatted by hand: a tree of many devices asks for this once per device.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The template fixes the braces, dashes and length at 38 characters; the calls below only
  // overwrite its zero digits.
  std::string text = "{00000000-0000-0000-0000-000000000000}";
  auto put = [&text](size_t nAt, unsigned long value, size_t nDigits) {
    // Digits are written from right to left, four bits at a time. For example, Data2 0x1A2B at
    // offset 10 puts 'B' at 13, '2' at 12, 'A' at 11 and '1' at 10.
    for (size_t i = nDigits; i-- > 0; value >>= 4) text[nAt + i] = kDigits[value & 0xF];
  };
  put(1, g.Data1, 8);
  put(10, g.Data2, 4);
  put(15, g.Data3, 4);
  put(20, g.Data4[0], 2);
  put(22, g.Data4[1], 2);
  // Data4[2] to Data4[7] fill the last group, with Data4[7] landing at offsets 35 and 36, just
  // before the closing brace.
  for (size_t i = 2; i < 8; ++i) put(25 + 2 * (i - 2), g.Data4[i], 2);
  return text;
}

void WriteStreamStatus(JsonWriter& json, const LoadedStream& stream) {
  static const char* const kStates[] = {"loaded", "missing", "failed"};
  // The names are looked up by stream.state, so they follow the order of the state values.
  json.Key("status").String(kStates[stream.state]);
  json.Key("bytes").Uint(stream.nBytes);
  // The "error" key appears only when a problem was recorded, which a loaded stream can also have,
  // such as bytes left after its record.
  if (!stream.strProblem.empty()) json.Key("error").String(stream.strProblem);
}

void WriteStreamJson(JsonWriter& json, const LoadedStream& stream) {
  json.BeginObject();
  WriteStreamStatus(json, stream);
  // Streams that are missing or failed have no object, so their value carries no "record" key.
  if (stream.pObject) {
    json.Key("record");
    WriteRecordValue(json, *stream.pObject);
  }
  json.EndObject();
}

}  // namespace tovdump
