"""The bundled sample game, run as a newcomer runs it, draws its title screen (not a blank page)."""

import subprocess
import unittest

from harness import SHELL, ShellTestCase, png_pixels


class ScreenshotTest(ShellTestCase):
    def test_sample_game_is_drawn(self):
        shot = self.home / "shot.png"
        run = subprocess.run([SHELL, "--data-dir", str(self.home / "d"), "--screenshot", str(shot),
                              "--exit-after", "15"], timeout=90, capture_output=True)
        errors = [line for line in run.stderr.decode(errors="replace").splitlines()
                  if "info:" not in line]
        self.assertEqual(run.returncode, 0, "\n".join(errors[-30:]))
        width, height, rows = png_pixels(shot)
        self.assertGreater(width, 100)
        colours = {row[x] for row in rows[::max(1, height // 64)] for x in range(0, width, max(1, width // 64))}
        # A blank or single-colour window has a handful of colours; the game's art has many.
        self.assertGreater(len(colours), 50, f"only {len(colours)} colours in the screenshot")


if __name__ == "__main__":
    unittest.main()
