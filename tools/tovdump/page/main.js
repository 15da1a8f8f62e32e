// The page: reads its data, shows the first screen, and builds each other
// view the first time it is chosen.

class DevicesView {
  constructor(report, nav) {
    this.report = report;
    this.panel = el("div", { class: "device-panel", id: "device-panel" },
      el("p", { class: "sub" }, "Select a device to see its details."));
    this.tree = new DeviceTree(report.devices, (i) => {
      clear(this.panel).append(renderDeviceDetails(report, i, nav));
      this.panel.scrollTop = 0;
    });
    this.element = el("div", { id: "devices", class: "split" }, this.tree.element, this.panel);
    if (!report.devices.count) this.tree.list.append(el("p", { class: "sub" }, "The report holds no devices."));
  }

  open(i) { this.tree.reveal(i); }
}

function damageBanner(report) {
  const bad = report.streams.filter((s) => s.status === "missing" || s.status === "failed");
  if (!bad.length && !report.fileError) return "";
  return el("div", { class: "banner bad", id: "damage" },
    report.fileError ? "This file could not be read as a report: " + report.fileError
      : "This report is damaged: " + bad.map((s) => s.name + " " + (s.status === "missing" ? "is missing" : "failed"))
        .join(", ") + ". What loaded is shown; the first screen says what failed.");
}

class ReportView {
  constructor(report) {
    this.report = report;
    this.views = {};
    this.nav = {
      openDevice: (i) => this.show("devices").open(i),
      openService: (i) => this.show("services").open(i),
      openEvent: (view) => this.show("events").open(view),
    };
    this.makers = {
      overview: () => ({ element: renderOverview(report, this.nav) }),
      devices: () => new DevicesView(report, this.nav),
      resources: () => ({ element: renderResources(report, this.nav) }),
      services: () => new ServicesView(report, this.nav),
      events: () => new EventsView(report),
    };
    const events = report.logs.reduce((n, log) => n + log.events.length, 0);
    const titles = { overview: "Overview", devices: "Devices (" + report.devices.count.toLocaleString("en") + ")",
      resources: "Resources", services: "Services (" + report.services.length + ")", events: "Events (" + events + ")" };
    this.tabs = {};
    const tabs = el("nav", { class: "tabs", role: "tablist" }, Object.keys(this.makers).map((name) => {
      this.tabs[name] = el("button", { type: "button", role: "tab", id: "tab-" + name, onclick: () => this.show(name) },
        titles[name]);
      return this.tabs[name];
    }));
    this.main = el("main");
    document.body.append(
      el("header", null, el("h1", null, report.computerName || "Report", el("span", { class: "file" }, report.file)), tabs),
      damageBanner(report), this.main);
    document.title = (report.computerName ? report.computerName + " \u2014 " : "") + "tov report";
    this.show("overview");
  }

  show(name) {
    if (!this.views[name]) {
      this.views[name] = this.makers[name]();
      this.main.append(this.views[name].element);
    }
    for (const [other, view] of Object.entries(this.views)) view.element.hidden = other !== name;
    for (const [other, tab] of Object.entries(this.tabs)) tab.setAttribute("aria-selected", String(other === name));
    this.current = name;
    return this.views[name];
  }
}

// The marks "tov:data" (the data read) and "tov:shown" (the first screen
// built) time the page's own work for the benchmark.
function start() {
  let data;
  try {
    data = JSON.parse(document.getElementById("report-data").textContent);
    performance.mark("tov:data");
  } catch (e) {
    document.body.append(el("p", { class: "banner bad" }, "The page's data cannot be read: " + e.message));
    document.body.dataset.state = "error";
    return;
  }
  if (data.kind === "diff") {
    document.title = "Differences \u2014 tov reports";
    document.body.append(el("header", null, el("h1", null, "Differences between two reports")),
      el("main", null, renderDiff(data)));
  } else {
    new ReportView(new Report(data));
  }
  performance.mark("tov:shown");
  document.body.dataset.state = "ready";
}

start();
