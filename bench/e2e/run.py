#!/usr/bin/env python3
"""Side-by-side bench of coin-shell (A) against a bare WebKitGTK view (B) on the same page.

Runs five runs of five launches of A and B by default, under one virtual display and session bus, with
everything the script starts (the display, the bus, A, B and their web processes) held to one set of
CPUs for the whole run. In each launch A and B run side by side and their pages take turns, case by
case and block by block, so that a spell of the machine's speed falls on both (--no-turns launches
them one after the other instead); a run then compares A with B pair of launches by pair of launches.
A warm-up launch of each on a short page goes first and is not measured (--warm-up).
Prints the table of figures (A, B, A/B, the ratio of every run) with a verdict per goal that counts
the runs that met it, and writes it as Markdown and JSON. With --micro it also runs the Google
Benchmark programs and adds the ratios they are judged by, per repetition. With --perf it records a
call-graph profile of each program's UI process and web process.
"""

import argparse
import datetime
import http.server
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import uuid
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PAGE = Path(__file__).resolve().parent / "page"
SESSION_FLAG = "COIN_BENCH_IN_SESSION"
TICKS = os.sysconf("SC_CLK_TCK")
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")


# ---------------------------------------------------------------- page server


class Rendezvous:
    """What the page tells the server, per launch label."""

    def __init__(self):
        self.lock = threading.Lock()
        self.arrived = {}  # label -> Event set when the page asks to start
        self.release = {}  # label -> Event the server waits on before answering
        self.results = {}  # label -> Event set when results came
        self.payload = {}
        self.errors = []  # faults of the turn-taking, such as two pages on different plans

    def slot(self, table, label):
        with self.lock:
            return table.setdefault(label, threading.Event())


