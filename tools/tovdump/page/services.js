// The services list: sortable by any column, filterable by each; a row opens
// the service's details, whose dependencies link to those services and which
// names the devices the service drives.

const SERVICE_COLUMNS = [
  { key: "name", title: "Name", value: (s) => s.service_name },
  { key: "display", title: "Display name", value: (s) => s.display_name },
  { key: "type", title: "Type", value: (s) => serviceTypeText(s.service_type), choose: true },
  { key: "start", title: "Startup type", value: (s) => startTypeText(s.start_type), choose: true },
  { key: "state", title: "State", value: (s) => (s.status ? stateText(s.status.current_state) : ""), choose: true },
  { key: "account", title: "Log on as", value: (s) => s.service_start_name },
  { key: "path", title: "Image path", value: (s) => s.binary_path_name },
  { key: "version", title: "File version", value: (s) => (s.ver_info ? s.ver_info.file_version : "") },
  { key: "company", title: "Company", value: (s) => (s.ver_info ? s.ver_info.company_name : "") },
];

const VERSION_FIELDS = [["file_name", "File"], ["file_version", "File version"], ["product_name", "Product"],
  ["product_version", "Product version"], ["company_name", "Company"], ["file_description", "Description"],
  ["internal_name", "Internal name"], ["original_filename", "Original file name"],
  ["legal_copyright", "Copyright"], ["legal_trademarks", "Trademarks"], ["comments", "Comments"],
  ["private_build", "Private build"], ["special_build", "Special build"]];

class ServicesView {
  constructor(report, nav) {
    this.report = report;
    this.nav = nav;
    this.sortBy = 0;
    this.descending = false;
    this.filters = SERVICE_COLUMNS.map(() => "");
    this.body = el("tbody");
    this.count = el("p", { class: "intro" });
    this.filterInputs = SERVICE_COLUMNS.map((column, c) => this.filterInput(column, c));
    this.headers = SERVICE_COLUMNS.map((column, c) =>
      el("th", { class: "sortable", onclick: () => this.sort(c), title: "Sort by " + column.title.toLowerCase() },
        column.title));
    this.element = el("div", { id: "services" }, this.count,
      el("table", { class: "grid services" },
        el("thead", null, el("tr", null, this.headers), el("tr", { class: "filters" },
          this.filterInputs.map((input) => el("th", null, input)))),
        this.body));
    this.render();
  }

  filterInput(column, c) {
    const onchange = (e) => { this.filters[c] = e.target.value; this.render(); };
    if (!column.choose) {
      return el("input", { type: "search", placeholder: "Filter", "aria-label": "Filter by " + column.title,
        oninput: onchange });
    }
    const values = [...new Set(this.report.services.map(column.value))].sort();
    return el("select", { "aria-label": "Filter by " + column.title, onchange },
      el("option", { value: "" }, "All"), values.map((v) => el("option", { value: v }, v)));
  }

  sort(c) {
    this.descending = this.sortBy === c ? !this.descending : false;
    this.sortBy = c;
    this.render();
  }

  shown() {
    const services = this.report.services;
    const column = SERVICE_COLUMNS[this.sortBy];
    const rows = services.map((s, i) => i).filter((i) => SERVICE_COLUMNS.every((col, c) => {
      const filter = this.filters[c];
      if (!filter) return true;
      const value = String(col.value(services[i]) || "");
      return col.choose ? value === filter : value.toLowerCase().includes(filter.toLowerCase());
    }));
    rows.sort((a, b) => String(column.value(services[a]) || "").localeCompare(String(column.value(services[b]) || ""),
      "en", { sensitivity: "base" }) || a - b);
    return this.descending ? rows.reverse() : rows;
  }

