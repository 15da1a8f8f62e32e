/// Failed driver probes as the kernel logs them. The kernel keeps its log in
/// a ring buffer that /dev/kmsg reads record by record: "<level>,<sequence>,
/// <time>,<flags>;<text>", then " KEY=value" lines, among them the device the
/// message is about (" DEVICE=+pci:0000:02:00.0"). When a driver's probe of a
/// device fails with an error other than "not my device", the kernel says so:
///   "e1000e 0000:02:00.0: probe with driver e1000e failed with error -5"
///   (kernels from 6.10; with the DEVICE line)
///   "e1000e: probe of 0000:02:00.0 failed with error -5"  (earlier kernels)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/live/live_source.h"

namespace tov::machine::live {

/// A device whose probe failed.
struct ProbeFailure {
  std::string subsystem;  // its bus ("pci"), empty when the record does not say
  std::string device;     // its name on the bus, the name of its sysfs folder
};

/// The failed probe that one record of the kernel's log reports, if it
/// reports one. `record` is the record's first line and its " KEY=value"
/// lines, each ending in '\n'.
std::optional<ProbeFailure> ParseProbeFailure(std::string_view record);

/// The failed probes the kernel's log still holds: /dev/kmsg below the root
/// (a captured tree keeps its records in a file of that name). Empty when it
/// cannot be read (unprivileged, where the system restricts the kernel's log).
std::vector<ProbeFailure> ReadProbeFailures(const LiveRoot& where);

}  // namespace tov::machine::live
