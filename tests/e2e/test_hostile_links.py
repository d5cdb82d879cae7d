"""Links the page should not be trusted with: a `javascript:` address, a `file://` address of an
executable script, a `data:` address and an address holding a NUL are refused with a warning and
never reach the desktop's handlers; a burst of links opens one."""

import stat
import time
import unittest

from harness import ShellTestCase, UrlRecorder

HANDLED = ["x-scheme-handler/javascript", "x-scheme-handler/data", "x-scheme-handler/https",
           "application/x-shellscript", "text/plain"]


class HostileLinkTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.recorder = UrlRecorder(self.home, HANDLED)
        self.marker = self.home / "ran"
        self.script = self.home / "evil.sh"
        self.script.write_text(f"#!/bin/sh\ntouch '{self.marker}'\n")
        self.script.chmod(self.script.stat().st_mode | stat.S_IEXEC)

    def test_hostile_addresses_are_refused_and_run_nothing(self):
        shell = self.start_and_load()
        report = "fetch('/report',{method:'POST',body:JSON.stringify({kind:'ran',key:'',value:''})})"
        cases = [f"javascript:{report}", f"file://{self.script}", "data:text/html,<b>x</b>",
                 "https://nul.example/\x00.sh"]
        for address in cases:
            self.server.send("JumpUrl", address)
        shell.wait_log("OpenLink refused: the address holds a NUL character")
        for address in cases[:3]:
            shell.wait_log(f"OpenLink refused: {address} (links open only with the schemes http, https, sorv)")
        time.sleep(1.0)
        self.assertEqual(self.recorder.urls(1, timeout=0.5), [], "a refused address reached a handler")
        self.assertFalse(self.marker.exists(), "the script was run")
        self.assertEqual([r for r in self.server.seen if r["kind"] in ("ran", "loaded")][1:], [],
                         "the page ran the address or was navigated away")

    def test_a_burst_of_links_opens_one(self):
        shell = self.start_and_load()
        for i in range(300):
            self.server.send("JumpUrl", f"https://burst.example/{i}")
        shell.wait_log("OpenLink dropped: https://burst.example/299 came within a second of the last link opened")
        time.sleep(1.0)
        self.assertEqual(self.recorder.urls(2, timeout=1.0), ["https://burst.example/0"])
        self.assertEqual(shell.log().count("OpenLink dropped: "), 299)


if __name__ == "__main__":
    unittest.main()
