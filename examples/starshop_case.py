"""The frame of the Star Shop tests: the page served on 127.0.0.1, a data folder of its own for each
test, and sessions on coin-shell that are always ended."""

import os
import shutil
import tempfile
import threading
import unittest
from pathlib import Path

from selenium.webdriver.common.by import By

import coinshell_webdriver as cw
import serve

SHELL = os.environ.get("COIN_SHELL", "coin-shell")
CONFIG = Path(serve.HERE) / "page" / "coin-shell.json"


class StarShopTest(unittest.TestCase):
    def setUp(self):
        self.home = Path(tempfile.mkdtemp(prefix="starshop-"))
        self.server = serve.serve(port=0)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/index.html"
        self.browsers = []
        self.runs = 0

    def tearDown(self):
        for browser in self.browsers:
            self.end(browser)
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.home, ignore_errors=True)

    def session(self, *args, env=None):
        """A session on a shell showing the Star Shop, with this test's data folder and a bridge log."""
        self.runs += 1
        self.bridge = cw.BridgeLog(self.home / f"bridge-{self.runs}.jsonl")
        browser = cw.start_session(SHELL, ["--config", CONFIG, "--url", self.url, "--data-dir", self.home / "data",
                                           "--bridge-log", self.bridge.path] + list(args),
                                   env=env, log_path=self.home / f"driver-{self.runs}.log")
        self.browsers.append(browser)
        cw.wait(browser, lambda b: b.find_element(By.ID, "status").text == "Ready", what="the shop")
        return browser

    def end(self, browser):
        if browser in self.browsers:
            self.browsers.remove(browser)
            try:
                cw.end_session(browser)
            except Exception:
                pass  # a shell that was killed ends its session with it

    def stars(self, browser):
        return browser.find_element(By.ID, "stars").text

    def buy(self, browser, product):
        cw.click(browser, browser.find_element(By.ID, f"buy-{product}"))
