"""What a newcomer meets in the first minutes: a machine without a display is named and --headless
offered; the virtual display and bus of --headless end with the shell however it is ended and start
without the X server's noise; a web sandbox that cannot start is named with what to do; a screenshot
lands where the user ran the program, is logged by its full path and keeps a scaled display's pixels;
scripts/run runs the program from the user's folder."""

import os
import shutil
import signal
import subprocess
import threading
import time
import unittest

from harness import SHELL, SOURCE, ShellTestCase, png_pixels

BWRAP = "/usr/bin/bwrap"
RED_PAGE = ('<!doctype html><html><head><meta charset="utf-8"></head>'
            '<body style="margin:0;background:#e01010;height:100vh"></body></html>')


def without_display():
    """The environment of a machine with no display and no session bus."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}


def private_mounts():
    """The command prefix of a mount namespace of the test's own (a user namespace too when not root),
    or None when this machine allows neither."""
    for prefix in (["unshare", "-m"], ["unshare", "-rm"]):
        if shutil.which("unshare") and subprocess.run(prefix + ["true"], capture_output=True).returncode == 0:
            return prefix
    return None


def running(pid):
    """Whether the process runs (a zombie waiting for its parent does not)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class FirstMinutesTest(ShellTestCase):
    def red_page(self):
        assets = self.home / "assets"
        assets.mkdir(exist_ok=True)
        (assets / "red.html").write_text(RED_PAGE)
        # A packaged page comes with its script and picture, which the shell reads first.
        (assets / "red.js").write_text("")
        (assets / "red.jpg").write_bytes(b"\xff\xd8\xff\xd9")
        return ["--url", "red.html", "--assets-dir", str(assets)]

    def test_without_a_display_the_shell_names_headless(self):
        run = subprocess.run([SHELL, "--data-dir", str(self.home / "d"), "--exit-after", "2"],
                             env=without_display(), capture_output=True, timeout=60)
        stderr = run.stderr.decode(errors="replace")
        self.assertEqual(run.returncode, 1, stderr[-2000:])
        self.assertIn("there is no display", stderr)
        self.assertIn("--headless", stderr)
        self.assertNotIn("cannot open display", stderr)

    def test_headless_helpers_end_with_the_shell(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                log = self.home / f"{sig.name}.log"
                proc = subprocess.Popen([SHELL, "--headless", "--data-dir", str(self.home / sig.name),
                                         "--log-file", str(log)] + self.red_page(),
                                        env=without_display(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, start_new_session=True)
                closed = threading.Event()
                threading.Thread(target=lambda: (proc.stdout.read(), closed.set()), daemon=True).start()
                try:
                    deadline = time.monotonic() + 30
                    while "CallOnLoaded" not in (log.read_text(errors="replace") if log.exists() else ""):
                        self.assertLess(time.monotonic(), deadline, "the page never loaded")
                        self.assertIsNone(proc.poll(), "the shell ended before its page loaded")
                        time.sleep(0.1)
                    helpers = subprocess.run(["pgrep", "-P", str(proc.pid), "-d", " ", "-f", "Xvfb|dbus-daemon"],
                                             capture_output=True, text=True).stdout.split()
                    self.assertEqual(len(helpers), 2, "no Xvfb and session bus of its own")
                    # To the shell alone, as a service manager or a user's kill would send it.
                    os.kill(proc.pid, sig)
                    proc.wait(timeout=20)
                    # Whatever it started let go of its output, so a pipeline reading it ends.
                    self.assertTrue(closed.wait(15), "the shell's output stayed open after it ended")
                    for pid in helpers:
                        self.assertFalse(running(pid), f"process {pid} outlived the shell")
                finally:
                    try:
                        os.killpg(proc.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    proc.wait()

    def test_headless_finds_a_free_display_quietly(self):
        # A display already taken makes the X server skip it: that is no news for the user.
        read_end, write_end = os.pipe()
        taken = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"], pass_fds=(write_end,),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            self.assertTrue(os.read(read_end, 32).strip(), "the first X server did not start")
            run = subprocess.run([SHELL, "--headless", "--data-dir", str(self.home / "q"), "--exit-after", "2"] +
                                 self.red_page(), env=without_display(), capture_output=True, timeout=60)
            stderr = run.stderr.decode(errors="replace")
            self.assertEqual(run.returncode, 0, stderr[-2000:])
            self.assertNotIn("server already running", stderr)
            self.assertNotIn("_XSERVTrans", stderr)
        finally:
            os.close(read_end)
            taken.kill()
            taken.wait()

    def test_a_sandbox_that_cannot_start_is_named_with_what_to_do(self):
        prefix = private_mounts()
        if prefix is None or not os.path.exists(BWRAP):
            self.skipTest("needs bubblewrap and a mount namespace of the test's own")
        real = self.home / "real-bwrap"
        shutil.copy(BWRAP, real)
        # bubblewrap as it fails in a chroot whose / is not a mount point: for everything WebKit starts,
        # or for the web process alone (its bus proxy starting).
        cases = {"everything": "", "the web process": f'case "$*" in *xdg-dbus-proxy*) exec {real} "$@";; esac\n'}
        for what, passing in cases.items():
            with self.subTest(failing=what):
                fake = self.home / "bwrap"
                fake.write_text(f"#!/bin/sh\n{passing}echo 'bwrap: Failed to make / slave: Invalid argument' >&2\n"
                                "exit 1\n")
                fake.chmod(0o755)
                run = subprocess.run(prefix + ["sh", "-c", f'mount --bind "$0" {BWRAP} && exec "$@"', str(fake),
                                               SHELL, "--data-dir", str(self.home / "s"), "--exit-after", "5"] +
                                     self.red_page(), capture_output=True, timeout=60)
                stderr = run.stderr.decode(errors="replace")
                self.assertEqual(run.returncode, 1, stderr[-2000:])
                line = next((line for line in stderr.splitlines() if "sandbox could not start" in line), "")
                self.assertIn("Failed to make / slave: Invalid argument", line, stderr[-2000:])
                self.assertIn("/ is not a mount point", line)
                self.assertIn("Run the shell where namespaces work", line)
                self.assertIn("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1", line)
                self.assertNotIn("Trace/breakpoint", stderr)

    def test_a_screenshot_lands_in_the_working_folder_and_keeps_a_scaled_displays_pixels(self):
        work = self.home / "work"
        work.mkdir()
        for scale in (1, 2):
            with self.subTest(scale=scale):
                env = dict(without_display(), GDK_SCALE=str(scale))
                run = subprocess.run([SHELL, "--headless", "--data-dir", str(self.home / "s"), "--device", "iphone-se",
                                      "--screenshot", f"shot{scale}.png", "--exit-after", "3"] + self.red_page(),
                                     cwd=work, env=env, capture_output=True, timeout=90)
                stderr = run.stderr.decode(errors="replace")
                self.assertEqual(run.returncode, 0, stderr[-2000:])
                shot = work / f"shot{scale}.png"
                width, height, rows = png_pixels(shot)
                # iphone-se is 375 logical pixels wide: each shows as scale × scale device pixels.
                self.assertEqual(width, 375 * scale)
                self.assertIn(f"Screenshot written to {shot} ({width}x{height} pixels, scale {scale})", stderr)
                self.assertGreater(rows[height // 2][width // 2][0], 200)

    def test_scripts_run_runs_the_program_from_the_users_folder(self):
        # The script itself, over stand-ins for the build and the program that say where they ran.
        repo = self.home / "repo"
        (repo / "scripts").mkdir(parents=True)
        shutil.copy(SOURCE / "scripts" / "run", repo / "scripts" / "run")
        (repo / "scripts" / "install-deps").write_text("#!/bin/sh\n")
        tools = self.home / "tools"
        tools.mkdir()
        (tools / "cmake").write_text("#!/bin/sh\n")
        program = repo / "build" / "release" / "app" / "coin-shell"
        program.parent.mkdir(parents=True)
        program.write_text('#!/bin/sh\necho "ran in $(pwd) with $*"\n')
        for stand_in in (repo / "scripts" / "install-deps", tools / "cmake", program):
            stand_in.chmod(0o755)
        work = self.home / "work"
        work.mkdir()
        env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", DISPLAY=":0")
        run = subprocess.run([str(repo / "scripts" / "run"), "--screenshot", "x.png"], cwd=work, env=env,
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(f"ran in {work} with --screenshot x.png", run.stdout)


if __name__ == "__main__":
    unittest.main()
