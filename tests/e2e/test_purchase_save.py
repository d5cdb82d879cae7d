"""A deposit whose credit could not be saved is not confirmed: with the settings files made read-only
while the shell runs, the page's "SetSaveData" fails, the confirmation keeps the transaction open in
the test store, and the next run, with the settings writable again, offers it as a remain purchase
and closes it. The files are made immutable, which binds root too. (A settings file that is
read-only before the shell starts is refused at start-up, so the lock comes after.)"""

import shutil
import subprocess
import unittest

from harness import GACHA, ShellTestCase

NOT_CONFIRMED = "IapConfirmProduct " + GACHA + " is not confirmed"
SAVE = '{"coins":40}'


class PurchaseSaveFaultTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        if shutil.which("chattr") is None:
            self.skipTest("needs chattr")
        settings = self.home / "shell-data" / "settings.sqlite3"
        # The database and its write-ahead log, where a flush lands first.
        self.settings = [settings, settings.with_name(settings.name + "-wal")]
        self.locked = False

    def tearDown(self):
        for shell in self.shells:
            shell.kill()
        self.set_read_only(False)
        super().tearDown()

    def set_read_only(self, read_only):
        if read_only == self.locked:
            return
        done = subprocess.run(["chattr", "+i" if read_only else "-i", *map(str, self.settings)],
                              capture_output=True)
        if done.returncode != 0:
            self.skipTest(f"cannot make the settings file immutable: {done.stderr.decode().strip()}")
        self.locked = read_only

    def test_a_confirm_after_a_failed_save_keeps_the_transaction_open(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        self.set_read_only(True)
        self.buy(4)
        transaction = self.deposit()["transactionID"]
        self.server.send("SetSaveData", SAVE)
        shell.wait_log("Settings flush failed")
        self.confirm(shell)
        self.assertEqual(self.store_transactions(), [(transaction, 0)])
        shell.wait_log(NOT_CONFIRMED)
        shell.kill()

        self.set_read_only(False)
        self.server.forget()
        shell = self.start_and_load("--store-answer", "approve")
        self.initialize_store()
        self.buy(5)
        self.assertEqual(self.server.received("IapFoundRemainProduct")["value"], GACHA)
        self.server.send("IapForwardRemainPurchase", "")
        self.assertEqual(self.deposit()["transactionID"], transaction)
        self.server.send("SetSaveData", SAVE)
        self.confirm(shell)
        self.assertEqual(self.store_transactions(), [(transaction, 1)])
        self.assertNotIn(NOT_CONFIRMED, shell.log())


if __name__ == "__main__":
    unittest.main()
