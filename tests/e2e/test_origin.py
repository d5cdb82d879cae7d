"""Only the top frame of the page's own origin may talk to the shell: a cross-origin iframe, a page
the game navigates to and a page of the game's host on another port can neither send page messages
nor receive notices, by any route they can reach; none of them sees the native handler. A frame of
the page's own origin may use the bridge through the page that holds it."""

import time
import unittest
import urllib.parse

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

    def routes(self, server, href_part):
        report = server.wait_for(lambda r: r["kind"] == "routes" and href_part in r["href"], 30,
                                 f"the routes of {href_part}")
        return dict(item.split(":", 1) for item in report["value"].split())

    def test_every_route_of_a_foreign_page_and_frame_is_closed(self):
        shell = self.start_and_load()
        self.server.send("SetSaveData", "mine")
        self.assertEqual(self.stored_text(), "mine")
        # The game navigates to a foreign page, which tries to take what the bridge hands over...
        back = urllib.parse.quote(self.server.url())
        self.server.command(op="navigate", url=self.other.url(f"hostile.html?back={back}&trusted={back}"))
        top = self.routes(self.other, "back=")
        for route in ("steal", "own-CoinShell", "own-handler", "own-handler-object", "forged-handover",
                      "forged-text-handover"):
            self.assertNotEqual(top[route], "called", f"{route} was open to the foreign top frame")
        # The native handler lives in the shell's own script world: no document's scripts see it.
        self.assertEqual(top["handler-seen"], "undefined")
        # ...and once the game's page is back, a frame of that origin replays whatever it took.
        self.server.wait_for(lambda r: r["kind"] == "loaded" and r["href"].startswith(self.server.url()),
                             30, "the game's page to come back")
        self.server.forget()
        secrets = [r["value"] for r in self.other.seen if r["kind"] == "secret"]
        stolen = urllib.parse.quote(secrets[0].split(":")[0] if secrets else "none")
        self.server.command(op="iframe", url=self.other.url(f"hostile.html?secret={stolen}&trusted={back}"))
        framed = self.routes(self.other, "secret=")
        for route in ("own-CoinShell", "parent-CoinShell", "top-CoinShell", "parent-handler", "parent-eval",
                      "own-handler", "own-handler-object", "forged-handover", "top-event", "top-text-event",
                      "forged-text-handover"):
            self.assertNotEqual(framed.get(route), "called", f"{route} was open to a cross-origin frame")
        self.assertEqual(framed["handler-seen"], "undefined")
        time.sleep(1.0)
        self.assertEqual(secrets, [], "the foreign page caught what the page-side function sent")
        self.assertEqual(self.stored_text(), "mine")
        self.assertNotIn("SetSaveData stolen", shell.log())
        self.assertEqual(shell.log().count(f"WebView: the top frame shows http://127.0.0.2:{self.other.port}, "
                                           "which is not a trusted origin"), 1)
        self.assertNotIn("dropped a page message", shell.log())

    def test_the_games_host_on_another_port_gets_no_bridge(self):
        shell = self.start_and_load()
        port = TestServer(host=self.server.host)
        try:
            self.server.command(op="navigate", url=port.url())
            port.wait_for(lambda r: r["kind"] == "loaded", 30, "the other port's page to load")
            port.send("SetSaveData", "other port")
            reply = port.wait_for(lambda r: r["kind"] in ("sent", "nobridge") and r["key"] == "SetSaveData")
            self.assertEqual(reply["kind"], "nobridge", "the other port's page has window.CoinShell")
            self.server.forget()
            port.command(op="navigate", url=self.server.url())
            self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the game's page")
            self.assertEqual(self.stored_text(), "(null)")
            self.assertNotIn("SetSaveData other port", shell.log())
        finally:
            port.close()

    def test_a_frame_of_the_own_origin_is_heard_through_its_parent(self):
        self.start_and_load()
        self.server.command(op="iframe", url=self.server.url("child.html?save=from-child"))
        child = self.server.wait_for(lambda r: r["kind"] == "child", 30, "the frame to report")
        self.assertEqual(child["value"], "parent")
        self.assertEqual(self.stored_text(), "from-child")


if __name__ == "__main__":
    unittest.main()
