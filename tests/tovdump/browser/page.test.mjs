// tovdump's report pages in a real browser (Debian's Chromium, headless):
// the first screen, the devices, resources, services and events views, texts
// that attack the page, a damaged report and the page of a difference.
// Run by ctest with TOVDUMP (the reader), TOV_PAGE_SAMPLES and
// TOV_SAMPLE_REPORT (the programs that write the sample reports) and
// TOV_SCREENSHOTS (where the pictures go).
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";

import { dumpDom, launch, requireBrowser } from "./chromium.mjs";

await requireBrowser();

const TIMEOUT = { timeout: 90000 };
const screenshots = process.env.TOV_SCREENSHOTS || "screenshots";
let dir, browser;
const statuses = {};

function run(program, args) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { encoding: "buffer", maxBuffer: 1 << 28, timeout: 60000 }, (error, stdout, stderr) => {
      if (error && typeof error.code !== "number") reject(error);
      else resolve({ status: error ? error.code : 0, stdout, stderr: stderr.toString() });
    });
  });
}

// tovdump with args; its page is saved as name.html.
async function page(name, ...args) {
  const done = await run(process.env.TOVDUMP, args);
  statuses[name] = done.status;
  await writeFile(join(dir, name + ".html"), done.stdout);
}

before(async () => {
  dir = await mkdtemp(join(tmpdir(), "tov-pages-"));
  await mkdir(screenshots, { recursive: true });
  const made = await run(process.env.TOV_PAGE_SAMPLES, [dir]);
  assert.equal(made.status, 0, made.stderr);
  const file = (name) => join(dir, name + ".tov");
  await page("workstation", "--html", file("workstation"));
  await page("hostile", "--html", "--codepage", "65001", file("hostile"));
  await page("damaged", "--html", file("damaged"));
  await page("diff", "diff", "--html", file("workstation"), file("later"));
  // A generated tree whose buses have more children than the tree shows at once.
  const large = await run(process.env.TOV_SAMPLE_REPORT, [file("large"), "40000"]);
  assert.equal(large.status, 0, large.stderr);
  await page("large", "--html", file("large"));
  browser = await launch();
});

after(async () => {
  if (browser) await browser.stop();
  if (dir) await rm(dir, { recursive: true, force: true });
});

// Opens a page and waits for its first screen; fails the test on any error
// the page's script raises.
async function open(name, options = {}) {
  const tab = await browser.newPage();
  if (options.timezone) await tab.emulateTimezone(options.timezone);
  tab.errors = [];
  tab.on("pageerror", (error) => tab.errors.push(error.message));
  tab.on("console", (message) => { if (message.type() === "error") tab.errors.push(message.text()); });
  await tab.goto(pathToFileURL(join(dir, name + ".html")).href);
  await tab.waitForSelector("body[data-state=ready]", { timeout: 30000 });
  return tab;
}

async function close(tab) {
  assert.deepEqual(tab.errors, []);
  await tab.close();
}

const text = (tab, selector) => tab.$eval(selector, (e) => e.textContent);
const texts = (tab, selector) => tab.$$eval(selector, (all) => all.map((e) => e.textContent));

async function shoot(tab, name, selector) {
  const target = selector ? await tab.$(selector) : tab;
  await target.screenshot({ path: join(screenshots, name + ".png") });
}

