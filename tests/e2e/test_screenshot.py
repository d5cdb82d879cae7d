"""The bundled sample game, run as a newcomer runs it, draws its title screen (not a blank page), also
when its window never keeps the keyboard, and a page's Japanese text is drawn in glyphs, not in the
boxes of a font that lacks them."""

import os
import signal
import subprocess
import time
import unittest

from harness import SHELL, ShellTestCase, png_pixels


class ScreenshotTest(ShellTestCase):
    def run_shell(self, shot, while_running=None):
        proc = subprocess.Popen([SHELL, "--data-dir", str(self.home / "d"), "--screenshot", str(shot),
                                 "--exit-after", "15"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            deadline = time.monotonic() + 90
            while while_running and proc.poll() is None and time.monotonic() < deadline:
                while_running()
            _, stderr = proc.communicate(timeout=max(1, deadline - time.monotonic()))
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        return proc.returncode, stderr.decode(errors="replace").splitlines()

    def assert_drawn(self, shot):
        width, height, rows = png_pixels(shot)
        self.assertGreater(width, 100)
        colours = {row[x] for row in rows[::max(1, height // 64)] for x in range(0, width, max(1, width // 64))}
        # A blank or single-colour window has a handful of colours; the game's art has many.
        self.assertGreater(len(colours), 50, f"only {len(colours)} colours in the screenshot")

    def test_sample_game_is_drawn(self):
        shot = self.home / "shot.png"
        status, lines = self.run_shell(shot)
        errors = [line for line in lines if "info:" not in line]
        self.assertEqual(status, 0, "\n".join(errors[-30:]))
        self.assert_drawn(shot)

    def test_drawn_while_the_window_never_keeps_the_keyboard(self):
        shot = self.home / "shot.png"

        def take_the_keyboard():
            subprocess.run(["xdotool", "windowfocus", "0"], capture_output=True)
            time.sleep(0.1)

        status, lines = self.run_shell(shot, take_the_keyboard)
        errors = [line for line in lines if "info:" not in line]
        self.assertEqual(status, 0, "\n".join(errors[-30:]))
        self.assertEqual([line for line in lines if "Screenshot written" in line and "info:" not in line], [])
        self.assertTrue(any("Screenshot written to " + str(shot) in line for line in lines), lines[-30:])
        self.assert_drawn(shot)

    def test_japanese_text_draws_glyphs(self):
        shot = self.home / "japanese.png"
        run = subprocess.run([SHELL, "--data-dir", str(self.home / "j"), "--url", self.server.url("japanese.html"),
                              "--screenshot", str(shot), "--exit-after", "6"],
                             timeout=90, capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace")[-3000:])
        width, height, rows = png_pixels(shot)
        self.assertGreaterEqual((width, height), (8 * CELL, 3 * CELL))
        shapes = [cell_shape(rows, i % 8, i // 8) for i in range(24)]
        for i, shape in enumerate(shapes):
            self.assertIn("#", shape, f"cell {i} is blank")
        # A font without these characters draws the same box for each; real glyphs all differ.
        self.assertEqual(len(set(shapes)), len(shapes), "several characters drew the same shape (boxes)")


# The side of each character's cell on the Japanese test page, in pixels.
CELL = 48


def cell_shape(rows, column, row):
    """The dark pixels of one character's cell, as text: "#" for ink, "." for paper."""
    return "".join("#" if sum(rows[y][x]) < 384 else "."
                   for y in range(row * CELL, (row + 1) * CELL)
                   for x in range(column * CELL, (column + 1) * CELL))


if __name__ == "__main__":
    unittest.main()
