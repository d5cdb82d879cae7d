"""The utility kit as a package: installed on its own into a temporary prefix, the example under
examples/kit is configured with find_package against that prefix alone, built and run, and prints
what it should."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
EXAMPLE = SOURCE / "examples" / "kit"


def run(*command, **kw):
    done = subprocess.run(list(command), capture_output=True, text=True, timeout=150, **kw)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} exited with {done.returncode}:\n"
                             f"{done.stdout[-3000:]}\n{done.stderr[-3000:]}")
    return done


class KitPackageTest(unittest.TestCase):
    def test_the_installed_kit_builds_and_runs_the_example(self):
        build = os.environ["COIN_BUILD_DIR"]
        with tempfile.TemporaryDirectory(prefix="coin-kit-") as scratch:
            prefix = Path(scratch) / "prefix"
            run("cmake", "--install", build, "--component", "kit", "--prefix", prefix)
            # The kit alone: none of the shell's own files.
            self.assertFalse((prefix / "bin").exists())
            self.assertFalse((prefix / "share").exists())
            self.assertTrue((prefix / "lib" / "cmake" / "CoinKit" / "CoinKitConfig.cmake").is_file())
            example = Path(scratch) / "example"
            run("cmake", "-S", EXAMPLE, "-B", example, "-G", os.environ["COIN_GENERATOR"],
                f"-DCMAKE_CXX_COMPILER={os.environ['COIN_CXX']}",
                f"-DCMAKE_BUILD_TYPE={os.environ.get('COIN_BUILD_TYPE', '')}",
                f"-DCMAKE_PREFIX_PATH={prefix}", "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
                # The kit's headers and the example stay warning-free in a project of stricter flags.
                "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Wshadow -Werror")
            run("cmake", "--build", example)
            printed = run(example / "kit-example").stdout
        self.assertEqual(printed, (EXAMPLE / "expected-output.txt").read_text())


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
