"""The fleet's figures in one run. 1,000 generated reports (300 devices,
services and System events each, fleet_reports.h) are
  - printed with `tovdump --json FILE > FILE.json`, one process per file as
    the command is used, and exported with `tovdump export --sqlite` and
    `--format=jsonl` (one process for all files): time by the clock and the
    processes' processor time, as MB of report files per second (the export
    should reach at least half of --json's throughput);
  - read and exported again inside one process (fleet_export_bench), where
    the JSON is made and thrown away without being written anywhere;
  - asked each example question of docs/fleet.md on the SQLite database
    (under 1 s wanted), then loaded into a ClickHouse server of this run's
    own and asked the same questions there.

    python3 bench/fleet_bench.py build/linux [REPORTS]

Each question's time is the best of three runs.
"""
import glob
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tovdump"))
import fleet_sql  # noqa: E402


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(fn):
    start, cpu = time.monotonic(), children_cpu()
    fn()
    return time.monotonic() - start, children_cpu() - cpu


def best_of(n, fn):
    best, result = None, None
    for _ in range(n):
        start = time.monotonic()
        result = fn()
        elapsed = time.monotonic() - start
        best = elapsed if best is None or elapsed < best else best
    return best, result


def main():
    build = sys.argv[1]
    count = sys.argv[2] if len(sys.argv) > 2 else "1000"
    tovdump = os.path.join(build, "tools", "tovdump", "tovdump")
    work = tempfile.mkdtemp(prefix="tov-fleet-bench-")
    try:
        reports, out = os.path.join(work, "reports"), os.path.join(work, "json")
        os.mkdir(reports)
        os.mkdir(out)
        seconds, _ = timed(lambda: subprocess.run(
            [os.path.join(build, "tests", "tovdump", "write_fleet_reports"), reports, count, "300", "300", "300"],
            check=True))
        files = sorted(glob.glob(os.path.join(reports, "*.tov")))
        mb = sum(os.path.getsize(f) for f in files) / 1e6
        print("%d reports (300 devices, 300 services, 300 System events each): %.1f MB, written in %.1f s"
              % (len(files), mb, seconds))

        def dump_all():
            for f in files:
                with open(os.path.join(out, os.path.basename(f) + ".json"), "wb") as sink:
                    subprocess.run([tovdump, f], stdout=sink, check=True)
        json_wall, json_cpu = timed(dump_all)
        json_mb = sum(os.path.getsize(f) for f in glob.glob(os.path.join(out, "*"))) / 1e6
        shutil.rmtree(out)
        print("tovdump --json FILE > FILE.json, each file: %.1f s = %.1f MB/s (processor %.1f s = %.1f MB/s), %.0f MB of JSON"
              % (json_wall, mb / json_wall, json_cpu, mb / json_cpu, json_mb))
        db, folder = os.path.join(work, "fleet.db"), os.path.join(work, "jsonl")
        for name, target in (("--sqlite", [db]), ("--format=jsonl", [folder])):
            wall, cpu = timed(lambda: subprocess.run([tovdump, "export", name] + target + files, check=True,
                                                     stdout=subprocess.DEVNULL))
            print("tovdump export %s, all files: %.1f s = %.1f MB/s (processor %.1f s = %.1f MB/s): %.2f of --json's "
                  "throughput by the clock, %.2f by processor time (at least 0.5 wanted)"
                  % (name, wall, mb / wall, cpu, mb / cpu, json_wall / wall, json_cpu / cpu))
        print("database: %.0f MB; JSON lines: %.0f MB" % (os.path.getsize(db) / 1e6, sum(
            os.path.getsize(os.path.join(folder, t + ".jsonl")) for t in fleet_sql.TABLES) / 1e6))
        sys.stdout.flush()
        subprocess.run([os.path.join(build, "bench", "fleet_export_bench"), reports, os.path.join(work, "scratch")],
                       check=True)

        blocks = fleet_sql.doc_blocks()
        taken = fleet_sql.sqlite_rows(db, blocks["question-reports-of-computer"])
        pair = (taken[0][0], taken[-1][0])
        questions = {name: sql.replace("'OLD'", "'%s'" % pair[0]).replace("'NEW'", "'%s'" % pair[1])
                     for name, sql in blocks.items() if name.startswith("question-")}
        for name, sql in questions.items():
            seconds, rows = best_of(3, lambda: fleet_sql.sqlite_rows(db, sql))
            print("SQLite %s: %.3f s, %d rows (%s)" % (name, seconds, len(rows), "under 1 s" if seconds < 1 else "OVER 1 s"))
        with fleet_sql.ClickHouse() as ch:
            ch.run(blocks["clickhouse-tables"])
            size = sum(os.path.getsize(os.path.join(folder, t + ".jsonl")) for t in fleet_sql.TABLES) / 1e6
            seconds, _ = timed(lambda: ch.load_folder(folder, blocks))
            print("ClickHouse load of the folder (%.0f MB of JSON lines): %.1f s = %.1f MB/s"
                  % (size, seconds, size / seconds))
            for name, sql in questions.items():
                seconds, rows = best_of(3, lambda: ch.rows(sql))
                print("ClickHouse %s: %.3f s, %d rows" % (name, seconds, len(rows)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
