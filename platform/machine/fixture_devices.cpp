// The "devices" section of a machine fixture: the device-node tree with its
// properties, status and configurations, the setup classes and the driver
// packages.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/fixture_sections.h"

namespace tov::machine {

namespace {

const NamedValue kProperties[] = {
    {"DEVICEDESC", CM_DRP_DEVICEDESC},
    {"HARDWAREID", CM_DRP_HARDWAREID},
    {"COMPATIBLEIDS", CM_DRP_COMPATIBLEIDS},
    {"SERVICE", CM_DRP_SERVICE},
    {"CLASS", CM_DRP_CLASS},
    {"CLASSGUID", CM_DRP_CLASSGUID},
    {"DRIVER", CM_DRP_DRIVER},
    {"CONFIGFLAGS", CM_DRP_CONFIGFLAGS},
    {"MFG", CM_DRP_MFG},
    {"FRIENDLYNAME", CM_DRP_FRIENDLYNAME},
    {"LOCATION_INFORMATION", CM_DRP_LOCATION_INFORMATION},
    {"PHYSICAL_DEVICE_OBJECT_NAME", CM_DRP_PHYSICAL_DEVICE_OBJECT_NAME},
    {"CAPABILITIES", CM_DRP_CAPABILITIES},
    {"UI_NUMBER", CM_DRP_UI_NUMBER},
    {"UPPERFILTERS", CM_DRP_UPPERFILTERS},
    {"LOWERFILTERS", CM_DRP_LOWERFILTERS},
    {"BUSTYPEGUID", CM_DRP_BUSTYPEGUID},
    {"LEGACYBUSTYPE", CM_DRP_LEGACYBUSTYPE},
    {"BUSNUMBER", CM_DRP_BUSNUMBER},
    {"ENUMERATOR_NAME", CM_DRP_ENUMERATOR_NAME},
    {"CHARACTERISTICS", CM_DRP_CHARACTERISTICS},
    {"ADDRESS", CM_DRP_ADDRESS},
};

const NamedValue kConfigurationTypes[] = {
    {"BASIC", BASIC_LOG_CONF},   {"FILTERED", FILTERED_LOG_CONF}, {"ALLOC", ALLOC_LOG_CONF},
    {"BOOT", BOOT_LOG_CONF},     {"FORCED", FORCED_LOG_CONF},     {"OVERRIDE", OVERRIDE_LOG_CONF},
};

const NamedValue kResourceTypes[] = {
    {"MEM", ResType_Mem},
    {"IO", ResType_IO},
    {"DMA", ResType_DMA},
    {"IRQ", ResType_IRQ},
    {"BUSNUMBER", ResType_BusNumber},
    {"MEMLARGE", ResType_MemLarge},
    {"CLASSSPECIFIC", ResType_ClassSpecific},
    {"DEVICEPRIVATE", ResType_DevicePrivate},
};

// A property by its name without "CM_DRP_", or by its number as decimal text.
ULONG PropertyCode(const std::string& name, const FixtureNode& node) {
  // Names are compared exactly as written, so case matters and a name with the CM_DRP_ prefix is
  // not found.
  for (const NamedValue& entry : kProperties) {
    if (name == entry.name) return entry.value;
  }
  // Only decimal digits, at most three, so stoul cannot throw or overflow: "7" or "007" gives 7
  // when that lies between CM_DRP_MIN and CM_DRP_MAX, while "0007" or "-7" is reported as unknown.
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() < 4) {
    ULONG code = static_cast<ULONG>(std::stoul(name));
    if (code >= CM_DRP_MIN && code <= CM_DRP_MAX) return code;
  }
  node.Fail("unknown device property \"" + name + "\"");
}

// A text is REG_SZ, a number REG_DWORD; { "type": <registry type number>,
// "hex": "..." } stores any type's bytes exactly.
void ParseProperty(const std::string& name, const FixtureNode& value, DeviceNode& node) {
  ULONG code = PropertyCode(name, value);
  // The JSON kind chooses the stored type. A string is converted to the machine's code page and
  // stored with a NUL. A number must fit in 32 bits for REG_DWORD. Anything else must be the
  // type-and-hex object, whose bytes are stored unchanged.
  if (value.Json().is_string()) {
    node.Prop(code, value.Text());
  } else if (value.Json().is_number()) {
    node.PropDword(code, value.Uint32());
  } else {
    value.AllowOnly({"type", "hex"});
    auto type = value.Find("type");
    auto hex = value.Find("hex");
    // Both members are required; a boolean, null or array never gets here, since AllowOnly already
    // fails for anything but an object.
    if (!type || !hex) value.Fail("a property is a text, a number, or { \"type\", \"hex\" }");
    node.PropRaw(code, type->Uint32(), hex->Hex());
  }
}

void ParseConfiguration(const FixtureNode& body, DeviceNode& node) {
  body.AllowOnly({"type", "priority", "resources"});
  auto type = body.Find("type");
  if (!type) body.Fail("a configuration needs a \"type\"");
  auto priority = body.Find("priority");
  // The type is a name from kConfigurationTypes or any 32-bit number; the priority, when given, is
  // any 32-bit number, and LCPRI_NORMAL otherwise.
  LogConfig& conf = node.LogConf(type->Named(kConfigurationTypes, "configuration type"),
                                 priority ? priority->Uint32() : LCPRI_NORMAL);
  auto resources = body.Find("resources");
  // A configuration without resources is kept with no descriptors.
  if (!resources) return;
  for (const FixtureNode& resource : resources->Elements()) {
    resource.AllowOnly({"type", "hex", "unreadableSize"});
    auto res_type = resource.Find("type");
    if (!res_type) resource.Fail("a resource needs a \"type\"");
    RESOURCEID id = res_type->Named(kResourceTypes, "resource type");
    auto hex = resource.Find("hex");
    auto unreadable = resource.Find("unreadableSize");
    // Exactly one of the two must be present, so neither or both fails; an empty hex string gives
    // a descriptor of data size 0.
    if (hex.has_value() == unreadable.has_value()) {
      resource.Fail("a resource needs either \"hex\" or \"unreadableSize\"");
    }
    if (hex) {
      conf.Res(id, hex->Hex());
    } else {
      conf.UnreadableRes(id, unreadable->Uint32());
    }
  }
}

// Fills `node` from `body`'s own members; ParseTree adds its children.
void ParseNodeFields(const FixtureNode& body, DeviceNode& node) {
  body.AllowOnly({"id", "properties", "status", "problem", "noStatus", "configurations",
                  "children"});
  if (auto properties = body.Find("properties")) {
    for (const auto& [name, value] : properties->Members()) ParseProperty(name, value, node);
  }
  auto status = body.Find("status");
  auto problem = body.Find("problem");
  // Either member alone still sets both values. {"problem": 28} keeps the node's current flags,
  // which on a fresh node are DN_DRIVER_LOADED | DN_STARTED, and sets problem 28. {"status": 8}
  // alone sets the problem to 0.
  if (status || problem) {
    ULONG flags = status ? status->Uint32() : node.StatusAndProblem()->first;
    node.Status(flags, problem ? problem->Uint32() : 0);
  }
  // Read after status and problem, so noStatus true overrides them; false leaves them as set.
  if (auto no_status = body.Find("noStatus")) {
    if (no_status->Flag()) node.NoStatus();
  }
  if (auto configurations = body.Find("configurations")) {
    for (const FixtureNode& conf : configurations->Elements()) ParseConfiguration(conf, node);
  }
}

DeviceNode& AddChild(const FixtureNode& body, DeviceNode& parent) {
  // The id is read with Text, so it is converted to the machine's code page. A
  // std::invalid_argument raised while the child is created becomes a failure at this node's path.
  auto id = body.Find("id");
  if (!id) body.Fail("a device node needs an \"id\"");
  try {
    return parent.Child(id->Text());
  } catch (const std::invalid_argument& e) {
    body.Fail(e.what());  // another node has this instance ID
  }
}

// Fills `root` from `body` and adds the tree below it, in document order,
// each node filled before the next is added. The walk keeps its own stack of
// the levels it is in rather than recursing: a fixture may nest deeper than
// the C++ stack allows.
void ParseTree(const FixtureNode& body, DeviceNode& root) {
  struct Level {
    std::vector<FixtureNode> children;
    size_t next;
    DeviceNode* parent;
  };
  std::vector<Level> levels;
  auto enter = [&levels](const FixtureNode& node_body, DeviceNode& node) {
    ParseNodeFields(node_body, node);
    if (auto children = node_body.Find("children")) {
      // The children become a new level; they are visited only after this node's own fields are
      // filled.
      levels.push_back(Level{children->Elements(), 0, &node});
    }
  };
  enter(body, root);
  while (!levels.empty()) {
    Level& top = levels.back();
    // A level whose children have all been visited is left; the walk ends once the root's level is
    // gone, or at once if the root has no children.
    if (top.next == top.children.size()) {
      levels.pop_back();
      continue;
    }
    // Trace: for a root with children [A, B], where A has child [C], the walk adds and fills A,
    // then C, then B.
    FixtureNode child = top.children[top.next++];
    enter(child, AddChild(child, *top.parent));  // may add a level: `top` is not used after
  }
}

void ParseClass(const std::string& guid, const FixtureNode& body, DeviceModel& devices) {
  body.AllowOnly({"name", "characteristics"});
  SetupClass* found = nullptr;
  try {
    // The GUID is the member name, converted like any text; an invalid_argument from Class becomes
    // this message at the class's path.
    found = &devices.Class(guid);
  } catch (const std::invalid_argument&) {
    body.Fail("a class is named by its braced GUID");
  }
  SetupClass& setup_class = *found;
  // Only the members present are set; an absent one leaves the class as it was.
  if (auto name = body.Find("name")) setup_class.Name(name->Text());
  if (auto characteristics = body.Find("characteristics")) {
    setup_class.Characteristics(characteristics->Uint32());
  }
}

void ParseDriver(const FixtureNode& body, DeviceModel& devices) {
  body.AllowOnly({"inf", "description", "manufacturer", "provider", "files",
                  "excludedFromSelect", "refusesInstallFiles"});
  auto inf = body.Find("inf");
  if (!inf) body.Fail("a driver needs its \"inf\"");
  // One package is added per array element, in file order, before its other members are read.
  DriverPackage& driver = devices.AddDriver(inf->Text());
  if (auto n = body.Find("description")) driver.Description(n->Text());
  if (auto n = body.Find("manufacturer")) driver.Manufacturer(n->Text());
  if (auto n = body.Find("provider")) driver.Provider(n->Text());
  if (auto files = body.Find("files")) {
    for (const FixtureNode& file : files->Elements()) driver.File(file.Text());
  }
  if (auto n = body.Find("excludedFromSelect")) {
    // A false flag is accepted and changes nothing.
    if (n->Flag()) driver.ExcludedFromSelect();
  }
  if (auto n = body.Find("refusesInstallFiles")) {
    if (n->Flag()) driver.RefusesInstallFiles();
  }
}

}  // namespace

void ParseDevicesSection(const FixtureNode& section, Machine& machine) {
  section.AllowOnly({"version", "globalState", "root", "classes", "drivers"});
  DeviceModel& devices = machine.Devices();
  if (auto n = section.Find("version")) {
    uint32_t version = n->Uint32();
    // Read as up to 32 bits, then limited to 16, so 65535 is the largest version accepted.
    if (version > 0xFFFF) n->Fail("a version is a 16-bit number");
    devices.Version(static_cast<WORD>(version));
  }
  if (auto n = section.Find("globalState")) devices.GlobalState(n->Uint32());
  // The root's id is checked here, before Root creates the node that ParseTree fills; each child's
  // id is checked in AddChild.
  if (auto root = section.Find("root")) {
    auto id = root->Find("id");
    if (!id) root->Fail("a device node needs an \"id\"");
    ParseTree(*root, devices.Root(id->Text()));
  }
  if (auto classes = section.Find("classes")) {
    for (const auto& [guid, body] : classes->Members()) ParseClass(guid, body, devices);
  }
  if (auto drivers = section.Find("drivers")) {
    for (const FixtureNode& driver : drivers->Elements()) ParseDriver(driver, devices);
  }
}

}  // namespace tov::machine
