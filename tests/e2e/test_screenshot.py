"""The bundled sample game, run as a newcomer runs it, draws its title screen (not a blank page)."""

import struct
import subprocess
import unittest
import zlib

from harness import SHELL, ShellTestCase


def png_pixels(path):
    """Decodes an 8-bit RGB or RGBA PNG without third-party modules; returns (width, height, rows)."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), f"unexpected PNG format {depth}/{ctype}"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, bpp


class ScreenshotTest(ShellTestCase):
    def test_sample_game_is_drawn(self):
        shot = self.home / "shot.png"
        run = subprocess.run([SHELL, "--data-dir", str(self.home / "d"), "--screenshot", str(shot),
                              "--exit-after", "15"], timeout=90, capture_output=True)
        errors = [line for line in run.stderr.decode(errors="replace").splitlines()
                  if "info:" not in line]
        self.assertEqual(run.returncode, 0, "\n".join(errors[-30:]))
        width, height, rows, bpp = png_pixels(shot)
        self.assertGreater(width, 100)
        colours = set()
        for row in rows[::max(1, height // 64)]:
            for x in range(0, width * bpp, bpp * max(1, width // 64)):
                colours.add(tuple(row[x:x + 3]))
        # A blank or single-colour window has a handful of colours; the game's art has many.
        self.assertGreater(len(colours), 50, f"only {len(colours)} colours in the screenshot")


if __name__ == "__main__":
    unittest.main()
