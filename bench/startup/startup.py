#!/usr/bin/env python3
"""Start-up time and memory of the program next to a minimal Qt Widgets window (the floor).

Each run starts the program on a private Xvfb and times it from just before exec to the
MapNotify of its window, seen by mapwatch, which listens on the root window before the program
starts. Once the window is mapped and the program has been idle for --settle ms, VmRSS and VmHWM
are read from /proc. The two programs alternate so that both see the same machine state.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

TARGET_TIME = 1.15
TARGET_MEMORY = 1.20


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def memory_kib(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0])
    return fields["VmRSS"], fields["VmHWM"]


def run_once(program, watcher, env, settle_ms, timeout_s):
    watch = subprocess.Popen([watcher, str(int(timeout_s * 1000))], env=env,
                             stdout=subprocess.PIPE, text=True)
    try:
        if watch.stdout.readline().strip() != "ready":
            raise RuntimeError("mapwatch did not start")
        started = time.monotonic_ns()
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            line = watch.stdout.readline().split()
            if not line:
                raise RuntimeError(f"{program}: no window was mapped")
            mapped = int(line[0])
            time.sleep(settle_ms / 1000)
            rss, hwm = memory_kib(proc.pid)
        finally:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        return (mapped - started) / 1e6, rss / 1024, hwm / 1024
    finally:
        if watch.poll() is None:
            watch.kill()
        watch.wait()


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default="build/app/orlet")
    parser.add_argument("--floor", required=True, help="the minimal window program")
    parser.add_argument("--watcher", required=True, help="the mapwatch program")
    parser.add_argument("-n", "--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=2, help="runs of each, not counted")
    parser.add_argument("--settle", type=int, default=300, help="ms idle before memory is read")
    args = parser.parse_args()

    subjects = {"floor": args.floor}
    if os.path.abspath(args.program) != os.path.abspath(args.floor):
        subjects["program"] = args.program
    for path in [args.watcher, *subjects.values()]:
        if not os.access(path, os.X_OK):
            sys.exit(f"not an executable: {path}")

    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    results = {name: [] for name in subjects}
    try:
        for run in range(args.warmup + args.runs):
            for name, path in subjects.items():
                sample = run_once(path, args.watcher, env, args.settle, 15)
                if run >= args.warmup:
                    results[name].append(sample)
    finally:
        xvfb.terminate()
        xvfb.wait()

    medians = {name: [statistics.median(col) for col in zip(*samples)]
               for name, samples in results.items()}
    print(f"{args.runs} runs each, medians; memory {args.settle} ms after the window was mapped")
    print(f"{'':10}{'to map ms':>12}{'VmRSS MiB':>12}{'VmHWM MiB':>12}")
    for name, (ms, rss, hwm) in medians.items():
        print(f"{name:10}{ms:12.1f}{rss:12.1f}{hwm:12.1f}")
    if "program" in medians:
        p, f = medians["program"], medians["floor"]
        ratios = [a / b for a, b in zip(p, f)]
        print(f"{'ratio':10}{ratios[0]:12.2f}{ratios[1]:12.2f}{ratios[2]:12.2f}")
        print(f"goal: time within {TARGET_TIME}x, memory within {TARGET_MEMORY}x of the floor: "
              f"time {'met' if ratios[0] <= TARGET_TIME else 'NOT met'}, "
              f"memory {'met' if ratios[1] <= TARGET_MEMORY else 'NOT met'}")


if __name__ == "__main__":
    main()
