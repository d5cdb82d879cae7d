"""Purchases outlive the document that asked for them: a reload, a navigation away and back, a purchase
asked as the page leaves and a deferred purchase the page stopped waiting for all end with every paid
transaction credited exactly once. The test store's SQLite file tells what was paid and confirmed."""

import json
import time
import unittest

from harness import GACHA, ShellTestCase

GACHA_10 = "com.sorvani.coin.gacha10"


class PurchaseDocumentsTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        # Every deposit the page credited (and then confirmed), as the page's own ledger.
        self.credited = []

    def credit(self, shell, expected_option=None):
        """Takes the deposit the page received, credits it and confirms it."""
        deposit = self.deposit()
        if expected_option is not None:
            self.assertEqual(deposit["option"], expected_option)
        self.credited.append(deposit["transactionID"])
        self.confirm(shell, deposit["productId"])
        self.server.forget()
        return deposit

    def reload_page(self, op="reload", **kw):
        self.server.forget()
        self.server.command(op=op, **kw)
        self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the page to load again")

    def take_remain(self, shell, gacha_id, product=GACHA, expected_option=None):
        """A purchase request finds the held transaction; it is forwarded, credited and confirmed."""
        self.buy(gacha_id)
        self.assertEqual(self.server.received("IapFoundRemainProduct")["value"], product)
        self.server.send("IapForwardRemainPurchase", "")
        return self.credit(shell, expected_option)

    def assert_each_credited_once(self, count):
        """Every paid transaction was credited by the page exactly once, and closed in the store."""
        deadline = time.monotonic() + 10
        while any(not done for _, done in self.store_transactions()) and time.monotonic() < deadline:
            time.sleep(0.05)
        paid = self.store_transactions()
        self.assertEqual(len(paid), count, paid)
        self.assertEqual(sorted(self.credited), sorted(t for t, _ in paid))
        self.assertEqual(len(set(self.credited)), len(self.credited), self.credited)
        self.assertTrue(all(done for _, done in paid), paid)

    def test_reload_between_deposit_and_confirm(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        self.buy(3)
        left = self.deposit()["transactionID"]
        self.reload_page()
        self.initialize_store()
        self.assertEqual(self.take_remain(shell, 4, expected_option="3")["transactionID"], left)
        self.buy(5)
        self.assertNotEqual(self.credit(shell, "5")["transactionID"], left)
        self.assert_each_credited_once(2)

    def test_navigation_away_and_back_between_deposit_and_confirm(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        self.buy(6)
        left = self.deposit()["transactionID"]
        self.reload_page("navigate", url=self.server.url("elsewhere.html"))
        self.assertEqual(self.take_remain(shell, 7, expected_option="6")["transactionID"], left)
        self.assert_each_credited_once(1)

    def test_deposit_the_page_could_not_run(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        # The page's receiver is gone for a moment: the delivery script throws there.
        self.server.command(op="game-off")
        self.server.wait_for(lambda r: r["kind"] == "game" and r["value"] == "off", 10, "the game to go")
        self.buy(13)
        shell.wait_log("did not run in the page; it is offered again as a remain purchase")
        self.server.command(op="game-on")
        self.server.wait_for(lambda r: r["kind"] == "game" and r["value"] == "on", 10, "the game to return")
        self.assertEqual(self.server.all_received("IapDepositItem"), [])
        self.take_remain(shell, 14, expected_option="13")
        self.assert_each_credited_once(1)

    def test_purchase_asked_as_the_page_leaves(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        self.server.forget()
        self.server.command(op="leave-sending", key="IapPurchaseProduct",
                            value=json.dumps({"productId": GACHA, "gachaId": 8}),
                            url=self.server.url("elsewhere.html"))
        self.server.wait_for(lambda r: r["kind"] == "elsewhere", 30, "the other page")
        shell.wait_log("OnWebContentMessage: IapPurchaseProduct")
        self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the way back to the game")
        self.initialize_store()
        self.take_remain(shell, 9, expected_option="8")
        self.buy(10)
        self.credit(shell, "10")
        self.assert_each_credited_once(2)

    def test_deferred_purchase_cancelled_then_another_bought_then_approved(self):
        shell = self.start_and_load("--store-answer", "defer,approve")
        self.initialize_store()
        self.buy(1)
        shell.wait_log("Purchase deferred: " + GACHA)
        self.server.send("IapCancelProduct", "")
        self.buy(2)
        self.credit(shell, "2")
        shell.wait_log("is approved")
        self.take_remain(shell, 3, expected_option="1")
        self.assert_each_credited_once(2)

    def test_deferred_purchase_approved_after_a_restart(self):
        shell = self.start_and_load("--store-answer", "defer")
        self.initialize_store()
        self.buy(11)
        shell.wait_log("Purchase deferred: " + GACHA)
        # Stopped before the approval comes: the store keeps the deferral with its time.
        shell.kill()
        self.assertEqual([done for _, done in self.store_transactions()], [0])
        self.server.forget()
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        shell.wait_log("is approved")
        self.take_remain(shell, 12, expected_option="11")
        self.assert_each_credited_once(1)


class CatalogueTest(ShellTestCase):
    def start_with_catalogue(self, catalogue):
        path = self.home / "config.json"
        path.write_text(json.dumps({"store": {"catalogue": catalogue}}))
        return self.start_and_load("--config", str(path), "--store-answer", "approve")

    def test_the_test_store_sells_only_what_its_catalogue_lists(self):
        shell = self.start_with_catalogue([
            {"id": GACHA, "title": "1 pull", "priceAmount": 0.99, "formattedPrice": "$0.99", "currency": "USD"},
            {"id": "com.example.closed", "title": "Closed", "available": False},
        ])
        infos = self.initialize_store((GACHA, "com.example.closed", "com.example.unlisted"))
        self.assertEqual([i["productId"] for i in infos], [GACHA, "com.example.closed", "com.example.unlisted"])
        self.assertEqual(infos[0]["localizedTitle"], "1 pull")
        self.assertEqual(infos[2]["localizedTitle"], "")
        for product in ("com.example.unlisted", "com.example.closed"):
            self.buy(1, product)
            self.assertEqual(self.server.received("IapStartPurchseFailed")["value"], "202")
            self.server.forget()
        self.buy(2)
        deposit = self.deposit()
        self.confirm(shell)
        paid = self.paid_transactions()
        self.assertEqual(paid, [(deposit["transactionID"], 1)])

    def test_nothing_for_sale_fails_the_catalogue_request(self):
        self.start_with_catalogue([{"id": "com.example.closed", "available": False}])
        self.server.send("IapInitialize", json.dumps({"productIds": ["com.example.closed", "com.example.unlisted"]}))
        failure = self.server.received("IapInitializeFailed")["value"]
        self.assertIn("NoProductsAvailable", failure)

    def paid_transactions(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            rows = self.store_transactions()
            if rows and all(done for _, done in rows):
                break
            time.sleep(0.05)
        return self.store_transactions()


if __name__ == "__main__":
    unittest.main()
