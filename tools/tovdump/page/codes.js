// The meanings of the numbers a report stores: device problem numbers and
// status flags of the Configuration Manager, service types, start types and
// states, and event types.

// Problem number: [constant name, what Device Manager tells the user].
const PROBLEMS = {
  1: ["CM_PROB_NOT_CONFIGURED", "This device is not configured correctly."],
  2: ["CM_PROB_DEVLOADER_FAILED", "The loader of this device's driver failed."],
  3: ["CM_PROB_OUT_OF_MEMORY",
    "The driver for this device might be damaged, or the system is low on memory or other resources."],
  4: ["CM_PROB_ENTRY_IS_WRONG_TYPE",
    "This device is not working properly: one of its drivers or the registry might be damaged."],
  5: ["CM_PROB_LACKED_ARBITRATOR", "The driver for this device needs a resource that Windows cannot manage."],
  6: ["CM_PROB_BOOT_CONFIG_CONFLICT", "The boot configuration for this device conflicts with other devices."],
  7: ["CM_PROB_FAILED_FILTER", "A filter driver of this device failed."],
  8: ["CM_PROB_DEVLOADER_NOT_FOUND", "The loader of this device's driver is missing."],
  9: ["CM_PROB_INVALID_DATA", "The computer's firmware reports the resources of this device incorrectly."],
  10: ["CM_PROB_FAILED_START", "This device cannot start."],
  11: ["CM_PROB_LIAR", "This device failed."],
  12: ["CM_PROB_NORMAL_CONFLICT", "This device cannot find enough free resources that it can use."],
  13: ["CM_PROB_NOT_VERIFIED", "Windows cannot verify this device's resources."],
  14: ["CM_PROB_NEED_RESTART", "This device cannot work properly until the computer is restarted."],
  15: ["CM_PROB_REENUMERATION", "This device is not working properly: its bus probably has to be enumerated again."],
  16: ["CM_PROB_PARTIAL_LOG_CONF", "Windows cannot identify all the resources this device uses."],
  17: ["CM_PROB_UNKNOWN_RESOURCE", "The driver's information file asks for a resource type that is not known."],
  18: ["CM_PROB_REINSTALL", "The drivers for this device have to be reinstalled."],
  19: ["CM_PROB_REGISTRY", "The registry holds incomplete or damaged configuration information for this device."],
  20: ["CM_PROB_VXDLDR", "The virtual device loader failed."],
  21: ["CM_PROB_WILL_BE_REMOVED", "Windows is removing this device."],
  22: ["CM_PROB_DISABLED", "This device is disabled."],
  23: ["CM_PROB_DEVLOADER_NOT_READY", "The loader of this device's driver is not ready."],
  24: ["CM_PROB_DEVICE_NOT_THERE",
    "This device is not present, is not working properly, or does not have all its drivers installed."],
  25: ["CM_PROB_MOVED", "Windows is still setting up this device."],
  26: ["CM_PROB_TOO_EARLY", "Windows is still setting up this device."],
  27: ["CM_PROB_NO_VALID_LOG_CONF", "Windows cannot find a valid set of resources for this device."],
  28: ["CM_PROB_FAILED_INSTALL", "The drivers for this device are not installed."],
  29: ["CM_PROB_HARDWARE_DISABLED",
    "This device is disabled because its firmware did not give it the resources it needs."],
  30: ["CM_PROB_CANT_SHARE_IRQ", "This device uses an interrupt that another device uses and cannot share."],
  31: ["CM_PROB_FAILED_ADD", "This device is not working properly because Windows cannot load the drivers it needs."],
  32: ["CM_PROB_DISABLED_SERVICE", "A driver (service) for this device has been disabled."],
  33: ["CM_PROB_TRANSLATION_FAILED", "Windows cannot determine which resources this device needs."],
  34: ["CM_PROB_NO_SOFTCONFIG",
    "Windows cannot determine the settings for this device; it has to be configured by hand."],
  35: ["CM_PROB_BIOS_TABLE",
    "The computer's firmware does not have enough information to configure and use this device."],
  36: ["CM_PROB_IRQ_TRANSLATION_FAILED",
    "This device asks for a PCI interrupt but is set up for an ISA interrupt, or the other way round."],
  37: ["CM_PROB_FAILED_DRIVER_ENTRY", "Windows cannot initialize the device driver for this hardware."],
  38: ["CM_PROB_DRIVER_FAILED_PRIOR_UNLOAD",
    "Windows cannot load the device driver because an earlier instance of it is still in memory."],
  39: ["CM_PROB_DRIVER_FAILED_LOAD",
    "Windows cannot load the device driver for this hardware; it may be damaged or missing."],
  40: ["CM_PROB_DRIVER_SERVICE_KEY_INVALID",
    "Windows cannot access this hardware because its driver's service key in the registry is missing or wrong."],
  41: ["CM_PROB_LEGACY_SERVICE_NO_DEVICES", "Windows loaded the device driver but cannot find the hardware device."],
  42: ["CM_PROB_DUPLICATE_DEVICE",
    "Windows cannot load the device driver because a duplicate device is already running."],
  43: ["CM_PROB_FAILED_POST_START", "Windows has stopped this device because it has reported problems."],
  44: ["CM_PROB_HALTED", "An application or service has shut down this hardware device."],
  45: ["CM_PROB_PHANTOM", "This hardware device is not connected to the computer."],
  46: ["CM_PROB_SYSTEM_SHUTDOWN",
    "Windows cannot use this hardware device because the operating system is shutting down."],
  47: ["CM_PROB_HELD_FOR_EJECT",
    "Windows cannot use this hardware device because it has been prepared for safe removal."],
  48: ["CM_PROB_DRIVER_BLOCKED",
    "The software for this device has been blocked from starting because it is known to have problems with Windows."],
  49: ["CM_PROB_REGISTRY_TOO_LARGE", "Windows cannot start new hardware devices because the system hive is too large."],
  50: ["CM_PROB_SETPROPERTIES_FAILED", "Windows cannot apply all of the properties for this device."],
  51: ["CM_PROB_WAITING_ON_DEPENDENCY", "This device is waiting on another device or set of devices to start."],
  52: ["CM_PROB_UNSIGNED_DRIVER", "Windows cannot verify the digital signature of the drivers this device needs."],
  53: ["CM_PROB_USED_BY_DEBUGGER", "This device has been reserved for use by the kernel debugger."],
  54: ["CM_PROB_DEVICE_RESET", "This device has failed and is being reset."],
  55: ["CM_PROB_CONSOLE_LOCKED", "This device cannot start while the console is locked."],
  56: ["CM_PROB_NEED_CLASS_CONFIG", "Windows is still setting up the class configuration of this device."],
  57: ["CM_PROB_GUEST_ASSIGNMENT_FAILED", "This device could not be assigned to a guest virtual machine."],
};

