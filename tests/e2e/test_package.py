"""The Debian package: built by CPack from the package preset, unpacked into a temporary root as dpkg
would install it, it holds the program, the sample page, the desktop entry with the sorv:// handler,
an icon and valid AppStream metadata, a manual page, its changelog and copyright file; lintian finds
nothing in it, its program is stripped and hardened, with its symbols in the -dbgsym package; it
declares dependencies this machine satisfies, and the installed program runs the sample game to a
screenshot."""

import configparser
import gzip
import os
import re
import shutil
import subprocess
from pathlib import Path

from harness import SOURCE, ShellTestCase, png_pixels, run_tests, skip_program

# A release build of only what the package holds, kept between runs so that a later run is quick.
BUILD = Path(os.environ.get("COIN_PACKAGE_BUILD", SOURCE / "build" / "package"))
APP_ID = "dev.coinshell.CoinShell"


def build_package():
    jobs = os.environ.get("COIN_JOBS", str(os.cpu_count() or 1))
    subprocess.run(["cmake", "--preset", "package", "-B", str(BUILD)], cwd=SOURCE, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "-j", jobs, "--target", "package"], check=True,
                   stdout=subprocess.DEVNULL)
    packages = sorted(BUILD.glob("coin-shell_*.deb"), key=lambda p: p.stat().st_mtime)
    assert packages, f"no coin-shell_*.deb in {BUILD}"
    return packages[-1]


class PackageTest(ShellTestCase):
    @classmethod
    def setUpClass(cls):
        cls.package = build_package()

    def setUp(self):
        super().setUp()
        self.root = self.home / "root"
        subprocess.run(["dpkg", "-x", str(self.package), str(self.root)], check=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.package), name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def test_holds_the_program_the_page_and_the_desktop_files(self):
        self.assertEqual(self.field("Package"), "coin-shell")
        usr = self.root / "usr"
        self.assertTrue(os.access(usr / "bin" / "coin-shell", os.X_OK))
        self.assertTrue((usr / "share" / "coin-shell" / "page" / "index.html").is_file())
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(usr / "share" / "applications" / f"{APP_ID}.desktop")
        desktop = entry["Desktop Entry"]
        self.assertIn("x-scheme-handler/sorv", desktop["MimeType"].split(";"))
        self.assertEqual(desktop["Exec"], "coin-shell --state-log %u")
        self.assertTrue((usr / "share" / "icons" / "hicolor" / "scalable" / "apps" / f"{desktop['Icon']}.svg")
                        .is_file())
        # A handler cache belongs to the machine, not to one package.
        self.assertFalse((usr / "share" / "applications" / "mimeinfo.cache").exists())
        metainfo = usr / "share" / "metainfo" / f"{APP_ID}.metainfo.xml"
        self.assertTrue(metainfo.is_file())
        if shutil.which("appstreamcli"):
            check = subprocess.run(["appstreamcli", "validate", "--no-net", str(metainfo)], capture_output=True,
                                   text=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
            self.assertNotIn("W:", check.stdout)
            self.assertNotIn("E:", check.stdout)

    def test_lintian_finds_nothing(self):
        if not shutil.which("lintian"):
            self.skipTest("needs lintian")
        # Every tag, down to the pedantic and informational ones; the package's own overrides say why.
        check = subprocess.run(["lintian", "--pedantic", "--display-info", str(self.package)], capture_output=True,
                               text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(check.stdout.strip(), "")

    def test_documents_itself_where_debian_looks(self):
        doc = self.root / "usr" / "share" / "doc" / "coin-shell"
        self.assertTrue((doc / "copyright").read_text().startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode()
        self.assertTrue(changelog.startswith(f"coin-shell ({self.field('Version')}) "), changelog[:80])
        # The installed manual page is the one the installed program writes from its option table.
        page = gzip.decompress((self.root / "usr" / "share" / "man" / "man1" / "coin-shell.1.gz").read_bytes())
        written = subprocess.run([str(self.root / "usr" / "bin" / "coin-shell"), "--manual-page"], check=True,
                                 capture_output=True, timeout=30).stdout
        self.assertEqual(page, written)
        self.assertIn(b"\\-\\-headless", page)

    def test_the_program_is_stripped_hardened_and_its_symbols_kept_apart(self):
        program = self.root / "usr" / "bin" / "coin-shell"
        described = subprocess.run(["file", "-b", str(program)], capture_output=True, text=True).stdout
        self.assertIn("stripped", described)
        self.assertNotIn("not stripped", described)
        self.assertIn("pie executable", described)
        build_id = re.search(r"BuildID\[sha1\]=([0-9a-f]+)", described).group(1)
        symbols = list(BUILD.glob("coin-shell-dbgsym_*.ddeb"))
        self.assertEqual(len(symbols), 1, "no debug-symbols package beside the package")
        contents = subprocess.run(["dpkg-deb", "-c", str(symbols[0])], capture_output=True, text=True).stdout
        self.assertIn(f"usr/lib/debug/.build-id/{build_id[:2]}/{build_id[2:]}.debug", contents)
        if not shutil.which("hardening-check"):
            self.skipTest("needs hardening-check (devscripts)")
        # Debian 12's C library start files carry no control-flow property note, so no program linked
        # on it gets one (Debian's own neither): that the code was built for it is seen below instead.
        check = subprocess.run(["hardening-check", "--nocfprotection", str(program)], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        for line in ("Position Independent Executable: yes", "Stack protected: yes",
                     "Fortify Source functions: yes", "Read-only relocations: yes", "Immediate binding: yes",
                     "Stack clash protection: yes"):
            self.assertIn(line, check.stdout)
        # -fcf-protection: the program's functions begin with the branch target mark.
        main = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "--disassemble=main",
                               str(BUILD / "app" / "coin-shell")], capture_output=True, text=True).stdout
        first = main.split("<main>:", 1)[1].strip().splitlines()[0]
        self.assertIn("endbr64", first)

    def test_declares_dependencies_that_this_machine_has(self):
        depends = [item.split("(")[0].strip() for item in self.field("Depends").split(",")]
        for library in ("libwebkitgtk-6.0-4", "libgtk-4-1", "libcurl4", "libsqlite3-0", "libssl3"):
            self.assertIn(library, depends)
        for name in depends:
            state = subprocess.run(["dpkg-query", "-W", "-f=${Status}", name], capture_output=True, text=True)
            self.assertIn("install ok installed", state.stdout, f"{name} is declared but not installed")

    def test_the_installed_program_draws_the_sample_game(self):
        shot = self.home / "shot.png"
        log = self.home / "installed.log"
        run = subprocess.run([str(self.root / "usr" / "bin" / "coin-shell"), "--data-dir", str(self.home / "d"),
                              "--log-file", str(log), "--screenshot", str(shot), "--exit-after", "15"],
                             timeout=90, capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace")[-3000:])
        self.assertIn("CallOnLoaded[", log.read_text(errors="replace"))
        width, height, rows = png_pixels(shot)
        colours = {row[x] for row in rows[::max(1, height // 64)] for x in range(0, width, max(1, width // 64))}
        self.assertGreater(len(colours), 50, f"only {len(colours)} colours in the screenshot")


if __name__ == "__main__":
    if shutil.which("dpkg-deb") is None or shutil.which("dpkg-shlibdeps") is None:
        skip_program("needs dpkg-deb and dpkg-shlibdeps (dpkg-dev) to build the package")
    run_tests()
