"""What the fleet test and benchmark share: the SQL of docs/fleet.md, a
ClickHouse server of their own, and rows from both engines in one form.

The server runs on 127.0.0.1 on a free port with its configuration and data
in a temporary folder; it is stopped (and killed if need be) when the
`with` block ends, whatever happens in it.
"""
import json
import os
import re
import shutil
import socket
import sqlite3
import subprocess
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FLEET_DOC = os.path.join(ROOT, "docs", "fleet.md")
TABLES = ["reports", "streams", "devices", "hardware_ids", "driver_files", "log_confs", "resources",
          "services", "events"]


def doc_blocks(path=FLEET_DOC):
    """The SQL blocks of the document by name (```sql NAME)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return {m.group(1): m.group(2) for m in re.finditer(r"```sql ([\w-]+)\n(.*?)```", text, re.S)}


def statements(block):
    return [s.strip() for s in block.split(";\n") if s.strip().rstrip(";")]


def for_clickhouse(sql):
    """ClickHouse reads a backslash in a quoted text as an escape."""
    return re.sub(r"'[^']*'", lambda m: m.group(0).replace("\\", "\\\\"), sql)


def normal(rows):
    """Rows as sorted tuples of texts (None for NULL), so that answers from
    the engines and from JSON compare alike."""
    return sorted(tuple(None if v is None else str(v) for v in row) for row in rows)


def sqlite_rows(db, sql):
    with sqlite3.connect(db) as con:
        return [tuple(r) for r in con.execute(sql)]


def sqlite_columns(db, table):
    with sqlite3.connect(db) as con:
        return [(r[1], r[2]) for r in con.execute("PRAGMA table_info(%s)" % table)]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


CONFIG = """<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>{d}/server.log</log><errorlog>{d}/server.err.log</errorlog></logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>{http}</http_port>
  <tcp_port>{tcp}</tcp_port>
  <path>{d}/data/</path>
  <tmp_path>{d}/tmp/</tmp_path>
  <user_files_path>{d}/user_files/</user_files_path>
  <format_schema_path>{d}/format_schemas/</format_schema_path>
  <mark_cache_size>67108864</mark_cache_size>
  <users_config>{d}/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
</yandex>
"""
USERS = """<?xml version="1.0"?>
<yandex>
  <profiles><default></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>
    <profile>default</profile><quota>default</quota></default></users>
  <quotas><default></default></quotas>
</yandex>
"""


class ClickHouse:
    SERVER = shutil.which("clickhouse-server") or "/usr/sbin/clickhouse-server"

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="tov-clickhouse-")
        self.port = free_port()
        with open(os.path.join(self.dir, "config.xml"), "w") as f:
            f.write(CONFIG.format(d=self.dir, http=self.port, tcp=free_port()))
        with open(os.path.join(self.dir, "users.xml"), "w") as f:
            f.write(USERS)
        self.log = open(os.path.join(self.dir, "console.log"), "w")
        self.process = subprocess.Popen([self.SERVER, "--config-file=" + os.path.join(self.dir, "config.xml")],
                                        stdout=self.log, stderr=subprocess.STDOUT, cwd=self.dir)
        try:
            self._wait_ready(60)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _wait_ready(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("clickhouse-server ended at start:\n" + self.logs())
            try:
                if self.query("SELECT 1").strip() == "1":
                    return
            except (OSError, RuntimeError):
                time.sleep(0.2)
        raise RuntimeError("clickhouse-server did not answer in %d s:\n%s" % (seconds, self.logs()))

    def logs(self):
        text = ""
        for name in ("console.log", "server.err.log"):
            path = os.path.join(self.dir, name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    text += f.read()[-4000:]
        return text

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(30)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        return False

    def query(self, sql, data=None, timeout=300, **settings):
        url = "http://127.0.0.1:%d/?%s" % (self.port, urllib.parse.urlencode(dict(settings, query=sql)))
        request = urllib.request.Request(url, data=data if data is not None else b"", method="POST")
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return response.read().decode("utf-8", "replace")
        except urllib.error.HTTPError as e:
            raise RuntimeError("ClickHouse refused %s: %s" % (sql[:200], e.read().decode("utf-8", "replace")))

    def run(self, block):
        for sql in statements(block):
            self.query(sql)

    def rows(self, sql):
        text = self.query(for_clickhouse(sql) + " FORMAT JSONCompact", output_format_json_quote_64bit_integers=0)
        return [tuple(r) for r in json.loads(text)["data"]]

    def columns(self, table):
        return [tuple(line.split("\t")[:2]) for line in self.query("DESCRIBE TABLE " + table).splitlines()]

    def load_folder(self, folder, blocks):
        """The load of docs/fleet.md: staging tables, each file, the move."""
        self.run(blocks["clickhouse-staging"])
        for table in TABLES:
            with open(os.path.join(folder, table + ".jsonl"), "rb") as f:
                self.query("INSERT INTO staging_%s FORMAT JSONEachRow" % table, data=f.read())
        self.run(blocks["clickhouse-load"])
