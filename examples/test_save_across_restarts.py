"""What the page saves is there again in the next run on the same data folder, and a purchase of a
product that is not a star pack (the theme) is kept too."""

import json
import unittest

from starshop_case import StarShopTest

STARS_100 = "com.example.starshop.coins100"
THEME = "com.example.starshop.theme"


class SaveAcrossRestartsTest(StarShopTest):
    def test_the_save_text_survives_a_restart(self):
        browser = self.session("--store-answer", "approve")
        self.buy(browser, STARS_100)
        self.bridge.wait_for("IapConfirmProduct", direction="from-page")
        self.buy(browser, THEME)
        self.bridge.wait_for("IapConfirmProduct", direction="from-page", count=2)
        self.end(browser)

        browser = self.session("--store-answer", "approve")
        saved = json.loads(self.bridge.wait_for("GetSaveData")["value"])
        self.assertEqual((saved["stars"], saved["themes"]), (100, ["night"]))
        self.assertEqual(self.stars(browser), "100")


if __name__ == "__main__":
    unittest.main()
