#!/usr/bin/env python3
"""The report page of a generated 100,000-device report beside the JSON of the
same report: the sizes of `tovdump --json` and `tovdump --html` output, their
wall-clock and CPU times (median of alternating rounds, each written to a
file), and the time headless Chromium takes to show the page's first screen
(median of fresh tabs). Targets: the page at most half the JSON's size,
--html at least as fast as --json, the first screen within 5 s.

    python3 bench/tovdump_page.py [BUILD_DIR] [DEVICES] [ROUNDS]

BUILD_DIR is a Linux build folder (default build/linux) with tovdump and
write_sample_report built; Chromium and puppeteer-core as for the page tests
(tests/tovdump/browser).
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command, output):
    """Wall-clock and CPU (user + system) seconds of one run of `command`
    with its standard output in the file `output`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with open(output, "wb") as out:
        done = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit("%s ended with status %d" % (" ".join(command), done.returncode))
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/linux")
    devices = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    tovdump = os.path.join(build, "tools/tovdump/tovdump")
    writer = os.path.join(build, "tests/tovdump/write_sample_report")
    load = os.getloadavg()[0]
    with tempfile.TemporaryDirectory(prefix="tov-page-bench-") as folder:
        report = os.path.join(folder, "report.tov")
        subprocess.run([writer, report, str(devices)], check=True, stderr=subprocess.DEVNULL)
        outputs = {"--json": os.path.join(folder, "report.json"), "--html": os.path.join(folder, "report.html")}
        times = {mode: [] for mode in outputs}
        for _ in range(rounds):
            for mode, output in outputs.items():
                times[mode].append(timed([tovdump, mode, report], output))
        sizes = {mode: os.path.getsize(output) for mode, output in outputs.items()}
        chromium = subprocess.run(["node", os.path.join(HERE, "first_screen.mjs"), outputs["--html"], str(rounds)],
                                  capture_output=True, text=True, timeout=900)
        if chromium.returncode != 0:
            sys.exit("first_screen.mjs failed: %s%s" % (chromium.stdout, chromium.stderr))
        screens = [json.loads(line) for line in chromium.stdout.splitlines()]
        file_mb = os.path.getsize(report) / 1e6

    print("report: %d devices, file %.1f MB; load average %.1f on %d processors at the start"
          % (devices, file_mb, load, os.cpu_count()))
    print("%-16s %12s %12s %12s" % ("", "output", "wall", "CPU"))
    median = {}
    for mode in outputs:
        wall = statistics.median(t[0] for t in times[mode])
        cpu = statistics.median(t[1] for t in times[mode])
        median[mode] = (wall, cpu)
        print("%-16s %9.1f MB %10.2f s %10.2f s" % ("tovdump " + mode, sizes[mode] / 1e6, wall, cpu))
    ratio = sizes["--html"] / sizes["--json"]
    print("page / JSON size: %.3f (target at most 0.5: %s)" % (ratio, "met" if ratio <= 0.5 else "NOT MET"))
    wall_ratio = median["--html"][0] / median["--json"][0]
    cpu_ratio = median["--html"][1] / median["--json"][1]
    print("--html / --json time: wall %.2f, CPU %.2f (target at most 1: %s)"
          % (wall_ratio, cpu_ratio, "met" if wall_ratio <= 1 and cpu_ratio <= 1 else "NOT MET"))
    first = statistics.median(s["ms"] for s in screens) / 1000
    data = statistics.median(s["marks"].get("tov:data", 0) for s in screens) / 1000
    shown = statistics.median(s["marks"].get("tov:shown", 0) for s in screens) / 1000
    print("Chromium first screen: %.2f s (data read at %.2f s, first screen built at %.2f s after navigation start; "
          "target within 5 s: %s)" % (first, data, shown, "met" if first <= 5 else "NOT MET"))
    print("rounds: %d; medians" % rounds)


if __name__ == "__main__":
    main()
