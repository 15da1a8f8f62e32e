#!/usr/bin/env python3
"""The Linux program on a quiet machine and beside two busy loops
(`sh -c 'while :; do :; done'`, one per core of a two-core machine), in one
go. Prints the median wall-clock and CPU times of a full run over a fixture
of 20,000 devices, idle and loaded, and their ratios; then, idle and loaded,
how long the program takes to end after Skip is pressed on a terminal during
the detail pass of a fixture of 100,000 devices. Targets: loaded / idle at
most 3 for the wall clock and 1.5 for the CPU time; Skip to exit within 1 s.

    python3 bench/busy_machine.py build/linux/app/tov [rounds] [--baseline OTHER_TOV]

With --baseline, the idle run of OTHER_TOV (an earlier build) is timed in
the same rounds, and the ratio of the two idle runs is printed as well.
"""
import argparse
import json
import os
import pty
import resource
import select
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app", "e2e"))
import make_big_machine  # noqa: E402

SKIP_KEY_LINE = b"[s] Skip"
DETAIL_STAGE = b"Collecting detailed Device Manager information..."


def write_machine(folder, devices):
    path = os.path.join(folder, "machine-%d.json" % devices)
    with open(path, "w") as out:
        json.dump(make_big_machine.big_machine(100, 100, devices), out)
    return path


def timed_run(tov, machine, folder):
    """Wall-clock and CPU (user + system) seconds of one full run."""
    env = dict(os.environ, TOV_MACHINE=machine)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run([tov, "report.dat"], cwd=folder, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit("%s ended with status %d" % (tov, done.returncode))
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def cpu_seconds_so_far(pid):
    """User and system time of a running process, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def skip_to_exit(tov, machine, folder):
    """Wall-clock and CPU seconds from the Skip key, pressed as soon as the
    terminal offers it during the detail pass, to the end of the program."""
    master, slave = pty.openpty()
    env = dict(os.environ, TOV_MACHINE=machine, TERM="xterm")
    proc = subprocess.Popen([tov, "report.dat"], cwd=folder, env=env, stdin=slave, stdout=slave,
                            stderr=slave, start_new_session=True)
    os.close(slave)
    output = b""
    try:
        while not (DETAIL_STAGE in output and SKIP_KEY_LINE in output.split(DETAIL_STAGE)[-1]):
            ready, _, _ = select.select([master], [], [], 1)
            if ready:
                output += os.read(master, 65536)
            if proc.poll() is not None:
                sys.exit("the program ended before its detail pass offered Skip")
        pressed = time.perf_counter()
        cpu_before = cpu_seconds_so_far(proc.pid)
        os.write(master, b"s")
        # Read on, so the program never waits for the terminal.
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid != 0:
                break
            ready, _, _ = select.select([master], [], [], 0.01)
            if ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
        ended = time.perf_counter()
        proc.returncode = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime - cpu_before
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
    if proc.returncode != 0:
        sys.exit("%s ended with status %d after Skip" % (tov, proc.returncode))
    return ended - pressed, cpu


class BusyLoops:
    """Two shell loops that keep a processor busy each, for the `with` block."""

    def __enter__(self):
        self.procs = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
        return self

    def __exit__(self, *exc):
        for proc in self.procs:
            proc.kill()
            proc.wait()


def median_pair(runs):
    return statistics.median(w for w, _ in runs), statistics.median(c for _, c in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tov")
    parser.add_argument("rounds", type=int, nargs="?", default=5)
    parser.add_argument("--baseline")
    args = parser.parse_args()
    tov = os.path.abspath(args.tov)
    baseline = os.path.abspath(args.baseline) if args.baseline else None

    with tempfile.TemporaryDirectory(prefix="tov-busy-") as folder:
        run_machine = write_machine(folder, 20000)
        skip_machine = write_machine(folder, 100000)
        runs = {"idle": [], "loaded": [], "baseline idle": []}
        skips = {"idle": [], "loaded": []}
        for _ in range(args.rounds):
            runs["idle"].append(timed_run(tov, run_machine, folder))
            if baseline:
                runs["baseline idle"].append(timed_run(baseline, run_machine, folder))
            skips["idle"].append(skip_to_exit(tov, skip_machine, folder))
            with BusyLoops():
                runs["loaded"].append(timed_run(tov, run_machine, folder))
                skips["loaded"].append(skip_to_exit(tov, skip_machine, folder))

    print("%d rounds; 20,000 devices for the runs, 100,000 for Skip" % args.rounds)
    medians = {name: median_pair(r) for name, r in runs.items() if r}
    for name, (wall, cpu) in medians.items():
        print("%-14s wall %7.0f ms   cpu %7.0f ms" % (name, wall * 1000, cpu * 1000))
    idle, loaded = medians["idle"], medians["loaded"]
    print("loaded / idle: wall %.2f (target <= 3)   cpu %.2f (target <= 1.5)" % (
        loaded[0] / idle[0], loaded[1] / idle[1]))
    if baseline:
        old = medians["baseline idle"]
        print("idle / baseline idle: wall %.2f   cpu %.2f (target: wall <= 1.2)" % (
            idle[0] / old[0], idle[1] / old[1]))
    for name, times in skips.items():
        walls = [w for w, _ in times]
        print("Skip to exit, %-6s: wall median %5.0f ms, worst %5.0f ms (target <= 1000); cpu median %5.0f ms" % (
            name, statistics.median(walls) * 1000, max(walls) * 1000,
            statistics.median(c for _, c in times) * 1000))


if __name__ == "__main__":
    main()
