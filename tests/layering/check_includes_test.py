"""The layering check on a small tree of its own: what crosses a layer is named, what follows the
table passes."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_includes  # noqa: E402

TABLE = """\
# folder   library   stands on
src/low    coin_low
src/mid    coin_mid  src/low
src/top    coin_top  src/mid
"""


class LayeringCheck(unittest.TestCase):
    def tree(self, files):
        root = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        (root / "cmake").mkdir()
        (root / "cmake/Layers.txt").write_text(TABLE)
        (root / "app").mkdir()
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return check_includes.findings(root)

    def test_cases(self):
        defined = {
            "src/low/Low.h": "#pragma once\nclass Low {};\n",
            "src/mid/Mid.h": "#pragma once\nclass Mid {};\n",
            "src/top/Top.h": "#pragma once\nclass Top final : public Base {\n};\n",
        }
        cases = [
            ("an include from below passes", {"src/mid/M.h": '#include "low/Low.h"\n'}, []),
            ("an include from above is named", {"src/low/L.h": '#include "top/Top.h"\n'},
             ['src/low/L.h: "top/Top.h" reaches src/top, which src/low does not stand on']),
            ("a declaration of a class from below passes", {"src/top/T.h": "class Low;\n"}, []),
            ("a declaration of a class from above is named", {"src/low/L.h": "namespace N {\nclass Top;\n}\n"},
             ["src/low/L.h: declares class Top of src/top, which src/low does not stand on"]),
            ("a template declaration is read too", {"src/low/L.h": "template <typename T>\nstruct Top;\n"},
             ["src/low/L.h: declares class Top of src/top, which src/low does not stand on"]),
            ("a declaration of a class one layer up is named", {"src/low/L.h": "class Mid;\n"},
             ["src/low/L.h: declares class Mid of src/mid, which src/low does not stand on"]),
            ("a class defined nowhere here belongs outside", {"src/low/L.h": "class GtkWindow;\n"}, []),
            ("a folder the table does not place is named", {"src/other/O.h": "\n"},
             ["src/other/O.h: the folder src/other has no place in the layering"]),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.tree({**defined, **files}), expected)


if __name__ == "__main__":
    unittest.main()
