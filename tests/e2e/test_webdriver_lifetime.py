"""The shell lives as long as its WebDriver session: a quit ends it with status 0, and so does the
driver's connection closing when the driver dies with the client."""

import os
import signal
import time
import unittest

import coinshell_webdriver as cw
import webdriver_case
from webdriver_case import WebDriverTestCase


class SessionLifetimeTest(WebDriverTestCase):
    def setUp(self):
        super().setUp()
        # The driver starts this script, which starts the shell and writes down how it ended.
        self.status = self.home / "status"
        self.wrapper = self.home / "coin-shell"
        self.wrapper.write_text(f'#!/bin/sh\n"{webdriver_case.SHELL}" "$@"\necho $? > "{self.status}"\n')
        self.wrapper.chmod(0o755)

    def start(self):
        browser = cw.start_session(self.wrapper, ["--data-dir", self.data], driver=webdriver_case.DRIVER,
                                   env=self.env)
        self.sessions.append(browser)
        self.assertEqual(browser.title, "Coin Gacha")
        return browser

    def exit_status(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.status.exists() and self.status.read_text().strip():
                return int(self.status.read_text())
            time.sleep(0.05)
        self.fail("the shell did not end")

    def test_a_quit_ends_the_shell_cleanly(self):
        self.end(self.start())
        self.assertEqual(self.exit_status(), 0)

    def test_a_driver_that_dies_takes_the_shell_with_it(self):
        browser = self.start()
        os.kill(browser.coin_service.process.pid, signal.SIGKILL)
        self.assertEqual(self.exit_status(), 0)
        self.assertEqual(webdriver_case.processes_naming(str(self.data)), [])


if __name__ == "__main__":
    unittest.main()
