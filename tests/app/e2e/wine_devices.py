"""The Windows program on a device tree under Wine (run inside
tests/app/with-xvfb): tov.exe runs beside the test Configuration Manager
library (tests/wine/cfgmgr32), which answers from a machine fixture, in a
Wine prefix of the test's own whose registry holds the fixture's registry
(written by registry_import). Its DevMan stream must equal, field for field
in tovdump's JSON, the one the Linux program writes for the same fixture.

    python3 wine_devices.py <scenario>

Scenarios: full_machine and missing_entry_points (fixtures of that name; the
second lacks entry points, which its build of the library does not export),
and generated (make_device_machine.py, about 2,000 devices with every
resource type), where the test library holds the program twice in its detail
pass (tests/wine/cfgmgr32/detail_hold.h): the progress window is read and
photographed at both holds, and at the second the real Skip button is
clicked, after which no later device may have its driver files.

What may differ between the two reports, and how it is compared:
- the system record is Wine's own computer, and not compared;
- the Windows directory is Wine's: the Linux program gets it in its copy of
  the fixture (computer and environment), so that paths built on it compare;
- driver file lists come from Wine's own setup library, which has none of the
  fixture's driver packages: only their first lines, the service image file
  the program finds in the registry, are compared;
- configuration and descriptor handles: each library numbers its own (on
  Linux they share one table with registry keys), so they are only checked to
  be set. Device-node handles are numbered alike and compared as they are.

Environment: that of wine_e2e.py, and TOV_CFGMGR32 (the folder with one
build of the library per fixture), TOV_REGISTRY_IMPORT, TOV_OBJDUMP.
"""
import json
import os
import re
import shutil
import subprocess
import sys

import check_report
import make_device_machine
import wine_e2e
from wine_e2e import Program, control, fail, probe, screenshot

FIXTURES = os.environ["TOV_FIXTURES"]
DETAIL_STAGE = "Collecting detailed Device Manager information..."
STATUS_SKIPPED = 77


def native(name):
    path = os.environ.get(name)
    if not path or not os.path.exists(path):
        print("no Linux build to compare with (%s)" % name)
        sys.exit(STATUS_SKIPPED)
    return path


def windows_path(path):
    """The path as a Windows program under Wine names it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class OwnPrefix:
    """A Wine prefix of the test's own, copied from the windowed runs' prefix,
    with one server for all its runs (the registry written, then the
    program); the server is ended and the prefix removed afterwards."""

    def __enter__(self):
        self.path = os.path.abspath("prefix")
        subprocess.run(["cp", "-a", os.environ["TOV_WINEPREFIX"], self.path], check=True, timeout=300)
        os.environ["TOV_WINEPREFIX"] = self.path
        self.env = dict(os.environ, WINEPREFIX=self.path)
        self.server = subprocess.Popen(["wineserver", "--foreground", "--persistent"], env=self.env)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        try:
            self.server.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        shutil.rmtree(self.path, ignore_errors=True)


def cfgmgr32_exports(fixture):
    for name, entry_points in fixture.get("libraries", {}).items():
        if name.upper() == "CFGMGR32.DLL":
            return sorted(entry_points)
    fail("the fixture has no CFGMGR32.DLL")


def library_for(fixture):
    """The build of the test library whose export table holds exactly the
    fixture's entry points of CFGMGR32.DLL."""
    wanted = cfgmgr32_exports(fixture)
    root = os.environ["TOV_CFGMGR32"]
    for build in sorted(os.listdir(root)):
        dll = os.path.join(root, build, "cfgmgr32.dll")
        if not os.path.exists(dll):
            continue
        table = subprocess.run([os.environ["TOV_OBJDUMP"], "-p", dll], capture_output=True, text=True,
                               check=True, timeout=60).stdout
        names = re.findall(r"\]\s+(\S+)", table.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0])
        if sorted(names) == wanted:
            return dll
    fail("no build of the test library exports exactly %s" % wanted)


