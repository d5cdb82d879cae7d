"""A "JumpUrl" the page should not be trusted with: a `javascript:` address and a `file://` address of
an executable script are handed to the desktop's handler as one address each; the script address is
not run and the script is never evaluated in the shell's web view."""

import stat
import time
import unittest

from harness import ShellTestCase

HANDLED = ["x-scheme-handler/javascript", "application/x-shellscript", "text/plain"]


class HostileLinkTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        # A handler for every kind of address below that only writes down what it was asked to open.
        self.opened = self.home / "opened.txt"
        recorder = self.home / "record-url"
        recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{self.opened}"\n')
        recorder.chmod(0o755)
        apps = self.home / "data" / "applications"
        apps.mkdir(parents=True)
        (apps / "recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            f"Exec={recorder} %u\nMimeType={';'.join(HANDLED)};\nNoDisplay=true\n")
        config = self.home / "config"
        config.mkdir(parents=True)
        (config / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"{t}=recorder.desktop\n" for t in HANDLED))
        self.marker = self.home / "ran"
        self.script = self.home / "evil.sh"
        self.script.write_text(f"#!/bin/sh\ntouch '{self.marker}'\n")
        self.script.chmod(self.script.stat().st_mode | stat.S_IEXEC)

    def opened_urls(self, count):
        deadline = time.monotonic() + 10
        lines = []
        while time.monotonic() < deadline and len(lines) < count:
            lines = self.opened.read_text().splitlines() if self.opened.exists() else []
            time.sleep(0.05)
        return lines

    def test_hostile_addresses_go_to_the_handler_and_run_nothing(self):
        self.start_and_load()
        report = "fetch('/report',{method:'POST',body:JSON.stringify({kind:'ran',key:'',value:''})})"
        # What the page sends, and what the handler is given (GIO hands a local file over as its path).
        cases = [(f"javascript:{report}", f"javascript:{report}"), (f"file://{self.script}", str(self.script))]
        for address, _ in cases:
            self.server.send("JumpUrl", address)
        self.assertEqual(sorted(self.opened_urls(len(cases))), sorted(given for _, given in cases))
        time.sleep(1.0)
        self.assertFalse(self.marker.exists(), "the script was run")
        self.assertEqual([r for r in self.server.seen if r["kind"] in ("ran", "loaded")][1:], [],
                         "the page ran the address or was navigated away")


if __name__ == "__main__":
    unittest.main()