function problemText(code) {
  const known = PROBLEMS[code];
  return known ? known[1] : "Problem number " + code + ", which this page does not know.";
}

function problemName(code) {
  return PROBLEMS[code] ? PROBLEMS[code][0] : "";
}

// Device node status flags (DN_...), bit by bit.
const STATUS_FLAGS = [
  "root enumerated", "driver loaded", "enumerator loaded", "started", "manual", "needs enumeration",
  "not first time", "hardware enumerated", "liar", "has mark", "has problem", "filtered", "moved",
  "disableable", "removable", "private problem", "multifunction parent", "multifunction child",
  "will be removed", "not first time (enumerated)", "stopped, resources free", "rebalance candidate",
  "bad partial", "NT enumerator", "NT driver", "needs locking", "wake-up armed", "APM enumerator",
  "APM driver", "silent install", "hidden in Device Manager", "boot log problem",
];
const DN_STARTED = 0x8;
const DN_HAS_PROBLEM = 0x400;

// Device capabilities (CM_DEVCAP_...), bit by bit.
const CAPABILITY_FLAGS = [
  "lock supported", "eject supported", "removable", "dock device", "unique ID", "silent install",
  "raw device OK", "surprise removal OK", "hardware disabled", "non-dynamic",
];

// The names of the bits set in value, from a table of names by bit.
function flagNames(value, names) {
  const set = [];
  for (let bit = 0; bit < 32; bit++) {
    if (((value >>> bit) & 1) === 0) continue;
    set.push(names[bit] || "bit " + bit);
  }
  return set.join(", ");
}

