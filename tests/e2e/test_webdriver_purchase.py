"""A game team's WebDriver test of the sample game in coin-shell: buy a pull, see the coins and the
deposit, and find the coins again in the next run on the same data folder."""

import json
import unittest

from selenium.webdriver.common.by import By

import coinshell_webdriver as cw
from webdriver_case import WebDriverTestCase

PULL = "com.sorvani.coin.gacha"


def price_shown(browser):
    price = browser.find_element(By.CSS_SELECTOR, f"[id='buy-{PULL}'] .price").text
    return price if price.startswith("$") else None


def coins(browser):
    return browser.find_element(By.ID, "coins").text


class BuyAPullTest(WebDriverTestCase):
    def test_a_bought_pull_is_credited_and_kept(self):
        browser = self.session("--store-answer", "approve")
        self.assertEqual(cw.wait(browser, price_shown, what="the store's prices"), "$0.99")
        self.assertEqual(coins(browser), "0")

        cw.click(browser, browser.find_element(By.ID, f"buy-{PULL}"))
        deposit = json.loads(self.bridge.wait_for("IapDepositItem")["value"])
        self.assertEqual(deposit["productId"], PULL)
        self.assertEqual(deposit["option"], "1")
        # The page confirms only once it has saved the credit; the save holds the coins it shows.
        self.bridge.wait_for("IapConfirmProduct", direction="from-page")
        saves = [m for m in self.bridge.messages() if m["key"] == "SetSaveData"]
        self.assertTrue(saves, "the page saved nothing")
        earned = json.loads(saves[-1]["value"])["coins"]
        self.assertGreater(earned, 0)
        shown = f"{earned:,}"
        cw.wait(browser, lambda b: coins(b) == shown, what=f"the counter to show {shown}")
        self.end(browser)

        browser = self.session("--store-answer", "approve")
        cw.wait(browser, price_shown, what="the store's prices")
        self.assertEqual(coins(browser), shown)
        self.assertEqual(browser.find_element(By.ID, "pulls").text, "1")
        self.end(browser)


if __name__ == "__main__":
    unittest.main()