test("the first screen names every problem without a click", TIMEOUT, async () => {
  const dom = await dumpDom(pathToFileURL(join(dir, "workstation.html")).href);
  // What the script showed comes after the data block and the script.
  const shown = dom.slice(dom.lastIndexOf("</script>")).replace(/<[^>]*>/g, " ").replace(/&amp;/g, "&")
    .replace(/\s+/g, " ");
  for (const expected of [
    "WS-4711", "Windows XP (5.1, build 2600), Service Pack 3", "2 \u00d7 x86",
    "System log captured 2025-12-11 03:50:00 UTC",
    "USB2.0-CRW USB\\VID_0BDA&PID_0151\\20071114173400000 Code 28: The drivers for this device are not installed.",
    "High Definition Audio Controller", "Code 10: This device cannot start.",
    "Communications Port (COM2) ACPI\\PNP0501\\2 Code 12:", "Code 22: This device is disabled.",
    "NorvanGuard Norvan Guard Service Stopped service-specific 42", "Spooler Print Spooler Stopped 1067",
    "W32Time Windows Time Stopped",
    "The Norvan Guard Service service failed to start", "The Print Spooler service terminated",
    "Norvan", "The scan engine could not load its signatures", "All five streams loaded.",
  ]) {
    assert.ok(shown.includes(expected), "first screen lacks: " + expected);
  }
  // An error 30 hours before the capture is not among the recent ones.
  assert.ok(!shown.includes("controller error"));
  assert.equal(statuses.workstation, 0);
  const tab = await open("workstation");
  assert.deepEqual(await texts(tab, "#problem-devices tbody tr td:nth-child(1)"),
    ["!USB2.0-CRW", "!High Definition Audio Controller", "!Communications Port (COM2)",
      "\u2193Standard floppy disk controller"]);
  await shoot(tab, "first_screen");
  await close(tab);
});

test("search opens the path to a deep device and shows its details", TIMEOUT, async () => {
  const tab = await open("workstation");
  await tab.click("#tab-devices");
  await tab.type("#device-search", "hid_device_system_keyboard");
  await tab.keyboard.press("Enter");
  await tab.waitForSelector(".node.selected");
  const selected = await tab.$eval(".node.selected", (row) => ({
    name: row.querySelector(".name").textContent, level: row.getAttribute("aria-level"),
    visible: row.getBoundingClientRect().top >= 0 && row.getBoundingClientRect().bottom <= innerHeight,
  }));
  assert.deepEqual(selected, { name: "HID Keyboard Device", level: "10", visible: true });
  // Every device above it is open.
  assert.deepEqual(await tab.$$eval(".node[aria-expanded=true] .name", (all) => all.map((e) => e.textContent)),
    ["HTREE\\ROOT\\0", "ACPI Multiprocessor PC", "Microsoft ACPI-Compliant System", "PCI bus",
      "Intel(R) ICH9 USB2 Enhanced Host Controller - 293A", "USB Root Hub", "Generic USB Hub",
      "USB Composite Device", "USB Input Device"]);
  assert.match(await text(tab, "#device-panel h2"), /HID Keyboard Device/);
  assert.match(await text(tab, "#device-details-ids"), /HID\\VID_046D&PID_C52B&MI_00.*HID_DEVICE_SYSTEM_KEYBOARD/s);
  assert.match(await text(tab, "#devices .search .count"), /^1 device found$/);

  // The network card: its driver, and its resources decoded.
  await tab.$eval("#device-search", (input) => { input.value = ""; });
  await tab.type("#device-search", "RTL8139");
  await tab.keyboard.press("Enter");
  await tab.waitForFunction(() => /Realtek/.test(document.querySelector("#device-panel h2").textContent));
  assert.match(await text(tab, "#device-driver"), /ProviderRealtek.*Servicertl8139/s);
  assert.deepEqual(await texts(tab, "#device-resources h4"),
    ["Basic configuration \u2014 priority 0x2000, a list of requirements",
      "Allocated configuration \u2014 priority 0x0, resources assigned"]);
  assert.deepEqual(await texts(tab, "#device-resources table:last-of-type tbody tr:not(.raw-row) td:nth-child(-n+2)"),
    ["Memory Range", "0xFE8FF000 \u2013 0xFE8FF0FF", "I/O Range", "0xD800 \u2013 0xD8FF", "IRQ", "11 (shared)"]);
  await shoot(tab, "device");
  await tab.click("#device-resources table:last-of-type .raw-toggle");
  assert.match(await text(tab, "#device-resources table:last-of-type tr.raw-row:not([hidden]) pre.hex"),
    /^0000 {2}00 00 00 00 00 00 00 00 00 F0 8F FE/);
  await close(tab);
});