class Turns:
    """The order of the turns of two pages that run at once: block after block of each case, one
    side and then the other, the side that goes first changing from one block to the next (A B, B A,
    A B, ...). A page that has finished or failed gives up its turns, so the other is not kept
    waiting."""

    def __init__(self):
        self.cond = threading.Condition()
        self.pairs = {}  # label -> the state of its pair
        self.finished = set()

    def pair(self, first, second):
        state = {"sides": (first, second), "turn": 0, "held": None, "blocks": {}}
        with self.cond:
            self.pairs[first] = self.pairs[second] = state

    def _due(self, state):
        turn = state["turn"]
        first, second = state["sides"]
        order = (first, second) if (turn // 2) % 2 == 0 else (second, first)
        return order[turn % 2]

    def _skip_finished(self, state):
        while state["held"] is None and self._due(state) in self.finished and state["turn"] < 10**6:
            state["turn"] += 1

    def take(self, label, case, block, timeout):
        with self.cond:
            state = self.pairs.get(label)
            if state is None:
                return True
            def ready():
                self._skip_finished(state)
                return state["held"] is None and self._due(state) == label
            if not self.cond.wait_for(ready, timeout):
                return False
            # Both sides run the same plan: the two turns of a block are of the same case and block.
            seen = state["blocks"].setdefault(state["turn"] // 2, (case, block))
            if seen != (case, block):
                raise RuntimeError(f"{label} asked for {case} block {block} where the other page ran {seen}")
            state["held"] = label
            return True

    def give_back(self, label):
        with self.cond:
            state = self.pairs.get(label)
            if state is not None and state["held"] == label:
                state["held"] = None
                state["turn"] += 1
                self.cond.notify_all()

    def finish(self, label):
        with self.cond:
            self.finished.add(label)
            state = self.pairs.get(label)
            if state is not None and state["held"] == label:
                state["held"] = None
                state["turn"] += 1
            self.cond.notify_all()


def make_handler(rendezvous, turns, engine=None):
    """engine: the game engine's script for the frame-pacing page, from the build's own install."""
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def isolation_headers(self):
            # Cross-origin isolation gives performance.now() its fine resolution.
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
            self.send_header("Cache-Control", "no-store")

        def reply(self, status, body=b"", kind="text/plain"):
            self.send_response(status)
            self.isolation_headers()
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            label = query.get("label", [""])[0]
            if url.path == "/go":
                rendezvous.slot(rendezvous.arrived, label).set()
                rendezvous.slot(rendezvous.release, label).wait(120)
                self.reply(200, b"go")
                return
            if url.path == "/turn":
                case, block = query.get("case", [""])[0], query.get("block", [""])[0]
                try:
                    taken = turns.take(label, case, block, 300)
                except RuntimeError as error:
                    rendezvous.errors.append(str(error))
                    taken = False
                self.reply(200 if taken else 503, b"turn" if taken else b"no turn")
                return
            if url.path == "/turn-end":
                turns.give_back(label)
                self.reply(200, b"ok")
                return
            files = {"/bench.html": "text/html", "/bench.js": "text/javascript", "/scene.html": "text/html",
                     "/scene.js": "text/javascript"}
            if url.path in files:
                self.reply(200, (PAGE / url.path[1:]).read_bytes(), files[url.path] + "; charset=utf-8")
                return
            if url.path == "/engine/phaser.js" and engine:
                self.reply(200, Path(engine).read_bytes(), "text/javascript; charset=utf-8")
                return
            self.reply(404, b"not found")

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            label = urllib.parse.parse_qs(url.query).get("label", [""])[0]
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if url.path != "/results":
                self.reply(404, b"not found")
                return
            with rendezvous.lock:
                rendezvous.payload[label] = json.loads(body)
            turns.finish(label)
            rendezvous.slot(rendezvous.results, label).set()
            self.reply(200, b"ok")

    return Handler


# ---------------------------------------------------------------- process figures


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def family_ticks(pid):
    total = 0
    for member in [pid] + descendants(pid):
        try:
            total += cpu_ticks(member)
        except OSError:
            pass
    return total


def first_line_with(path, pattern):
    """The first line of a file that holds the pattern, read a line at a time."""
    with open(path, "rb") as stream:
        for line in stream:
            if pattern in line:
                return line[:300].decode("utf-8", "replace")
    return None


def shell_timestamp(line):
    # "2026-12-23T09:20:00.123Z info: CallFromJS[..."
    stamp = line.split(" ", 1)[0]
    moment = datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ")
    return moment.replace(tzinfo=datetime.timezone.utc).timestamp()


def launch_folder(args, impl, run):
    """The data folder of a launch: a new one, or with args.kept_data (the scene's) the side's own from
    launch to launch. The scene's launches are short: the shell's durable saves then fill its journal
    and checkpoint it at their own pace over them, as in one longer session."""
    kept_data = getattr(args, "kept_data", None)
    if kept_data is None:
        return tempfile.mkdtemp(prefix=f"coin-bench-{impl}{run}-")
    if impl not in kept_data:
        kept_data[impl] = tempfile.mkdtemp(prefix=f"coin-bench-{impl}-kept-")
    return kept_data[impl]


def begin(impl, run, args, server_port, rendezvous, measure_idle=True):
    """Starts the program that plays side impl ("A" or "B"; with --pair BB raw WebKit plays both) and
    waits until its page asks to start; run names the run and the launch within it. Idle CPU is
    measured only when measure_idle is set. Returns the launch's state for work() and end()."""
    label = f"{impl}{run}-{uuid.uuid4().hex[:8]}"
    url = f"http://127.0.0.1:{server_port}/bench.html?label={label}&group={args.group}"
    if args.page_mode == "scene":
        url = (f"http://127.0.0.1:{server_port}/scene.html?label={label}&seconds={args.scene_seconds}"
               f"&warmup={args.scene_warm_up}" + ("&trace=1" if getattr(args, "scene_trace", None) else ""))
    if args.quick:
        url += "&counts=400,200,5&oneway=2000"
    elif args.counts or args.oneway or args.saves:
        url += f"&counts={args.counts or DEFAULT_COUNTS}&oneway={args.oneway or 10000}"
        if args.saves:
            url += f"&saves={args.saves}"
    else:
        url += f"&counts={DEFAULT_COUNTS}&saves={DEFAULT_SAVES}"
    url += f"&mode={args.page_mode}"
    if args.page_mode == "curve":
        url += "&curvesizes=" + ",".join(str(size) for size in args.curve_sizes)
    if args.turns:
        url += f"&turns=1&blocks={args.blocks}"
    data = launch_folder(args, impl, run)
    shell = args.pair[0 if impl == "A" else 1] == "A"
    if shell:
        program = args.shell_b if impl == "B" and args.shell_b else args.shell
        command = [program, "--url", url, "--data-dir", data]
        if args.page_mode == "scene":
            # The scene's purchases are answered by the test store, approved.
            command += ["--store-answer", "approve"]
        scanned, pattern = "stderr", b"CallFromJS["
    else:
        side = args.pair[0 if impl == "A" else 1]
        command = [args.raw] + (["--batch"] if side == "C" else []) + [url]
        scanned, pattern = "stdout", b"first-message "
    # The outputs go to files, so that no reader of ours sits on the program's path.
    out_path, err_path = Path(data) / "stdout.txt", Path(data) / "stderr.txt"
    with open(out_path, "wb") as out_file, open(err_path, "wb") as err_file:
        started = time.time()
        child = subprocess.Popen(command, stdout=out_file, stderr=err_file, cwd=data)
    state = {"impl": impl, "run": run, "label": label, "child": child, "data": data, "shell": shell,
             "scanned": scanned, "pattern": pattern, "out_path": out_path, "err_path": err_path,
             "started": started, "recorders": [], "figures": {"label": label, "command": command},
             "kept": getattr(args, "scene_trace", None) if args.page_mode == "scene" else None,
             "data_kept": getattr(args, "kept_data", None) is not None}
    try:
        figures = state["figures"]
        if not rendezvous.slot(rendezvous.arrived, label).wait(90):
            raise RuntimeError(f"{impl}: the page never asked to start; see {err_path}")
        time.sleep(1.0)
        if measure_idle:
            own0, family0 = cpu_ticks(child.pid), family_ticks(child.pid)
            idle0 = time.monotonic()
            time.sleep(args.idle_seconds)
            own1, family1 = cpu_ticks(child.pid), family_ticks(child.pid)
            idle = time.monotonic() - idle0
            figures["idle_cpu_percent"] = 100.0 * (own1 - own0) / TICKS / idle
            figures["idle_cpu_family_percent"] = 100.0 * (family1 - family0) / TICKS / idle
        figures["cpus_allowed"] = sorted({cpus_allowed(p) for p in [child.pid] + descendants(child.pid)} - {""})
        if args.pin_main_threads:
            pin_main_threads(child.pid, parse_cpus(args.cpus))
    except BaseException:
        end(state, rendezvous, failed=True)
        raise
    return state


def work(states, args, rendezvous):
    """Lets the pages of the launches run, at once, and takes each one's figures of its work."""
    for state in states:
        if args.perf:
            state["recorders"] = start_perf(args, f"{state['impl']}{state['run']}", state["child"].pid)
        pid = state["child"].pid
        state["work0"] = cpu_ticks(pid), family_ticks(pid)
    for state in states:
        rendezvous.slot(rendezvous.release, state["label"]).set()
    for state in states:
        child, figures = state["child"], state["figures"]
        if not rendezvous.slot(rendezvous.results, state["label"]).wait(args.timeout):
            raise RuntimeError(f"{state['impl']}: no results within {args.timeout} s")
        work1 = cpu_ticks(child.pid), family_ticks(child.pid)
        work0 = state["work0"]
        figures["work_cpu_s"] = (work1[0] - work0[0]) / TICKS
        figures["work_cpu_others_s"] = (work1[1] - work0[1] - (work1[0] - work0[0])) / TICKS
        stop_perf(state["recorders"])
        state["recorders"] = []
        figures["peak_rss_mib"] = status_kib(child.pid, "VmHWM") / 1024.0
        figures["web_process_peak_rss_mib"] = max(
            [status_kib(p, "VmHWM") / 1024.0 for p in descendants(child.pid) if _is_web_process(p)] or [0.0]
        )


def end(state, rendezvous, failed=False):
    """Ends the program and completes the launch's figures; returns them."""
    child, figures, label = state["child"], state["figures"], state["label"]
    rendezvous.slot(rendezvous.release, label).set()
    stop_perf(state["recorders"])
    child.send_signal(signal.SIGTERM)
    try:
        child.wait(15)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
    if failed:
        return figures
    impl, err_path, out_path = state["impl"], state["err_path"], state["out_path"]
    first = first_line_with(out_path if state["scanned"] == "stdout" else err_path, state["pattern"])
    if first is None:
        raise RuntimeError(f"{impl}: no page message was seen; see {err_path}")
    arrival = shell_timestamp(first) if state["shell"] else float(first.split()[1])
    figures["launch_to_first_message_s"] = arrival - state["started"]
    figures["output_bytes"] = out_path.stat().st_size + err_path.stat().st_size
    if state.get("kept"):
        # A traced scene keeps the program's output and the page's trace, to be read by scene_trace.py.
        kept = Path(state["kept"])
        kept.mkdir(parents=True, exist_ok=True)
        shutil.copy(err_path, kept / f"{label}.stderr.txt")
        shutil.copy(out_path, kept / f"{label}.stdout.txt")
        (kept / f"{label}.page.json").write_text(json.dumps(rendezvous.payload[label]))
    if not state["data_kept"]:
        shutil.rmtree(state["data"], ignore_errors=True)
    figures["page"] = rendezvous.payload[label]
    return figures


def launch(impl, run, args, server_port, rendezvous, measure_idle=True):
    """One launch of one program, alone: begin, work and end."""
    state = begin(impl, run, args, server_port, rendezvous, measure_idle)
    try:
        work([state], args, rendezvous)
    except BaseException:
        end(state, rendezvous, failed=True)
        raise
    return end(state, rendezvous)


def launch_pair(run, turn, args, server_port, rendezvous, turns, measure_idle=True):
    """A launch of each program, alive at once, whose pages take turns block by block. Which one
    starts first, and which one's block comes first, changes from one launch to the next."""
    order = ("A", "B") if turn % 2 == 0 else ("B", "A")
    states = {}
    try:
        for impl in order:
            states[impl] = begin(impl, run, args, server_port, rendezvous, measure_idle)
        turns.pair(states[order[0]]["label"], states[order[1]]["label"])
        work([states[impl] for impl in order], args, rendezvous)
    except BaseException:
        for state in states.values():
            end(state, rendezvous, failed=True)
        raise
    return {impl: end(states[impl], rendezvous) for impl in order}


def launch_both(title, name, turn, args, server_port, rendezvous, turns, measure_idle):
    """A launch of each program, side by side and taking turns (turn choosing, as in launch_pair,
    which starts first), or without --turns A and then B, each alone. Returns each side's figures by
    impl, and fails on any error the pages reported."""
    if args.turns:
        print(f"{title}: A and B taking turns", file=sys.stderr, flush=True)
        done = launch_pair(name, turn, args, server_port, rendezvous, turns, measure_idle)
    else:
        done = {}
        for impl in (("A", "B") if turn % 2 == 0 else ("B", "A")):
            print(f"{title}: {impl}", file=sys.stderr, flush=True)
            done[impl] = launch(impl, name, args, server_port, rendezvous, measure_idle)
    if rendezvous.errors:
        raise RuntimeError("; ".join(rendezvous.errors))
    return done


def threads_of(pid):
    try:
        return [int(t) for t in os.listdir(f"/proc/{pid}/task")]
    except OSError:
        return []


# WebKit's threads that read each IPC connection and hand its messages to the main thread.
IPC_RECEIVE_THREAD = "ReceiveQueue"


def placement(threads, ui, web, cpus):
    """Where each thread of a program's tree is held: threads maps each process to its threads as
    (tid, name) pairs; ui and web are the UI process and the page's web process (None when none was
    found). The UI process's main thread goes to the first CPU, the web process's to the second,
    every other thread to the rest. With two CPUs there is no rest: the other threads share both,
    but the IPC receive threads of the two processes share their own main thread's CPU, so that
    every launch of either program finds its round trip's four threads in the same places (left to
    the scheduler, each launch settled on a placement of its own and the 100 B trip on one of two
    levels, 0.10 or 0.16 ms)."""
    ordered = sorted(cpus)
    if len(ordered) < 2:
        raise RuntimeError("--pin-main-threads needs at least two CPUs")
    own = {ui: {ordered[0]}}
    if web is not None:
        own[web] = {ordered[1]}
    rest = set(ordered[2:]) or set(ordered)
    held = {}
    for process, named in threads.items():
        for thread, name in named:
            if thread in own:
                held[thread] = own[thread]
            elif len(ordered) == 2 and process in own and name == IPC_RECEIVE_THREAD:
                held[thread] = own[process]
            else:
                held[thread] = rest
    return held


def start_time(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return int(stat.read().rsplit(")", 1)[1].split()[19])
    except OSError:
        return -1


def page_web_process(web_processes, started=start_time):
    """The web process that shows the page: the one started last. A page served cross-origin
    isolated makes WebKit move its load to a new web process, and the first one stays, idle."""
    return max(web_processes, key=started, default=None)


def thread_names(pid):
    named = []
    for thread in threads_of(pid):
        try:
            with open(f"/proc/{pid}/task/{thread}/comm") as comm:
                named.append((thread, comm.read().strip()))
        except OSError:
            pass
    return named


def pin_main_threads(pid, cpus):
    """Holds the threads of the program's tree as placement() says: the two threads a round trip
    passes between no longer move between CPUs or wait behind a helper thread."""
    web = page_web_process([p for p in descendants(pid) if _is_web_process(p)])
    threads = {process: thread_names(process) for process in [pid] + descendants(pid)}
    for thread, where in placement(threads, pid, web, cpus).items():
        try:
            os.sched_setaffinity(thread, where)
        except OSError:
            pass


def cpus_allowed(pid):
    try:
        return status_text(pid, "Cpus_allowed_list")
    except OSError:
        return ""


def status_text(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return line.split(":", 1)[1].strip()
    return ""


def start_perf(args, name, pid):
    """perf record on the UI process and on the web process, until stop_perf."""
    folder = args.perf
    Path(folder).mkdir(parents=True, exist_ok=True)
    targets = [("ui", pid)] + [("web", p) for p in descendants(pid) if _is_web_process(p)][:1]
    recorders = []
    for role, target in targets:
        output = Path(folder) / f"{name}-{role}.data"
        recorders.append(subprocess.Popen(
            ["perf", "record", "--call-graph", args.perf_call_graph, "-F", str(args.perf_frequency), "-p",
             str(target), "-o", str(output)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(0.5)
    return recorders


def stop_perf(recorders):
    for recorder in recorders:
        recorder.send_signal(signal.SIGINT)
    for recorder in recorders:
        try:
            recorder.wait(60)
        except subprocess.TimeoutExpired:
            recorder.kill()
            recorder.wait()


def _is_web_process(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().startswith("WebKitWebProces")
    except OSError:
        return False


# ---------------------------------------------------------------- statistics and table


def percentile(samples, fraction):
    ordered = sorted(samples)
    rank = fraction * (len(ordered) - 1)
    low = int(rank)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (rank - low)


def clock_median(samples, step):
    """The median trip time from readings of a clock that moves in steps of step ms.

    Each reading is the difference of two clock values cut down to the step, so a trip of 6.25 steps
    reads 6 steps three times in four and 7 steps once: the median of the readings then says 6 for
    every trip between 6 and 6.5 steps and 7 above, and two sides 8 % apart can read a step, 17 % of
    a 120 µs trip, apart. Spreading each reading over the step around it and taking the middle of
    that (the median of grouped data) follows the trips' own median between the steps. Readings that
    are not on the step's grid are taken as they are."""
    if not samples or not step or step <= 0:
        return statistics.median(samples)
    steps = [x / step for x in samples]
    if any(abs(k - round(k)) > 1e-3 for k in steps):
        return statistics.median(samples)
    counts = {}
    for k in steps:
        counts[round(k)] = counts.get(round(k), 0) + 1
    half, below = len(samples) / 2, 0
    for k in sorted(counts):
        if below + counts[k] >= half:
            return (k - 0.5 + (half - below) / counts[k]) * step
        below += counts[k]
    return statistics.median(samples)


def grid_percentile(samples, fraction, step):
    """The percentile of readings of a clock that moves in steps of step ms, as clock_median takes the
    median: each reading spread over the step around it. requestAnimationFrame's time stamps are whole
    milliseconds, so frame intervals read 19 or 20 ms and a plain p99 jumps between the two, 5 % apart,
    on a frame or two more or fewer in the tail; spread, it follows the tail's own shape. Readings that
    are not on the step's grid are taken as they are (the plain percentile)."""
    if not samples or not step or step <= 0:
        return percentile(samples, fraction)
    steps = [x / step for x in samples]
    if any(abs(k - round(k)) > 1e-3 for k in steps):
        return percentile(samples, fraction)
    counts = {}
    for k in steps:
        counts[round(k)] = counts.get(round(k), 0) + 1
    rank, below = fraction * len(samples), 0
    for k in sorted(counts):
        if below + counts[k] >= rank:
            return (k - 0.5 + (rank - below) / counts[k]) * step
        below += counts[k]
    return percentile(samples, fraction)


SIZES = {100: "100 B", 10240: "10 KiB", 1048576: "1 MiB"}
BURST = "one-way GameStatus, 10,000 in one task, messages/s"
PER_TASK = "one-way GameStatus, one per task, messages/s"
# The echo and the durable save from 100 B to 16 MiB: 100 B times each power of 4, and 16 MiB.
CURVE_SIZES = [100 * 4**k for k in range(10) if 100 * 4**k < 16 << 20] + [16 << 20]
# One post per task against raw WebKit, with the bridge's handler in a script world of its own and so
# the crossing into it on the path (0.90 where no crossing is).
PER_TASK_GOAL = 0.80
FRAME_P50 = "requestAnimationFrame interval, median ms"
FRAME_P99 = "requestAnimationFrame interval, p99 ms"
LONG_FRAMES = "frames over 25 ms"
# WebKit gives requestAnimationFrame its time stamp in whole milliseconds.
FRAME_STAMP_STEP_MS = 1.0
# Round trips per size: the 100 B echo gets more, as its group figures are made of runs of them.
DEFAULT_COUNTS = "5000,1000,100"
DEFAULT_SAVES = "500,500,50"


def run_figures(figures):
    """The named figures of one launch."""
    page = figures["page"]
    if "failed" in page:
        raise RuntimeError(f"the page failed: {page['failed']}")
    named = {}
    for size, text in SIZES.items():
        for kind, title in (("echo", "echo (GetSaveData)"), ("save", "SetSaveData + GetSaveData")):
            samples = page.get("cases", {}).get(f"{kind}_{size}")
            if not samples:
                # A size left out of the run (a count of 0), as in a profile of one case.
                continue
            named[f"{title}, {text}, median ms"] = clock_median(samples, page.get("timerResolutionMs"))
            named[f"{title}, {text}, median of the readings, ms"] = statistics.median(samples)
            named[f"{title}, {text}, p99 ms"] = percentile(samples, 0.99)
            groups = page["cases"].get(f"{kind}_groups_{size}")
            if groups:
                group = page.get("group", 1)
                named[f"{title}, {text}, mean of {group} consecutive, median ms"] = statistics.median(groups)
                named[f"{title}, {text}, mean of {group} consecutive, p99 ms"] = percentile(groups, 0.99)
    one = page.get("oneWay")
    if one:
        named[BURST] = one["count"] / one["seconds"]
    each = page.get("perTask")
    if each:
        named[PER_TASK] = each["count"] / each["seconds"]
    frames = page.get("frames")
    if frames:
        named[FRAME_P50] = statistics.median(frames)
        named[FRAME_P99] = grid_percentile(frames, 0.99, FRAME_STAMP_STEP_MS)
        named[LONG_FRAMES] = float(sum(interval > 25.0 for interval in frames))
        named["frames measured"] = float(len(frames))
        named["save answers received"] = float(page.get("saves", 0))
        named["purchases delivered"] = float(page.get("deposits", 0))
    for point in page.get("curve", []):
        size = point["size"]
        named[f"curve echo {size} B, median ms"] = statistics.median(point["echo"])
        named[f"curve save {size} B, median ms"] = statistics.median(point["save"])
    named["CPU time of the program's process over the page's work, s"] = figures["work_cpu_s"]
    named["CPU time of its child processes over the page's work, s"] = figures["work_cpu_others_s"]
    named["launch to first page message, s"] = figures["launch_to_first_message_s"]
    named["peak RSS of the program's process (VmHWM), MiB"] = figures["peak_rss_mib"]
    named["peak RSS of the web process, MiB"] = figures["web_process_peak_rss_mib"]
    if figures.get("idle_cpu_percent") is not None:
        named["idle CPU over 10 s, % of one core (program's process)"] = figures["idle_cpu_percent"]
        named["idle CPU over 10 s, % of one core (with web processes)"] = figures["idle_cpu_family_percent"]
    return named


def median_over_launches(launches, name):
    """A side's figure in a run: the median of a figure over the named figures of the run's launches
    that measured it (idle CPU is measured in the first launch only)."""
    return statistics.median([named[name] for named in launches if named.get(name) is not None])


def goal_for(name, baseline="B"):
    """(kind, limit) of the goal that applies to a figure, or None. baseline "C" is the raw variant
    that batches per task, against which only the burst has a goal."""
    if baseline == "C":
        return ("ratio>=", 0.50) if name == BURST else None
    if name.startswith("echo") and ("100 B" in name or "1 MiB" in name):
        if name.endswith("median ms"):
            # The 100 B echo's bound allows the bridge's crossing between script worlds.
            return ("ratio<=", 1.15 if "100 B" in name else 1.05)
        # The tail is judged on single trips: a mean of several would hide it.
        if name.endswith("p99 ms") and "consecutive" not in name:
            return ("ratio<=", 1.5)
    if name == PER_TASK:
        return ("ratio>=", PER_TASK_GOAL)
    if name == BURST:
        # Against the bare view's one post per text; against the batching variant, above.
        return ("ratio>=", 2.0)
    if name.startswith("launch"):
        return ("ratio<=", 1.00)
    if name.startswith("peak RSS of the program"):
        # Judged on the worst pair of each run, not its median.
        return ("max diff<=", 12.0)
    if name.startswith("idle CPU") and "program's" in name:
        return ("diff<=", 0.2)
    if name.startswith("curve echo"):
        return ("ratio<=", 1.2)
    if name == FRAME_P99:
        return ("ratio<=", 1.05)
    if name == LONG_FRAMES:
        return ("diff<=", 0.0)
    return None


# The page's clock moves in steps, so two sides' figures often stand in a round ratio that the
# floating-point division misses by a few units in the last place (1.1000000000000227 for 1.1).
# A figure is judged as meeting its goal within that much, and no more: far below any step.
GOAL_SLACK = 1e-9


def met_by(goal, ratio, difference):
    """Whether a run's comparison, its A/B and its A−B, meets the goal."""
    kind, limit = goal
    if kind == "ratio<=":
        return ratio is not None and ratio <= limit * (1 + GOAL_SLACK)
    if kind == "ratio>=":
        return ratio is not None and ratio >= limit * (1 - GOAL_SLACK)
    return difference <= limit + GOAL_SLACK * max(1.0, abs(limit))


def verdict(name, ratios, differences, baseline="B"):
    """"met in k of n runs" against the goal, each run judged on its own comparison."""
    goal = goal_for(name, baseline)
    if goal is None:
        return ""
    kind, limit = goal
    met = sum(met_by(goal, r, d) for r, d in zip(ratios, differences))
    stated = {"ratio<=": "A/B <= ", "ratio>=": "A/B >= ", "diff<=": "A-B <= ",
              "max diff<=": "A-B of every pair <= "}[kind] + f"{limit}"
    return f"met in {met} of {len(ratios)} runs ({stated})"


def run_comparison(run, name, paired, worst=False):
    """A run's A/B and A−B of a figure. With paired launches, each launch of A ran beside one of B
    and the two took turns: a run then compares each pair on its own and takes the median over the
    pairs, so that what one pair of launches shares (its spell of the machine, its start) cancels
    out (with worst, the largest A−B of its pairs). Otherwise it compares the medians of the two
    sides' launches."""
    if paired:
        pairs = [(a[name], b[name]) for a, b in zip(run["A"], run["B"])
                 if a.get(name) is not None and b.get(name) is not None]
        if pairs:
            ratios = [x / y for x, y in pairs if y]
            return (statistics.median(ratios) if ratios else None,
                    (max if worst else statistics.median)([x - y for x, y in pairs]))
    a, b = median_over_launches(run["A"], name), median_over_launches(run["B"], name)
    return (a / b if b else None), a - b


def summarise(runs, paired, baseline="B"):
    """The table's rows. paired: each run's launches of A and B were launched side by side, in the
    same order in both lists. baseline: the program that played B, for the goals."""
    named_runs = [{impl: [run_figures(figures) for figures in run[impl]] for impl in ("A", "B")}
                  for run in runs]
    per_run = [{impl: {name: median_over_launches(run[impl], name) for name in run[impl][0]}
                for impl in ("A", "B")} for run in named_runs]
    names = list(per_run[0]["A"].keys())
    rows = []
    for name in names:
        a_values = [r["A"][name] for r in per_run]
        b_values = [r["B"][name] for r in per_run]
        goal = goal_for(name, baseline)
        compared = [run_comparison(run, name, paired, worst=bool(goal) and goal[0] == "max diff<=")
                    for run in named_runs]
        ratios, differences = [c[0] for c in compared], [c[1] for c in compared]
        a, b = statistics.median(a_values), statistics.median(b_values)
        rows.append(
            {
                "figure": name,
                "A": a,
                "B": b,
                "A/B": a / b if b else None,
                "A-B": a - b,
                "A runs": a_values,
                "B runs": b_values,
                "A/B runs": ratios,
                "A-B runs": differences,
                "B max/min": max(b_values) / min(b_values) if min(b_values) > 0 else None,
                "goal": verdict(name, ratios, differences, baseline),
            }
        )
    return rows


def fmt(value):
    if value is None:
        return "–"
    if abs(value) >= 1000:
        return f"{value:,.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    return f"{value:.3g}" if abs(value) >= 0.01 else f"{value:.4f}"


def e2e_table(rows, baseline="B"):
    lines = [
        "| figure | A | B | A/B | A−B | per run | B max/min | goal |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for row in rows:
        kind = goal_for(row["figure"], baseline)
        if kind and kind[0] in ("diff<=", "max diff<="):
            runs = ", ".join(fmt(x) for x in row["A-B runs"]) + " (A−B)"
        else:
            runs = ", ".join(fmt(x) for x in row["A/B runs"])
        lines.append(
            f"| {row['figure']} | {fmt(row['A'])} | {fmt(row['B'])} | {fmt(row['A/B'])} | {fmt(row['A-B'])} "
            f"| {runs} | {fmt(row['B max/min'])} | {row['goal']} |"
        )
    return "\n".join(lines)


# ---------------------------------------------------------------- micro-benchmarks


MICRO_PROGRAMS = ("bench_envelope", "bench_crypto", "bench_settings_flush", "bench_engine_frame", "bench_log")


def run_micro(bench_dir, repetitions, programs=MICRO_PROGRAMS):
    """Runs the Google Benchmark programs; their medians by benchmark name, and under "runs" the time of
    every repetition in order. Repetitions are interleaved at random, so that a benchmark and the one
    it is compared with alternate through the run instead of following each other."""
    medians = {"runs": {}}
    for program in programs:
        path = Path(bench_dir) / program
        result = subprocess.run(
            [
                str(path),
                "--benchmark_format=json",
                f"--benchmark_repetitions={repetitions}",
                "--benchmark_enable_random_interleaving=true",
            ],
            check=True,
            capture_output=True,
            text=True,
        )
        for bench in json.loads(result.stdout)["benchmarks"]:
            if bench.get("aggregate_name") == "median":
                medians[bench["run_name"]] = bench
            elif bench.get("run_type") == "iteration":
                medians["runs"].setdefault(bench["run_name"], []).append(
                    (bench.get("repetition_index", 0), bench["real_time"]))
    for name, timed in medians["runs"].items():
        medians["runs"][name] = [t for _, t in sorted(timed)]
    return medians


def codec_row(op, label, repetitions, suffix):
    """The 1 MiB codec against memcpy and Boost.JSON, repetition by repetition (the same bytes each, so
    a time ratio is the inverse rate ratio), judged per repetition."""
    ours = repetitions.get(f"BM_{op}Codec{suffix}")
    memcpy = repetitions.get(f"BM_MemcpyOfJsonSize{suffix}")
    boost = repetitions.get(f"BM_{op}BoostJson{suffix}")
    if not (ours and memcpy and boost):
        return None
    floor = 10 if op == "Encode" else 20
    fractions = [o / m for o, m in zip(ours, memcpy)]
    speedups = [b / o for o, b in zip(ours, boost)]
    met = sum(f <= floor * (1 + GOAL_SLACK) and x >= 3 for f, x in zip(fractions, speedups))
    return (f"envelope {op.lower()} {label} 1 MiB per repetition: ours/memcpy",
            ", ".join(f"1/{f:.1f}" for f in fractions),
            f"met in {met} of {len(fractions)} repetitions (>= 1/{floor} of memcpy, >= 3x Boost.JSON)")


def micro_rows(medians):
    def time_of(name):
        return medians[name]["real_time"] if name in medians else None

    def rate_of(name):
        return medians[name].get("bytes_per_second") if name in medians else None

    rows = []
    repetitions = medians.get("runs", {})
    for size in (100, 10240, 1048576):
        for text, label in ((0, "ASCII"), (1, "Japanese")):
            suffix = f"/{size}/{text}"
            memcpy = rate_of("BM_MemcpyOfJsonSize" + suffix)
            for op in ("Encode", "Decode"):
                ours = rate_of(f"BM_{op}Codec" + suffix)
                boost = rate_of(f"BM_{op}BoostJson" + suffix)
                if ours and memcpy and boost:
                    rows.append(
                        (f"envelope {op.lower()} {label} {SIZES[size]}: ours/memcpy, ours/Boost.JSON",
                         f"1/{memcpy / ours:.1f}, {ours / boost:.1f}x", "")
                    )
                    if size == 1048576:
                        rows.append(codec_row(op, label, repetitions, suffix))
    rows = [row for row in rows if row]
    pairs = [
        ("EncryptLight vs raw AES-128-CBC", "BM_LightEncrypt", "BM_RawAes128CbcEncrypt"),
        ("DecryptLight vs raw AES-128-CBC", "BM_LightDecrypt", "BM_RawAes128CbcDecrypt"),
        ("EncryptStrong vs raw PBKDF2 + AES-256-CBC", "BM_StrongEncrypt", "BM_RawPbkdf2Aes256CbcEncrypt"),
        ("DecryptStrong vs raw PBKDF2 + AES-256-CBC", "BM_StrongDecrypt", "BM_RawPbkdf2Aes256CbcDecrypt"),
        ("ToHash vs raw HMAC-SHA256", "BM_ToHash", "BM_RawHmacSha256"),
    ]
    for title, ours, raw in pairs:
        if time_of(ours) and time_of(raw):
            ratio = time_of(raw) / time_of(ours)
            rows.append((f"{title}: ours/raw throughput", f"{ratio:.2f}",
                         ("met" if ratio >= 0.95 else "missed") + " (>= 0.95)"))
    runs = medians.get("runs", {})
    for size, text, limit in ((100, "100 B", 1.3), (10240, "10 KiB", 1.3), (1048576, "1 MiB", 2.0)):
        ours, floor = runs.get(f"BM_SetSaveDataFlush/{size}/real_time"), runs.get(f"BM_WriteFsync/{size}/real_time")
        overwrite = runs.get(f"BM_OverwriteFsync/{size}/real_time")
        if ours and floor:
            ratios = [a / b for a, b in zip(ours, floor)]
            met = sum(r <= limit for r in ratios)
            rows.append((f"SetSaveData flush {text} vs write + fsync of the same bytes: time ratio per repetition",
                         ", ".join(f"{r:.2f}" for r in ratios),
                         f"met in {met} of {len(ratios)} repetitions (<= {limit})"))
        if ours and overwrite:
            rows.append((f"SetSaveData flush {text} vs the same bytes written over an open file + fsync",
                         ", ".join(f"{a / b:.2f}" for a, b in zip(ours, overwrite)), ""))
    empty, busy = time_of("BM_FrameWithWaitingRoutines/0"), time_of("BM_FrameWithWaitingRoutines/100000")
    if empty and busy:
        ratio = busy / empty
        rows.append(("engine frame, 100,000 waiting routines vs none: time ratio", f"{ratio:.2f}",
                     ("met" if ratio <= 1.2 else "missed") + " (<= 1.2)"))
    decode = time_of("BM_DecodeEnvelope")
    if decode:
        for line, bench in (("CallFromJS[{0}]", "BM_LogCallFromJs"), ("OnWebContentMessage: ", "BM_LogOnWebContentMessage"),
                            ("EvaluateJS ", "BM_LogEvaluateJs")):
            whole, capped = time_of(bench + "/0"), time_of(bench + "/1")
            if whole and capped:
                rows.append((f"log line \"{line}\" of a 1 MiB message vs decoding it: whole line, default cap",
                             f"{whole / decode:.2f}, {capped / decode:.3f}", ""))
        lines = [time_of(b + "/1") for b in ("BM_LogCallFromJs", "BM_LogOnWebContentMessage", "BM_LogEvaluateJs")]
        if all(lines):
            ratio = sum(lines) / decode
            rows.append(("all three log lines of a 1 MiB message, default cap, vs decoding it", f"{ratio:.3f}",
                         ("met" if ratio <= 1.0 else "missed") + " (<= 1)"))
    return rows


def micro_table(rows):
    lines = ["| comparison | ratio | goal |", "|---|---|---|"]
    lines += [f"| {title} | {ratio} | {goal} |" for title, ratio, goal in rows]
    return "\n".join(lines)


# ---------------------------------------------------------------- run sets, one per kind of figure


SIDES = {"A": "the shell", "B": "raw WebKit, loading before it presents as the shell does",
         "C": "raw WebKit batching the texts of a task into one post as the shell's bridge does"}


def run_set(args, port, rendezvous, turns):
    """args.runs runs of args.launches launches of each side of args.pair on args.page_mode's page;
    each side's launch figures, run by run."""
    runs = []
    for run in range(1, args.runs + 1):
        figures = {"A": [], "B": []}
        # A and B take turns, block by block inside launches that run side by side, or launch by
        # launch, so that a slow spell of the machine falls on both.
        for turn in range(args.launches):
            # The program that starts first changes from launch to launch across the runs, so
            # that with an odd number of launches the runs do not all favour the same side.
            launched = launch_both(f"{args.page_mode} {args.pair}: run {run}, launch {turn + 1}",
                                   f"{run}.{turn + 1}", (run - 1) * args.launches + turn, args, port,
                                   rendezvous, turns, measure_idle=turn == 0 and args.page_mode == "all")
            for impl in ("A", "B"):
                done = launched[impl]
                figures[impl].append(done)
                page = done["page"]
                if page.get("errors"):
                    raise RuntimeError(f"{impl}: {page['errors']}")
                for allowed in done["cpus_allowed"]:
                    if parse_cpus(allowed) != parse_cpus(args.cpus):
                        raise RuntimeError(f"{impl}: a process ran on CPUs {allowed}, not {args.cpus}")
                if not page.get("crossOriginIsolated"):
                    print(f"warning: {impl}'s page is not cross-origin isolated", file=sys.stderr)
        runs.append(figures)
    return runs


def kept_runs(runs):
    return [{impl: [{k: v for k, v in done.items() if k != "page"} | {
        "timerResolutionMs": done["page"]["timerResolutionMs"],
        "figures": run_figures(done)} for done in run[impl]] for impl in ("A", "B")} for run in runs]


def method_text(args):
    return ((f"In each launch A and B ran side by side, their pages taking turns block by block: each case in "
             f"{args.blocks} blocks, A's block and B's block one after the other, the side that went first "
             f"changing from block to block, the other page waiting meanwhile without work. "
             if args.turns else "A and B were launched one after the other, each alone. ")
            + "Each figure is the median over the runs of that run's figure, and a run's figure is the median "
            "over its launches (idle CPU: the first launch's). *per run* is each run's A/B (A−B for the goals "
            "stated as a difference): "
            + ("the median over the run's pairs of launches of each pair's own A/B (A−B; for peak RSS the "
               "largest A−B of the run's pairs); " if args.turns else "the run's figure of A over its figure of B; ")
            + "the verdict counts the runs whose own comparison met the goal.")


def main_set(args, port, rendezvous, turns, report):
    """The echo, the save, one-way messages, launch, memory and idle CPU against raw WebKit."""
    runs = run_set(args, port, rendezvous, turns)
    rows = summarise(runs, paired=args.turns)
    report["e2e"] = rows
    report["e2e_runs"] = kept_runs(runs)
    resolution = max(done["page"]["timerResolutionMs"] for run in runs for impl in ("A", "B")
                     for done in run[impl])
    sides = f"A is {SIDES[args.pair[0]]}, B is {SIDES[args.pair[1]]}"
    if args.shell_b:
        sides = f"A is the shell ({args.shell}), B is another build of it ({args.shell_b})"
    return (f"## {sides}: {args.runs} runs of {args.launches} launches each\n\n" + method_text(args)
            + f" A round trip's *median* spreads each reading over the page clock's step and takes the middle; "
            f"*median of the readings* is the plain median; *mean of k consecutive* figures are over groups of "
            f"k consecutive trips. *one per task*: 2,000 GameStatus texts, each posted in a task of its own (a "
            f"message to the page's own port), so nothing can be handed over together; *10,000 in one task*: a "
            f"burst posted in one task. performance.now() resolution seen by the page: {resolution:.4f} ms.\n\n"
            + e2e_table(rows))


def batch_set(args, port, rendezvous, turns, report):
    """One-way messages against the raw variant that batches per task as the shell's bridge does."""
    batch = argparse.Namespace(**vars(args))
    batch.pair, batch.page_mode, batch.perf = "AC", "oneway", None
    runs = run_set(batch, port, rendezvous, turns)
    rows = summarise(runs, paired=args.turns, baseline="C")
    report["e2e_sets"]["batch"] = {"rows": rows, "runs": kept_runs(runs)}
    return (f"## One-way messages: A is {SIDES['A']}, B is {SIDES['C']}: {args.runs} runs of "
            f"{args.launches} launches each\n\n" + method_text(args)
            + " A burst of 10,000 texts reaches the handler of both as a few posts; one per task, as as many "
            "posts.\n\n" + e2e_table(rows, baseline="C"))


def durable_floor(size, repetitions, folder):
    """The median time, in ms, of writing size bytes to a new file, fsync and renaming it over the
    last: the least a durable save of that size costs on this disk."""
    data = os.urandom(min(size, 1 << 20)) * max(1, size >> 20)
    data = data[:size] if len(data) >= size else data + os.urandom(size - len(data))
    times = []
    target = Path(folder) / "saved"
    for i in range(repetitions):
        temporary = Path(folder) / f"saved.{i}.tmp"
        started = time.perf_counter()
        with open(temporary, "wb") as stream:
            stream.write(data)
            stream.flush()
            os.fsync(stream.fileno())
        os.rename(temporary, target)
        times.append((time.perf_counter() - started) * 1000.0)
    return statistics.median(times)


def curve_rows(runs, floors):
    """Per size: the echo's A/B, and the save's A against B plus write+fsync+rename, per run (the
    median over the run's pairs)."""
    rows = []
    for size in sorted({size for floor in floors for size in floor}):
        echo_name, save_name = f"curve echo {size} B, median ms", f"curve save {size} B, median ms"
        echo_ratios, save_ratios, save_floor_ratios, a_echo, b_echo, a_save, b_save = [], [], [], [], [], [], []
        for run, floor in zip(runs, floors):
            pairs = [(run_figures(a), run_figures(b)) for a, b in zip(run["A"], run["B"])]
            pairs = [(a, b) for a, b in pairs if echo_name in a and echo_name in b]
            if not pairs:
                continue
            echo_ratios.append(statistics.median([a[echo_name] / b[echo_name] for a, b in pairs]))
            save_ratios.append(statistics.median([a[save_name] / b[save_name] for a, b in pairs]))
            save_floor_ratios.append(statistics.median([a[save_name] / (b[save_name] + floor[size])
                                                        for a, b in pairs]))
            a_echo.append(statistics.median([a[echo_name] for a, _ in pairs]))
            b_echo.append(statistics.median([b[echo_name] for _, b in pairs]))
            a_save.append(statistics.median([a[save_name] for a, _ in pairs]))
            b_save.append(statistics.median([b[save_name] for _, b in pairs]))
        if not echo_ratios:
            continue
        rows.append({"size": size, "echo A": statistics.median(a_echo), "echo B": statistics.median(b_echo),
                     "echo A/B runs": echo_ratios, "save A": statistics.median(a_save),
                     "save B": statistics.median(b_save),
                     "floor": statistics.median([f[size] for f in floors]),
                     "save A/B runs": save_ratios, "save A/(B+floor) runs": save_floor_ratios,
                     "echo goal": curve_verdict(echo_ratios, 1.2), "save goal": curve_verdict(save_floor_ratios, 1.3)})
    return rows


def curve_verdict(ratios, limit):
    met = sum(met_by(("ratio<=", limit), r, None) for r in ratios)
    return f"met in {met} of {len(ratios)} runs (<= {limit})"


def size_text(size):
    for unit, scale in (("MiB", 1 << 20), ("KiB", 1 << 10)):
        if size >= scale:
            return f"{size / scale:.3g} {unit}"
    return f"{size} B"


def curve_plot(rows, path):
    """Two panels against the size, both axes logarithmic: the echo of A and B, and the save of A,
    of B and of write+fsync+rename. Returns whether it drew (matplotlib may be missing)."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print(f"warning: the curve's plot is NOT drawn: {sys.executable} cannot import matplotlib. Install "
              "python3-matplotlib (scripts/install-deps does) and run the bench with Debian's /usr/bin/python3, "
              "or pass --plot '' to leave the plot out knowingly", file=sys.stderr)
        return False
    sizes = [row["size"] for row in rows]
    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))
    left.loglog(sizes, [row["echo A"] for row in rows], "o-", label="the shell")
    left.loglog(sizes, [row["echo B"] for row in rows], "s--", label="raw WebKit")
    left.set_title("echo (GetSaveData), median round trip")
    right.loglog(sizes, [row["save A"] for row in rows], "o-", label="the shell (durable)")
    right.loglog(sizes, [row["save B"] for row in rows], "s--", label="raw WebKit (kept in memory)")
    right.loglog(sizes, [row["floor"] for row in rows], "^:", label="write + fsync + rename")
    right.set_title("SetSaveData + GetSaveData, median")
    for axes in (left, right):
        axes.set_xlabel("value size, bytes")
        axes.set_ylabel("ms")
        axes.grid(True, which="both", alpha=0.3)
        axes.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=90)
    plt.close(figure)
    return True


def curve_set(args, port, rendezvous, turns, report):
    """The echo and the durable save from 100 B to 16 MiB against raw WebKit and write+fsync+rename."""
    curve = argparse.Namespace(**vars(args))
    # --pair AA with --shell-b compares two builds of the shell; --perf profiles the curve's launches.
    curve.pair = "AA" if args.shell_b else "AB"
    curve.page_mode, curve.launches = "curve", args.curve_launches
    curve.curve_sizes = [int(size) for size in args.curve_sizes.split(",")] if args.curve_sizes else CURVE_SIZES
    runs, floors = [], []
    folder = tempfile.mkdtemp(prefix="coin-bench-floor-")
    try:
        for run in range(args.runs):
            one = argparse.Namespace(**vars(curve))
            one.runs = 1
            runs += run_set(one, port, rendezvous, turns)
            floors.append({size: durable_floor(size, max(3, min(30, (8 << 20) // size)), folder)
                           for size in curve.curve_sizes})
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    rows = curve_rows(runs, floors)
    report["e2e_sets"]["curve"] = rows
    plotted = curve_plot(rows, Path(args.plot)) if args.plot else False
    lines = ["| value | echo A ms | echo B ms | echo A/B per run | save A ms | save B ms | "
             "write+fsync+rename ms | save A/B per run | save A/(B + write+fsync+rename) per run | goals |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for row in rows:
        lines.append(f"| {size_text(row['size'])} | {fmt(row['echo A'])} | {fmt(row['echo B'])} | "
                     + ", ".join(fmt(x) for x in row["echo A/B runs"]) + f" | {fmt(row['save A'])} | "
                     f"{fmt(row['save B'])} | {fmt(row['floor'])} | "
                     + ", ".join(fmt(x) for x in row["save A/B runs"]) + " | "
                     + ", ".join(fmt(x) for x in row["save A/(B+floor) runs"])
                     + f" | echo {row['echo goal']}; save {row['save goal']} |")
    sides = (f"A is the shell ({args.shell}), B is another build of it ({args.shell_b})" if args.shell_b
             else f"A is {SIDES['A']}, B is {SIDES['B']}")
    return (f"## How cost grows with size: {sides}; {args.runs} runs of "
            f"{args.curve_launches} launch{'es' if args.curve_launches > 1 else ''} each\n\n"
            "Each size's echo (a few hundred trips at 100 B, three at 16 MiB) and its SetSaveData + "
            "GetSaveData (the shell's save is durable; raw WebKit keeps the text in memory), the pages taking "
            "turns size by size. *write+fsync+rename*: the bench script writing the value's bytes to a new "
            "file beside the shell's data, fsync and rename over the last, after each run; the save's goal "
            "compares the shell with raw WebKit's round trip plus that floor."
            + (f"\n\n![The echo and the save against the value's size, both axes logarithmic]"
               f"({os.path.relpath(args.plot, Path(args.doc).parent)})" if plotted else "") + "\n\n"
            + "\n".join(lines))


def scene_set(args, port, rendezvous, turns, report):
    """Frame pacing of a game engine's scene with the bridge busy, each program alone."""
    scene = argparse.Namespace(**vars(args))
    # --pair BB (raw WebKit against itself) shows the method's own spread; AC is the one-way figures'.
    scene.pair = args.pair if args.pair in ("AB", "BB", "AA") else "AB"
    scene.page_mode, scene.perf, scene.turns = "scene", None, False
    scene.launches = args.scene_launches
    scene.kept_data = {}
    if not Path(args.engine).is_file():
        raise RuntimeError(f"no game engine at {args.engine}: run scripts/bench-scene-deps first")
    try:
        runs = run_set(scene, port, rendezvous, turns)
    finally:
        for folder in scene.kept_data.values():
            shutil.rmtree(folder, ignore_errors=True)
    rows = [row for row in summarise(runs, paired=True)
            if row["figure"] in (FRAME_P50, FRAME_P99, LONG_FRAMES, "frames measured", "save answers received",
                                 "purchases delivered",
                                 "peak RSS of the program's process (VmHWM), MiB",
                                 "CPU time of the program's process over the page's work, s",
                                 "CPU time of its child processes over the page's work, s")]
    report["e2e_sets"]["scene"] = {"rows": rows, "runs": kept_runs(runs)}
    return (f"## Frame pacing of a game scene: A is {SIDES[scene.pair[0]]}, B is {SIDES[scene.pair[1]]}; "
            f"{args.runs} runs of "
            f"{args.scene_launches} launch{'es' if args.scene_launches > 1 else ''} each, each program alone\n\n"
            f"A Phaser {engine_version(args.engine)} scene drawn on a 2D canvas (300 sprites that move and "
            f"turn, a burst of 150 particles every second, a text that changes every frame) while the page posts "
            f"1,000 GameStatus a second (ten every 10 ms), a 100 KiB SetSaveData and its GetSaveData every "
            f"second, and a purchase every 5 s (IapPurchaseProduct, the shell's test store approving it, the page "
            f"confirming the delivery; raw WebKit drops these texts). Every requestAnimationFrame interval over "
            f"{args.scene_seconds} s after {args.scene_warm_up} s of warm-up. A launch of A and one of B run one "
            f"after the other, the first changing from launch to launch (A B, B A, A B, ...), each side keeping "
            f"its data folder from launch to launch, so the shell's durable saves fill and checkpoint its journal "
            f"at their own pace over the set; *per run* is the median over the run's pairs of each pair's own "
            f"A/B (A−B), so that a frame that one launch of either side happens to push past 25 ms does not "
            f"decide a run, while a hitch that the shell adds in most launches does. The p99 spreads each "
            f"interval over the millisecond step of requestAnimationFrame's time stamps."
            + (" Both programs show a hitch of WebKit's own about 29 s after the page starts its work and every 30 s "
               "after (23 to 31 ms, past 25 ms or not by chance); these windows end before it."
               if args.scene_warm_up + args.scene_seconds < 28 else "") + "\n\n" + e2e_table(rows))


def engine_version(path):
    try:
        return json.loads((Path(path).parents[1] / "package.json").read_text())["version"]
    except (OSError, ValueError, KeyError):
        return "(unknown version)"


# The parts of the UI process's work on a burst, by the first pattern its sample's function (or, for
# the last, its library) matches; the rest is the main loop, the allocator and the kernel.
BURST_PARTS = [
    ("log lines", re.compile(r"Log|Sink|printf|fwrite|fflush|strftime|localtime|gmtime|_IO_")),
    ("decode", re.compile(r"EnvelopeCodec|Json|boost::json|Utf8")),
    ("dispatch", re.compile(r"Sorvani::")),
    ("crossing (WebKit and JavaScriptCore: the post's arrival and its text)",
     re.compile(r"WebKit|JSC|jsc_|WTF|IPC|Inspector|libjavascriptcore|libwebkit")),
]


def burst_shares(data):
    """The share of a perf recording's samples in each of BURST_PARTS and in the rest."""
    output = subprocess.run(["perf", "report", "-i", str(data), "--no-children", "--sort", "dso,sym", "--stdio",
                             "-g", "none", "--percent-limit", "0"], capture_output=True, text=True).stdout
    shares = {name: 0.0 for name, _ in BURST_PARTS} | {"other": 0.0}
    for line in output.splitlines():
        match = re.match(r"\s*([0-9.]+)%\s+(\S+)\s+\[.\]\s+(.*)", line) or \
            re.match(r"\s*([0-9.]+)%\s+(\S+)\s+\[k\]\s+(.*)", line)
        if not match:
            continue
        share, dso, symbol = float(match.group(1)), match.group(2), match.group(3)
        for name, pattern in BURST_PARTS:
            if pattern.search(symbol) or (name.startswith("crossing") and pattern.search(dso)):
                shares[name] += share
                break
        else:
            shares["other"] += share
    return shares


def burst_set(args, port, rendezvous, turns, report):
    """Where the shell's UI process spends a burst: perf samples of a burst of --oneway texts (50,000
    by default) beside the batching raw variant, by part. The rate under perf is shown, not judged."""
    burst = argparse.Namespace(**vars(args))
    burst.pair, burst.page_mode, burst.runs = "AC", "burst", 1
    burst.oneway = args.oneway or 50000
    burst.perf = args.perf or tempfile.mkdtemp(prefix="coin-bench-burst-")
    runs = run_set(burst, port, rendezvous, turns)
    rows = []
    for turn, (a, c) in enumerate(zip(runs[0]["A"], runs[0]["B"])):
        data = Path(burst.perf) / f"A1.{turn + 1}-ui.data"
        if not data.exists():
            continue
        shares = burst_shares(data)
        seconds = a["page"]["oneWay"]["seconds"]
        count = a["page"]["oneWay"]["count"]
        rows.append((turn + 1, count / seconds, c["page"]["oneWay"]["count"] / c["page"]["oneWay"]["seconds"],
                     shares, seconds * 1000.0 * 10000 / count))
    report["e2e_sets"]["burst"] = [{"launch": r[0], "A per s": r[1], "C per s": r[2], "shares": r[3]} for r in rows]
    names = [name for name, _ in BURST_PARTS] + ["other"]
    lines = ["| launch | A texts/s (under perf) | C texts/s | " + " | ".join(names) + " |",
             "|---" * (3 + len(names)) + "|"]
    for launch, a_rate, c_rate, shares, per_10k in rows:
        total = sum(shares.values()) or 1.0
        cells = [f"{100 * shares[n] / total:.0f} % ({per_10k * shares[n] / total:.1f} ms)" for n in names]
        lines.append(f"| {launch} | {fmt(a_rate)} | {fmt(c_rate)} | " + " | ".join(cells) + " |")
    return (f"## Where a burst's time goes in the shell's UI process: {burst.oneway:,} texts in one task, "
            f"A is {SIDES['A']}, B is {SIDES['C']}, {args.launches} launches\n\n"
            "perf samples (cpu-clock, frame pointers) of A's UI process over the page's work, by the function "
            "each falls in: *log lines* the shell's log, *decode* the envelope codec, *dispatch* the rest of "
            "the shell's own code, *crossing* WebKit and JavaScriptCore in the UI process (the post's arrival "
            "and the copy of its text), *other* the main loop, the allocator and the kernel. In brackets: that "
            "share of the burst's wall time per 10,000 texts.\n\n" + "\n".join(lines))


FIGURE_SETS = {"main": main_set, "batch": batch_set, "curve": curve_set, "scene": scene_set, "burst": burst_set}


# ---------------------------------------------------------------- machine and main


def parse_cpus(text):
    cpus = set()
    for part in text.split(","):
        low, _, high = part.partition("-")
        cpus.update(range(int(low), int(high or low) + 1))
    return cpus


def default_cpus():
    """The last four CPUs the script may use (all of them when it has fewer than eight)."""
    usable = sorted(os.sched_getaffinity(0))
    chosen = usable[-4:] if len(usable) >= 8 else usable
    return ",".join(str(cpu) for cpu in chosen)


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    mem_gib = os.sysconf("SC_PHYS_PAGES") * PAGE_SIZE / (1 << 30)
    try:
        webkit = subprocess.run(["pkg-config", "--modversion", "webkitgtk-6.0"], capture_output=True,
                                text=True).stdout.strip()
    except OSError:
        webkit = "unknown"
    return (f"{model}, {os.cpu_count()} logical CPUs, {mem_gib:.0f} GiB RAM, Linux {platform.release()}, "
            f"WebKitGTK {webkit}, load average {os.getloadavg()[0]:.1f} at the start")


def goal_rows(text):
    """The text with its tables cut to the rows that carry a verdict (a table whose last column is
    "goal" or "goals" loses its rows with that cell empty): what the doc keeps; the full tables are in
    --markdown."""
    kept, judged = [], False
    for line in text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if line.startswith("|") else None
        if cells is None:
            judged = False
        elif cells[-1] in ("goal", "goals"):
            judged = True
        elif judged and cells[-1] == "":
            continue
        kept.append(line)
    return "\n".join(kept) + ("\n" if text.endswith("\n") else "")


def put_section(doc, name, text):
    """Replaces the text between a section's two marker lines in doc, or adds both at its end. The
    section's headings go two levels down, under the doc's own."""
    start, end = f"<!-- bench:{name} -->", f"<!-- /bench:{name} -->"
    body = re.sub(r"^(#+) ", lambda m: "#" * min(len(m.group(1)) + 2, 6) + " ", text.strip(), flags=re.M)
    block = f"{start}\n{body}\n{end}"
    current = doc.read_text() if doc.exists() else ""
    if start in current and end in current:
        before, rest = current.split(start, 1)
        after = rest.split(end, 1)[1]
        doc.write_text(before + block + after)
    else:
        doc.write_text(current.rstrip("\n") + "\n\n" + block + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--shell", default=str(ROOT / "build/release/app/coin-shell"))
    parser.add_argument("--shell-b", help="with --pair AA, another build of the shell to play B, to compare two builds")
    parser.add_argument("--raw", default=str(ROOT / "build/release/bench/raw-webkit"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pair", choices=("AB", "BB", "AA", "AC"), default="AB",
                        help="the programs of the two sides: the shell against raw WebKit, or raw WebKit "
                             "(or the shell) against itself, to see the bench's own spread")
    parser.add_argument("--launches", type=int, default=5,
                        help="launches of each program per run; a run compares them pair by pair when they "
                             "take turns, and otherwise the medians over its launches")
    parser.add_argument("--warm-up", type=int, default=1, metavar="N",
                        help="pairs of launches of the quick page before the runs, not measured, so that the "
                             "machine's first-launch work falls on neither side's figures (default: 1)")
    parser.add_argument("--turns", action=argparse.BooleanOptionalAction, default=True,
                        help="run each launch of A beside one of B, their pages taking turns block by block "
                             "(default: on); without, each launch runs alone, A and B one after the other")
    parser.add_argument("--blocks", type=int, default=10,
                        help="blocks each case is run in when the pages take turns")
    parser.add_argument("--group", type=int, default=10,
                        help="consecutive echo round trips timed together for the group figures")
    parser.add_argument("--cpus", default=default_cpus(),
                        help="the CPUs (taskset list such as 11-14) that everything the script starts runs on")
    parser.add_argument("--counts", help="round trips per size for the page, such as 2000,2000,50")
    parser.add_argument("--oneway", type=int, help="one-way messages for the page")
    parser.add_argument("--saves", help="stores before each size's echo, such as 2,2,2 (default: as --counts)")
    parser.add_argument("--perf", metavar="DIR",
                        help="record perf call graphs of each UI and web process into DIR (needs perf)")
    parser.add_argument("--perf-call-graph", default="fp",
                        help="perf's --call-graph mode: fp, or dwarf to walk code built without frame pointers")
    parser.add_argument("--perf-frequency", type=int, default=2000, help="perf samples per second")
    parser.add_argument("--pin-main-threads", action=argparse.BooleanOptionalAction, default=True,
                        help="after the idle figure, hold each program's UI and web process main threads to the "
                        "first and second of --cpus and all its other threads to the rest; with two CPUs the "
                        "other threads share both, but the IPC receive threads of those two processes share "
                        "their own main thread's CPU (default: on)")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--timeout", type=float, default=900.0)
    parser.add_argument("--quick", action="store_true", help="fewer round trips, for a trial of the script")
    parser.add_argument("--figures", default="main,batch,curve,scene",
                        help="the sets to run, of main (against raw WebKit), batch (one-way messages against "
                             "raw WebKit batching per task), curve (cost against size) and scene (frame pacing)")
    parser.add_argument("--curve-launches", type=int, default=1, help="launches of each side per run of the curve")
    parser.add_argument("--curve-sizes", help="the curve's sizes in bytes, such as 16777216 (default: 100 B × 4^k "
                        "up to 16 MiB)")
    parser.add_argument("--scene-launches", type=int, default=3, help="launches of each side per run of the scene")
    parser.add_argument("--scene-seconds", type=int, default=10, help="seconds of frames measured per launch")
    parser.add_argument("--scene-warm-up", type=int, default=3, help="seconds of the scene before they are measured")
    parser.add_argument("--scene-trace", metavar="DIR",
                        help="keep each scene launch's output and the page's frame and message times in DIR")
    parser.add_argument("--engine", default=str(ROOT / "build/release/bench/scene/node_modules/phaser/dist/phaser.js"),
                        help="the game engine's script, as scripts/bench-scene-deps installs it")
    parser.add_argument("--plot", default=str(ROOT / "docs/benchmarks-curve.png"), help="the curve's plot (PNG)")
    parser.add_argument("--micro", action="store_true", help="also run the Google Benchmark programs")
    parser.add_argument("--micro-only", action="store_true", help="run only the Google Benchmark programs")
    parser.add_argument("--bench-dir", default=str(ROOT / "build/release/bench"))
    parser.add_argument("--micro-repetitions", type=int, default=5)
    parser.add_argument("--micro-programs", default=",".join(MICRO_PROGRAMS),
                        help="the Google Benchmark programs to run, of " + ", ".join(MICRO_PROGRAMS))
    parser.add_argument("--markdown", default=str(ROOT / "docs/benchmarks-e2e.md"))
    parser.add_argument("--json", default=str(ROOT / "docs/benchmarks-e2e.json"))
    parser.add_argument("--doc-section", metavar="NAME",
                        help="also put the tables, cut to their rows with a goal, into --doc between the lines "
                             "<!-- bench:NAME --> and <!-- /bench:NAME --> (added at its end when they are not there)")
    parser.add_argument("--doc", default=str(ROOT / "docs/benchmarks.md"))
    args = parser.parse_args()
    args.page_mode = "all"
    if any(figure not in FIGURE_SETS for figure in args.figures.split(",")):
        parser.error(f"--figures takes a list of {', '.join(FIGURE_SETS)}")
    args.shell, args.raw = os.path.abspath(args.shell), os.path.abspath(args.raw)
    if args.shell_b:
        if args.pair != "AA":
            parser.error("--shell-b needs --pair AA")
        args.shell_b = os.path.abspath(args.shell_b)
    if args.warm_up < 0:
        parser.error("--warm-up cannot be negative")
    if args.micro_repetitions < 2:
        parser.error("--micro-repetitions must be at least 2: the figures are medians of repetitions")

    # Set before the virtual display and anything else starts: every child inherits the CPU set.
    os.sched_setaffinity(0, parse_cpus(args.cpus))
    needs_session = not args.micro_only
    if needs_session and os.environ.get(SESSION_FLAG) != "1":
        # One virtual display and one session bus for the whole run, so A and B share them.
        env = dict(os.environ, **{SESSION_FLAG: "1"})
        command = ["xvfb-run", "-a", "dbus-run-session", "--", sys.executable, __file__] + sys.argv[1:]
        return subprocess.call(command, env=env)

    report = {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "machine": machine(),
        "command": "python3 bench/e2e/run.py " + " ".join(sys.argv[1:]),
        "cpus": args.cpus,
    }
    sections = [
        f"# End-to-end and micro-benchmark figures\n\nDate: {report['date']}. Machine: {report['machine']}.\n"
        f"Command: `{report['command']}`. Everything the script started ran on CPUs {args.cpus}."
    ]
    if not args.micro_only:
        rendezvous = Rendezvous()
        turns = Turns()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(rendezvous, turns, args.engine))
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]
        # The first launches on a machine fill its caches (fonts, shaders, the files of both programs),
        # and whichever side starts first would pay for them in its figures; they are not measured.
        warm = argparse.Namespace(**vars(args))
        warm.quick, warm.perf, warm.page_mode = True, None, "all"
        for turn in range(args.warm_up):
            launch_both(f"warm-up {turn + 1}, not measured", f"0.{turn + 1}", turn, warm, port, rendezvous,
                        turns, measure_idle=False)
        report["e2e_sets"] = {}
        for figure in args.figures.split(","):
            sections.append(FIGURE_SETS[figure](args, port, rendezvous, turns, report))
        server.shutdown()
    if args.micro or args.micro_only:
        rows = micro_rows(run_micro(args.bench_dir, args.micro_repetitions, args.micro_programs.split(",")))
        report["micro"] = [{"comparison": t, "ratio": r, "goal": g} for t, r, g in rows]
        sections.append("## Micro-benchmarks (medians of their repetitions; the flush per repetition)\n\n"
                        + micro_table(rows))
    text = "\n\n".join(sections) + "\n"
    print(text)
    Path(args.markdown).write_text(text)
    Path(args.json).write_text(json.dumps(report, indent=1) + "\n")
    if args.doc_section:
        markdown = Path(args.markdown).resolve()
        where = (f"`{markdown.relative_to(ROOT)}`" if markdown.is_relative_to(ROOT)
                 else "the run's own Markdown output (`--markdown`)")
        put_section(Path(args.doc), args.doc_section, goal_rows(text) + f"\nThe rows without a goal: {where}.\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
