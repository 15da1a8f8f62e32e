"""Checks the manual pages against the programs they describe.

    manual_pages_check.py TOV TOVDUMP PAGE_DIR

Each page (PAGE_DIR/tov.1, PAGE_DIR/tovdump.1) must render without a warning
from man, and must name every option, and every command word, that its
program's own usage text names: the usage message tov prints for an empty
command line, and what `tovdump --help` prints. Prints one line per problem
and exits 1 when there is any.
"""
import os
import re
import subprocess
import sys


def usage_words(command, pattern):
    """The words matching pattern in the usage text command prints (on either stream)."""
    run = subprocess.run(command, capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
    return set(re.findall(pattern, run.stdout + run.stderr)), run


def page_text(path):
    """The page's source with roff's hyphen and font escapes undone."""
    with open(path, encoding="utf-8") as page:
        return re.sub(r"\\f[BIRP]", "", page.read().replace("\\-", "-"))


def main():
    tov, tovdump, page_dir = sys.argv[1:4]
    problems = []
    tov_words, tov_run = usage_words([tov], r"(?<![\w<])/[a-z]+")
    if tov_run.returncode != 2:
        problems.append(f"tov without arguments ended with status {tov_run.returncode}, not 2")
    dump_words, dump_run = usage_words([tovdump, "--help"], r"--[a-z][a-z-]*|(?<=tovdump )[a-z]+")
    if dump_run.returncode != 0:
        problems.append(f"tovdump --help ended with status {dump_run.returncode}")
    for name, words in (("tov", tov_words), ("tovdump", dump_words)):
        path = os.path.join(page_dir, name + ".1")
        if len(words) < 3:
            problems.append(f"{name}: too few options found in its usage text: {sorted(words)}")
        text = page_text(path)
        for word in sorted(words):
            if not re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", text):
                problems.append(f"{path}: does not name {word}, which the usage text of {name} names")
        render = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path], capture_output=True, text=True,
                                timeout=30, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        if render.returncode != 0 or render.stderr.strip():
            problems.append(f"{path}: man says: {render.stderr.strip() or render.returncode}")
    for problem in problems:
        print(problem)
    print(f"manual pages: {len(problems)} problems" if problems else "manual pages: every check passes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
