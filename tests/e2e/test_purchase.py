"""The purchase conversation against the desktop test store, including a shell killed before the
page confirmed: the open transaction comes back as a remain purchase and is credited once."""

import unittest

from harness import GACHA, ShellTestCase


class PurchaseTest(ShellTestCase):
    def initialize(self):
        infos = self.initialize_store()
        self.assertEqual([i["productId"] for i in infos], [GACHA])
        return infos

    def test_purchase_delivered_deposited_and_confirmed(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize()
        self.buy(12)
        deposit = self.deposit()
        self.assertEqual(deposit["productId"], GACHA)
        self.assertEqual(deposit["option"], "12")
        self.assertTrue(deposit["transactionID"])
        self.server.send("IapConfirmProduct", GACHA)
        shell.wait_log("IapConfirmProduct")
        shell.kill()

        # Confirmed: the next run sells a new item instead of offering the old one again.
        self.server.forget()
        self.start_and_load("--store-answer", "approve")
        self.initialize()
        self.buy(3)
        second = self.deposit()
        self.assertNotEqual(second["transactionID"], deposit["transactionID"])
        self.assertEqual(second["option"], "3")
        self.assertEqual(self.server.all_received("IapFoundRemainProduct"), [])

    def test_killed_before_confirmation_comes_back_as_remain_purchase(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize()
        self.buy(7)
        first = self.deposit()
        shell.kill()

        self.server.forget()
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize()
        self.buy(9)
        self.assertEqual(self.server.received("IapFoundRemainProduct")["value"], GACHA)
        self.server.send("IapForwardRemainPurchase", "")
        again = self.deposit()
        self.assertEqual(again["transactionID"], first["transactionID"])
        self.assertEqual(again["option"], "7")
        self.server.send("IapConfirmProduct", GACHA)
        shell.wait_log("IapConfirmProduct")
        shell.kill()

        self.server.forget()
        self.start_and_load("--store-answer", "approve")
        self.initialize()
        self.buy(1)
        third = self.deposit()
        self.assertNotEqual(third["transactionID"], first["transactionID"])


if __name__ == "__main__":
    unittest.main()
