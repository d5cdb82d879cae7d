"""Links open through the desktop's default handler; a host-app link with no handler falls back to
the store page one second later; hostile addresses reach the handler as one address."""

import os
import stat
import time
import unittest

from harness import ShellTestCase


class LinkTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        # A default handler for web addresses that records what it was asked to open.
        self.opened = self.home / "opened.txt"
        apps = self.home / "data" / "applications"
        apps.mkdir(parents=True)
        recorder = self.home / "record-url"
        recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        recorder.chmod(recorder.stat().st_mode | stat.S_IEXEC)
        (apps / "recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            f"Exec={recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n")
        config = self.home / "config"
        config.mkdir(parents=True)
        (config / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
            "x-scheme-handler/https=recorder.desktop\n")

    def opened_urls(self, count, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.opened.exists():
                lines = self.opened.read_text().splitlines()
                if len(lines) >= count:
                    return lines
            time.sleep(0.05)
        return self.opened.read_text().splitlines() if self.opened.exists() else []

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

    def write_config(self):
        path = self.home / "config.json"
        path.write_text('{"SorvaniStoreUrl": "https://store.example.invalid/sorvani"}')
        return path


if __name__ == "__main__":
    unittest.main()
