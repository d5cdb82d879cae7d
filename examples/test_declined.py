"""A declined payment: the page shows code 305 and credits nothing."""

import unittest

import coinshell_webdriver as cw
from starshop_case import StarShopTest

STARS_100 = "com.example.starshop.coins100"


class DeclinedTest(StarShopTest):
    def test_a_declined_payment_credits_nothing(self):
        browser = self.session("--store-answer", "PaymentDeclined")
        self.buy(browser, STARS_100)
        self.assertEqual(self.bridge.wait_for("IapPurchseFailed")["value"], "305")
        cw.wait(browser, lambda b: b.find_element("id", "status").text == "Purchase failed: 305 PaymentDeclined",
                what="the failure")
        self.assertEqual(self.stars(browser), "0")
        self.assertNotIn("IapDepositItem", [m["key"] for m in self.bridge.messages()])


if __name__ == "__main__":
    unittest.main()