test("a large tree shows a bus's children a chunk at a time; search reaches past the first chunk", TIMEOUT, async () => {
  const tab = await open("large");
  await tab.click("#tab-devices");
  const shown = () => tab.$$eval(".tree .node[data-row]", (all) => all.length);
  assert.equal(await shown(), 65);  // the root, open, and its 64 buses
  await tab.click(".tree .node[data-row='1'] .toggle");
  assert.equal(await shown(), 65 + 500);
  assert.equal(await text(tab, ".tree .more-node"), "Show 184 more of 184 not shown");
  await tab.click(".tree .more-node button");
  assert.equal(await shown(), 65 + 684);
  assert.equal(await tab.$(".tree .more-node"), null);
  // The last device is the last of the last bus's 563 children.
  await tab.type("#device-search", "3&1&39999");
  await tab.keyboard.press("Enter");
  await tab.waitForSelector(".node.selected");
  assert.equal(await text(tab, ".node.selected .name"), "Device 39999");
  assert.equal(await tab.$eval(".node.selected", (row) => row.getBoundingClientRect().top < innerHeight), true);
  assert.equal(await shown(), 65 + 684 + 563);
  // Closing the first bus removes its rows and leaves the other open.
  await tab.click(".tree .node[data-row='1'] .toggle");
  assert.equal(await shown(), 65 + 563);
  await close(tab);
});

test("the resource view marks shared and conflicting resources", TIMEOUT, async () => {
  const tab = await open("workstation");
  await tab.click("#tab-resources");
  const rows = (kind) => tab.$$eval("#resources-" + kind + " tbody tr", (all) => all.map((row) =>
    [...row.children].map((cell) => cell.textContent)));
  const irq11 = (await rows("irq")).filter((row) => row[0] === "11");
  assert.deepEqual(irq11.map((row) => [row[1], row[3].split(" with ")[0]]), [
    ["Realtek RTL8139 Family PCI Fast Ethernet NIC", "shared"], ["Intel(R) ICH9 SATA AHCI Controller", "shared"],
    ["Intel(R) ICH9 USB2 Enhanced Host Controller - 293A", "shared"]]);
  const com = (await rows("io_port")).filter((row) => row[0].startsWith("0x03F8"));
  assert.deepEqual(com.map((row) => row.slice(0, 4)), [
    ["0x03F8 \u2013 0x03FF", "Communications Port (COM1)", "Ports", "conflict with Communications Port (COM2)"],
    ["0x03F8 \u2013 0x03FF (boot)", "!Communications Port (COM2)", "Ports", "conflict with Communications Port (COM1)"]]);
  // The network card's memory lies in its bridge's window: sharing, not a conflict.
  const memory = await rows("memory");
  const card = memory.find((row) => row[1].startsWith("Realtek"));
  assert.equal(card[3], "shared with Intel(R) 82801 PCI Bridge - 244E");
  assert.ok(memory.filter((row) => row[3].startsWith("conflict")).length === 0);
  await shoot(tab, "resources");
  await close(tab);
});

test("services sort, filter, and link to their dependencies; a device links to its service", TIMEOUT, async () => {
  const tab = await open("workstation");
  await tab.click("#tab-services");
  const names = () => texts(tab, "#services tbody tr.service td:first-child");
  assert.equal((await names()).length, 16);
  await tab.select("#services select[aria-label='Filter by Startup type']", "Automatic");
  await tab.select("#services select[aria-label='Filter by State']", "Stopped");
  assert.deepEqual(await names(), ["NorvanGuard", "Spooler", "W32Time"]);
  await tab.select("#services select[aria-label='Filter by State']", "");
  await tab.type("#services input[aria-label='Filter by Image path']", "svchost");
  assert.deepEqual(await names(), ["Dhcp", "RpcSs", "W32Time"]);
  await tab.click("#services th:nth-child(2)");  // display name, then descending
  await tab.click("#services th:nth-child(2)");
  assert.deepEqual(await names(), ["W32Time", "RpcSs", "Dhcp"]);
  await tab.click("#services tr[data-service='2']");
  assert.match(await text(tab, "#services .details-row"), /Depends onTcpip, Afd, NetBT/);
  await tab.click("#services .details-row button.link");  // Tcpip, hidden by the filters
  assert.match(await text(tab, "#services tr.open + .details-row h3"), /TCP\/IP Protocol Driver/);
  assert.equal(await tab.$eval("#services input[aria-label='Filter by Image path']", (i) => i.value), "");

  await tab.click("#tab-devices");
  await tab.type("#device-search", "floppy");
  await tab.keyboard.press("Enter");
  await tab.waitForSelector("#device-driver button.link");
  await tab.click("#device-driver button.link");
  assert.equal(await tab.$eval("#tab-services", (t) => t.getAttribute("aria-selected")), "true");
  assert.match(await text(tab, "#services tr.open + .details-row h3"), /Floppy Disk Controller Driver/);
  assert.deepEqual(await texts(tab, "#services tr.open td:nth-child(4)"), ["Disabled"]);
  await close(tab);
});

