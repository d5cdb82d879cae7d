"""The X display as a player sees it: a window manager, windows of another program, and what is on
the screen, read through libX11 so that no screenshot tool is needed."""

import ctypes
import ctypes.util
import os
import signal
import subprocess
import time


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout.split()


def start_window_manager(home):
    """Starts openbox on the test's display and returns its process once it manages the screen."""
    env = dict(os.environ, XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"))
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
        if "window id" in probe.stdout:
            return wm
        time.sleep(0.05)
    stop_window_manager(wm)
    raise AssertionError("the window manager did not start")


def stop_window_manager(wm):
    os.killpg(wm.pid, signal.SIGKILL)
    wm.wait()


def find_window(*search, timeout=10.0):
    """The last visible window that `xdotool search` finds with these arguments, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", *search],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.05)
    return None


def active_window():
    result = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


class _XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, as far as the masks.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(-1).value


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetPixel.restype = ctypes.c_ulong
    lib.XGetPixel.argtypes = [ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
    lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    lib.XCreateSimpleWindow.restype = ctypes.c_ulong
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                        ctypes.c_ulong]
    lib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
        [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
    lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
    return lib


class Display:
    """One connection to the test's X display; close it when done."""

    def __init__(self):
        self.x = _xlib()
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise AssertionError("cannot open the X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None

    def rect(self, window):
        """(x, y, width, height) of a window's own area on the screen, without a frame around it."""
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        x, y, sx, sy = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.x.XGetGeometry(self.display, int(window), ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                            ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth))
        self.x.XTranslateCoordinates(self.display, int(window), self.root, 0, 0, ctypes.byref(sx),
                                     ctypes.byref(sy), ctypes.byref(child))
        return sx.value, sy.value, width.value, height.value

    def give_keyboard(self, window):
        """Hands the keyboard to a window, or to none for 0, at once and without the window manager."""
        revert_to_parent, current_time = 2, 0
        self.x.XSetInputFocus(self.display, int(window), revert_to_parent, current_time)
        self.x.XFlush(self.display)

    def open_window(self, name, x, y, width, height):
        """A plain window of another program (this test), mapped; its id as xdotool writes it."""
        window = self.x.XCreateSimpleWindow(self.display, self.root, x, y, width, height, 0, 0, 0x505050)
        self.x.XStoreName(self.display, window, name.encode())
        self.x.XMapWindow(self.display, window)
        self.x.XFlush(self.display)
        return str(window)

    def samples(self, rect, step=8):
        """The colours (r, g, b) at a grid of points of rect on the screen, as they are shown now."""
        x, y, width, height = rect
        right = min(x + width, self.x.XDisplayWidth(self.display, 0))
        bottom = min(y + height, self.x.XDisplayHeight(self.display, 0))
        x, y = max(x, 0), max(y, 0)
        if right <= x or bottom <= y:
            return {}
        image = self.x.XGetImage(self.display, self.root, x, y, right - x, bottom - y, _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise AssertionError("cannot read the screen")
        try:
            masks = [image.contents.red_mask, image.contents.green_mask, image.contents.blue_mask]
            shifts = [(m & -m).bit_length() - 1 for m in masks]
            colours = {}
            for py in range(0, bottom - y, step):
                for px in range(0, right - x, step):
                    pixel = self.x.XGetPixel(image, px, py)
                    colours[(x + px, y + py)] = tuple((pixel & m) >> s for m, s in zip(masks, shifts))
            return colours
        finally:
            self.x.XDestroyImage(image)


def share_of(colours, colour, outside=(), tolerance=12):
    """The share of the sampled points, away from the rects in outside, that show colour."""
    def covered(point):
        return any(rx <= point[0] < rx + rw and ry <= point[1] < ry + rh for rx, ry, rw, rh in outside)
    points = [c for p, c in colours.items() if not covered(p)]
    if not points:
        return 0.0
    near = [c for c in points if all(abs(a - b) <= tolerance for a, b in zip(c, colour))]
    return len(near) / len(points)


def widened(rect, margin):
    """rect grown on every side, to cover a window manager's frame around a window."""
    x, y, width, height = rect
    return x - margin, y - margin, width + 2 * margin, height + 2 * margin
