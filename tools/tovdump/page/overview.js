// The first screen: the computer, and every problem the report shows
// without a click (devices with a problem, automatic services that are not
// running, recent errors of each log, streams of the file that failed).

const DAY_SECONDS = 86400;
const OVERVIEW_ROWS = 50;

function isNotCaptured(log) {
  return !log.record || (log.record.time_captured === "1970-01-01T00:00:00Z" && log.events.length === 0);
}

function osText(version) {
  if (!version || version.major_version === undefined) return "";
  const name = windowsName(version.major_version, version.minor_version, version.build_number, version.product_type);
  const numbers = version.major_version + "." + version.minor_version + ", build " + version.build_number;
  return (name ? name + " (" + numbers + ")" : "Windows version " + numbers) +
    (version.csd_version ? ", " + version.csd_version : "");
}

function processorText(info) {
  if (!info || info.number_of_processors === undefined) return "";
  const kind = PROCESSORS[info.processor_architecture] || "architecture " + info.processor_architecture;
  const detail = info.processor_level !== undefined
    ? " (level " + info.processor_level + ", revision " + hex(info.processor_revision, 4) + ")" : "";
  return info.number_of_processors + " \u00d7 " + kind + detail;
}

function captureText(report, log) {
  const stream = report.streams.find((s) => s.name === log.stream);
  if (!log.record) return stream.status === "absent" ? "not in this page" : "stream " + stream.status;
  if (isNotCaptured(log)) return "not captured";
  return [utcTime(log.record.time_captured), el("span", { class: "sub" }, " \u2014 " + localTime(log.record.time_captured))];
}

function computerCard(report) {
  const system = report.system || {};
  const version = system.version_info || {};
  const info = system.system_info || {};
  return el("section", { class: "card", id: "computer" },
    el("h2", null, "Computer"),
    fieldList([
      ["Name", system.computer_name || ""],
      ["Operating system", osText(version)],
      ["Processors", processorText(info)],
      ["Windows directory", system.windows_dir || ""],
      ...report.logs.map((log) => [log.name + " log captured", captureText(report, log)]),
    ]));
}

function countsCard(report) {
  const devices = report.devices;
  let problems = 0;
  for (let i = 0; i < devices.count; i++) if (devices.problem(i)) problems++;
  const running = report.services.filter((s) => s.status && s.status.current_state === STATE_RUNNING).length;
  return el("section", { class: "card", id: "counts" },
    el("h2", null, "In this report"),
    fieldList([
      ["Devices", plural(devices.count, "device") + (problems ? ", " + problems + " with a problem" : "")],
      ["Services", plural(report.services.length, "service") + ", " + running + " running"],
      ...report.logs.map((log) => [log.name + " log", plural(log.events.length, "event")]),
    ]));
}

// A table of rows, at most OVERVIEW_ROWS at first; "none" when empty.
function problemTable(id, title, headers, items, row, none) {
  const section = el("div", { class: "problem-group", id }, el("h3", null, title + " (" + items.length + ")"));
  if (!items.length) return appendAll(section, [el("p", { class: "ok" }, none)]);
  const body = el("tbody");
  section.append(el("table", { class: "grid" }, el("thead", null, el("tr", null, headers.map((h) => el("th", null, h)))),
    body));
  renderChunked(body, items, row, OVERVIEW_ROWS);
  return section;
}

function deviceProblems(report, nav) {
  const devices = report.devices;
  const rows = [];
  for (let i = 0; i < devices.count; i++) if (devices.problem(i)) rows.push(i);
  return problemTable("problem-devices", "Devices with a problem", ["Device", "Instance ID", "Problem"], rows,
    (i) => el("tr", null,
      el("td", null, deviceMark(devices, i), link(devices.name(i), () => nav.openDevice(i))),
      el("td", { class: "mono" }, devices.get(i, "device_id")),
      el("td", null, el("b", null, "Code " + devices.problem(i) + ": "), problemText(devices.problem(i)))),
    "No device has a problem code.");
}

function serviceProblems(report, nav) {
  const rows = [];
  report.services.forEach((s, i) => {
    if (s.start_type === START_AUTOMATIC && s.status && s.status.current_state !== STATE_RUNNING) rows.push(i);
  });
  return problemTable("problem-services", "Automatic services that are not running",
    ["Service", "Display name", "State", "Exit code"], rows,
    (i) => {
      const s = report.services[i];
      const code = s.status.win32_exit_code;
      return el("tr", null,
        el("td", null, link(s.service_name, () => nav.openService(i))),
        el("td", null, s.display_name),
        el("td", null, stateText(s.status.current_state)),
        el("td", null, code === undefined || code === 0 ? "" : code === 1066
          ? "service-specific " + s.status.service_specific_exit_code : String(code)));
    },
    "Every service that starts automatically is running.");
}

function recentErrors(report, nav) {
  const rows = [];
  report.logs.forEach((log) => {
    if (isNotCaptured(log)) return;
    const captured = Date.parse(log.record.time_captured) / 1000;
    logEvents(log).forEach((view) => {
      const at = Date.parse(view.time) / 1000;
      if (view.type === "error" && at <= captured && at >= captured - DAY_SECONDS) rows.push(view);
    });
  });
  return problemTable("problem-events", "Errors in the 24 hours before each log was captured",
    ["Log", "Time", "Source", "Event ID", "Description"], rows,
    (view) => el("tr", null,
      el("td", null, view.log.name),
      el("td", null, timeCell(view.time)),
      el("td", null, view.source),
      el("td", null, String(view.id)),
      el("td", null, link(firstLine(view.message) || "(no description)", () => nav.openEvent(view)))),
    "No errors in the logs' last 24 hours.");
}

function fileProblems(report) {
  const bad = report.streams.filter((s) => s.status !== "loaded" && s.status !== "absent");
  const absent = report.streams.filter((s) => s.status === "absent");
  const section = el("div", { class: "problem-group", id: "problem-streams" },
    el("h3", null, "Report file (" + bad.length + (report.fileError ? " and the file itself" : "") + ")"));
  if (report.fileError) section.append(el("p", { class: "bad" }, "The file could not be read: " + report.fileError));
  if (!bad.length && !report.fileError) {
    section.append(el("p", { class: "ok" }, absent.length ? "The streams in this page loaded." : "All five streams loaded."));
  }
  // A page of one stream (--stream) leaves the others out.
  if (absent.length && !report.fileError) {
    section.append(el("p", { class: "sub" }, "Not in this page: " + absent.map((s) => s.name).join(", ") + "."));
  }
  if (bad.length) {
    section.append(el("ul", { class: "plain" }, bad.map((s) => el("li", null,
      el("b", null, s.name + " " + (s.status === "missing" ? "is missing" : "failed to load") + ": "), s.error || ""))));
  }
  return section;
}

function renderOverview(report, nav) {
  return el("div", { id: "overview" },
    el("div", { class: "cards" }, computerCard(report), countsCard(report)),
    el("section", { class: "card", id: "problems" },
      el("h2", null, "Problems"),
      deviceProblems(report, nav),
      serviceProblems(report, nav),
      recentErrors(report, nav),
      fileProblems(report)));
}