def prepare(fixture, path):
    """Writes the fixture's registry into the prefix and puts tov.exe beside
    the library for it; the Windows program's environment names the fixture."""
    done = Program(os.environ["TOV_REGISTRY_IMPORT"], windows_path(path))
    if done.wait() != 0:
        fail("registry_import failed: %s" % list(done.err.queue))
    os.makedirs("bin")
    shutil.copy(wine_e2e.TOV_EXE, "bin/tov.exe")
    shutil.copy(library_for(fixture), "bin/cfgmgr32.dll")
    os.environ.update(WINEDLLOVERRIDES="cfgmgr32=n", TOV_MACHINE=windows_path(path))
    return os.path.abspath("bin/tov.exe")


def devman(report):
    dump = check_report.run_dump(native("TOV_NATIVE_DUMP"), "--stream", "DevMan", report)
    return json.loads(dump)["streams"]["DevMan"]["record"]


def linux_devman(fixture, windows_dir=None):
    """The DevMan record the Linux program writes for the fixture, given the
    Windows directory of Wine's system (or the fixture's own)."""
    machine = json.loads(json.dumps(fixture))
    if windows_dir is not None:
        machine.setdefault("computer", {})["windowsDirectory"] = windows_dir
        machine.setdefault("environment", {}).update(SystemRoot=windows_dir, windir=windows_dir)
    with open("linux_machine.json", "w", encoding="utf-8") as out:
        json.dump(machine, out, ensure_ascii=False)
    done = subprocess.run([native("TOV_NATIVE_TOV"), "linux.dat"], capture_output=True, timeout=600,
                          env=dict(os.environ, TOV_MACHINE="linux_machine.json"))
    if done.returncode != 0:
        fail("the Linux program failed: %s" % done.stderr)
    return devman("linux.dat")


def devices(record):
    """The devices of a DevMan record in pre-order."""
    out, todo = [], list(reversed(record["devices"]))
    while todo:
        device = todo.pop()
        out.append(device)
        todo.extend(reversed(device["children"]))
    return out


def comparable(record):
    """The record without what may differ (see above), after checking that
    configuration and descriptor handles are set."""
    record = json.loads(json.dumps(record))
    record.pop("system_info")
    for device in devices(record):
        device.pop("driver_files")
        for conf in device["log_confs"]:
            handles = [conf.pop("log_conf")] + [res.pop("res_des") for res in conf["res_des"]]
            if 0 in handles:
                fail("%s: a configuration or descriptor without its handle" % device["device_id"])
    return record


