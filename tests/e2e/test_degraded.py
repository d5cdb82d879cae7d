"""A degraded machine, tried against the real shell: a settings file deleted while it runs, a server
that is down or failing at start, a load that stalls, WebKit's network process killed, and standard
error kept to warnings beside a log file."""

import json
import os
import signal
import socket
import subprocess
import time
from pathlib import Path

from harness import SHELL, ShellTestCase, TestServer, run_tests

SAVED = 'coins {"n": 7} 日本語'
LATER = "later save"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class DegradedMachineTest(ShellTestCase):
    def saved_text(self):
        self.server.forget()
        self.server.send("GetSaveData", "")
        return self.server.received("GetSaveData")["value"]

    def test_a_settings_file_deleted_while_running_is_written_anew(self):
        settings = self.home / "shell-data" / "settings.sqlite3"
        shell = self.start_and_load()
        self.server.send("SetSaveData", SAVED)
        self.assertEqual(self.saved_text(), SAVED)
        for suffix in ("", "-wal", "-shm"):
            Path(f"{settings}{suffix}").unlink()
        self.server.send("SetSaveData", LATER)
        shell.wait_log(f"The settings file {settings} was deleted or replaced while the shell ran")
        self.assertEqual(self.saved_text(), LATER)
        # Killed, as a crash or a power cut ends it: the next start reads what reached the disk.
        shell.kill()
        self.server.forget()
        shell = self.start_and_load()
        self.assertEqual(self.saved_text(), LATER)
        self.assertNotIn("was deleted or replaced", shell.log())

    def test_a_server_that_is_down_at_start_is_loaded_once_it_answers(self):
        port = free_port()
        self.server.close()
        shell = self.start(url=f"http://127.0.0.1:{port}/driver.html")
        shell.wait_log("could not be loaded", timeout=30)
        time.sleep(3)
        self.server = TestServer(port=port)
        self.server.wait_for(lambda r: r["kind"] == "loaded", 60, "the page to load once the server is up")
        self.assertIn("Loading http://127.0.0.1:", shell.log())

    def test_a_server_that_answers_errors_at_first_is_loaded_once_it_serves_the_page(self):
        self.server.failing_pages = 3
        shell = self.start()
        self.server.wait_for(lambda r: r["kind"] == "loaded", 60, "the page to load after three HTTP 500")
        self.assertEqual(shell.log().count("could not be loaded: HTTP 500"), 3)

    def test_a_load_that_stalls_times_out_and_is_tried_again(self):
        config = self.home / "config.json"
        config.write_text(json.dumps({"loadTimeoutSeconds": 2}))
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(16)
            port = silent.getsockname()[1]
            shell = self.start("--config", str(config), url=f"http://127.0.0.1:{port}/driver.html")
            shell.wait_log("could not be loaded: no answer within 2 s", timeout=30)
            shell.wait_log("again in 1 s")
            self.assertIsNone(shell.proc.poll())

    def test_the_end_of_the_network_process_is_a_warning(self):
        shell = self.start_and_load()
        deadline = time.monotonic() + 20
        network = None
        while network is None and time.monotonic() < deadline:
            for entry in Path("/proc").iterdir():
                if entry.name.isdigit():
                    try:
                        if ((entry / "comm").read_text().strip() == "WebKitNetworkPr"
                                and str(shell.proc.pid) in (entry / "stat").read_text().split()[3:4]):
                            network = int(entry.name)
                    except OSError:
                        pass
            time.sleep(0.2)
        self.assertIsNotNone(network, "no network process among the shell's children")
        time.sleep(7)  # the shell looks for it 2 s after its start, then 4 s later
        os.kill(network, signal.SIGKILL)
        shell.wait_log(f"WebView: the network process (pid {network}) ended", timeout=10)
        self.assertIn(f"warning: WebView: the network process (pid {network}) ended", shell.log())

    def run_briefly(self, *args, env=None):
        run = subprocess.run([SHELL, "--data-dir", str(self.home / "d"), "--url", self.server.url(),
                              "--exit-after", "4", *args], capture_output=True, timeout=90,
                             env=env or os.environ)
        return run.returncode, run.stderr.decode(errors="replace")

    def test_standard_error_takes_warnings_and_up_beside_a_log_file(self):
        log = self.home / "shell.log"
        status, stderr = self.run_briefly("--log-file", str(log))
        self.assertEqual(status, 0, stderr[-2000:])
        self.assertIn(" info: LoadURL: ", log.read_text())
        self.assertEqual(stderr.count(" info: "), 0, "information lines on standard error")

        status, stderr = self.run_briefly("--log-file", str(log), "--stderr-level", "info")
        self.assertIn(" info: LoadURL: ", stderr)

        status, stderr = self.run_briefly()
        self.assertIn(" info: LoadURL: ", stderr)

        # The desktop entry's log goes to the state folder; a relative data folder is ignored.
        env = dict(os.environ, XDG_DATA_HOME="relative/data")
        run = subprocess.run([SHELL, "--state-log", "--url", self.server.url(), "--exit-after", "4"],
                             capture_output=True, timeout=90, env=env, cwd=self.home)
        stderr = run.stderr.decode(errors="replace")
        state_log = Path(os.environ["XDG_STATE_HOME"]) / "coin-shell" / "log"
        self.assertIn(" info: LoadURL: ", state_log.read_text())
        self.assertEqual(stderr.count(" info: "), 0, "information lines on standard error")
        self.assertIn("warning: XDG_DATA_HOME=relative/data is not an absolute path and is ignored", stderr)
        self.assertFalse((self.home / "relative").exists())
        self.assertTrue((self.home / ".local" / "share" / "coin-shell" / "settings.sqlite3").exists())
        entry = (Path(__file__).resolve().parents[2] / "app" / "coin-shell.desktop").read_text()
        self.assertIn("Exec=coin-shell --state-log %u", entry)


if __name__ == "__main__":
    run_tests()
