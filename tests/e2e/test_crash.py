"""A shell killed at each step of the purchase conversation loses nothing: on the next run the open
transaction reaches the page again as a remain purchase, and the store never holds a transaction as
confirmed that the page did not confirm."""

import signal
import time
import unittest

from harness import GACHA, ShellTestCase

CRASH_AT = "COIN_TEST_STORE_CRASH_AT"


class PurchaseCrashTest(ShellTestCase):
    def died_by_itself(self, shell):
        self.assertEqual(shell.proc.wait(timeout=20), -signal.SIGKILL, shell.log()[-2000:])
        shell.kill()

    # Each step runs one purchase of gacha 7 up to the crash and answers the transaction left open.
    def crash_after_store_delivered(self):
        shell = self.start_and_load("--store-answer", "approve", env_extra={CRASH_AT: "delivered"})
        self.initialize_store()
        self.buy(7)
        self.died_by_itself(shell)
        self.assertEqual(self.server.all_received("IapDepositItem"), [])
        [(transaction, _)] = self.store_transactions()
        return transaction

    def crash_after_deposit_sent(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        self.buy(7)
        transaction = self.deposit()["transactionID"]
        shell.kill()
        return transaction

    def crash_while_confirming(self):
        shell = self.start_and_load("--store-answer", "approve", env_extra={CRASH_AT: "confirming"})
        self.initialize_store()
        self.buy(7)
        transaction = self.deposit()["transactionID"]
        self.server.send("IapConfirmProduct", GACHA)
        self.died_by_itself(shell)
        return transaction

    def check_comes_back_once(self, transaction):
        self.assertEqual(self.store_transactions(), [(transaction, 0)])
        self.server.forget()
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        self.buy(9)
        self.assertEqual(self.server.received("IapFoundRemainProduct")["value"], GACHA)
        self.server.send("IapForwardRemainPurchase", "")
        again = self.deposit()
        self.assertEqual((again["transactionID"], again["option"]), (transaction, "7"))
        self.assertEqual(self.store_transactions(), [(transaction, 0)], "confirmed before the page did")

        self.server.send("IapConfirmProduct", GACHA)
        deadline = time.monotonic() + 10
        while self.store_transactions() != [(transaction, 1)] and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.store_transactions(), [(transaction, 1)])
        shell.kill()

    def test_crash_after_the_store_delivered(self):
        self.check_comes_back_once(self.crash_after_store_delivered())

    def test_crash_after_the_deposit_was_sent(self):
        self.check_comes_back_once(self.crash_after_deposit_sent())

    def test_crash_after_the_page_confirmed(self):
        self.check_comes_back_once(self.crash_while_confirming())


if __name__ == "__main__":
    unittest.main()
