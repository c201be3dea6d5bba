#!/usr/bin/env python3
"""Start-up time and memory of the program next to a minimal Qt Widgets window (the floor).

Each run starts the program on a private Xvfb and times it from just before exec to the
MapNotify of its window, seen by mapwatch, which listens on the root window before the program
starts. With --sway the programs run instead on Qt's Wayland platform under a private headless
sway (the end-to-end tests' one), and the window counts as mapped when sway announces it: the
"new" window event of its process, which sway sends when the window's first frame arrives, read
from sway's IPC socket subscribed before the program starts. Once the window is mapped and the
program has been idle for --settle ms, VmRSS and VmHWM are read from /proc. The two programs
alternate so that both see the same machine state.
"""
import argparse
import json
import os
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

TARGET_TIME = 1.15
TARGET_MEMORY = 1.20


def end(proc):
    """SIGTERM, then SIGKILL after 5 s."""
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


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


class SwayWatcher:
    """sway's window events, subscribed to before the program starts (i3's IPC framing)."""
    MAGIC = b"i3-ipc"
    SUBSCRIBE = 2

    def __init__(self, path, timeout_s):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout_s)
        self.sock.connect(path)
        payload = b'["window"]'
        self.sock.sendall(self.MAGIC + struct.pack("=II", len(payload), self.SUBSCRIBE) + payload)
        self.buffer = b""
        if not json.loads(self._message()[1]).get("success"):
            raise RuntimeError("sway refused the subscription")

    def _message(self):
        header = len(self.MAGIC) + 8
        while True:
            if len(self.buffer) >= header:
                length, kind = struct.unpack_from("=II", self.buffer, len(self.MAGIC))
                if len(self.buffer) >= header + length:
                    body = self.buffer[header:header + length]
                    self.buffer = self.buffer[header + length:]
                    return kind, body
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("sway closed its IPC socket")
            self.buffer += chunk

    def new_window(self, pid):
        """CLOCK_MONOTONIC ns at which sway announced a new window of this process."""
        while True:
            _, body = self._message()
            stamp = time.monotonic_ns()
            event = json.loads(body)
            if event.get("change") == "new" and event.get("container", {}).get("pid") == pid:
                return stamp

    def close(self):
        self.sock.close()


def run_once_sway(argv, sway, settle_ms, timeout_s):
    watch = SwayWatcher(sway.env["SWAYSOCK"], timeout_s)
    try:
        started = time.monotonic_ns()
        # As root, setpriv execs the program: the pid is the program's.
        proc = subprocess.Popen(sway.as_user + argv, env=sway.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            try:
                mapped = watch.new_window(proc.pid)
            except socket.timeout:
                raise RuntimeError(f"{argv[0]}: no window was mapped") from None
            time.sleep(settle_ms / 1000)
            rss, hwm = memory_kib(proc.pid)
        finally:
            end(proc)
        return (mapped - started) / 1e6, rss / 1024, hwm / 1024
    finally:
        watch.close()


def start_sway(here, program):
    """The end-to-end tests' private headless sway."""
    os.environ["ORLET_PROGRAM"] = program   # the fixture checks for it
    sys.path.insert(0, str(here.parent.parent / "tests" / "e2e"))
    import test_sway
    return test_sway.Sway()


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
            end(proc)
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
    parser.add_argument("--watcher", help="the mapwatch program (X11 only)")
    parser.add_argument("-n", "--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=2, help="runs of each, not counted")
    parser.add_argument("--settle", type=int, default=300, help="ms idle before memory is read")
    parser.add_argument("--sway", action="store_true",
                        help="on Qt's Wayland platform under a private headless sway, not on Xvfb")
    args = parser.parse_args()

    subjects = {"floor": args.floor}
    if os.path.abspath(args.program) != os.path.abspath(args.floor):
        subjects["program"] = args.program
    if not args.sway and not args.watcher:
        parser.error("--watcher is needed on X11")
    for path in [*([] if args.sway else [args.watcher]), *subjects.values()]:
        if not os.access(path, os.X_OK):
            sys.exit(f"not an executable: {path}")

    results = {name: [] for name in subjects}
    if args.sway:
        sway = start_sway(here, args.program)
        try:
            if sway.as_user:   # sway's user may not reach the build folder
                for name, path in subjects.items():
                    subjects[name] = os.path.join(sway.dir, name)
                    shutil.copy(path, subjects[name])
                    os.chmod(subjects[name], 0o755)
            for run in range(args.warmup + args.runs):
                for name, path in subjects.items():
                    sample = run_once_sway([path], sway, args.settle, 15)
                    if run >= args.warmup:
                        results[name].append(sample)
        finally:
            sway.stop()
    else:
        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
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
    where = "headless sway (Wayland)" if args.sway else "Xvfb (X11)"
    print(f"{where}: {args.runs} runs each, medians; memory {args.settle} ms after the window was mapped")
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