def differences(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        if a.keys() != b.keys():
            return ["%s: keys %s and %s" % (path, sorted(a), sorted(b))]
        return [d for key in a for d in differences(a[key], b[key], path + "/" + key)]
    if isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        return [d for i, (x, y) in enumerate(zip(a, b)) for d in differences(x, y, "%s/%d" % (path, i))]
    return [] if a == b else ["%s: %.200r on Linux, %.200r under Wine" % (path, a, b)]


def compare_devman(fixture, wine_report):
    """Compares the Wine report's DevMan with the Linux program's; returns the
    devices of both, Linux's first, in pre-order."""
    wine = devman(wine_report)
    if wine["system_info"] is None:
        fail("no system record in the Wine report")
    linux = linux_devman(fixture, wine["system_info"]["windows_dir"])
    found = differences(comparable(linux), comparable(wine))
    if found:
        fail("DevMan differs in %d places:\n  %s" % (len(found), "\n  ".join(found[:40])))
    linux_devices, wine_devices = devices(linux), devices(wine)
    if not wine_devices:
        fail("no devices collected under Wine")
    lists = [(ours["driver_files"], theirs["driver_files"])
             for ours, theirs in zip(linux_devices, wine_devices) if theirs["driver_files"]]
    for ours, theirs in lists:
        if theirs.split("\n")[0] != ours.split("\n")[0]:
            fail("driver files %r under Wine, %r on Linux" % (theirs, ours))
    print("%d devices compared; of the %d driver file lists collected under Wine, %d differ beyond "
          "their service image file (Wine's setup library has none of the fixture's driver packages)"
          % (len(wine_devices), len(lists), sum(ours != theirs for ours, theirs in lists)))
    return linux_devices, wine_devices


def check_problems_named(fixture, report, problems):
    summary = check_report.run_dump(native("TOV_NATIVE_DUMP"), "--summary", report)
    expected = "with problems: %d\n" % len(problems)
    if expected not in summary:
        fail("the summary does not say %r:\n%s" % (expected, summary))
    for device_id, problem in problems:
        if "  problem %d: %s (" % (problem, device_id) not in summary:
            fail("the summary does not name %s (problem %d):\n%s" % (device_id, problem, summary))


def run_fixture(name):
    path = os.path.join(FIXTURES, name + ".json")
    with open(path, encoding="utf-8") as f:
        fixture = json.load(f)
    with OwnPrefix():
        tov = Program(prepare(fixture, path), "wine.dat")
        if tov.wait() != 0:
            fail("exit status %d" % tov.proc.returncode)
    compare_devman(fixture, "wine.dat")
    return fixture


def full_machine():
    fixture = run_fixture("full_machine")
    check_problems_named(fixture, "wine.dat", make_device_machine.problem_devices(fixture))


def missing_entry_points():
    run_fixture("missing_entry_points")


def caption(device, index):
    """What the progress window names a device by: the first, the root,
    "Root"; the others their description, else their friendly name."""
    return "Root" if index == 0 else device["device_desc"] or device["friendly_name"]


def held_progress(watcher, name, index, device):
    """The progress window as the probe reads it while the program is held
    in the detail pass at device `index`, with a picture of it: the stage,
    the device's name and the bar at the device's place in the pass."""
    window = watcher.json(limit=1500)
    bar = control(window, 1000)
    if (control(window, 1001)["text"] != DETAIL_STAGE or control(window, 1002)["text"] != caption(device, index)
            or bar["pos"] != index + 1 or not 0 < bar["pos"] < bar["high"]):
        fail("progress window held at device %d (%s): %s" % (index + 1, device["device_id"], window))
    screenshot(name, window)
    return window


def click(window, control_id):
    left, top, right, bottom = control(window, control_id)["rect"]
    subprocess.run(["xdotool", "mousemove", "--sync", str((left + right) // 2), str((top + bottom) // 2),
                    "click", "1"], check=True, timeout=60)


def generated():
    fixture = make_device_machine.device_machine()
    with open("machine.json", "w", encoding="utf-8") as out:
        json.dump(fixture, out, ensure_ascii=False)
    # The devices in the order of the detail pass, as the Linux program
    # collects them; the program is held a third and two thirds of the way.
    order = devices(linux_devman(fixture))
    first, second = len(order) // 3, 2 * len(order) // 3
    if not any(d["driver_files"] for d in order[second + 1:]):
        fail("no device after the second hold has driver files: Skip would show nothing")
    with OwnPrefix():
        exe = prepare(fixture, "machine.json")
        os.environ["TOV_CFGMGR32_HOLD"] = "%s;%s" % (order[first]["device_id"], order[second]["device_id"])
        watcher = probe("detail", DETAIL_STAGE, str(first + 1), str(second + 1), stdin=True)
        tov = Program(exe, "wine.dat")
        held_progress(watcher, "detail_pass", first, order[first])
        watcher.say("go on")
        window = held_progress(watcher, "detail_pass_later", second, order[second])
        click(window, 1003)
        watcher.say("clicked")
        if watcher.wait(limit=600) != 0:
            fail("the probe failed: %s" % list(watcher.err.queue))
        if tov.wait(limit=1500) != 0:
            fail("exit status %d" % tov.proc.returncode)
    linux_devices, wine_devices = compare_devman(fixture, "wine.dat")
    # Skip was clicked while the program was held in the step of device
    # `second`: that step ended, and no later one ran.
    left_out = [d["device_id"] for d, ours in zip(wine_devices[:second + 1], linux_devices)
                if bool(d["driver_files"]) != bool(ours["driver_files"])]
    if left_out:
        fail("devices without driver files before Skip: %s" % left_out[:5])
    after = [d["device_id"] for d in wine_devices[second + 1:] if d["driver_files"]]
    if after:
        fail("devices with driver files after Skip: %s" % after[:5])
    print("Skip at device %d of %d: the detail pass stopped after it"
          % (second + 1, len(wine_devices)))
    check_problems_named(fixture, "wine.dat", make_device_machine.problem_devices(fixture))


SCENARIOS = {f.__name__: f for f in (full_machine, missing_entry_points, generated)}


if __name__ == "__main__":
    native("TOV_NATIVE_TOV")
    native("TOV_NATIVE_DUMP")
    check_report.run_scenario(SCENARIOS, "tov-wine-devices-")
