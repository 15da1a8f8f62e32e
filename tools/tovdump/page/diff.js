// The page of the difference of two reports: per category, the devices,
// services and events added, removed and changed, changed fields old
// beside new.

const CATEGORY_TITLES = { devices: "Devices", services: "Services" };

// What to call an item of a category by its fields.
function itemLabel(category, fields) {
  if (category === "devices") return fields.friendly_name || fields.device_desc || "";
  if (category === "services") return fields.display_name || "";
  return firstLine(fields.message || "");
}

// A compared value in words where its number has a name.
function diffValue(category, key, value) {
  const number = Number(value);
  if (category === "devices" && key === "problem" && number) return value + " (" + problemText(number) + ")";
  if (category === "devices" && key === "status") return hex(value, 8);
  if (category === "services" && key === "state") return stateText(number);
  if (category === "services" && key === "start_type") return startTypeText(number);
  if (category === "services" && key === "service_type") return serviceTypeText(number);
  return value;
}

function valueCell(category, key, value) {
  const text = diffValue(category, key, value);
  return el("td", { class: key === "record" ? "mono wrap" : null }, text === "" ? el("span", { class: "none" },
    "(empty)") : text);
}

function itemList(category, kind, items) {
  const symbol = { added: "+", removed: "\u2212" }[kind];
  return el("ul", { class: "diff-items " + kind }, items.map((item) => el("li", null,
    el("span", { class: "diff-mark " + kind }, symbol), " ", el("span", { class: "mono" }, item.key),
    itemLabel(category, item.fields) ? el("span", { class: "sub" }, " \u2014 " + itemLabel(category, item.fields)) : "")));
}

function changedItem(category, item) {
  const label = itemLabel(category, item.fields);
  return el("div", { class: "diff-change" },
    el("h4", null, el("span", { class: "diff-mark changed" }, "~"), " ", el("span", { class: "mono" }, item.key),
      label ? el("span", { class: "sub" }, " \u2014 " + label) : ""),
    el("table", { class: "grid diff" },
      el("thead", null, el("tr", null, el("th", null, "Field"), el("th", null, "Old"), el("th", null, "New"))),
      el("tbody", null, Object.entries(item.changes).map(([key, change]) => el("tr", null,
        el("th", { class: "mono" }, key), valueCell(category, key, change.old), valueCell(category, key, change.new))))));
}

function categorySection(category) {
  const name = category.name;
  const title = CATEGORY_TITLES[name] || (name.startsWith("events ") ? "Events: " + name.slice(7) + " log" : name);
  const counts = category.added.length + " added, " + category.removed.length + " removed, " +
    category.changed.length + " changed";
  const section = el("section", { class: "card", id: "diff-" + name.replace(" ", "-") },
    el("h2", null, title, el("span", { class: "sub" }, " \u2014 " + counts)));
  if (!category.added.length && !category.removed.length && !category.changed.length) {
    section.append(el("p", { class: "ok" }, "No differences."));
  }
  if (category.added.length) section.append(el("h3", null, "Added"), itemList(name, "added", category.added));
  if (category.removed.length) section.append(el("h3", null, "Removed"), itemList(name, "removed", category.removed));
  if (category.changed.length) {
    section.append(el("h3", null, "Changed"));
    const box = el("div");
    section.append(box);
    renderChunked(box, category.changed, (item) => changedItem(name, item), 200);
  }
  return section;
}

function renderDiff(data) {
  const [before, after] = data.files || ["", ""];
  return el("div", { id: "diff" },
    (data.problems || []).length ? el("section", { class: "card banner bad", id: "diff-problems" },
      el("h2", null, "What could not be read"),
      el("p", null, "A stream that failed to load counts as empty in the comparison."),
      el("ul", { class: "plain" }, data.problems.map((p) => el("li", null, p)))) : "",
    el("p", { class: "intro" }, "From ", el("b", { class: "mono" }, before), " to ", el("b", { class: "mono" }, after),
      ": devices by instance ID, services by name, events by log and record number."),
    (data.categories || []).map(categorySection));
}
