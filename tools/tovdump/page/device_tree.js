// The device tree as the report holds it, collapsible, with the class
// beside each device and a search over all of a device's texts. Only the
// rows of expanded devices are in the document, and of a device's children
// at most TREE_CHUNK at a time, so a tree of any size opens at once.

const TREE_CHUNK = 500;
const SEARCH_RESULTS = 100;
const TOP = -1;  // the parent of the top rows

// The mark Device Manager puts on a device: a problem, or disabled.
function deviceMark(devices, i) {
  const problem = devices.problem(i);
  if (!problem) return "";
  const disabled = problem === 22;
  return el("span", { class: disabled ? "mark disabled" : "mark problem",
    title: "Code " + problem + ": " + problemText(problem) }, disabled ? "\u2193" : "!");
}

class DeviceTree {
  constructor(devices, onSelect) {
    this.devices = devices;
    this.onSelect = onSelect;
    this.expanded = new Set([TOP]);
    this.limit = new Map();  // device: how many of its children are shown
    this.rowOf = new Map();  // device: its row, while shown
    this.selected = -1;
    this.list = el("div", { class: "tree", role: "tree", tabindex: "0", onkeydown: (e) => this.key(e) });
    this.search = el("input", { type: "search", id: "device-search", placeholder: "Find a device by any of its texts",
      "aria-label": "Find a device", autocomplete: "off", oninput: () => this.queueSearch(),
      onkeydown: (e) => { if (e.key === "Enter") this.openNextMatch(); } });
    this.count = el("span", { class: "count" });
    this.results = el("ol", { class: "results" });
    this.element = el("div", { class: "tree-pane" },
      el("div", { class: "search" }, this.search, this.count), this.results, this.list);
    if (devices.top.length === 1) this.expanded.add(devices.top[0]);
    const rows = document.createDocumentFragment();
    this.appendChildren(rows, TOP, 0);
    this.list.append(rows);
  }

  kids(parent) { return parent === TOP ? this.devices.top : this.devices.kids(parent); }

  shownCount(parent) { return this.limit.get(parent) || TREE_CHUNK; }

  row(i) {
    const devices = this.devices;
    const hasKids = devices.kids(i).length > 0;
    const toggle = el("span", { class: "toggle" }, hasKids ? (this.expanded.has(i) ? "\u25be" : "\u25b8") : "");
    const row = el("div", { class: i === this.selected ? "node selected" : "node", role: "treeitem",
      "aria-level": devices.depth(i) + 1, "aria-expanded": hasKids ? String(this.expanded.has(i)) : null },
    toggle, el("span", { class: "slot" }, deviceMark(devices, i)),
    el("span", { class: "name" }, devices.name(i)), el("span", { class: "cls" }, devices.get(i, "class_name")));
    row.dataset.row = i;
    row.dataset.depth = devices.depth(i);
    row.style.paddingLeft = Math.min(devices.depth(i), 40) * 18 + 6 + "px";
    row.addEventListener("click", (e) => (e.target === toggle ? this.toggle(i) : this.select(i)));
    row.addEventListener("dblclick", () => this.toggle(i));
    this.rowOf.set(i, row);
    return row;
  }

  moreRow(parent) {
    const kids = this.kids(parent);
    const left = kids.length - this.shownCount(parent);
    const depth = parent === TOP ? 0 : this.devices.depth(parent) + 1;
    const button = el("button", { type: "button", class: "more" },
      "Show " + Math.min(left, TREE_CHUNK).toLocaleString("en") + " more of " + left.toLocaleString("en") + " not shown");
    const row = el("div", { class: "node more-node" }, button);
    row.dataset.depth = depth;
    row.style.paddingLeft = Math.min(depth, 40) * 18 + 24 + "px";
    button.addEventListener("click", () => this.showMore(parent, row));
    return row;
  }

  // Appends to fragment the rows of parent's shown children from index
  // `from`, each followed by its own shown rows (with an explicit stack, so
  // a deep tree costs no recursion).
  appendChildren(fragment, parent, from) {
    const stack = [[parent, from]];
    while (stack.length) {
      const top = stack[stack.length - 1];
      const kids = this.kids(top[0]);
      const end = Math.min(kids.length, this.shownCount(top[0]));
      if (top[1] >= end) {
        if (kids.length > end) fragment.append(this.moreRow(top[0]));
        stack.pop();
        continue;
      }
      const child = kids[top[1]++];
      fragment.append(this.row(child));
      if (this.expanded.has(child)) stack.push([child, 0]);
    }
  }

