"""Notices the shell sends before the page has loaded are held for it: a start logs no failed send,
and the page hears the window's focus that was given before it loaded."""

import unittest

from harness import ShellTestCase


class HeldNoticeTest(ShellTestCase):
    def test_the_page_hears_the_initial_focus_and_nothing_is_lost(self):
        shell = self.start_and_load()
        self.assertEqual(self.server.received("OnApplicationFocus")["value"], "True")
        shell.wait_log("held until the page has loaded")
        self.assertNotIn("the web view does not exist", shell.log())


if __name__ == "__main__":
    unittest.main()
