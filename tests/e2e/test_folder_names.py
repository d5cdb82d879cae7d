"""A packaged page whose data folder (and so its cache folder) has any name a file system allows is
loaded from that folder, gets window.CoinShell and hears the shell's answers: a space, é, "%41", "^",
"#", "?" and bytes that are not UTF-8 in the path (WebKit opens no file address that names those bytes,
so the shell names that folder by an open handle of it; the page's web data then lasts only until the
shell quits)."""

import os

from harness import ShellTestCase, run_tests

PAGE = ('<!doctype html><html><head><meta charset="utf-8"><script src="probe.js"></script></head>'
        '<body><img src="probe.jpg"></body></html>')
# Asks for the save text and reports that the answer arrived: an answer is delivered only to a
# document whose address begins with the trusted prefix that the shell computed.
SCRIPT = """
const send = (key, text) => window.CoinShell.postMessage(JSON.stringify(
    {key, value: Array.from(new TextEncoder().encode(text))}));
window.myGameInstance = {SendMessage: (object, method, text) => {
    if (JSON.parse(text).key === 'GetSaveData') { send('FolderAnswered', location.pathname); }
}};
localStorage.setItem('seen', location.pathname);
send('GetSaveData', '');
"""
NOT_UTF8 = os.fsdecode(b"bytes-\xff\xfe")
FOLDERS = ["with space", "café", "%41", "a^b", "a#b", "a?b", NOT_UTF8]


class FolderNameTest(ShellTestCase):
    def test_a_packaged_page_works_under_folders_of_any_name(self):
        assets = self.home / "assets"
        assets.mkdir()
        (assets / "probe.html").write_text(PAGE)
        (assets / "probe.js").write_text(SCRIPT)
        (assets / "probe.jpg").write_bytes(b"\xff\xd8\xff\xd9")
        for name in FOLDERS:
            with self.subTest(folder=name):
                data = os.path.join(name, "data")
                (self.home / name).mkdir()
                shell = self.start("--url", "probe.html", "--assets-dir", str(assets), data_dir=data)
                shell.wait_log('CallFromJS[{"key":"FolderAnswered"', timeout=30)
                cache = self.home / name / "data" / "cache"
                self.assertTrue((cache / "probe.html").is_file())
                self.assertNotIn("has no trusted origin", shell.log())
                shell.kill()
                # WebKit cannot keep web data under such a folder, and keeps none in its default
                # folders in its place, which every such data folder would share.
                self.assertEqual(name == NOT_UTF8, "is not UTF-8 text, so the page's web data" in shell.log())
                self.assertFalse((self.home / "data" / "coin-shell").exists())


if __name__ == "__main__":
    run_tests()
