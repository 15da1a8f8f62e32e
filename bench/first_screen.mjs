// How long headless Chromium takes to show a report page's first screen:
// `node bench/first_screen.mjs PAGE.html [ROUNDS]` prints one JSON line per
// round: the milliseconds from asking for the page to its first screen, and
// the page's own marks (data read, first screen built) from the start of
// the navigation. Each round is a fresh tab of one browser.
import { pathToFileURL } from "node:url";

import { launch, requireBrowser } from "../tests/tovdump/browser/chromium.mjs";

const [page, rounds = "3"] = process.argv.slice(2);
if (!page) {
  console.error("usage: node bench/first_screen.mjs PAGE.html [ROUNDS]");
  process.exit(2);
}
await requireBrowser();
const browser = await launch();
try {
  for (let round = 0; round < Number(rounds); round++) {
    const tab = await browser.newPage();
    const start = performance.now();
    await tab.goto(pathToFileURL(page).href, { waitUntil: "domcontentloaded", timeout: 120000 });
    await tab.waitForSelector("body[data-state=ready]", { timeout: 120000 });
    const ms = performance.now() - start;
    const marks = await tab.evaluate(() => Object.fromEntries(performance.getEntriesByType("mark")
      .map((mark) => [mark.name, Math.round(mark.startTime)])));
    console.log(JSON.stringify({ ms: Math.round(ms), marks }));
    await tab.close();
  }
} finally {
  await browser.stop();
}
