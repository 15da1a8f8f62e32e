"""The fleet questions in both engines: a generated fleet is exported into
SQLite and into JSON lines, the folder is loaded (twice) into a ClickHouse
server of the test's own, and every example question of docs/fleet.md must
give the same answer in SQLite, in ClickHouse and from `tovdump --json`.

    fleet_engines.py TOVDUMP WRITE_FLEET_REPORTS
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet_sql  # noqa: E402

REPORTS = 16  # computers PC-0000 .. PC-0007, two reports each


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kw)


# The questions answered from the JSON documents, one function each, with
# the answers' columns as the SQL gives them.
def devices_of(doc):
    out = []

    def walk(devices, parent):
        for d in devices:
            out.append(d)
            walk(d["children"], d)
    walk(doc["streams"]["DevMan"]["record"]["devices"], None)
    return out


def computer(doc):
    return doc["streams"]["DevMan"]["record"]["system_info"]["computer_name"]


def events(doc, log):
    record = doc["streams"]["EvLog_" + log].get("record")
    return record["events"] if record else []


def services(doc):
    return doc["streams"]["Services"]["record"]["services"]


def problem_10(docs, _):
    hw = "PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086"
    return {(computer(doc), d["device_id"]) for doc in docs.values() for d in devices_of(doc)
            if d["problem"] == 10 and hw in d["hardware_ids"].split("\n")}


def driver_crash(docs, _):
    versions = {}
    for doc in docs.values():
        crashed = any(e["record"] and e["record"].get("source") == "BugCheck" and e["record"]["event_code"] == 1001
                      for e in events(doc, "System"))
        for s in services(doc):
            if s["ver_info"] and s["ver_info"]["original_filename"] == "e1000.sys":
                count = versions.setdefault(s["ver_info"]["file_version"], [0, 0])
                count[0] += 1
                count[1] += crashed
    return [(v, n, c) for v, (n, c) in versions.items()]


def stopped_services(docs, _):
    computers = {}
    for doc in docs.values():
        if any(e["record"] and e["record"]["event_code"] == 7000 for e in events(doc, "System")):
            for s in services(doc):
                if s["start_type"] == 2 and s["status"]["current_state"] == 1:
                    computers.setdefault(s["service_name"], set()).add(computer(doc))
    return [(name, len(c)) for name, c in computers.items()]


def reports_of_computer(docs, _):
    return [(rid, doc["file"], doc["streams"]["EvLog_System"]["record"]["time_captured"])
            for rid, doc in docs.items() if computer(doc) == "PC-0003"]


def changed_services(docs, pair):
    old = {s["service_name"]: s for s in services(docs[pair[0]])}
    out = []
    for s in services(docs[pair[1]]):
        a = old.get(s["service_name"])
        if a is None:
            continue
        va = a["ver_info"]["file_version"] if a["ver_info"] else None
        vb = s["ver_info"]["file_version"] if s["ver_info"] else None
        if a["status"]["state"] != s["status"]["state"] or (va or "") != (vb or ""):
            out.append((s["service_name"], a["status"]["state"], s["status"]["state"], va, vb))
    return out


def changed_devices(docs, pair):
    old = {d["device_id"] for d in devices_of(docs[pair[0]])}
    new = {d["device_id"] for d in devices_of(docs[pair[1]])}
    return [("added", d) for d in new - old] + [("removed", d) for d in old - new]


QUESTIONS = {
    "question-problem-10": problem_10,
    "question-driver-crash": driver_crash,
    "question-stopped-services": stopped_services,
    "question-reports-of-computer": reports_of_computer,
    "question-changed-services": changed_services,
    "question-changed-devices": changed_devices,
}


def same_columns(db, ch):
    for table in fleet_sql.TABLES:
        lite = fleet_sql.sqlite_columns(db, table)
        click = ch.columns(table)
        assert [c[0] for c in lite] == [c[0] for c in click], (table, lite, click)
        for (name, lite_type), (_, click_type) in zip(lite, click):
            assert (lite_type == "TEXT") == ("String" in click_type), (table, name, lite_type, click_type)


def main():
    tovdump, write_fleet = sys.argv[1], sys.argv[2]
    blocks = fleet_sql.doc_blocks()
    assert set(QUESTIONS) <= set(blocks), sorted(blocks)
    work = tempfile.mkdtemp(prefix="tov-fleet-")
    try:
        reports = os.path.join(work, "reports")
        os.mkdir(reports)
        made = run([write_fleet, reports, str(REPORTS), "16", "10", "10"])
        assert made.returncode == 0, made.stderr
        files = sorted(glob.glob(os.path.join(reports, "*.tov")))
        docs = {}
        for path in files:
            dump = run([tovdump, path])
            assert dump.returncode == 0, dump.stderr
            rid = run(["sha256sum", path]).stdout.split()[0]
            docs[rid] = json.loads(dump.stdout)

        db, folder = os.path.join(work, "fleet.db"), os.path.join(work, "jsonl")
        for target in (["--sqlite", db], ["--format=jsonl", folder]):
            # The first half, then all: the second run adds only the rest.
            first = run([tovdump, "export"] + target + files[:REPORTS // 2])
            assert first.returncode == 0 and first.stdout == "loaded 8 reports (0 damaged), 0 already there\n", first
            again = run([tovdump, "export"] + target + files)
            assert again.returncode == 0 and again.stdout == "loaded 8 reports (0 damaged), 8 already there\n", again
        assert sorted(r[0] for r in fleet_sql.sqlite_rows(db, "SELECT report_id FROM reports")) == sorted(docs)

        with fleet_sql.ClickHouse() as ch:
            ch.run(blocks["clickhouse-tables"])
            same_columns(db, ch)
            # Loading the folder twice stores each report once.
            ch.load_folder(folder, blocks)
            ch.load_folder(folder, blocks)
            for table in fleet_sql.TABLES:
                count = "SELECT count(*) FROM " + table
                assert ch.rows(count) == fleet_sql.sqlite_rows(db, count), table

            reports_of = blocks["question-reports-of-computer"]
            taken = fleet_sql.sqlite_rows(db, reports_of)
            pair = (taken[0][0], taken[-1][0])
            answered = 0
            for name, oracle in QUESTIONS.items():
                sql = blocks[name].replace("'OLD'", "'%s'" % pair[0]).replace("'NEW'", "'%s'" % pair[1])
                lite = fleet_sql.normal(fleet_sql.sqlite_rows(db, sql))
                click = fleet_sql.normal(ch.rows(sql))
                expected = fleet_sql.normal(oracle(docs, pair))
                assert lite == expected, (name, "SQLite", lite, "JSON", expected)
                assert click == expected, (name, "ClickHouse", click, "JSON", expected)
                assert expected, (name, "the generated fleet gives this question no answer")
                answered += 1
                print("%s: %d rows, the same in SQLite, ClickHouse and JSON" % (name, len(expected)))
        print("%d passed, 0 failed" % answered)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
