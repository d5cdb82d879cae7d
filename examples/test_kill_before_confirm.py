"""The shell dies after the page credited and saved a purchase but before the store heard the
confirmation. The next run delivers the purchase again; the page confirms it without crediting twice."""

import json
import os
import unittest

from starshop_case import StarShopTest

STARS_1200 = "com.example.starshop.coins1200"


class KillBeforeConfirmTest(StarShopTest):
    def test_a_purchase_left_open_by_a_kill_is_confirmed_once_after_the_restart(self):
        # The test store's crash hook: the shell kills itself as the confirmation reaches the store.
        browser = self.session("--store-answer", "approve",
                               env=dict(os.environ, COIN_TEST_STORE_CRASH_AT="confirming"))
        self.buy(browser, STARS_1200)
        paid = json.loads(self.bridge.wait_for("IapDepositItem")["value"])
        self.bridge.wait_for("IapConfirmProduct", direction="from-page")
        self.end(browser)

        # The restart: the page forwards the open delivery right after the catalogue.
        browser = self.session("--store-answer", "approve")
        again = json.loads(self.bridge.wait_for("IapDepositItem")["value"])
        self.assertEqual(again["transactionID"], paid["transactionID"])
        self.assertEqual(again["option"], "2")
        self.bridge.wait_for("IapConfirmProduct", direction="from-page")
        # Credited once: the page saved nothing new for it, and the stars are those of one purchase.
        self.assertNotIn("SetSaveData", [m["key"] for m in self.bridge.messages()])
        self.assertEqual(self.stars(browser), "1200")


if __name__ == "__main__":
    unittest.main()
