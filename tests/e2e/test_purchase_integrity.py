"""Purchases that the store closed never reach the page again, and several open ones reach it in
turn, each with its own option: scripted with --store-answer sequences against the desktop test
store, whose SQLite file tells what was confirmed."""

import json
import unittest

from harness import GACHA, ShellTestCase

GACHA_10 = "com.sorvani.coin.gacha10"


class PurchaseIntegrityTest(ShellTestCase):
    def buy_and_confirm(self, shell, gacha_id):
        self.buy(gacha_id)
        deposit = self.deposit()
        self.assertEqual(deposit["option"], str(gacha_id))
        self.confirm(shell)
        self.server.forget()
        return deposit["transactionID"]

    def assert_nothing_left(self, shell, confirmed):
        """Nothing is held any more, and the store closed exactly the confirmed transactions."""
        self.server.send("IapForwardRemainPurchase", "")
        self.assertEqual(self.server.received("IapForwardRemainPurchaseFailed")["value"], "401")
        self.assertEqual(self.server.all_received("IapFoundRemainProduct"), [])
        closed = {t for t, done in self.store_transactions() if done}
        self.assertEqual(closed, set(confirmed))

    def test_declined_after_a_confirmed_purchase(self):
        shell = self.start_and_load("--store-answer", "approve,PaymentDeclined,approve")
        self.initialize_store()
        first = self.buy_and_confirm(shell, 1)
        self.buy(2)
        self.assertEqual(self.server.received("IapPurchseFailed")["value"], "305")
        self.buy(3)
        third = self.deposit()
        self.assertNotEqual(third["transactionID"], first)
        self.assertEqual(third["option"], "3")
        self.confirm(shell)
        self.assert_nothing_left(shell, [first, third["transactionID"]])

    def test_cancel_and_buy_again_before_the_store_answers(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        first = self.buy_and_confirm(shell, 1)
        self.server.send_together(
            ("IapPurchaseProduct", json.dumps({"productId": GACHA, "gachaId": 2})),
            ("IapCancelProduct", ""),
            ("IapPurchaseProduct", json.dumps({"productId": GACHA, "gachaId": 3})))
        self.assertEqual(self.server.received("IapStartPurchseFailed")["value"], "201")
        second = self.deposit()
        self.assertNotEqual(second["transactionID"], first)
        self.assertEqual(second["option"], "2")
        self.confirm(shell)
        self.assert_nothing_left(shell, [first, second["transactionID"]])
        self.assertEqual(self.server.all_received("IapPurchseFailed"), [])

    def test_deferred_after_a_confirmed_purchase(self):
        shell = self.start_and_load("--store-answer", "approve,defer")
        self.initialize_store()
        first = self.buy_and_confirm(shell, 1)
        self.buy(2)
        shell.wait_log("Purchase deferred: " + GACHA)
        second = self.deposit()
        self.assertNotEqual(second["transactionID"], first)
        self.assertEqual(second["option"], "2")
        self.confirm(shell)
        self.assert_nothing_left(shell, [first, second["transactionID"]])

    def test_several_open_transactions_come_back_in_turn(self):
        # Two runs killed after their deposits; the second asks only for the ten-pull product, so
        # the first run's transaction stays open beside it.
        opened = []
        for products, product, gacha_id in (((GACHA,), GACHA, 5), ((GACHA_10,), GACHA_10, 7)):
            shell = self.start_and_load("--store-answer", "approve")
            self.initialize_store(products)
            self.buy(gacha_id, product)
            opened.append(self.deposit()["transactionID"])
            shell.kill()
            self.server.forget()
        self.assertEqual(self.store_transactions(), [(opened[0], 0), (opened[1], 0)])

        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store((GACHA, GACHA_10))
        for product, transaction, option in ((GACHA, opened[0], "5"), (GACHA_10, opened[1], "7")):
            self.buy(9)
            self.assertEqual(self.server.received("IapFoundRemainProduct")["value"], product)
            self.server.send("IapForwardRemainPurchase", "")
            deposit = self.deposit()
            self.assertEqual((deposit["productId"], deposit["transactionID"], deposit["option"]),
                             (product, transaction, option))
            self.confirm(shell, product)
            self.server.forget()
        self.assertEqual(self.store_transactions(), [(opened[0], 1), (opened[1], 1)])
        self.buy(9)
        self.assertNotIn(self.deposit()["transactionID"], opened)


if __name__ == "__main__":
    unittest.main()
