/// The status and problem of a live device, from what the host itself says
/// about its driver: the driver bound to it, the failed probes in the
/// kernel's log, and the modules of the running kernel whose aliases name
/// it. docs/live-machine.md ("Status and problem") gives the rule and why.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/live/live_devices.h"
#include "platform/machine/live/live_kernel_log.h"
#include "platform/machine/live/live_module_index.h"
#include "platform/machine/live/live_source.h"

namespace tov::machine::live {

/// A device node's status flags (DN_*) and problem number (CM_PROB_*).
struct DeviceStatus {
  uint32_t status = 0;
  uint32_t problem = 0;
};

/// Decides the status of the devices of one tree. What it needs of the host
/// (the kernel's log, the module database) is read when a device first asks.
class DeviceStatusRule {
 public:
  explicit DeviceStatusRule(const LiveRoot& where) : where_(where) {}

  DeviceStatus Of(const SysfsDevice& device);

 private:
  bool ProbeFailed(const SysfsDevice& device);
  bool DriverNotInstalled(const SysfsDevice& device);
  /// True when a driver for `modalias` exists and was never given the device.
  bool WaitingDriver(const std::string& modalias, bool bus_binds_by_itself);
  bool BusBindsByItself(const std::string& bus);
  bool ModuleLoaded(const std::string& module);

  const LiveRoot& where_;
  std::optional<std::vector<ProbeFailure>> probe_failures_;
  std::optional<ModuleIndex> modules_;
  std::map<std::string, bool> autoprobe_;
};

}  // namespace tov::machine::live
