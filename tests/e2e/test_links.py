"""Links open through the desktop's default handler; a host-app link with no handler falls back to
the store page one second later; hostile addresses reach the handler as one address."""

import time
import unittest

from harness import ShellTestCase, UrlRecorder


class LinkTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.recorder = UrlRecorder(self.home, ["x-scheme-handler/http", "x-scheme-handler/https"])

    def opened_urls(self, count, timeout=10.0):
        return self.recorder.urls(count, timeout)

    def test_jump_url_opens_with_the_default_handler(self):
        shell = self.start_and_load()
        self.server.send("JumpUrl", "https://example.invalid/news?id=1&x=a b")
        self.assertEqual(self.opened_urls(1), ["https://example.invalid/news?id=1&x=a b"])
        shell.kill()

    def test_wrapped_link_opens_the_inner_address(self):
        self.start_and_load()
        self.server.send("SorvaniConnect", "sorv://webview/window/open?url=https://example.invalid/inner")
        self.assertEqual(self.opened_urls(1), ["https://example.invalid/inner"])

    def test_host_app_link_without_handler_opens_the_store_page_later(self):
        shell = self.start_and_load("--config", str(self.write_config()))
        started = time.monotonic()
        self.server.send("SorvaniConnect", "sorv://live/room/42")
        urls = self.opened_urls(1, timeout=15)
        self.assertEqual(urls, ["https://store.example.invalid/sorvani"])
        self.assertGreaterEqual(time.monotonic() - started, 0.9)
        shell.kill()

    def test_hostile_addresses_reach_the_handler_as_one_address(self):
        marker = self.home / "pwned"
        self.start_and_load()
        hostile = f"https://example.invalid/;touch {marker};$(touch {marker})`touch {marker}`"
        self.server.send("JumpUrl", hostile)
        self.assertEqual(self.opened_urls(1), [hostile])
        self.server.send("JumpUrl", "javascript:alert(1)")
        self.server.send("JumpUrl", f"file://{marker}")
        time.sleep(1.0)
        self.assertFalse(marker.exists())

    def test_a_scheme_no_program_opens_is_named_in_the_log(self):
        config = self.home / "schemes.json"
        config.write_text('{"linkSchemes": ["https", "coin-nothing"]}')
        shell = self.start_and_load("--config", str(config))
        self.server.send("JumpUrl", "coin-nothing://room/7")
        shell.wait_log("OpenURL failed: coin-nothing://room/7: no program opens coin-nothing links on this desktop")
        self.assertNotIn("Operation not supported", shell.log())

    def write_config(self):
        path = self.home / "config.json"
        path.write_text('{"SorvaniStoreUrl": "https://store.example.invalid/sorvani"}')
        return path


if __name__ == "__main__":
    unittest.main()
