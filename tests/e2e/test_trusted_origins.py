"""A server redirect of the game's address to another origin: without `trustedOrigins` the bridge is
cut both ways with one error line naming the key, and comes back with the game's own origin; with
the target listed it works both ways."""

import json
import time
import unittest
import urllib.parse

from harness import ShellTestCase, TestServer


class TrustedOriginsTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.other = TestServer(host="127.0.0.2")

    def tearDown(self):
        self.other.close()
        super().tearDown()

    def redirected(self, *args):
        target = urllib.parse.quote(self.other.url(), safe="")
        shell = self.start(*args, url=self.server.url(f"redirect?to={target}"))
        self.other.wait_for(lambda r: r["kind"] == "loaded", 30, "the redirect's target to load")
        return shell

    def untrusted_line(self):
        return (f"WebView: the top frame shows http://127.0.0.2:{self.other.port}, which is not a trusted "
                "origin; messages from and to it are dropped (list it in trustedOrigins to trust it)")

    def test_an_untrusted_target_is_cut_off_until_the_page_is_back(self):
        shell = self.redirected()
        self.other.send("SetSaveData", "redirected")
        self.other.send("GetSaveData", "")
        nobridge = self.other.wait_for(lambda r: r["kind"] in ("sent", "nobridge") and r["key"] == "GetSaveData")
        self.assertEqual(nobridge["kind"], "nobridge")
        shell.wait_log(self.untrusted_line())
        time.sleep(1.0)
        self.assertEqual([r for r in self.other.seen if r["kind"] == "received"], [])
        self.assertNotIn("EvaluateJS myGameInstance", shell.log())
        self.assertEqual(shell.log().count(self.untrusted_line()), 1)

        # The page's own origin again: the bridge works.
        self.other.command(op="navigate", url=self.server.url())
        self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the game's page")
        self.server.send("SetSaveData", "back")
        self.server.send("GetSaveData", "")
        self.assertEqual(self.server.received("GetSaveData")["value"], "back")
        self.assertNotIn("SetSaveData redirected", shell.log())

    def test_a_listed_target_works_both_ways(self):
        config = self.home / "config.json"
        config.write_text(json.dumps({"trustedOrigins": [f"http://127.0.0.2:{self.other.port}"]}))
        shell = self.redirected("--config", str(config))
        self.other.send("SetSaveData", "listed")
        self.other.send("GetSaveData", "")
        self.assertEqual(self.other.received("GetSaveData")["value"], "listed")
        self.assertNotIn("which is not a trusted origin", shell.log())


if __name__ == "__main__":
    unittest.main()
