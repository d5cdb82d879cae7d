"""The attribution report reaches the page once per installation, after the page says it is ready."""

import json
import time
import unittest

from harness import ShellTestCase


class AttributionTest(ShellTestCase):
    def config(self):
        path = self.home / "config.json"
        path.write_text(json.dumps({"attribution": {"trackerName": "Organic", "reportDelaySeconds": 0.5}}))
        return str(path)

    def test_sent_once_after_user_ready_and_not_on_the_next_run(self):
        shell = self.start_and_load("--config", self.config())
        time.sleep(1.5)
        self.assertEqual(self.server.all_received("SendAdjustLog"), [])
        self.server.send("GameStatus", "UserReady")
        report = json.loads(self.server.received("SendAdjustLog")["value"])
        self.assertEqual(list(report), ["adid", "idfa", "tracker_name"])
        self.assertTrue(report["adid"])
        self.assertEqual(report["idfa"], "")
        self.assertEqual(report["tracker_name"], "Organic")
        self.server.send("GameStatus", "UserReady")
        time.sleep(1.0)
        self.assertEqual(len(self.server.all_received("SendAdjustLog")), 1)
        shell.kill()

        self.server.forget()
        self.start_and_load("--config", self.config())
        self.server.send("GameStatus", "UserReady")
        time.sleep(3.0)
        self.assertEqual(self.server.all_received("SendAdjustLog"), [])


if __name__ == "__main__":
    unittest.main()
