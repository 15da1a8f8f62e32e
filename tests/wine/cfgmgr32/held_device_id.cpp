// CM_Get_Device_IDA as the test library exports it: the platform layer's own,
// holding its caller where TOV_CFGMGR32_HOLD asks for it (detail_hold.h).
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/device_model.h"
#include "platform/machine/machine.h"
#include "platform/machine/text_case.h"
#include "tests/wine/cfgmgr32/detail_hold.h"
#include "tests/wine/cfgmgr32/fixture_machine.h"
#include "win32_api.h"

namespace {

// Decides when a device-ID request must be held. One function-local static instance serves every
// thread, and mutex_ guards its state.
class HoldPlan {
 public:
  HoldPlan() {
    const char* list = std::getenv("TOV_CFGMGR32_HOLD");
    std::string text = list != nullptr ? list : "";
    // Empty pieces are skipped, so "A;;B;" yields the two IDs A and B.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find(';', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) ids_.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }

  /// Notes that `node`'s ID was asked for; true when the caller is to be held.
  bool Asked(const tov::machine::DeviceModel& devices, DEVINST node) {
    std::lock_guard lock(mutex_);
    // Once every named ID has been held, or when none was named, nothing more is tracked or
    // compared.
    if (next_ >= ids_.size()) return false;
    const tov::machine::DeviceNode* found = devices.Find(node);
    if (found == nullptr) return false;
    // The device pass counts as over once the set of distinct nodes asked for reaches the tree's
    // node count. Until then each request is only recorded, and a repeated node does not grow the
    // set. The request that completes the set is not held itself.
    if (asked_.size() < CountNodes(devices)) {
      asked_.insert(node);
      return false;
    }
    // Only the next named ID is compared, ignoring case. Any other device passes without advancing
    // next_, so holds happen strictly in the listed order.
    if (!tov::machine::EqualsIgnoreCase(found->InstanceId(), ids_[next_])) return false;
    ++next_;
    return true;
  }

 private:
  size_t CountNodes(const tov::machine::DeviceModel& devices) {
    // The tree is walked only when node_count_ is still zero, so it is counted once, on first
    // need.
    if (node_count_ == 0) {
      std::vector<const tov::machine::DeviceNode*> todo{devices.Root()};
      while (!todo.empty()) {
        const tov::machine::DeviceNode* node = todo.back();
        todo.pop_back();
        if (node == nullptr) continue;
        ++node_count_;
        for (const auto* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
          todo.push_back(child);
        }
      }
    }
    return node_count_;
  }

  std::mutex mutex_;
  std::vector<std::string> ids_;
  size_t next_ = 0;
  std::set<DEVINST> asked_;
  size_t node_count_ = 0;
};

}  // namespace

extern "C" CONFIGRET WINAPI HoldingCM_Get_Device_IDA(DEVINST dnDevInst, PCHAR Buffer, ULONG BufferLen,
                                                     ULONG ulFlags) {
  // The real call runs first, so the caller's buffer is already filled when the caller is held,
  // and the returned status is unchanged by the hold. Without a loaded fixture no hold takes
  // place.
  CONFIGRET result = CM_Get_Device_IDA(dnDevInst, Buffer, BufferLen, ulFlags);
  static HoldPlan plan;
  if (tov::machine::Machine* machine = tov::wine_test::FixtureMachine()) {
    if (plan.Asked(machine->Devices(), dnDevInst)) tov::wine_test::HoldCaller();
  }
  return result;
}
