"""The page's web data belongs to the data folder: local storage written under one data folder is not
seen under another, and is read back under the same one after a restart."""

import unittest

from harness import ShellTestCase


class WebDataTest(ShellTestCase):
    def stored(self, data_dir, write=None):
        """What the page's local storage held when it loaded in a shell on data_dir; the shell then
        ends by itself, so that WebKit writes the storage out as on a normal quit."""
        page = "storage.html" + (f"?write={write}" if write else "")
        self.server.forget()
        shell = self.start("--exit-after", "4", url=self.server.url(page), data_dir=data_dir)
        report = self.server.wait_for(lambda r: r["kind"] == "storage", 30, "the page's storage")
        shell.proc.wait(timeout=60)
        return report["value"]

    def test_each_data_folder_has_its_own_page_data(self):
        self.assertEqual(self.stored("first", write="kept"), "(none)")
        self.assertEqual(self.stored("second"), "(none)")
        self.assertEqual(self.stored("first"), "kept")


if __name__ == "__main__":
    unittest.main()
