"""The coin-shell program itself: a packaged page's first message arrives, a screenshot shows the page,
a broken configuration stops with status 2, --help lists every flag, and --headless needs no display."""

import os
import subprocess
import unittest

from harness import SHELL, ShellTestCase, png_pixels

FLAGS = ["--url", "--config", "--data-dir", "--assets-dir", "--store-answer", "--safe-area", "--device",
         "--inspector", "--log-file", "--screenshot", "--exit-after", "--headless", "--help", "--version"]

RED_PAGE = ('<!doctype html><html><head><meta charset="utf-8"></head>'
            '<body style="margin:0;background:#e01010;height:100vh"></body></html>')


def without_display():
    """The environment of a machine with no display and no session bus."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}


class ShellProgramTest(ShellTestCase):
    # The screenshots run on displays of their own: on a shared display without a window manager the
    # newest window takes the input focus, and the web view is hidden while its window has none.
    def packaged_page(self, script):
        assets = self.home / "assets"
        assets.mkdir()
        (assets / "smoke.html").write_text(
            '<!doctype html><html><head><meta charset="utf-8"><script src="smoke.js"></script></head>'
            '<body><img src="smoke.jpg"></body></html>')
        (assets / "smoke.js").write_text(script)
        (assets / "smoke.jpg").write_bytes(b"\xff\xd8\xff\xd9")
        return assets

    def test_packaged_page_first_message_arrives(self):
        assets = self.packaged_page(
            "window.CoinShell.postMessage(JSON.stringify({key: 'SmokeHello', value: [104, 105]}));")
        shell = self.start("--url", "smoke.html", "--assets-dir", str(assets))
        shell.wait_log('CallFromJS[{"key":"SmokeHello","value":[104,105]}]', timeout=30)
        self.assertIsNone(shell.proc.poll())

    def test_screenshot_shows_the_page_then_exits(self):
        assets = self.packaged_page("")
        (assets / "smoke.html").write_text(RED_PAGE)
        shot = self.home / "shot.png"
        run = subprocess.run([SHELL, "--headless", "--data-dir", str(self.home / "s"), "--url", "smoke.html",
                              "--assets-dir", str(assets), "--screenshot", str(shot), "--exit-after", "3"],
                             env=without_display(), capture_output=True, timeout=90)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace")[-2000:])
        width, height, rows = png_pixels(shot)
        self.assertGreater(width, 100)
        centre = rows[height // 2][width // 2]
        self.assertGreater(centre[0], 200, centre)
        self.assertLess(centre[1], 60, centre)

    def test_a_phone_preset_keeps_the_page_inside_its_safe_area(self):
        assets = self.packaged_page("")
        (assets / "smoke.html").write_text(RED_PAGE)
        shot = self.home / "phone.png"
        run = subprocess.run([SHELL, "--headless", "--data-dir", str(self.home / "p"), "--url", "smoke.html",
                              "--assets-dir", str(assets), "--device", "iphone-15", "--screenshot", str(shot),
                              "--exit-after", "3"], env=without_display(), capture_output=True, timeout=90)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace")[-2000:])
        width, height, rows = png_pixels(shot)
        self.assertEqual((width, height), (393, 852))
        column = [rows[y][width // 2] for y in range(height)]
        red = [y for y, p in enumerate(column) if p[0] > 200 and p[1] < 60]
        self.assertEqual((red[0], height - 1 - red[-1]), (59, 34))

    def test_broken_configuration_stops_with_file_and_key(self):
        config = self.home / "broken.json"
        config.write_text('{"attribution": {"reportDelaySeconds": "soon"}}')
        run = subprocess.run([SHELL, "--data-dir", str(self.home / "d"), "--config", str(config)],
                             capture_output=True, timeout=30)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(run.stderr.decode().strip(),
                         f"coin-shell: configuration file {config}: key 'attribution.reportDelaySeconds': "
                         "expected a number")

    def test_an_endless_configuration_file_is_refused(self):
        run = subprocess.run([SHELL, "--data-dir", str(self.home / "d"), "--config", "/dev/zero"],
                             capture_output=True, timeout=30)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(run.stderr.decode(), "coin-shell: configuration file /dev/zero: larger than the limit "
                                              "of 16777216 bytes (16 MiB)\n")

    def test_help_lists_every_flag(self):
        run = subprocess.run([SHELL, "--help"], capture_output=True, timeout=30)
        self.assertEqual(run.returncode, 0)
        text = run.stdout.decode()
        for flag in FLAGS:
            self.assertIn(flag, text)

    def test_headless_runs_without_a_display(self):
        assets = self.packaged_page("")
        (assets / "smoke.html").write_text(RED_PAGE)
        shot = self.home / "headless.png"
        run = subprocess.run([SHELL, "--headless", "--data-dir", str(self.home / "h"), "--url", "smoke.html",
                              "--assets-dir", str(assets), "--screenshot", str(shot), "--exit-after", "3"],
                             env=without_display(), capture_output=True, timeout=90)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace")[-2000:])
        width, height, rows = png_pixels(shot)
        self.assertGreater(rows[height // 2][width // 2][0], 200)


if __name__ == "__main__":
    unittest.main()
