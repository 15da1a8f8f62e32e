// The event logs, one table each, newest first, as Event Viewer lists them:
// level, time (UTC and the reader's local time), source, event ID (its low
// 16 bits), category, user and description; a filter by type and by source.
// A row opens the event's whole text and record.

function levelCell(type) {
  const [name, symbol, kind] = eventLevel(type);
  return el("td", { class: "level" }, el("span", { class: "level-icon " + kind, "aria-hidden": "true" }, symbol),
    " " + name);
}

function eventDetails(view) {
  const record = view.event.record;
  return el("div", { class: "event-details" },
    el("pre", { class: "message" }, view.message || "(no description)"),
    fieldList([
      ["Record number", record ? String(record.record_number) : ""],
      ["Event ID", record ? view.id + " (" + hex(record.event_id, 8) + " in full)" : ""],
      ["Computer", record ? record.computer : ""],
      ["User", view.event.user],
      ["User SID", record ? record.user_sid : ""],
      ["Category", view.event.category + (record && record.event_category ? " (" + record.event_category + ")" : "")],
      ["Time written", record ? utcTime(record.time_written) : ""],
      ["Insertion strings", record && record.strings && record.strings.length ? el("ol", { class: "plain" },
        record.strings.map((s) => el("li", null, s))) : ""],
      ["Data", record && record.data ? hexDump(record.data) : ""],
    ]),
    record ? rawBytes(record.hex, "Whole record (" + record.hex.length / 2 + " bytes)") : "");
}

class LogTable {
  constructor(log) {
    this.log = log;
    this.events = logEvents(log);
    this.type = "";
    this.source = "";
    this.rowOf = new Map();
    this.body = el("tbody");
    const types = [...new Set(this.events.map((v) => v.type))];
    const sources = [...new Set(this.events.map((v) => v.source))].sort();
    const typeFilter = el("select", { "aria-label": "Filter " + log.name + " by type",
      onchange: (e) => { this.type = e.target.value; this.render(); } },
    el("option", { value: "" }, "All types"), types.map((t) => el("option", { value: t }, eventLevel(t)[0] +
      (t === "success" ? " (success)" : ""))));
    const sourceFilter = el("select", { "aria-label": "Filter " + log.name + " by source",
      onchange: (e) => { this.source = e.target.value; this.render(); } },
    el("option", { value: "" }, "All sources"), sources.map((s) => el("option", { value: s }, s || "(none)")));
    this.count = el("span", { class: "sub" });
    const counts = {};
    for (const v of this.events) counts[eventLevel(v.type)[0]] = (counts[eventLevel(v.type)[0]] || 0) + 1;
    this.element = el("section", { class: "card log", id: "log-" + log.name },
      el("h2", null, log.name, el("span", { class: "sub" }, " \u2014 " + captureSummary(log) + "; " +
        plural(this.events.length, "event") + (this.events.length ? " (" + Object.entries(counts)
          .map(([level, n]) => level + " " + n).join(", ") + ")" : ""))),
      el("div", { class: "filter-bar" }, typeFilter, sourceFilter, this.count),
      el("table", { class: "grid events" }, el("thead", null, el("tr", null,
        ["Level", "Date and time (UTC / local)", "Source", "Event ID", "Category", "User", "Description"]
          .map((h) => el("th", null, h)))), this.body));
    this.render();
  }

  render() {
    const shown = this.events.filter((v) => (!this.type || v.type === this.type) &&
      (!this.source || v.source === this.source));
    this.count.textContent = shown.length === this.events.length ? "" : shown.length + " shown";
    clear(this.body);
    this.rowOf.clear();
    renderChunked(this.body, shown, (view) => this.row(view), 200);
  }

  row(view) {
    const row = el("tr", { class: "event " + eventLevel(view.type)[2], onclick: () => this.toggle(view) },
      levelCell(view.type),
      el("td", { class: "time" }, timeCell(view.time)),
      el("td", null, view.source),
      el("td", { class: "num" }, view.id === undefined ? "" : String(view.id)),
      el("td", null, view.category),
      el("td", null, view.user),
      el("td", { class: "description" }, firstLine(view.message)));
    this.rowOf.set(view.event, row);
    return row;
  }

  toggle(view) {
    toggleDetailsRow(this.rowOf.get(view.event), 7, () => eventDetails(view));
  }

  // Shows an event: filters cleared if they hide it, its details open.
  open(view) {
    if (!this.rowOf.has(view.event) && (this.type || this.source)) {
      this.type = this.source = "";
      this.element.querySelectorAll("select").forEach((s) => { s.value = ""; });
      this.render();
    }
    while (!this.rowOf.has(view.event)) {
      const more = this.body.querySelector(".more");
      if (!more) return;
      more.click();
    }
    const row = this.rowOf.get(view.event);
    const next = row.nextElementSibling;
    if (!next || !next.classList.contains("details-row")) this.toggle(view);
    row.scrollIntoView({ block: "center" });
  }
}

function captureSummary(log) {
  if (!log.record) return "not loaded";
  if (isNotCaptured(log)) return "not captured";
  return "captured " + utcTime(log.record.time_captured);
}

class EventsView {
  constructor(report) {
    this.tables = report.logs.map((log) => new LogTable(log));
    this.element = el("div", { id: "events" }, this.tables.map((table) => table.element));
  }

  open(view) {
    const table = this.tables.find((t) => t.log === view.log);
    if (table) table.open(view);
  }
}
