// The resources assigned to all devices, by type (IRQ, DMA, I/O, memory),
// each with the devices that hold it; overlaps are marked: as sharing where
// the holders say so (an interrupt every holder marks shareable) or where one
// holder lies below the other (a bus passing a range on to its device), and
// as a conflict otherwise.

const ALLOCATED = 2;
const BOOT = 3;

// One assigned resource of one device: a range [from, to] of BigInts.
function assignedResources(devices) {
  const found = { irq: [], dma: [], io_port: [], memory: [] };
  for (let i = 0; i < devices.count; i++) {
    const confs = devices.configurations(i);
    // A device that was given no resources may still hold those its
    // firmware set up when the computer started.
    const slot = confs.some((c) => c.slot === ALLOCATED) ? ALLOCATED : BOOT;
    for (const conf of confs) {
      if (conf.slot !== slot) continue;
      for (const res of conf.res_des) {
        const data = res.data || {};
        const list = found[data.kind];
        if (!list) continue;
        let from, to;
        try {
          if (data.kind === "irq") from = to = BigInt(data.irq);
          else if (data.kind === "dma") from = to = BigInt(data.channel);
          else [from, to] = [BigInt(data.alloc_base), BigInt(data.alloc_end)];
        } catch (e) {
          continue;  // the descriptor is cut short: nothing to place
        }
        list.push({ device: i, from, to, shareable: (Number(data.flags) & 1) === 1, boot: slot === BOOT, res });
      }
    }
  }
  return found;
}

// Marks each resource that overlaps another device's: "shared" or "conflict".
function markOverlaps(list, devices, kind) {
  list.sort((a, b) => (a.from < b.from ? -1 : a.from > b.from ? 1 : a.device - b.device));
  const open = [];  // earlier resources whose range reaches the current one
  for (const item of list) {
    for (let k = open.length - 1; k >= 0; k--) if (open[k].to < item.from) open.splice(k, 1);
    for (const other of open) {
      if (other.device === item.device) continue;
      const shared = kind === "irq" ? item.shareable && other.shareable
        : kind !== "dma" && (devices.isAncestor(item.device, other.device) || devices.isAncestor(other.device, item.device));
      const mark = shared ? "shared" : "conflict";
      for (const x of [item, other]) if (x.mark !== "conflict") x.mark = mark;
      (item.with || (item.with = new Set())).add(other.device);
      (other.with || (other.with = new Set())).add(item.device);
    }
    open.push(item);
  }
}

function settingText(item, kind) {
  if (kind === "irq" || kind === "dma") return String(item.from);
  const digits = kind === "io_port" ? 4 : 8;
  return hex(item.from, digits) + " \u2013 " + hex(item.to, digits);
}

function renderResources(report, nav) {
  const devices = report.devices;
  const found = assignedResources(devices);
  const groups = [["irq", "IRQ"], ["dma", "DMA"], ["io_port", "I/O"], ["memory", "Memory"]];
  let conflicts = 0, shared = 0;
  for (const [kind] of groups) {
    markOverlaps(found[kind], devices, kind);
    for (const item of found[kind]) {
      if (item.mark === "conflict") conflicts++;
      else if (item.mark === "shared") shared++;
    }
  }
  const view = el("div", { id: "resources" },
    el("p", { class: "intro" }, "The resources assigned to the devices (a device's boot configuration where it was " +
      "assigned none), by type. " + plural(conflicts, "resource") + " in conflict, " + shared + " shared."));
  for (const [kind, title] of groups) {
    const list = found[kind];
    const body = el("tbody");
    view.append(el("section", { class: "card", id: "resources-" + kind },
      el("h2", null, title + " (" + list.length + ")"),
      list.length ? el("table", { class: "grid" },
        el("thead", null, el("tr", null, el("th", null, "Resource"), el("th", null, "Device"), el("th", null, "Class"),
          el("th", null, "Conflicts / sharing"))), body) : el("p", { class: "sub" }, "None assigned.")));
    renderChunked(body, list, (item) => el("tr", { class: item.mark || null },
      el("td", { class: "mono" }, settingText(item, kind), item.boot ? el("span", { class: "sub" }, " (boot)") : ""),
      el("td", null, deviceMark(devices, item.device), link(devices.name(item.device), () => nav.openDevice(item.device))),
      el("td", null, devices.get(item.device, "class_name")),
      el("td", null, item.mark ? [el("span", { class: "chip " + item.mark }, item.mark), " with ",
        [...item.with].map((d, n) => [n ? ", " : "", link(devices.name(d), () => nav.openDevice(d))])] : "")));
  }
  return view;
}
