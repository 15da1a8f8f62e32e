/// The plain fields of the records that the reader compares and prints, as
/// (key, value) lists: one list per record kind, shared by the JSON output,
/// the comparison of two reports and the fleet tables, so all name a field
/// alike.
#pragma once

#include <string>
#include <vector>

class CCmDevTree;
class CCmDevice;
class CSystemInfo;
class CSCMServiceMan;
class CSCMService;
class CSCMFileVerInfo;
class CElEventLog;
class CElEvent;

namespace tovdump {

struct FieldValue {
  const char* pszKey;
  bool bText;            // 8-bit text of the report; else a number in decimal
  std::string strValue;
};

/// The device tree's own numbers (its system record and devices aside).
std::vector<FieldValue> DevTreeFields(const CCmDevTree& tree);
/// The system record's texts (its two blocks are decoded in raw_blocks.h).
std::vector<FieldValue> SystemInfoFields(const CSystemInfo& info);
/// The service list's own fields (its services aside).
std::vector<FieldValue> ServiceManFields(const CSCMServiceMan& man);
/// The texts of a service's version record.
std::vector<FieldValue> VersionInfoFields(const CSCMFileVerInfo& info);
/// An event log's own fields (its events aside); times in ISO 8601 UTC,
/// the span in signed seconds.
std::vector<FieldValue> EventLogFields(const CElEventLog& log);

/// What is called for each field of a record, in order, without copies.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Text(const char* pszKey, const std::string& strValue) = 0;
  virtual void Number(const char* pszKey, unsigned long long value) = 0;
};

/// A device's own fields, without its configurations and tree links.
std::vector<FieldValue> DeviceFields(const CCmDevice& device);
/// The same fields given to a visitor.
void VisitDeviceFields(const CCmDevice& device, FieldVisitor& visitor);
/// A service's fields, without its status block and version record.
std::vector<FieldValue> ServiceFields(const CSCMService& service);
/// An event's texts (its record is compared as bytes).
std::vector<FieldValue> EventTextFields(const CElEvent& event);

}  // namespace tovdump

namespace tovdump {

/// Calls fn(const CCmDevice&) for pRoot, its siblings and all their
/// descendants in pre-order, following only the owning links (first child,
/// next sibling) with an explicit stack. A callable that also takes a size_t
/// is given the device's depth (0 for the root and its siblings).
template <class Fn>
void ForEachDevice(const CCmDevice* pRoot, Fn&& fn);

}  // namespace tovdump

#include <type_traits>

#include "devtree/cm_device.h"

template <class Fn>
void tovdump::ForEachDevice(const CCmDevice* pRoot, Fn&& fn) {
  std::vector<const CCmDevice*> next{pRoot};
  while (!next.empty()) {
    const CCmDevice* pDevice = next.back();
    if (pDevice == nullptr) {
      next.pop_back();
      continue;
    }
    next.back() = pDevice->m_pNextSibling;
    if constexpr (std::is_invocable_v<Fn, const CCmDevice&, size_t>) {
      fn(*pDevice, next.size() - 1);
    } else {
      fn(*pDevice);
    }
    next.push_back(pDevice->m_pFirstChild);
  }
}
