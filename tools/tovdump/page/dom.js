// Building the document. Every text of the report enters it as a text node
// (reportText), never as markup: the page has no innerHTML and no links made
// from the report's texts.

// A C0 control character (but tab, line feed and carriage return, which lay
// out text), or a byte the code page left undecoded: a C1 control, or the
// lone surrogate U+DC80..U+DCFF that carries a byte that is not UTF-8.
const SPECIAL_CHAR = /[\x00-\x08\x0B\x0C\x0E-\x1F\x7F-\x9F]|(?<![\uD800-\uDBFF])[\uDC80-\uDCFF]/;
const SPECIAL_CHARS = new RegExp(SPECIAL_CHAR.source, "g");

function byteHex(n) {
  return n.toString(16).padStart(2, "0");
}

// A text of the report as nodes: plain text, with each special character
// shown as a marked \xNN (as the summary shows them; control pictures need a
// font the reader may not have).
function reportText(text) {
  if (!SPECIAL_CHAR.test(text)) return document.createTextNode(text);
  const fragment = document.createDocumentFragment();
  let at = 0;
  for (const match of text.matchAll(SPECIAL_CHARS)) {
    if (match.index > at) fragment.append(text.slice(at, match.index));
    const code = match[0].charCodeAt(0);
    const mark = document.createElement("span");
    const control = code < 0x20 || code === 0x7F;
    mark.className = control ? "ctl" : "byte";
    mark.textContent = "\\x" + byteHex(code & 0xFF);
    mark.title = control ? "control character U+00" + byteHex(code)
      : "byte 0x" + byteHex(code & 0xFF) + ": a control character, or no character in this code page";
    fragment.append(mark);
    at = match.index + match[0].length;
  }
  if (at < text.length) fragment.append(text.slice(at));
  return fragment;
}

// el("tag", {class, title, onclick, ...}, children...): children are nodes or
// texts (as reportText); null, undefined and false are left out.
function el(tag, props, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key === "class") node.className = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value === true ? "" : String(value));
  }
  appendAll(node, children);
  return node;
}

function appendAll(node, children) {
  for (const child of children.flat(8)) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : reportText(String(child)));
  }
  return node;
}

// A button that reads as a link and calls go() when pressed.
function link(text, go, title) {
  return el("button", { type: "button", class: "link", title, onclick: (e) => { e.stopPropagation(); go(); } }, text);
}

function clear(node) {
  node.replaceChildren();
  return node;
}

// A dimmed dash for an empty value.
function orNone(value) {
  return value === "" || value === undefined || value === null ? el("span", { class: "none" }, "\u2014") : value;
}

// A two-column list of name and value.
function fieldList(rows) {
  return el("dl", { class: "fields" },
    rows.map(([name, value]) => [el("dt", null, name), el("dd", null, orNone(value))]));
}

// Lines of a list kept in one text (entries end or are separated by line feeds).
function lines(text) {
  return (text || "").split("\n").filter((line) => line !== "");
}

function lineList(text) {
  const entries = lines(text);
  return entries.length ? el("ul", { class: "plain" }, entries.map((entry) => el("li", null, entry))) : "";
}

// A number (or decimal string, for values beyond 2^53) as 0x... in capitals.
function hex(value, digits) {
  let big;
  try {
    big = BigInt(value);
  } catch (e) {
    return String(value);
  }
  if (big < 0n) big += 1n << 32n;
  return "0x" + big.toString(16).toUpperCase().padStart(digits || 1, "0");
}

// Bytes given as hex digits, laid out sixteen to a line with offsets.
function hexDump(digits) {
  const out = [];
  for (let at = 0; at < digits.length; at += 32) {
    const row = digits.slice(at, at + 32).toUpperCase().match(/../g).join(" ");
    out.push((at / 2).toString(16).toUpperCase().padStart(4, "0") + "  " + row);
  }
  return el("pre", { class: "hex" }, out.join("\n"));
}

// Raw bytes behind a disclosure, laid out only when opened.
function rawBytes(digits, label) {
  if (!digits) return "";
  const box = el("details", { class: "raw" }, el("summary", null, label || "Raw bytes (" + digits.length / 2 + ")"));
  box.addEventListener("toggle", () => {
    if (box.open && box.children.length === 1) box.append(hexDump(digits));
  });
  return box;
}

// Times are ISO 8601 UTC texts ("2025-12-11T03:50:00Z").
function utcTime(iso) {
  return iso ? iso.replace("T", " ").replace("Z", " UTC") : "";
}

function localTime(iso) {
  const date = new Date(iso);
  if (!iso || isNaN(date)) return "";
  return date.toLocaleString(undefined, { year: "numeric", month: "short", day: "numeric", hour: "numeric",
    minute: "2-digit", second: "2-digit", timeZoneName: "short" });
}

function timeCell(iso) {
  return [el("div", null, utcTime(iso)), el("div", { class: "sub" }, localTime(iso))];
}

function plural(n, one, many) {
  return n.toLocaleString("en") + " " + (n === 1 ? one : many || one + "s");
}

// Opens a table row's details in a row below it, or closes them; the
// details are made when opened.
function toggleDetailsRow(row, columns, details) {
  const next = row.nextElementSibling;
  if (next && next.classList.contains("details-row")) {
    next.remove();
    row.classList.remove("open");
    return;
  }
  row.classList.add("open");
  row.after(el("tr", { class: "details-row" }, el("td", { colspan: columns }, details())));
}

// Items rendered a chunk at a time into container: the first `size`, then a
// button for each further chunk, so a list of any length shows at once.
function renderChunked(container, items, render, size, before) {
  size = size || 500;
  let shown = 0;
  const more = el("button", { type: "button", class: "more" });
  const showMore = () => {
    const end = Math.min(items.length, shown + size);
    const fragment = document.createDocumentFragment();
    for (; shown < end; shown++) fragment.append(render(items[shown], shown));
    more.remove();
    container.insertBefore(fragment, before || null);
    if (shown < items.length) {
      more.textContent = "Show " + Math.min(size, items.length - shown).toLocaleString("en") + " more of " +
        (items.length - shown).toLocaleString("en") + " not shown";
      container.insertBefore(wrapMore(container, more), before || null);
    }
  };
  more.addEventListener("click", showMore);
  showMore();
}

// In a table body the button needs a row of its own.
function wrapMore(container, button) {
  if (container.tagName !== "TBODY") return button;
  const row = el("tr", { class: "more-row" }, el("td", { colspan: 99 }, button));
  button.addEventListener("click", () => row.remove(), { once: true });
  return row;
}