const SLOTS = ["Basic configuration", "Filtered configuration", "Allocated configuration", "Boot configuration",
  "Forced configuration", "Override configuration"];

const RESOURCE_TYPES = { 1: "Memory Range", 2: "I/O Range", 3: "DMA", 4: "IRQ", 5: "Do not use", 6: "Bus Number",
  7: "Large Memory Range", 0x8000: "Device private", 0x8001: "Device private", 0x8002: "PC Card configuration",
  0x8003: "Multifunction card configuration", 0xFFFF: "Class specific" };

const SERVICE_TYPES = { 0x1: "Kernel driver", 0x2: "File system driver", 0x4: "Adapter", 0x8: "Recognizer driver",
  0x10: "Own process", 0x20: "Shared process" };

function serviceTypeText(type) {
  const interactive = (type & 0x100) !== 0;
  const base = SERVICE_TYPES[type & ~0x100] || hex(type);
  return interactive ? base + ", interactive" : base;
}

const START_TYPES = ["Boot", "System", "Automatic", "Manual", "Disabled"];
const START_AUTOMATIC = 2;

function startTypeText(type) {
  return START_TYPES[type] || String(type);
}

const ERROR_CONTROL = ["Ignore", "Normal", "Severe", "Critical"];

const STATES = ["", "Stopped", "Start pending", "Stop pending", "Running", "Continue pending", "Pause pending",
  "Paused"];
const STATE_RUNNING = 4;

function stateText(state) {
  return STATES[state] || (state === undefined ? "" : String(state));
}

// Event types as Event Viewer shows them: [level, symbol, class].
const EVENT_TYPES = {
  error: ["Error", "\u2716", "error"],
  warning: ["Warning", "!", "warning"],
  information: ["Information", "i", "info"],
  success: ["Information", "i", "info"],
  audit_success: ["Audit Success", "\u2714", "audit-ok"],
  audit_failure: ["Audit Failure", "\u2716", "audit-fail"],
};

function eventLevel(type) {
  return EVENT_TYPES[type] || ["Type " + type, "?", "unknown"];
}

const PROCESSORS = { 0: "x86", 5: "ARM", 6: "Itanium", 9: "x64", 12: "ARM64" };

// The name of a Windows version by its numbers and product type
// (1 workstation, 2 domain controller, 3 server).
function windowsName(major, minor, build, productType) {
  const server = productType === 2 || productType === 3;
  const names = {
    "4.0": ["Windows NT 4.0", "Windows NT Server 4.0"],
    "5.0": ["Windows 2000", "Windows 2000 Server"],
    "5.1": ["Windows XP", "Windows XP"],
    "5.2": ["Windows XP x64", "Windows Server 2003"],
    "6.0": ["Windows Vista", "Windows Server 2008"],
    "6.1": ["Windows 7", "Windows Server 2008 R2"],
    "6.2": ["Windows 8", "Windows Server 2012"],
    "6.3": ["Windows 8.1", "Windows Server 2012 R2"],
    "10.0": [build >= 22000 ? "Windows 11" : "Windows 10", "Windows Server"],
  };
  const known = names[major + "." + minor];
  return known ? known[server ? 1 : 0] : "";
}
