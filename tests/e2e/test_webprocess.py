"""The web content process killed while the page runs: the shell reloads the page and keeps its own
state. The deposit the dead page never confirmed is offered to the reloaded page as a remain purchase,
with its option, and is credited once."""

import os
import signal
import time
import unittest
from pathlib import Path

from harness import GACHA, ShellTestCase


def web_processes(group):
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The name sits in parentheses; the process group is the fifth field.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == group and name.startswith("WebKitWebProces"):
            found.append(int(entry.name))
    return found


class WebProcessCrashTest(ShellTestCase):
    def test_page_reloads_and_the_unconfirmed_deposit_comes_back(self):
        shell = self.start_and_load("--store-answer", "approve")
        self.server.send("SetSaveData", "kept")
        self.initialize_store()
        self.buy(5)
        transaction = self.deposit()["transactionID"]

        [victim] = web_processes(shell.proc.pid)
        self.server.forget()
        os.kill(victim, signal.SIGKILL)
        self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the page to load again")
        self.assertIsNone(shell.proc.poll())
        shell.wait_log("WebView: the web content process crashed; reloading the page")
        self.assertNotIn(victim, web_processes(shell.proc.pid))

        self.server.send("GetSaveData", "")
        self.assertEqual(self.server.received("GetSaveData")["value"], "kept")
        self.server.send("IapInitialize", '{"productIds":["%s"]}' % GACHA)
        self.server.received("IapInitializeFinished")
        self.buy(6)
        self.assertEqual(self.server.received("IapFoundRemainProduct")["value"], GACHA)
        self.server.send("IapForwardRemainPurchase", "")
        deposit = self.deposit()
        self.assertEqual((deposit["transactionID"], deposit["option"]), (transaction, "5"))
        self.server.send("IapConfirmProduct", GACHA)
        deadline = time.monotonic() + 10
        while self.store_transactions() != [(transaction, 1)] and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.store_transactions(), [(transaction, 1)])


if __name__ == "__main__":
    unittest.main()
