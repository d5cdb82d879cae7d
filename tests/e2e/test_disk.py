"""A settings disk that fails under "SetSaveData" (full, or turned read-only while the shell runs)
gives an error line, the shell keeps running, and the value flushed before stays stored. The data
folder is a small file system of its own: the test re-runs itself in a private mount namespace."""

import os
import shutil
import subprocess
import sys

from harness import ShellTestCase, run_tests, skip_program

INSIDE = "COIN_E2E_IN_MNTNS"
EARLIER = 'coins {"n": 12} 日本語'
LATER = "later " + "x" * 65536
DISK_FULL = "Settings flush failed: COMMIT: database or disk is full"


def run(*cmd):
    subprocess.run(cmd, check=True, capture_output=True)


class SettingsDiskFaultTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.data = self.home / "shell-data"
        self.data.mkdir()
        self.mounted = []

    def tearDown(self):
        for shell in self.shells:
            shell.kill()
        self.unmount_all()
        super().tearDown()

    def mount(self, *args):
        run("mount", *args)
        self.mounted.append(args[-1])

    def unmount_all(self):
        while self.mounted:
            subprocess.run(["umount", str(self.mounted.pop())], capture_output=True)

    def mount_cache(self):
        # The web view's cache lives inside the data folder; it gets room of its own so that only
        # the settings meet the fault.
        (self.data / "cache").mkdir(exist_ok=True)
        self.mount("-t", "tmpfs", "tmpfs", str(self.data / "cache"))

    def saved_text(self):
        self.server.forget()
        self.server.send("GetSaveData", "")
        return self.server.received("GetSaveData")["value"]

    def check_failed_save_keeps_the_flushed_value(self, break_disk, mend_disk, error):
        shell = self.start_and_load()
        self.server.send("SetSaveData", EARLIER)
        self.assertEqual(self.saved_text(), EARLIER)
        self.assertNotIn("Settings flush failed", shell.log())

        break_disk()
        self.server.send("SetSaveData", LATER)
        shell.wait_log(error)
        # Still running and answering; the unflushed text is what the running shell holds.
        self.assertEqual(self.saved_text(), LATER)
        self.assertIsNone(shell.proc.poll())
        shell.kill()

        mend_disk()
        self.server.forget()
        shell = self.start_and_load()
        self.assertEqual(self.saved_text(), EARLIER)
        shell.kill()

    def mount_small_disk(self, size="1m"):
        self.mount("-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(self.data))
        self.mount_cache()
        filler = self.data / "filler"

        def fill():
            out = os.open(filler, os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(out, b"\0" * 4096) > 0:
                    pass
            except OSError:
                pass
            finally:
                os.close(out)

        return fill, filler.unlink

    def test_disk_full(self):
        fill, free = self.mount_small_disk()
        self.check_failed_save_keeps_the_flushed_value(fill, free, DISK_FULL)

    def test_disk_freed_again_takes_the_next_save(self):
        fill, free = self.mount_small_disk()
        shell = self.start_and_load()
        fill()
        self.server.send("SetSaveData", LATER)
        shell.wait_log(DISK_FULL)
        free()
        self.server.send("SetSaveData", EARLIER)
        self.assertEqual(self.saved_text(), EARLIER)
        self.assertEqual(shell.log().count("Settings flush failed"), 1)
        shell.kill()

        self.server.forget()
        self.start_and_load()
        self.assertEqual(self.saved_text(), EARLIER)

    def test_many_saves_on_a_small_disk_and_a_freed_disk_takes_the_latest_save_by_itself(self):
        fill, free = self.mount_small_disk("2m")
        shell = self.start_and_load()
        # The journal is kept small on a small disk: it does not take the room of the saves.
        for n in range(60):
            self.server.send("SetSaveData", f"{n:03d} " + "s" * 20000)
        self.assertEqual(self.saved_text()[:4], "059 ")
        self.assertEqual(shell.log().count("Settings flush failed"), 0, "a save failed with room on the disk")
        self.assertLess((self.data / "settings.sqlite3-wal").stat().st_size, 1 << 20)

        fill()
        self.server.send("SetSaveData", EARLIER)
        shell.wait_log(DISK_FULL)
        free()
        # No further save from the page: the shell tries the failed flush again by itself.
        shell.wait_log("Stored settings flushed to", timeout=10)
        shell.kill()

        self.server.forget()
        self.start_and_load()
        self.assertEqual(self.saved_text(), EARLIER)

    def test_turned_read_only(self):
        if shutil.which("mkfs.ext4") is None or shutil.which("e2fsck") is None:
            self.skipTest("needs mkfs.ext4 and e2fsck")
        image = self.home / "disk.img"
        run("truncate", "-s", "16M", str(image))
        run("mkfs.ext4", "-q", "-F", str(image))

        def mount_image():
            try:
                self.mount("-o", "loop,errors=remount-ro", str(image), str(self.data))
            except subprocess.CalledProcessError as failure:
                self.skipTest(f"cannot mount a loop device here: {failure.stderr.decode().strip()}")
            self.mount_cache()

        def turn_read_only():
            # An error reported to ext4 mounted with errors=remount-ro makes it read-only at once,
            # open files and all, as a failing disk would.
            device = subprocess.run(["findmnt", "-n", "-o", "SOURCE", str(self.data)], check=True,
                                    capture_output=True, text=True).stdout.strip()
            with open(f"/sys/fs/ext4/{os.path.basename(device)}/trigger_fs_error", "w") as trigger:
                trigger.write("e2e")
            with self.assertRaises(OSError):
                (self.data / "probe").write_text("x")

        def mend():
            self.unmount_all()
            subprocess.run(["e2fsck", "-fy", str(image)], capture_output=True)
            mount_image()

        mount_image()
        self.check_failed_save_keeps_the_flushed_value(turn_read_only, mend,
                                                       "Settings flush failed: COMMIT: disk I/O error")


def main():
    if os.environ.get(INSIDE):
        run_tests()
    if shutil.which("unshare") is None or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
        skip_program("mount namespaces cannot be made here (needs root and unshare)")
    env = dict(os.environ, **{INSIDE: "1"})
    cmd = ["unshare", "-m", "--propagation", "private", "--", sys.executable, os.path.abspath(__file__)]
    sys.exit(subprocess.run(cmd, env=env).returncode)


if __name__ == "__main__":
    main()
