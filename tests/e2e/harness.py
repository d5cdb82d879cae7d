"""Shared pieces of the end-to-end tests: a local test server that steers the driver page and
collects what the page reports, and a launcher for the real coin-shell program."""

import json
import os
import queue
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

HERE = Path(__file__).resolve().parent
GACHA = "com.sorvani.coin.gacha"
PAGES = HERE / "pages"
SHELL = os.environ.get("COIN_SHELL", "")
SOURCE = HERE.parent.parent
# The exit status by which a test program tells ctest that it could not run here (SKIP_RETURN_CODE).
SKIPPED = 77


def skip_program(reason):
    """Ends a test program that cannot run on this machine, so that ctest counts it as skipped."""
    print(f"SKIP: {reason}")
    sys.exit(SKIPPED)


def run_tests():
    """Runs the program's test cases; when every one of them skipped, ctest hears "skipped" too."""
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(SKIPPED)
    sys.exit(0)


class TestServer:
    """Serves the test pages on a loopback address, hands the page its commands and keeps its reports."""

    def __init__(self, host="127.0.0.1", port=0, extra_headers=None):
        self.reports = queue.Queue()
        self.seen = []
        self.commands = []
        self.lock = threading.Lock()
        self.requests = []
        # Pages answered with HTTP 500 before the next is served, as a server that is starting up.
        self.failing_pages = 0
        server = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _send(self, code, body, ctype="application/json"):
                self.send_response(code)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for k, v in (extra_headers or {}).items():
                    self.send_header(k, v)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                path = self.path.split("?")[0]
                with server.lock:
                    server.requests.append(self.path)
                if path == "/redirect":
                    # A server redirect of the page's address, to the address in ?to=.
                    target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("to", [""])[0]
                    self.send_response(302)
                    self.send_header("Location", target)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if path == "/next":
                    with server.lock:
                        cmds, server.commands = server.commands, []
                    self._send(200, json.dumps(cmds).encode())
                    return
                file = PAGES / path.lstrip("/")
                with server.lock:
                    failing = file.suffix == ".html" and server.failing_pages > 0
                    server.failing_pages -= 1 if failing else 0
                if failing:
                    self._send(500, b"starting up", "text/plain")
                elif file.is_file():
                    ctype = "text/html" if file.suffix == ".html" else "application/octet-stream"
                    self._send(200, file.read_bytes(), ctype)
                else:
                    self._send(404, b"not found", "text/plain")

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if self.path == "/report":
                    item = json.loads(body)
                    with server.lock:
                        server.seen.append(item)
                    server.reports.put(item)
                self._send(200, b"{}")

        self.httpd = ThreadingHTTPServer((host, port), Handler)
        self.host = host
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, page="driver.html"):
        return f"http://{self.host}:{self.port}/{page}"

    def send(self, key, value):
        with self.lock:
            self.commands.append({"op": "send", "key": key, "value": value})

    def send_together(self, *messages):
        """Hands the page several (key, value) messages at once: it sends them in one script task."""
        with self.lock:
            self.commands.extend({"op": "send", "key": key, "value": value} for key, value in messages)

    def command(self, **cmd):
        with self.lock:
            self.commands.append(cmd)

    def wait_for(self, predicate, timeout=20.0, what="a report"):
        """Returns the first report (old or new) that satisfies the predicate."""
        deadline = time.monotonic() + timeout
        with self.lock:
            for item in self.seen:
                if predicate(item):
                    return item
        while time.monotonic() < deadline:
            try:
                item = self.reports.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if predicate(item):
                return item
        raise AssertionError(f"timed out waiting for {what}; reports: {self.seen[-20:]}")

    def received(self, key, timeout=20.0):
        return self.wait_for(lambda r: r["kind"] == "received" and r["key"] == key, timeout, f"'{key}'")

    def all_received(self, key):
        with self.lock:
            return [r for r in self.seen if r["kind"] == "received" and r["key"] == key]

    def forget(self):
        with self.lock:
            self.seen = []
        while not self.reports.empty():
            self.reports.get_nowait()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Shell:
    """One run of coin-shell with its own data folder; killed when the test ends."""

    def __init__(self, home, args, env_extra=None, prefix=None, data_dir="shell-data"):
        self.home = Path(home)
        self.log_path = self.home / f"shell-{time.monotonic_ns()}.log"
        env = dict(os.environ)
        env.update({
            "XDG_DATA_HOME": str(self.home / "data"),
            "XDG_CACHE_HOME": str(self.home / "cache"),
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "NO_AT_BRIDGE": "1",
        })
        env.update(env_extra or {})
        cmd = (prefix or []) + [SHELL, "--data-dir", str(self.home / data_dir),
                                "--log-file", str(self.log_path)] + list(args)
        self.stderr = open(self.home / "stderr.txt", "ab")
        self.proc = subprocess.Popen(cmd, env=env, stdout=self.stderr, stderr=self.stderr,
                                     stdin=subprocess.DEVNULL, start_new_session=True)

    def log(self):
        try:
            return self.log_path.read_text(errors="replace")
        except FileNotFoundError:
            return ""

    def wait_log(self, text, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.log():
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError(f"'{text}' not in the shell's log; tail: {self.log()[-2000:]}")

    def kill(self, sig=signal.SIGKILL):
        # The group is signalled even when the shell has already died: its web processes may still run.
        # Once only: afterwards the group's number may belong to someone else.
        if self.stderr.closed:
            return
        try:
            os.killpg(self.proc.pid, sig)
        except ProcessLookupError:
            pass
        if self.proc.poll() is None:
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.stderr.close()


class UrlRecorder:
    """A default handler for the given address kinds that only writes down what it was asked to open;
    it lives in the test's XDG folders, which every shell the test starts uses."""

    def __init__(self, home, mime_types):
        self.opened = Path(home) / "opened.txt"
        recorder = Path(home) / "record-url"
        recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{self.opened}"\n')
        recorder.chmod(0o755)
        apps = Path(home) / "data" / "applications"
        apps.mkdir(parents=True, exist_ok=True)
        (apps / "recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            f"Exec={recorder} %u\nMimeType={';'.join(mime_types)};\nNoDisplay=true\n")
        config = Path(home) / "config"
        config.mkdir(parents=True, exist_ok=True)
        (config / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"{t}=recorder.desktop\n" for t in mime_types))

    def urls(self, count, timeout=10.0):
        """The addresses opened so far, once there are count of them or the time is up."""
        deadline = time.monotonic() + timeout
        lines = []
        while time.monotonic() < deadline:
            lines = self.opened.read_text().splitlines() if self.opened.exists() else []
            if len(lines) >= count:
                break
            time.sleep(0.05)
        return lines


class ShellTestCase(unittest.TestCase):
    """A test with a temporary home folder, a test server and cleanup of every shell it started."""

    def setUp(self):
        if not SHELL or not Path(SHELL).exists():
            self.fail("COIN_SHELL must name the built coin-shell program")
        self.home = Path(tempfile.mkdtemp(prefix="coin-e2e-"))
        # GTK, WebKit and the shell keep data, caches and settings under the home and XDG folders:
        # every program the test starts gets the test's own, so nothing is written outside it.
        self.saved_environment = dict(os.environ)
        for variable, folder in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                                 ("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"),
                                 ("XDG_RUNTIME_DIR", "runtime")):
            (self.home / folder).mkdir(mode=0o700)
            os.environ[variable] = str(self.home / folder)
        os.environ["HOME"] = str(self.home)
        self.server = TestServer()
        self.shells = []

    def tearDown(self):
        for s in self.shells:
            s.kill()
        self.server.close()
        os.environ.clear()
        os.environ.update(self.saved_environment)
        if os.environ.get("COIN_E2E_KEEP"):
            print(f"kept {self.home}")
        else:
            shutil.rmtree(self.home, ignore_errors=True)

    def start(self, *args, url=None, env_extra=None, prefix=None, data_dir="shell-data"):
        args = list(args)
        if "--url" not in args:
            args = ["--url", url or self.server.url()] + args
        shell = Shell(self.home, args, env_extra=env_extra, prefix=prefix, data_dir=data_dir)
        self.shells.append(shell)
        return shell

    def start_and_load(self, *args, **kw):
        shell = self.start(*args, **kw)
        self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the page to load")
        return shell

    # The purchase conversation, as the driver page holds it.
    def initialize_store(self, product_ids=(GACHA,)):
        self.server.send("IapInitialize", json.dumps({"productIds": list(product_ids)}))
        return json.loads(self.server.received("IapInitializeFinished")["value"])["productInfos"]

    def buy(self, gacha_id, product_id=GACHA):
        self.server.send("IapPurchaseProduct", json.dumps({"productId": product_id, "gachaId": gacha_id}))

    def deposit(self):
        return json.loads(self.server.received("IapDepositItem")["value"])

    def confirm(self, shell, product_id=GACHA):
        """Confirms the deposit and waits until the shell has handled the confirmation."""
        before = shell.log().count("OnWebContentMessage: IapConfirmProduct")
        self.server.send("IapConfirmProduct", product_id)
        deadline = time.monotonic() + 20
        while shell.log().count("OnWebContentMessage: IapConfirmProduct") <= before:
            if time.monotonic() > deadline:
                raise AssertionError("the shell did not handle the confirmation")
            time.sleep(0.05)

    def store_transactions(self):
        """(transaction id, confirmed) of every test-store transaction, read without touching the file."""
        path = self.home / "shell-data" / "test-store.sqlite"
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            return db.execute("SELECT transaction_id, confirmed FROM transactions ORDER BY rowid").fetchall()
        finally:
            db.close()

def png_pixels(path):
    """Decodes an 8-bit RGB or RGBA PNG without interlacing into (width, height, rows of pixel tuples)."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows
