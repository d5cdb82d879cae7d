"""A "JumpUrl" the page should not be trusted with: a `javascript:` address and a `file://` address of
an executable script are handed to the desktop's handler as one address each; the script address is
not run and the script is never evaluated in the shell's web view."""

import stat
import time
import unittest

from harness import ShellTestCase, UrlRecorder

HANDLED = ["x-scheme-handler/javascript", "application/x-shellscript", "text/plain"]


class HostileLinkTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.recorder = UrlRecorder(self.home, HANDLED)
        self.marker = self.home / "ran"
        self.script = self.home / "evil.sh"
        self.script.write_text(f"#!/bin/sh\ntouch '{self.marker}'\n")
        self.script.chmod(self.script.stat().st_mode | stat.S_IEXEC)

    def opened_urls(self, count):
        return self.recorder.urls(count)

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
