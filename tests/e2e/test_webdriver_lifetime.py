"""The shell lives as long as its WebDriver session: a quit ends it with status 0, and so does the
driver's connection closing when the driver dies with the client."""

import os
import signal
import subprocess
import time
import unittest

from selenium.common.exceptions import SessionNotCreatedException
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.remote.webdriver import WebDriver
from selenium.webdriver.webkitgtk.service import Service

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
                                   env=self.env, log_path=self.home / "driver.log")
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
        # WebKit's own processes follow the shell once they notice it has gone.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and webdriver_case.processes_of(self.home):
            time.sleep(0.05)
        self.assertEqual(webdriver_case.processes_of(self.home), [])

    def test_a_shell_started_without_automation_refuses_the_session_at_once(self):
        # Capabilities a team writes by hand, without --automation: the shell says what is missing,
        # the new session fails within seconds, and nothing is left running.
        options = cw.CoinShellOptions(self.wrapper, ["--data-dir", self.data])
        options.set_capability("webkitgtk:browserOptions",
                               {"binary": str(self.wrapper), "args": ["--data-dir", str(self.data)]})
        service = Service(executable_path=webdriver_case.DRIVER, env=self.env,
                          log_path=str(self.home / "driver.log"))
        service.start()
        saved = RemoteConnection.get_timeout()
        RemoteConnection.set_timeout(20)
        started = time.monotonic()
        try:
            with self.assertRaises(SessionNotCreatedException):
                WebDriver(command_executor=service.service_url, options=options)
            self.assertLess(time.monotonic() - started, 15)
        finally:
            RemoteConnection.set_timeout(saved)
            service.stop()
        self.assertIn('without --automation: add "--automation" to the args of webkitgtk:browserOptions',
                      (self.home / "driver.log").read_text())
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and webdriver_case.processes_of(self.home):
            time.sleep(0.05)
        self.assertEqual(webdriver_case.processes_of(self.home), [])

    def test_a_session_never_drives_a_shell_that_is_already_running(self):
        # A second shell on a data folder in use would hand its start to the running one; an automated
        # one refuses instead, so two shells never serve one test store.
        running = subprocess.Popen([webdriver_case.SHELL, "--data-dir", str(self.data)], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not (self.data / "cache" / "index.html").exists():
                time.sleep(0.05)
            started = time.monotonic()
            with self.assertRaises(SessionNotCreatedException):
                self.start()
            self.assertLess(time.monotonic() - started, 10)
            self.assertIn("Another coin-shell runs on this data folder", (self.home / "driver.log").read_text())
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and webdriver_case.processes_naming("--automation"):
                time.sleep(0.05)
            self.assertEqual(webdriver_case.processes_naming(f"{self.wrapper} --automation"), [])
            self.assertEqual(webdriver_case.processes_naming(f"{webdriver_case.SHELL} --automation"), [])
            self.assertIsNone(running.poll(), "the running shell must go on")
        finally:
            os.killpg(running.pid, signal.SIGKILL)
            running.wait()


if __name__ == "__main__":
    unittest.main()