test("events: newest first, low 16 bits of the ID, UTC and local time, filters", TIMEOUT, async () => {
  const tab = await open("workstation", { timezone: "Asia/Tokyo" });
  await tab.click("#tab-events");
  const rows = () => tab.$$eval("#log-System tbody tr.event", (all) => all.map((row) =>
    [...row.children].map((cell) => cell.innerText.replace(/\s+/g, " ").trim())));
  const system = await rows();
  assert.equal(system.length, 7);
  assert.deepEqual(system[0].slice(0, 5), ["\u2716 Error", "2025-12-11 02:50:00 UTC Dec 11, 2025, 11:50:00 AM GMT+9",
    "Service Control Manager", "7000", ""]);
  assert.deepEqual(system.map((row) => row[3]), ["7000", "7007", "4226", "7036", "6005", "11", "1003"]);
  await tab.select("#log-System select[aria-label='Filter System by type']", "warning");
  assert.deepEqual((await rows()).map((row) => row[2]), ["Tcpip", "Dhcp"]);
  await tab.select("#log-System select[aria-label='Filter System by source']", "Dhcp");
  assert.deepEqual((await rows()).map((row) => row[2]), ["Dhcp"]);
  await tab.select("#log-System select[aria-label='Filter System by type']", "");
  await tab.select("#log-System select[aria-label='Filter System by source']", "");
  await tab.click("#log-System tbody tr.event");
  assert.match(await text(tab, "#log-System .event-details pre.message"),
    /^The Norvan Guard Service service failed to start due to the following error: \r?\nThe service/);
  assert.match(await text(tab, "#log-System .event-details"), /Record number5120.*0xC0001B58 in full/s);
  assert.deepEqual(await texts(tab, "#log-Norvan tbody tr.event td:nth-child(5)"), ["Scanning", "Scanning"]);
  await shoot(tab, "events");
  await close(tab);
});

test("hostile texts stay text: no element or script of theirs", TIMEOUT, async () => {
  const tab = await open("hostile");
  await tab.click("#tab-devices");
  await tab.click("#tab-services");
  await tab.click("#services tr.service");
  await tab.click("#tab-events");
  await tab.click("#log-System tbody tr.event");
  await tab.click("#tab-devices");
  await tab.type("#device-search", "onerror");
  await tab.keyboard.press("Enter");
  await tab.waitForSelector("#device-panel h2");
  const found = await tab.evaluate(() => ({
    pwned: typeof window.__pwned,
    foreign: document.querySelectorAll("img, svg, iframe, object, embed, x, i").length,
    scripts: document.scripts.length,
    title: document.title,
    device: document.querySelector("#device-panel h2").textContent,
    id: document.querySelector("#device-panel p.mono").textContent,
    service: document.querySelector("#services .service-details").textContent,
    event: document.querySelector("#log-System pre.message").textContent,
  }));
  assert.deepEqual(found, {
    pwned: "undefined", foreign: 0, scripts: 2, title: "<b>HOST</b> \u2014 tov report",
    device: "! <img src=x onerror=\"window.__pwned=1\">", id: "ROOT\\<svg onload=\"window.__pwned=3\">\\0000",
    service: found.service, event: "<b>bold</b> & \"quotes\" 'single' </script>",
  });
  assert.match(found.service, /Description<\/script><script>window.__pwned=2<\/script>Depends on<!--, <\/script>/);
  // Control characters and bytes that are not UTF-8 as marked \xNN.
  assert.deepEqual(await texts(tab, ".tree .node .name"), ["HTREE\\ROOT\\0", "<img src=x onerror=\"window.__pwned=1\">",
    "Ctl\\x01\\x07\\x1b[31mred", "Caf\\xe9 \\x81\\x9d"]);
  assert.equal(await tab.$$eval(".tree .ctl", (all) => all.length), 3);
  assert.equal(await tab.$$eval(".tree .byte", (all) => all.length), 3);
  await close(tab);
});

