"""A real disk that fills up: a tmpfs of a few KiB mounted on a folder of
the test's own, unmounted and removed afterwards. Mounting needs root; where
it is refused the scenario ends with ctest's skip code.

    with small_disk(64) as folder:
        ...
"""
import contextlib
import errno
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


@contextlib.contextmanager
def small_disk(kib):
    folder = tempfile.mkdtemp(prefix="tov-small-disk-")
    try:
        try:
            done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kib, "tmpfs", folder],
                                  capture_output=True, text=True, timeout=60)
            refused = done.stderr.strip() if done.returncode != 0 else None
        except OSError as e:  # no mount program at all
            refused = str(e)
        if refused is not None:
            print("a tmpfs cannot be mounted here: %s" % refused)
            sys.exit(SKIPPED)
        try:
            yield folder
        finally:
            subprocess.run(["umount", folder], capture_output=True, timeout=60, check=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def fill(path):
    """Writes `path` until the disk it is on is full."""
    with open(path, "wb", buffering=0) as out:
        try:
            while True:
                out.write(b"\0" * 512)
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
