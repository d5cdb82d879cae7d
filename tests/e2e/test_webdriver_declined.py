"""A game team's WebDriver test of a declined payment: the store's scripted answer reaches the page as
its failure notice, and nothing is deposited or credited."""

import unittest

from selenium.webdriver.common.by import By

import coinshell_webdriver as cw
from webdriver_case import WebDriverTestCase

PULL = "com.sorvani.coin.gacha"


class DeclinedPaymentTest(WebDriverTestCase):
    def test_a_declined_payment_shows_the_failure_and_credits_nothing(self):
        browser = self.session("--store-answer", "PaymentDeclined")
        cw.wait(browser, lambda b: b.find_element(By.CSS_SELECTOR, f"[id='buy-{PULL}'] .price").text == "$0.99",
                what="the store's prices")

        cw.click(browser, browser.find_element(By.ID, f"buy-{PULL}"))
        failure = self.bridge.wait_for("IapPurchseFailed")
        self.assertEqual(failure["value"], "305")
        notice = cw.wait(browser, lambda b: [li.text for li in b.find_elements(By.CSS_SELECTOR, "#notices li.error")
                                             if "IapPurchseFailed 305 PaymentDeclined" in li.text],
                         what="the failure notice")
        self.assertEqual(len(notice), 1)
        self.assertIn("PaymentDeclined", browser.find_element(By.ID, "banner").text)

        self.assertEqual(browser.find_element(By.ID, "coins").text, "0")
        keys = [m["key"] for m in self.bridge.messages()]
        self.assertNotIn("IapDepositItem", keys)
        self.assertNotIn("IapConfirmProduct", keys)
        # The page can buy again once the failure is told.
        cw.wait(browser, lambda b: b.find_element(By.ID, f"buy-{PULL}").is_enabled(), what="the button")
        self.end(browser)


if __name__ == "__main__":
    unittest.main()
