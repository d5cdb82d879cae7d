#!/usr/bin/env python3
"""Lays each long frame of traced scene launches (run.py --scene-trace DIR) beside what happened
before it: the page's own texts (the save posted, its answer, a purchase, a deposit) and, for the
shell, the lines its UI process logged, on one clock (the page's performance.timeOrigin + now()
against the log lines' UTC times, both the system's real-time clock).

Prints, per launch, every frame over --long ms with the events of the --before ms ahead of its
end, and a summary: how often a long frame had each kind of event within that window against how
often any frame had, which tells work that lengthens frames from frames that are long at random.
Usage: bench/e2e/scene_trace.py DIR [--long 25] [--before 40]
"""

import argparse
import datetime
import json
import re
import sys
from pathlib import Path

LINE = re.compile(rb"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d+)Z (\w+): (.{0,120})")


def log_events(path):
    """(epoch ms, text) of each log line, with the message key of a CallFromJS line."""
    events = []
    with open(path, "rb") as stream:
        for raw in stream:
            match = LINE.match(raw)
            if not match:
                continue
            moment = datetime.datetime.strptime(match.group(1).decode(), "%Y-%m-%dT%H:%M:%S.%f")
            ms = moment.replace(tzinfo=datetime.timezone.utc).timestamp() * 1000.0
            text = match.group(3).decode("utf-8", "replace")
            key = re.search(r'"key":"(\w+)"', text)
            if text.startswith("CallFromJS[") and key:
                text = "ui: " + key.group(1)
            elif text.startswith("OnWebContentMessage: "):
                continue
            elif text.startswith("EvaluateJS "):
                text = "ui: answer " + (key.group(1) if key else text[11:40])
            else:
                text = "ui: " + text[:70]
            events.append((ms, text))
    return events


def kind_of(text):
    for kind in ("save posted", "save answer", "purchase posted", "deposit", "ui: SetSaveData", "ui: GetSaveData",
                 "ui: IapPurchaseProduct", "ui: IapConfirmProduct", "ui: GameStatus"):
        if text.startswith(kind):
            return kind
    return "ui: other line" if text.startswith("ui:") else text


def launch_report(page, log, long_ms, before_ms, out):
    trace = page["trace"]
    origin = trace["timeOrigin"]
    stamps = [origin + s[0] for s in trace["stamps"]]
    # The interval that ends at each stamp; the first one began before the measure did.
    lengths = page["frames"]
    events = sorted([(origin + t, what) for t, what in trace["events"]] + log)
    # Frames whose window held each kind of event, among all frames and among the long ones.
    seen_all, seen_long, longs = {}, {}, 0
    cursor = 0
    for i in range(len(stamps)):
        interval = lengths[i]
        start = stamps[i] - max(before_ms, interval)
        while cursor < len(events) and events[cursor][0] < start:
            cursor += 1
        window = []
        j = cursor
        while j < len(events) and events[j][0] <= stamps[i]:
            window.append(events[j])
            j += 1
        kinds = {kind_of(text) for _, text in window}
        is_long = interval > long_ms
        longs += is_long
        for kind in kinds:
            seen_all[kind] = seen_all.get(kind, 0) + 1
            if is_long:
                seen_long[kind] = seen_long.get(kind, 0) + 1
        if is_long:
            late = trace["stamps"][i][1] - trace["stamps"][i][0]
            print(f"  frame {i}: {interval:.1f} ms, ending {stamps[i] - stamps[0]:.0f} ms into the measure, its "
                  f"callback {late:.1f} ms after its time stamp", file=out)
            last = None
            for moment, text in window:
                if kind_of(text) == "ui: GameStatus":
                    continue
                if text == last:
                    continue
                last = text
                print(f"    {moment - stamps[i]:+7.1f} ms  {text}", file=out)
    return len(stamps), longs, seen_all, seen_long


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--long", type=float, default=25.0)
    parser.add_argument("--before", type=float, default=40.0)
    args = parser.parse_args()
    totals = {}
    for page_file in sorted(Path(args.folder).glob("*.page.json")):
        label = page_file.name[: -len(".page.json")]
        page = json.loads(page_file.read_text())
        if "trace" not in page:
            continue
        stderr = page_file.with_name(label + ".stderr.txt")
        log = log_events(stderr) if stderr.exists() else []
        side = label[0]
        print(f"{label}:", file=sys.stdout)
        frames, longs, seen_all, seen_long = launch_report(page, log, args.long, args.before, sys.stdout)
        total = totals.setdefault(side, {"frames": 0, "longs": 0, "all": {}, "long": {}, "launches": 0})
        total["frames"] += frames
        total["longs"] += longs
        total["launches"] += 1
        for kind, n in seen_all.items():
            total["all"][kind] = total["all"].get(kind, 0) + n
        for kind, n in seen_long.items():
            total["long"][kind] = total["long"].get(kind, 0) + n
    for side, total in sorted(totals.items()):
        print(f"\nside {side}: {total['launches']} launches, {total['frames']} frames, {total['longs']} over "
              f"{args.long} ms")
        for kind in sorted(total["all"]):
            if kind == "ui: GameStatus":
                continue
            share_all = total["all"][kind] / max(1, total["frames"])
            share_long = total["long"].get(kind, 0) / max(1, total["longs"])
            print(f"  {kind:28} within {args.before:.0f} ms before: {100 * share_all:5.1f} % of all frames, "
                  f"{100 * share_long:5.1f} % of the long ones ({total['long'].get(kind, 0)})")


if __name__ == "__main__":
    main()