test("the page fetches nothing, and its policy forbids any fetch", TIMEOUT, async () => {
  let hits = 0;
  const server = createServer((request, response) => { hits++; response.end("x"); });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = "http://127.0.0.1:" + server.address().port + "/";
  try {
    const tab = await browser.newPage();
    const requests = [];
    tab.on("request", (request) => requests.push(request.url()));
    const pageUrl = pathToFileURL(join(dir, "workstation.html")).href;
    await tab.goto(pageUrl);
    await tab.waitForSelector("body[data-state=ready]");
    for (const view of ["devices", "resources", "services", "events"]) await tab.click("#tab-" + view);
    assert.deepEqual(requests, [pageUrl]);
    const tried = await tab.evaluate(async (target) => {
      const fetched = await fetch(target).then(() => "fetched", () => "refused");
      const image = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve("loaded");
        img.onerror = () => resolve("refused");
        img.src = target + "image.png";
      });
      return [fetched, image];
    }, url);
    assert.deepEqual(tried, ["refused", "refused"]);
    assert.equal(hits, 0);
    await tab.close();
  } finally {
    server.close();
  }
});

test("a damaged report's page shows what loaded and names what failed", TIMEOUT, async () => {
  assert.equal(statuses.damaged, 1);
  const tab = await open("damaged");
  assert.equal(await text(tab, "#damage"), "This report is damaged: Services is missing, EvLog_Norvan failed. " +
    "What loaded is shown; the first screen says what failed.");
  assert.deepEqual(await texts(tab, "#problem-streams li"), [
    "Services is missing: stream Services is missing",
    "EvLog_Norvan failed to load: stream EvLog_Norvan, byte 153: Attempted to access EvLog_Norvan past its end."]);
  assert.equal(await text(tab, "#tab-devices"), "Devices (27)");
  assert.equal(await text(tab, "#tab-services"), "Services (0)");
  assert.match(await text(tab, "#computer"), /Norvan log capturedstream failed/);
  await close(tab);
});

test("the page of a difference names what was added, removed and changed", TIMEOUT, async () => {
  assert.equal(statuses.diff, 0);
  const tab = await open("diff");
  const section = (id) => text(tab, "#diff-" + id);
  assert.match(await section("devices"), /1 added, 1 removed, 1 changed/);
  assert.deepEqual(await texts(tab, "#diff-devices .diff-items li"), [
    "+ USBSTOR\\DISK&VEN_SANDISK&PROD_CRUZER\\0001 \u2014 SanDisk Cruzer USB Device",
    "\u2212 USB\\VID_0BDA&PID_0151\\20071114173400000 \u2014 USB2.0-CRW"]);
  assert.deepEqual(await texts(tab, "#diff-devices table.diff tbody tr"), [
    "status0x018064000x0180200A", "problem10 (This device cannot start.)0"]);
  assert.deepEqual(await texts(tab, "#diff-services table.diff tbody tr"), ["stateStoppedRunning"]);
  assert.match(await section("services"), /\u2212 W32Time \u2014 Windows Time/);
  assert.match(await section("events-Norvan"), /1 added.*\+ record 821 \u2014 Scan of D:\\ finished: 1 threat\./s);
  assert.match(await section("events-System"), /~ record 5120.*message.*due to the following error.*did not respond/s);
  assert.match(await section("events-Security"), /No differences\./);
  await shoot(tab, "diff");
  await close(tab);
});
