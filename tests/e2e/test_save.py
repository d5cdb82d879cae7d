"""The save text survives a restart byte for byte, and a delete leaves nothing."""

import unittest

from harness import ShellTestCase

TEXT = 'quote " single \' backslash \\ line\nbreak tab\t emoji 🪙🎰 日本語のセーブ {"coins":12}'


class SaveTextTest(ShellTestCase):
    def test_save_survives_restart_and_delete_answers_null(self):
        shell = self.start_and_load()
        self.server.send("GetSaveData", "")
        self.assertEqual(self.server.received("GetSaveData")["value"], "(null)")
        self.server.send("SetSaveData", TEXT)
        shell.wait_log("SetSaveData")
        shell.kill()

        self.server.forget()
        shell = self.start_and_load()
        self.server.send("GetSaveData", "")
        self.assertEqual(self.server.received("GetSaveData")["value"], TEXT)

        self.server.forget()
        self.server.send("DeleteSaveData", "")
        self.server.send("GetSaveData", "")
        self.assertEqual(self.server.received("GetSaveData")["value"], "(null)")
        shell.kill()


if __name__ == "__main__":
    unittest.main()
