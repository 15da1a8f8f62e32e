// Debian's Chromium for the page tests and the page benchmark: found, started
// headless with a profile of its own and no network of its own, and always
// stopped (with its profile removed) when the caller is done or the process
// ends.
import { execFile } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const CHROMIUM = process.env.TOV_CHROMIUM || "/usr/bin/chromium";

// Flags of every start: no sandbox for root (which CI is), and none of the
// browser's own traffic (updates, sync, first-run pages).
export function chromiumFlags() {
  const flags = ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run",
    "--disable-sync", "--disable-dev-shm-usage"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  return flags;
}

// Exits with ctest's skip code when Chromium or puppeteer-core is missing,
// unless the run requires them (TOV_REQUIRE_BROWSER=1, as CI sets).
export async function requireBrowser() {
  const missing = !existsSync(CHROMIUM) ? CHROMIUM : await import("puppeteer-core").then(() => "", () => "puppeteer-core");
  if (!missing) return;
  const message = "page tests need " + missing + " (apt-get install chromium; npm ci in tests/tovdump/browser)";
  if (process.env.TOV_REQUIRE_BROWSER === "1") {
    console.error("FAIL: " + message);
    process.exit(1);
  }
  console.log("SKIPPED: " + message);
  process.exit(77);
}

export async function launch() {
  const { default: puppeteer } = await import("puppeteer-core");
  const profile = await mkdtemp(join(tmpdir(), "tov-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, userDataDir: profile, args: chromiumFlags(),
    defaultViewport: { width: 1400, height: 1000 }, protocolTimeout: 60000,
  });
  const child = browser.process();
  const kill = () => child && child.kill("SIGKILL");
  process.on("exit", kill);
  browser.stop = async () => {
    process.off("exit", kill);
    await browser.close().catch(kill);
    await rm(profile, { recursive: true, force: true });
  };
  return browser;
}

// `chromium --headless --dump-dom URL`: the document after its scripts ran.
export async function dumpDom(url) {
  const profile = await mkdtemp(join(tmpdir(), "tov-chromium-"));
  try {
    return await new Promise((resolve, reject) => {
      execFile(CHROMIUM, ["--headless", ...chromiumFlags(), "--user-data-dir=" + profile, "--dump-dom", url],
        { timeout: 60000, maxBuffer: 1 << 30, killSignal: "SIGKILL" },
        (error, stdout) => (error ? reject(error) : resolve(stdout)));
    });
  } finally {
    await rm(profile, { recursive: true, force: true });
  }
}
