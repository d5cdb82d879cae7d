"""Serves the Star Shop page over HTTP on this machine only, for coin-shell and for a browser:

    python3 examples/serve.py --port 8000

The page's folder is served as it is, and /coin-bridge.js is the bridge module (page/coin-bridge.js of
this repository, or the file given with --bridge, such as node_modules/coin-bridge/coin-bridge.js)."""

import argparse
import functools
import http.server
from pathlib import Path

HERE = Path(__file__).resolve().parent


class PageHandler(http.server.SimpleHTTPRequestHandler):
    bridge = HERE.parent / "page" / "coin-bridge.js"

    def translate_path(self, path):
        if path.split("?", 1)[0] == "/coin-bridge.js":
            return str(self.bridge)
        return super().translate_path(path)

    def end_headers(self):
        # A reload always fetches the page's current files.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(port=8000, bridge=None):
    """A server on 127.0.0.1 (port 0: any free port); serve_forever() runs it, server_address[1] is its port."""
    if bridge:
        PageHandler.bridge = Path(bridge).resolve()
    handler = functools.partial(PageHandler, directory=str(HERE / "page"))
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="Serve the Star Shop page on 127.0.0.1")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--bridge", help="the bridge module to serve as /coin-bridge.js")
    options = parser.parse_args()
    server = serve(options.port, options.bridge)
    print(f"Star Shop on http://127.0.0.1:{server.server_address[1]}/index.html")
    server.serve_forever()
