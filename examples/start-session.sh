#!/bin/sh
# A whole WebDriver session on coin-shell with curl: start WebKitWebDriver, open a session on the shell
# showing the sample game, read the page's title, end the session. COIN_SHELL names the shell (an
# absolute path, such as "$PWD/build/dev/app/coin-shell"), PORT the driver's port.
set -eu
shell_program=${COIN_SHELL:-/usr/bin/coin-shell}
port=${PORT:-4444}
data=$(mktemp -d)
WebKitWebDriver --port="$port" &
driver=$!
trap 'kill "$driver" 2>/dev/null; rm -rf "$data"' EXIT
until curl -sf "http://127.0.0.1:$port/status" >/dev/null; do sleep 0.1; done

capabilities='{"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
  "binary": "'"$shell_program"'",
  "args": ["--automation", "--data-dir", "'"$data"'", "--store-answer", "approve"]}}}}'
session=$(curl -s -X POST "http://127.0.0.1:$port/session" -H 'Content-Type: application/json' -d "$capabilities" |
  python3 -c 'import json, sys; print(json.load(sys.stdin)["value"]["sessionId"])')
curl -s -X POST "http://127.0.0.1:$port/session/$session/execute/sync" -H 'Content-Type: application/json' \
  -d '{"script": "return document.title", "args": []}'
echo
curl -s -X DELETE "http://127.0.0.1:$port/session/$session" >/dev/null
