"""The bridge module in an ordinary browser: Debian's headless Chromium runs the sample game and the
Star Shop example against the module's in-page test store, and one purchase conversation gets the same
messages, codes and order from the in-page store as from coin-shell itself, where the in-page store
never starts."""

import functools
import http.server
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as ChromeService
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "examples"))
import coinshell_webdriver as cw  # noqa: E402
import serve  # noqa: E402

CHROMIUM = os.environ.get("COIN_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("COIN_CHROMEDRIVER", "/usr/bin/chromedriver")
SHELL = os.environ.get("COIN_SHELL", "")
PULL = "com.sorvani.coin.gacha"


class Folder(http.server.SimpleHTTPRequestHandler):
    """Serves one folder, with /coin-bridge.js the repository's bridge module."""

    def translate_path(self, path):
        if path.split("?", 1)[0] == "/coin-bridge.js":
            return str(SOURCE / "page" / "coin-bridge.js")
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve_folder(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Folder, directory=str(folder)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=720,1280",
                 f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=ChromeService(executable_path=CHROMEDRIVER), options=options)


def wait(browser, condition, what, timeout=15):
    return WebDriverWait(browser, timeout, poll_frequency=0.05).until(condition, f"timed out waiting for {what}")


def normalised(messages):
    """The messages with transaction ids numbered in order of appearance and receipts left out."""
    ids = {}
    out = []
    for key, value in messages:
        if key == "IapDepositItem":
            deposit = json.loads(value)
            number = ids.setdefault(deposit["transactionID"], len(ids))
            value = f"{deposit['productId']} #{number} option {deposit['option']}"
        out.append([key, value])
    return out


def in_order_of_asking(messages):
    """The messages with the answers to the two purchases asked in one task (the 5th and 6th) sorted:
    the second text of a task crosses when the task ends, so the shell may answer the first purchase
    before it sees the second, and the two answers come in either order."""
    return messages[:4] + sorted(messages[4:6]) + messages[6:]


class InPageStoreTest(unittest.TestCase):
    def setUp(self):
        for program in (CHROMIUM, CHROMEDRIVER):
            if not Path(program).exists():
                self.fail(f"{program} is missing: run scripts/install-deps")
        self.home = Path(tempfile.mkdtemp(prefix="coin-chromium-"))
        self.servers = []
        self.browser = chromium(self.home / "profile")

    def tearDown(self):
        self.browser.quit()
        for server in self.servers:
            server.shutdown()
            server.server_close()
        shutil.rmtree(self.home, ignore_errors=True)

    def served(self, folder):
        server = serve_folder(folder)
        self.servers.append(server)
        return f"http://127.0.0.1:{server.server_address[1]}"

    def console(self):
        return [entry["message"] for entry in self.browser.get_log("browser")]

    def test_the_sample_game_buys_saves_and_reloads(self):
        b = self.browser
        b.get(self.served(SOURCE / "page") + "/index.html?store-answer=approve")
        price = wait(b, lambda d: d.find_element(By.CSS_SELECTOR, f"[id='buy-{PULL}'] .price").text == "$0.99",
                     "the prices")
        self.assertTrue(price)
        self.assertTrue(any("coin-bridge: running without coin-shell" in line for line in self.console()))
        b.find_element(By.ID, f"buy-{PULL}").click()
        wait(b, lambda d: d.find_element(By.ID, "pulls").text == "1", "the pull")
        wait(b, lambda d: d.find_element(By.ID, "coins").text not in ("", "0"), "the coins")
        coins = wait(b, lambda d: (lambda a: a if a == d.find_element(By.ID, "coins").text else None)(
            json.loads(d.execute_script("return localStorage.getItem('coin-bridge:save')"))["coins"].__format__(",")),
                     "the saved coins")
        b.refresh()
        wait(b, lambda d: d.find_element(By.ID, "pulls").text == "1", "the kept pull")
        wait(b, lambda d: d.find_element(By.ID, "coins").text == coins, "the kept coins")
        self.assertEqual(b.execute_script("return CoinBridge.inPageStore().transactions()"), [])

    def test_the_star_shop_purchase_decline_and_a_deferred_purchase_across_a_reload(self):
        server = serve.serve(port=0)
        self.servers.append(server)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        b = self.browser
        status = lambda d: d.find_element(By.ID, "status").text  # noqa: E731
        b.get(url + "?store-answer=approve,PaymentDeclined")
        wait(b, lambda d: status(d) == "Ready", "the shop")
        self.assertEqual(b.find_element(By.ID, "buy-com.example.starshop.coins100").text, "100 stars $0.99")
        b.find_element(By.ID, "buy-com.example.starshop.coins100").click()
        wait(b, lambda d: d.find_element(By.ID, "stars").text == "100", "the stars")
        b.find_element(By.ID, "buy-com.example.starshop.coins100").click()
        wait(b, lambda d: status(d) == "Purchase failed: 305 PaymentDeclined", "the decline")
        self.assertEqual(b.find_element(By.ID, "stars").text, "100")

        # Deferred for a second; the page reloads before the approval, which waits for the new
        # document as a remain purchase, forwarded at its next purchase request.
        b.execute_script("CoinBridge.inPageStore().setAnswers('defer:1s,approve')")
        b.find_element(By.ID, "buy-com.example.starshop.coins1200").click()
        b.get(url)
        wait(b, lambda d: status(d) == "Ready", "the shop after the reload")
        self.assertEqual(b.find_element(By.ID, "stars").text, "100")
        wait(b, lambda d: d.execute_script("return CoinBridge.inPageStore().transactions()[0].due") is None,
             "the approval")
        b.execute_script("CoinBridge.inPageStore().setAnswers('approve')")
        b.find_element(By.ID, "buy-com.example.starshop.coins100").click()
        wait(b, lambda d: status(d) == "An earlier purchase was delivered first; buy again", "the remain purchase")
        self.assertEqual(b.find_element(By.ID, "stars").text, "1300")
        self.assertEqual(b.execute_script("return CoinBridge.inPageStore().transactions()"), [])

    def test_one_conversation_is_answered_alike_by_the_shell_and_the_in_page_store(self):
        if not SHELL:
            self.fail("COIN_SHELL must name the built coin-shell program")
        base = self.served(SOURCE / "tests" / "e2e" / "pages")
        self.browser.get(base + "/conversation.html?store-answer=approve,PaymentDeclined,cancel")
        self.browser.set_script_timeout(30)
        in_page = self.browser.execute_async_script("runConversation().then(arguments[0], (e) => arguments[0](String(e)))")

        env = dict(os.environ, XDG_DATA_HOME=str(self.home / "xdg-data"), XDG_CACHE_HOME=str(self.home / "xdg-cache"),
                   NO_AT_BRIDGE="1")
        shell = cw.start_session(SHELL, ["--data-dir", self.home / "shell", "--url", base + "/conversation.html",
                                         "--store-answer", "approve,PaymentDeclined,cancel"],
                                 env=env, log_path=self.home / "driver.log")
        try:
            shell.set_script_timeout(30)
            in_shell = shell.execute_async_script("runConversation().then(arguments[0], (e) => arguments[0](String(e)))")
            self.assertIsNone(shell.execute_script("return CoinBridge.inPageStore()"))
            # A document of an origin the shell does not trust has no window.CoinShell; the module
            # still knows the shell and does not start its store there.
            shell.get(re.sub(r"127\.0\.0\.1", "localhost", base) + "/conversation.html")
            self.assertEqual(shell.execute_script("return [typeof window.CoinShell, CoinBridge.inPageStore()]"),
                             ["undefined", None])
        finally:
            cw.end_session(shell)

        self.assertIsInstance(in_shell, list, in_shell)
        self.assertEqual(in_order_of_asking(normalised(in_page)), in_order_of_asking(normalised(in_shell)))
        keys = [key for key, _ in in_shell]
        self.assertEqual(keys.count("IapDepositItem"), 2)
        self.assertEqual(in_shell[-1], ["GetSaveData", "(null)"])


if __name__ == "__main__":
    unittest.main()
