"""Only the top frame of the page's own origin may talk to the shell: a cross-origin iframe and a page
the game navigates to can neither send page messages nor receive notices."""

import time
import unittest

from harness import ShellTestCase, TestServer


class OriginTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.other = TestServer(host="127.0.0.2")

    def tearDown(self):
        self.other.close()
        super().tearDown()

    def stored_text(self):
        self.server.forget()
        self.server.send("GetSaveData", "")
        return self.server.received("GetSaveData")["value"]

    def test_cross_origin_iframe_cannot_send(self):
        self.start_and_load()
        self.server.send("SetSaveData", "mine")
        self.assertEqual(self.stored_text(), "mine")
        self.server.command(op="iframe", url=self.other.url())
        self.other.wait_for(lambda r: r["kind"] == "loaded", 30, "the iframe to load")
        self.other.send("SetSaveData", "stolen")
        self.other.send("GetSaveData", "")
        self.other.wait_for(lambda r: r["kind"] in ("sent", "nobridge") and r["key"] == "GetSaveData")
        time.sleep(1.0)
        self.assertEqual(self.other.all_received("GetSaveData"), [])
        self.assertEqual(self.stored_text(), "mine")

    def test_page_navigated_to_another_origin_cannot_send_or_receive(self):
        shell = self.start_and_load()
        self.server.send("SetSaveData", "mine")
        self.assertEqual(self.stored_text(), "mine")
        self.server.command(op="navigate", url=self.other.url())
        self.other.wait_for(lambda r: r["kind"] == "loaded", 30, "the other origin to load")
        self.other.send("SetSaveData", "stolen")
        self.other.send("GetSaveData", "")
        self.other.wait_for(lambda r: r["kind"] in ("sent", "nobridge") and r["key"] == "GetSaveData")
        time.sleep(1.0)
        self.assertEqual(self.other.all_received("GetSaveData"), [])
        self.assertNotIn("SetSaveData stolen", shell.log())


if __name__ == "__main__":
    unittest.main()
