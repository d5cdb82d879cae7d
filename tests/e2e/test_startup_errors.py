"""What a user sees and CI reads when the start goes wrong: the log file holds the first errors, a page
that never loaded is named and ends a timed run with status 3, and a window shows why it is empty."""

import os
import subprocess
import unittest

from harness import SHELL, ShellTestCase, png_pixels

PAGE_NOT_LOADED = 3


def without_display():
    """The environment of a machine with no display and no session bus."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}


class StartupErrorTest(ShellTestCase):
    def run_shell(self, *args, timeout=90):
        env = without_display() if "--headless" in args else None
        return subprocess.run([SHELL, "--data-dir", str(self.home / "d")] + list(args),
                              capture_output=True, timeout=timeout, env=env)

    def test_a_damaged_settings_database_is_reported_in_the_log_file(self):
        data = self.home / "d"
        data.mkdir()
        (data / "settings.sqlite3").write_bytes(b"#" * 5000 + b"not sqlite")
        log = self.home / "shell.log"
        run = self.run_shell("--log-file", str(log), "--exit-after", "1")
        stderr = run.stderr.decode(errors="replace")
        self.assertIn("Stored settings could not be read", stderr)
        self.assertIn("Stored settings could not be read", log.read_text(errors="replace"))


    def test_a_configuration_in_the_data_folder_that_is_no_regular_file_is_refused(self):
        # A FIFO would block the open for ever, before any window or log line.
        data = self.home / "d"
        data.mkdir()
        os.mkfifo(data / "config.json")
        run = self.run_shell("--exit-after", "1", timeout=30)
        stderr = run.stderr.decode(errors="replace")
        self.assertEqual(run.returncode, 2, stderr[-2000:])
        self.assertIn(f"configuration file {data / 'config.json'}: cannot read: not a regular file", stderr)

    def test_a_folder_that_cannot_be_made_is_named_with_what_to_do(self):
        # A file where a folder must go: in place of the data home (the cache folder can still be
        # made), or in place of the cache inside a data folder that can.
        blocker = self.home / "blocker"
        blocker.write_text("")
        data = self.home / "d"
        data.mkdir()
        (data / "cache").write_text("")
        cases = [("the data folder", [], {"XDG_DATA_HOME": str(blocker)}, blocker / "coin-shell"),
                 ("the cache folder", ["--data-dir", str(data)], {}, data / "cache")]
        for name, args, env, folder in cases:
            with self.subTest(name):
                run = subprocess.run([SHELL, "--exit-after", "1"] + args, capture_output=True, timeout=30,
                                     env={**os.environ, **env})
                stderr = run.stderr.decode(errors="replace")
                self.assertEqual(run.returncode, 1, stderr[-2000:])
                self.assertIn(f"coin-shell: cannot create {name} {folder}: Not a directory; make it a "
                              "writable folder or choose another with --data-dir", stderr)

    def test_a_missing_packaged_page_is_named_shown_and_fails_a_timed_run(self):
        assets = self.home / "assets"
        assets.mkdir()
        shot = self.home / "shot.png"
        run = self.run_shell("--headless", "--url", "missing.html", "--assets-dir", str(assets),
                             "--screenshot", str(shot), "--exit-after", "2")
        stderr = run.stderr.decode(errors="replace")
        self.assertEqual(run.returncode, PAGE_NOT_LOADED, stderr[-2000:])
        self.assertIn(f"The page missing.html could not be loaded: Could not read {assets}/missing.jpg: "
                      "No such file or directory", stderr)
        width, height, rows = png_pixels(shot)
        # The error text is drawn in dark red over the empty view.
        red = sum(1 for row in rows for p in row if p[0] > 100 and p[1] < 70 and p[2] < 70)
        self.assertGreater(red, 30, "no error text in the window")

    def test_an_address_that_cannot_be_reached_is_named_and_fails_a_timed_run(self):
        # A port that WebKit does not refuse by itself and nothing listens on.
        url = "http://127.0.0.1:59999/nothing.html"
        run = self.run_shell("--url", url, "--exit-after", "3")
        stderr = run.stderr.decode(errors="replace")
        self.assertEqual(run.returncode, PAGE_NOT_LOADED, stderr[-2000:])
        self.assertIn(f"The page {url} could not be loaded: ", stderr)

    def test_help_tells_the_status_of_a_page_that_never_loaded_and_the_screenshot_wait(self):
        run = subprocess.run([SHELL, "--help"], capture_output=True, timeout=30)
        text = " ".join(run.stdout.decode().split())
        self.assertIn(f"the exit status is {PAGE_NOT_LOADED} when the page never loaded", text)
        self.assertIn("at most 20 s past SECONDS", text)


if __name__ == "__main__":
    unittest.main()
