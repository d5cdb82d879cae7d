"""Buying 100 stars: the deposit reaches the page, the page saves the stars and then confirms."""

import json
import unittest

from starshop_case import StarShopTest

STARS_100 = "com.example.starshop.coins100"


class PurchaseTest(StarShopTest):
    def test_a_purchase_is_credited_saved_and_confirmed(self):
        browser = self.session("--store-answer", "approve")
        self.assertEqual(browser.find_element("id", f"buy-{STARS_100}").text, "100 stars $0.99")

        self.buy(browser, STARS_100)
        deposit = json.loads(self.bridge.wait_for("IapDepositItem")["value"])
        self.assertEqual((deposit["productId"], deposit["option"]), (STARS_100, "1"))
        self.bridge.wait_for("IapConfirmProduct", direction="from-page")

        # The page saved the credit before it confirmed.
        keys = [m["key"] for m in self.bridge.messages() if m["direction"] == "from-page"]
        self.assertLess(keys.index("SetSaveData"), keys.index("IapConfirmProduct"))
        self.assertEqual(self.stars(browser), "100")


if __name__ == "__main__":
    unittest.main()
