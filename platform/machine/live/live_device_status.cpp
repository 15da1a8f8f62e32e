#include "platform/machine/live/live_device_status.h"

#include <algorithm>
#include <string_view>

#include "platform/machine/live/live_files.h"
#include "win32_api.h"

namespace tov::machine::live {

namespace {

// PCI class 06, subclass 00: a host bridge.
constexpr uint32_t kHostBridge = 0x0600;

// An install command that runs `true` or `false` instead of loading the
// module: the way an administrator switches a module off for good.
bool SwitchedOff(const std::optional<std::string>& command) {
  if (!command) return false;
  std::string_view text = Trim(*command);
  std::string_view program = BaseName(text.substr(0, text.find_first_of(" \t")));
  return program == "true" || program == "false";
}

}  // namespace

DeviceStatus DeviceStatusRule::Of(const SysfsDevice& device) {
  if (!device.driver.empty()) return {DN_DRIVER_LOADED | DN_STARTED, 0};
  if (device.on_bus && ProbeFailed(device)) return {DN_HAS_PROBLEM, CM_PROB_FAILED_START};
  if (device.on_bus && DriverNotInstalled(device)) return {DN_HAS_PROBLEM, CM_PROB_FAILED_INSTALL};
  return {DN_STARTED, 0};
}

bool DeviceStatusRule::ProbeFailed(const SysfsDevice& device) {
  if (!probe_failures_) probe_failures_ = ReadProbeFailures(where_);
  return std::any_of(probe_failures_->begin(), probe_failures_->end(), [&](const ProbeFailure& f) {
    return f.device == device.name && (f.subsystem.empty() || f.subsystem == device.subsystem);
  });
}

// ACPI nodes describe devices for the firmware: a driver that names their
// IDs binds the platform, PNP or PCI device they describe, not the node. A
// processor's alias lists its features, for modules that use them (ciphers,
// frequency scaling) and never bind it. A host bridge works without a
// driver; the drivers that name one (memory error reporting, graphics
// aperture) are optional and leave when they find nothing to do.
bool DeviceStatusRule::DriverNotInstalled(const SysfsDevice& device) {
  auto modalias = device.uevent.find("MODALIAS");
  if (modalias == device.uevent.end() || modalias->second.empty()) return false;
  if (device.subsystem == "acpi" || device.subsystem == "cpu") return false;
  if (device.subsystem == "pci" &&
      (device.folder->Number("class").value_or(0) >> 8) == kHostBridge) {
    return false;
  }
  return WaitingDriver(modalias->second, BusBindsByItself(device.subsystem));
}

bool DeviceStatusRule::WaitingDriver(const std::string& modalias, bool bus_binds_by_itself) {
  if (!modules_) {
    modules_.emplace(where_, ReadAttribute(where_, "/proc/sys/kernel/osrelease"), true);
  }
  // Blacklisted modules are never loaded for a device's alias: Lookup
  // leaves them out.
  for (const std::string& module : modules_->Lookup(modalias)) {
    if (SwitchedOff(modules_->InstallCommand(module))) continue;
    // A module of the kernel image has no file.
    bool built_in = modules_->Path(module).empty();
    bool registered = built_in || ModuleLoaded(module);
    // A registered driver was given the device and declined it, unless the
    // bus gives its drivers no devices by itself.
    if (!registered || !bus_binds_by_itself) return true;
  }
  return false;
}

bool DeviceStatusRule::BusBindsByItself(const std::string& bus) {
  auto found = autoprobe_.find(bus);
  if (found != autoprobe_.end()) return found->second;
  bool binds = ReadAttribute(where_, "/sys/bus/" + bus + "/drivers_autoprobe") != "0";
  autoprobe_[bus] = binds;
  return binds;
}

bool DeviceStatusRule::ModuleLoaded(const std::string& module) {
  return !ReadAttribute(where_, "/sys/module/" + module + "/initstate").empty();
}

}  // namespace tov::machine::live