  showMore(parent, moreRow) {
    const from = this.shownCount(parent);
    this.limit.set(parent, from + TREE_CHUNK);
    const fragment = document.createDocumentFragment();
    this.appendChildren(fragment, parent, from);
    moreRow.replaceWith(fragment);
  }

  expand(i) {
    if (this.expanded.has(i) || !this.devices.kids(i).length) return;
    this.expanded.add(i);
    const row = this.rowOf.get(i);
    if (!row) return;
    row.setAttribute("aria-expanded", "true");
    row.firstChild.textContent = "\u25be";
    const fragment = document.createDocumentFragment();
    this.appendChildren(fragment, i, 0);
    row.after(fragment);
  }

  collapse(i) {
    if (!this.expanded.delete(i)) return;
    const row = this.rowOf.get(i);
    if (!row) return;
    row.setAttribute("aria-expanded", "false");
    row.firstChild.textContent = "\u25b8";
    const depth = this.devices.depth(i);
    for (let next = row.nextElementSibling; next && Number(next.dataset.depth) > depth;) {
      const after = next.nextElementSibling;
      if (next.dataset.row !== undefined) this.rowOf.delete(Number(next.dataset.row));
      next.remove();
      next = after;
    }
  }

  toggle(i) {
    if (this.expanded.has(i)) this.collapse(i); else this.expand(i);
  }

  select(i) {
    const old = this.rowOf.get(this.selected);
    if (old) old.classList.remove("selected");
    this.selected = i;
    const row = this.rowOf.get(i);
    if (row) row.classList.add("selected");
    this.onSelect(i);
  }

  // Opens the path to device i, shows its row and selects it.
  reveal(i) {
    const path = [...this.devices.ancestors(i), i];
    let parent = TOP;
    for (const node of path) {
      const at = this.kids(parent).indexOf(node);
      if (at >= this.shownCount(parent)) {
        this.limit.set(parent, Math.ceil((at + 1) / TREE_CHUNK) * TREE_CHUNK);
        this.rerender(parent);
      }
      if (node !== i) this.expand(node);
      parent = node;
    }
    this.select(i);
    const row = this.rowOf.get(i);
    if (row) row.scrollIntoView({ block: "center" });
  }

  rerender(parent) {
    if (parent === TOP) {
      this.rowOf.clear();
      const fragment = document.createDocumentFragment();
      this.appendChildren(fragment, TOP, 0);
      this.list.replaceChildren(fragment);
    } else if (this.expanded.has(parent)) {
      this.collapse(parent);
      this.expand(parent);
    }
  }

  queueSearch() {
    clearTimeout(this.searchTimer);
    this.searchTimer = setTimeout(() => this.runSearch(), 200);
  }

  runSearch() {
    clearTimeout(this.searchTimer);
    const query = this.search.value.trim();
    this.matches = query ? this.devices.search(query) : [];
    this.matchAt = 0;
    this.count.textContent = query ? plural(this.matches.length, "device") + " found" : "";
    clear(this.results);
    const devices = this.devices;
    for (const i of this.matches.slice(0, SEARCH_RESULTS)) {
      this.results.append(el("li", null, link(devices.name(i), () => this.reveal(i)),
        el("span", { class: "cls" }, devices.get(i, "class_name")),
        el("span", { class: "mono sub" }, devices.get(i, "device_id"))));
    }
    if (this.matches.length > SEARCH_RESULTS) {
      this.results.append(el("li", { class: "sub" }, "\u2026 and " + (this.matches.length - SEARCH_RESULTS) +
        " more; Enter steps through all of them"));
    }
  }

  // Enter in the search box: the next match, in tree order.
  openNextMatch() {
    if (this.matches === undefined || this.searchTimer) this.runSearch();
    if (!this.matches.length) return;
    this.reveal(this.matches[this.matchAt++ % this.matches.length]);
  }

  key(e) {
    const row = this.rowOf.get(this.selected);
    if (!row) return;
    const i = this.selected;
    const step = (node, forward) => {
      for (let at = forward ? node.nextElementSibling : node.previousElementSibling; at;
        at = forward ? at.nextElementSibling : at.previousElementSibling) {
        if (at.dataset.row !== undefined) return Number(at.dataset.row);
      }
      return -1;
    };
    let next = -1;
    if (e.key === "ArrowDown") next = step(row, true);
    else if (e.key === "ArrowUp") next = step(row, false);
    else if (e.key === "ArrowRight") this.expand(i);
    else if (e.key === "ArrowLeft") {
      if (this.expanded.has(i)) this.collapse(i); else next = this.devices.parent(i);
    } else return;
    e.preventDefault();
    if (next >= 0) {
      this.select(next);
      this.rowOf.get(next).scrollIntoView({ block: "nearest" });
    }
  }
}
