"""The guide's curl session (examples/start-session.sh) runs as written against the built shell."""

import os
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "examples" / "start-session.sh"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class CurlSessionExampleTest(unittest.TestCase):
    def test_the_script_reads_the_title_and_ends_the_session(self):
        with tempfile.TemporaryDirectory(prefix="coin-curl-") as home:
            env = dict(os.environ, PORT=str(free_port()), XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
                       COIN_SHELL=os.environ["COIN_SHELL"], NO_AT_BRIDGE="1")
            done = subprocess.run(["sh", str(SCRIPT)], env=env, capture_output=True, text=True, timeout=90)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout.strip(), '{"value":"Coin Gacha"}')


if __name__ == "__main__":
    unittest.main()