  render() {
    const rows = this.shown();
    this.headers.forEach((th, c) => th.setAttribute("aria-sort",
      c === this.sortBy ? (this.descending ? "descending" : "ascending") : "none"));
    this.count.textContent = plural(rows.length, "service") + " shown of " + this.report.services.length +
      ". Select a column's title to sort by it; select a row for the service's details.";
    clear(this.body);
    this.rowOf = new Map();
    renderChunked(this.body, rows, (i) => this.row(i));
  }

  row(i) {
    const s = this.report.services[i];
    const auto = s.start_type === START_AUTOMATIC && s.status && s.status.current_state !== STATE_RUNNING;
    const row = el("tr", { class: auto ? "service warn" : "service", onclick: () => this.toggleDetails(i) },
      SERVICE_COLUMNS.map((column) => el("td", { class: column.key === "path" ? "mono" : null }, column.value(s))));
    row.dataset.service = i;
    this.rowOf.set(i, row);
    return row;
  }

  toggleDetails(i) {
    toggleDetailsRow(this.rowOf.get(i), SERVICE_COLUMNS.length, () => this.details(i));
  }

  dependencies(s) {
    return lines(s.dependencies).map((name, n) => {
      const separator = n ? ", " : "";
      // A name that starts with "+" is a load order group, not a service.
      if (name.startsWith("+")) return [separator, "group " + name.slice(1)];
      const at = this.report.service(name);
      return [separator, at < 0 ? name : link(name, () => this.open(at))];
    });
  }

  devicesOf(s) {
    const devices = this.report.devices;
    const found = [];
    const name = s.service_name.toLowerCase();
    for (let i = 0; i < devices.count && found.length < 50; i++) {
      if (String(devices.get(i, "service")).toLowerCase() === name) found.push(i);
    }
    return found.map((i, n) => [n ? ", " : "", link(devices.name(i), () => this.nav.openDevice(i))]);
  }

  details(i) {
    const s = this.report.services[i];
    const status = s.status || {};
    const version = s.ver_info;
    return el("div", { class: "service-details" },
      el("h3", null, s.display_name || s.service_name),
      fieldList([
        ["Description", s.description],
        ["Depends on", this.dependencies(s)],
        ["Devices", this.devicesOf(s)],
        ["Service DLL", s.service_dll],
        ["Load order group", s.load_order_group],
        ["Tag", String(s.tag_id)],
        ["Error control", ERROR_CONTROL[s.error_control] || String(s.error_control)],
        ["Exit code", status.win32_exit_code === undefined ? "" : status.win32_exit_code +
          (status.win32_exit_code === 1066 ? ", service-specific " + status.service_specific_exit_code : "")],
        ["Controls accepted", status.controls_accepted === undefined ? "" : hex(status.controls_accepted)],
        ["Type as running", status.service_type === undefined ? "" : serviceTypeText(status.service_type)],
      ]),
      version ? [el("h4", null, "Version of the image file"),
        fieldList(VERSION_FIELDS.map(([key, title]) => [title, version[key]]))]
        : el("p", { class: "sub" }, "No version record of the image file."),
      rawBytes(status.hex, "Status block (" + (status.hex || "").length / 2 + " bytes)"));
  }

  // Shows service i: its filters cleared if they hide it, its details open.
  open(i) {
    if (!this.shown().includes(i)) {
      this.filters = SERVICE_COLUMNS.map(() => "");
      this.filterInputs.forEach((input) => { input.value = ""; });
      this.render();
    }
    let row = this.rowOf.get(i);
    while (!row) {  // beyond the rows shown so far
      const more = this.body.querySelector(".more");
      if (!more) return;
      more.click();
      row = this.rowOf.get(i);
    }
    // The service linked to is the one open.
    for (const [other, shown] of this.rowOf) if (other !== i && shown.classList.contains("open")) this.toggleDetails(other);
    const next = row.nextElementSibling;
    if (!next || !next.classList.contains("details-row")) this.toggleDetails(i);
    row.scrollIntoView({ block: "center" });
    row.classList.add("flash");
    setTimeout(() => row.classList.remove("flash"), 1500);
  }
}
