// A device's details, every stored field, grouped as Device Manager groups
// them: general, driver (with the setup class), details, resources.

function deviceStatusText(devices, i) {
  const problem = devices.problem(i);
  if (problem) return "Code " + problem + ": " + problemText(problem);
  const status = Number(devices.get(i, "status")) || 0;
  if (!status) return "The device's status was not read.";
  if (status & DN_STARTED) return "This device is working properly.";
  return "This device is not started.";
}

function flagsText(value, names) {
  const number = Number(value) || 0;
  return number ? hex(number, 8) + " \u2014 " + flagNames(number, names) : "0";
}

function pciText(devices, i) {
  const word = Number(devices.get(i, "pci_address")) || 0;
  if (String(devices.get(i, "enumerator_name")).toUpperCase() !== "PCI") return "";
  return "bus " + (word >> 8) + ", device " + ((word >> 3) & 31) + ", function " + (word & 7);
}

function serviceLink(report, name, nav) {
  if (!name) return "";
  const at = report.service(name);
  return at < 0 ? el("span", null, name, el("span", { class: "sub" }, " (not in the report's services)"))
    : link(name, () => nav.openService(at), "Show this service");
}

// The setting of one resource descriptor, as Device Manager words it:
// assigned ranges and numbers, or for a requirement, the ranges it accepts.
function resourceSetting(res) {
  const data = res.data || {};
  const digits = data.kind === "io_port" ? 4 : 8;
  const range = (from, to) => hex(from, digits) + " \u2013 " + hex(to, digits);
  const ranges = data.ranges || [];
  if (res.requirements && ranges.length) {
    return el("ul", { class: "plain" }, ranges.map((r) => el("li", null,
      data.kind === "irq" || data.kind === "dma" ? r.min + " \u2013 " + r.max
        : range(r.min, r.max) + ", length " + hex(r.bytes !== undefined ? r.bytes : r.ports) + ", alignment " +
          hex(r.align))));
  }
  switch (data.kind) {
    case "memory":
    case "io_port":
      return range(data.alloc_base, data.alloc_end);
    case "irq":
      return data.irq + ((data.flags & 1) ? " (shared)" : " (exclusive)");
    case "dma":
      return String(data.channel);
    default:
      return el("span", { class: "sub" }, res.data_size + " bytes, shown below");
  }
}

// The raw bytes of a descriptor open in a row of their own below it.
function rawBytesToggle(res, dumpRow) {
  const button = el("button", { type: "button", class: "link raw-toggle", "aria-expanded": "false" },
    "Show " + res.data_size + " bytes");
  button.addEventListener("click", () => {
    if (!dumpRow.firstChild.firstChild) dumpRow.firstChild.append(hexDump(res.data.hex));
    dumpRow.hidden = !dumpRow.hidden;
    button.setAttribute("aria-expanded", String(!dumpRow.hidden));
    button.textContent = (dumpRow.hidden ? "Show " : "Hide ") + res.data_size + " bytes";
  });
  return button;
}

function resourceTable(configuration) {
  const body = el("tbody");
  for (const res of configuration.res_des) {
    const dumpRow = el("tr", { class: "raw-row", hidden: true }, el("td", { colspan: 3 }));
    body.append(el("tr", null,
      el("td", null, RESOURCE_TYPES[res.res_type] || "Type " + hex(res.res_type)),
      el("td", null, resourceSetting(res)),
      el("td", null, res.data ? rawBytesToggle(res, dumpRow) : "none")), dumpRow);
  }
  return el("table", { class: "grid resources" },
    el("thead", null, el("tr", null, el("th", null, "Resource type"), el("th", null, "Setting"), el("th", null, "Data"))),
    body);
}

function resourcesSection(devices, i) {
  const configurations = devices.configurations(i);
  const section = el("section", { class: "group", id: "device-resources" }, el("h3", null, "Resources"));
  if (!configurations.length) return appendAll(section, [el("p", { class: "sub" }, "The device has no configurations.")]);
  for (const conf of configurations) {
    section.append(el("h4", null, SLOTS[conf.slot] || "Configuration " + conf.slot,
      el("span", { class: "sub" }, " \u2014 priority " + hex(conf.priority) +
        (conf.slot <= 1 || conf.slot === 5 ? ", a list of requirements" : ", resources assigned"))),
    resourceTable(conf));
  }
  return section;
}

function group(id, title, rows) {
  return el("section", { class: "group", id }, el("h3", null, title), fieldList(rows));
}

function renderDeviceDetails(report, i, nav) {
  const devices = report.devices;
  const get = (key) => devices.get(i, key);
  const problem = devices.problem(i);
  const parent = devices.parent(i);
  return el("div", { class: "device-details" },
    el("h2", null, deviceMark(devices, i), " ", devices.name(i)),
    el("p", { class: "mono sub" }, get("device_id")),
    el("p", { class: problem ? "status bad" : "status" }, deviceStatusText(devices, i)),
    group("device-general", "General", [
      ["Device type", get("class_desc") || get("class_name")],
      ["Manufacturer", get("mfg")],
      ["Location", get("location_info")],
      ["Description", get("device_desc")],
      ["Friendly name", get("friendly_name")],
      ["Parent", parent >= 0 ? link(devices.name(parent), () => nav.openDevice(parent)) : ""],
      ["Status", flagsText(get("status"), STATUS_FLAGS)],
      ["Problem", problem ? problem + " (" + problemName(problem) + ")" : "0"],
    ]),
    group("device-driver", "Driver", [
      ["Provider", get("provider_name")],
      ["INF file", get("inf_path")],
      ["INF section", get("inf_section")],
      ["Driver key", get("driver_key")],
      ["Service", serviceLink(report, get("service"), nav)],
      ["Service image", get("service_path")],
      ["Driver files", lineList(get("driver_files"))],
      ["Upper filters", lineList(get("upper_filters"))],
      ["Lower filters", lineList(get("lower_filters"))],
      ["Co-installers", lineList(get("co_installers"))],
      ["Installer", get("installer")],
      ["Property pages", get("enum_prop_pages")],
      ["Class", get("class_name")],
      ["Class description", get("class_desc")],
      ["Class GUID", get("class_guid")],
      ["Class GUID (binary)", get("guid_class")],
      ["Class installer", get("class_installer")],
      ["Class co-installers", lineList(get("class_co_installers"))],
      ["Class property pages", get("class_enum_prop_pages")],
      ["Class troubleshooter", get("class_trouble_shooter")],
      ["Class upper filters", lineList(get("class_upper_filters"))],
      ["Class lower filters", lineList(get("class_lower_filters"))],
    ]),
    group("device-details-ids", "Details", [
      ["Hardware IDs", lineList(get("hardware_ids"))],
      ["Compatible IDs", lineList(get("compatible_ids"))],
      ["Enumerator", get("enumerator_name")],
      ["Physical device object", get("pdo_name")],
      ["Bus address", hex(get("address"))],
      ["PCI location", pciText(devices, i)],
      ["UI number", String(get("ui_number"))],
      ["Capabilities", flagsText(get("capabilities"), CAPABILITY_FLAGS)],
      ["Characteristics", hex(get("characteristics"), 8)],
      ["Device reference", hex(get("device_reference"))],
      ["Device node", hex(get("dev_inst")) + " (parent " + hex(get("parent")) + ", sibling " + hex(get("sibling")) +
        ", child " + hex(get("child")) + ")"],
    ]),
    resourcesSection(devices, i));
}
