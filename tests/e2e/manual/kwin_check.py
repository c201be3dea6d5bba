#!/usr/bin/python3
"""By-hand checks of the program on a private headless KDE kwin_wayland (virtual backend), with
Qt's wayland platform; prints each figure as it is measured and a summary table at the end.

To run it (as root):

    apt-get install -y --no-install-recommends kwin-wayland wayland-utils python3-dbus wl-clipboard
    cmake --build build -j2 --target orlet startup_floor
    /usr/bin/python3 tests/e2e/manual/kwin_check.py --program build/app/orlet \
        --floor build/bench/startup/startup_floor --runs 5

How kwin is run and driven is in ../kwin_session.py, shared with test_kwin.py, which CTest runs;
this script adds what that test leaves out: the window's pixels (ScreenShot2), a termination
signal, and start-up time against a floor.

Title bar: kwin here loads no decoration plugin (breeze is not installed; aurorae's plastik
needs org.kde.plasma.core), so it draws no title bar for anyone. What decides it on a full
desktop is read from the client's side instead (WAYLAND_DEBUG): a window that asks kwin for a
title bar creates a zxdg_toplevel_decoration_v1; the program must not.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from kwin_session import SCREEN_H, SCREEN_W, KWin, keepers  # noqa: E402
from orlet_e2e import HEIGHT, WIDTH, centre  # noqa: E402


class Program:
    def __init__(self, kwin, path):
        self.kwin = kwin
        self.started = time.monotonic()
        self.process = subprocess.Popen([path], env=kwin.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        added = kwin.wait_event('added', self.process.pid, self.started)
        if not added:
            self.stop()
            raise RuntimeError('%s: no window appeared' % path)
        self.shown_after = added[0] - self.started
        self.info = added[1]
        self.left, self.top = self.info['buffer'][0], self.info['buffer'][1]

    def click(self, control):
        x, y = centre(control)
        self.kwin.input.click(self.left + x, self.top + y)

    def exit_by_button(self):
        """Clicks Exit; the seconds until the process ended, None when it had not after 3 s."""
        self.click('btnExit')
        pressed = time.monotonic()
        try:
            self.process.wait(3)
        except subprocess.TimeoutExpired:
            return None
        return time.monotonic() - pressed

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Report:
    def __init__(self):
        self.rows = []
        self.failures = 0

    def add(self, check, got, expected, ok):
        self.rows.append((check, str(got), str(expected), 'ok' if ok else 'FAIL'))
        self.failures += not ok
        print('%-44s got %-28s expected %-20s %s' % self.rows[-1], flush=True)

    def table(self):
        print('\n| check | got | expected | |\n|---|---|---|---|')
        for row in self.rows:
            print('| %s | %s | %s | %s |' % row)


def check_start_value(kwin, program, report, runs):
    for run in range(runs):
        kwin.copy('1234')
        p = Program(kwin, program)
        try:
            time.sleep(1)   # the focus, and with it the clipboard, reaches the window
            p.click('btnCopy')
            time.sleep(0.2)
            report.add('start value, run %d' % run, kwin.paste(), '1234', kwin.paste() == '1234')
        finally:
            p.stop()


def check_round_trip(kwin, program, report):
    cases = [('42', '42'), ('-2147483648', '-2147483648'), ('0xFFFFFFFF', '-1'), ('hello', '0')]
    kwin.clear()
    p = Program(kwin, program)
    try:
        time.sleep(1)
        for text, expected in cases:
            kwin.copy(text)
            time.sleep(0.2)
            p.click('btnPaste')
            time.sleep(0.1)
            p.click('btnCopy')
            time.sleep(0.2)
            got = kwin.paste()
            report.add('paste %s, copy' % text, got, expected, got == expected)
    finally:
        p.stop()


def check_exit(kwin, program, report, runs):
    for run in range(runs):
        # Not turns 5 into -6: the clipboard can hold it only if Exit put it there.
        kwin.copy('5')
        p = Program(kwin, program)
        try:
            time.sleep(1)
            p.click('btnNot')
            time.sleep(0.1)
            took = p.exit_by_button()
            report.add('Exit, run %d: s to process end' % run,
                       'not ended' if took is None else '%.3f' % took, '< 1', took is not None and took < 1)
            handed = bool(keepers('--wayland'))
            report.add('Exit, run %d: a Wayland keeper runs' % run, handed, True, handed)
            got = kwin.paste()
            report.add('Exit, run %d: wl-paste -n' % run, got, '-6', got == '-6')
        finally:
            p.stop()


def check_sigterm(kwin, program, report):
    kwin.copy('5')
    p = Program(kwin, program)
    try:
        time.sleep(1)
        p.click('btnNot')      # -6
        p.click('btnCopy')     # -6 on the clipboard, owned by the program
        p.click('btnNot')      # 5 again, not copied
        time.sleep(0.2)
        p.process.send_signal(signal.SIGTERM)
        try:
            code = p.process.wait(3)
        except subprocess.TimeoutExpired:
            code = 'not ended'
        report.add('SIGTERM: exit code', code, 0, code == 0)
        got = kwin.paste()
        report.add('SIGTERM: clipboard keeps the last Copy', got, '-6', got == '-6')
    finally:
        p.stop()


def check_window(kwin, program, report):
    kwin.clear()
    p = Program(kwin, program)
    try:
        time.sleep(1)
        info = p.info
        frame, client = info['frame'], info['buffer']
        report.add('window: client size', tuple(client[2:]), (WIDTH, HEIGHT),
                   tuple(client[2:]) == (WIDTH, HEIGHT))
        report.add('window: frame = client (no title bar)', tuple(frame), tuple(client), frame == client)
        print('window: kwin reports noBorder=%s keepAbove=%s' % (info['noBorder'], info['keepAbove']))
        report.add('window: resizeable', info['resizeable'], False, not info['resizeable'])
        centred = ((SCREEN_W - WIDTH) // 2, (SCREEN_H - HEIGHT) // 2)
        report.add('window: top-left (centred = %d,%d)' % centred, tuple(client[:2]), 'near centre',
                   abs(client[0] - centred[0]) <= 40 and abs(client[1] - centred[1]) <= 40)
        # The window alone, as kwin composites it: alpha 0 outside the shape whatever lies behind.
        alone = kwin.screenshot('kwin_window_alone.ppm', window=info['id'])
        report.add('window capture size', alone.size, (WIDTH, HEIGHT), alone.size == (WIDTH, HEIGHT))
        for x, y in ((0, 0), (WIDTH - 1, 0), (0, HEIGHT - 1), (WIDTH - 1, HEIGHT - 1)):
            got = alone(x, y)[3]
            report.add('window alpha at (%d,%d)' % (x, y), got, 0, got == 0)
        for control in ('edtHex', 'btnExit', 'edtBin'):
            got = alone(*centre(control))[3]
            report.add('window alpha at %s' % control, got, 255, got == 255)
        # The screen: the desktop (kwin's bare black) at the corners and just around the window.
        pixel = kwin.screenshot('kwin_screen.ppm')
        background = pixel(5, 5)
        left, top = client[0], client[1]
        for x, y in ((0, 0), (WIDTH - 1, 0), (0, HEIGHT - 1), (WIDTH - 1, HEIGHT - 1),
                     (WIDTH // 2, -3), (-3, HEIGHT // 2)):
            got = pixel(left + x, top + y)
            report.add('screen at window+(%d,%d)' % (x, y), got, 'desktop %s' % (background,),
                       got == background)
        for control in ('edtHex', 'btnExit'):
            x, y = centre(control)
            got = pixel(left + x, top + y)
            report.add('screen at %s' % control, got, 'not desktop', got != background)
    finally:
        p.stop()


def decoration_requests(kwin, path):
    """How many zxdg_toplevel_decoration_v1 the client at path creates in its first 2 s."""
    process = subprocess.Popen([path], env=dict(kwin.env, WAYLAND_DEBUG='client'),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(2)
    process.kill()
    log = process.communicate()[1].decode(errors='replace')
    return log.count('get_toplevel_decoration(')


def check_decoration(kwin, program, decorated, report):
    got = decoration_requests(kwin, program)
    report.add('program asks kwin for a title bar (requests)', got, 0, got == 0)
    if decorated:
        # An ordinary Qt window does ask: shows the count above can be other than 0.
        got = decoration_requests(kwin, decorated)
        report.add('ordinary Qt window asks for a title bar', got, '>= 1', got >= 1)


def check_startup(kwin, program, floor, report, runs):
    times = {'program': [], 'floor': []}
    for _ in range(runs):
        for name, path in (('program', program), ('floor', floor)):
            p = Program(kwin, path)
            times[name].append(p.shown_after * 1000)
            p.stop()
            time.sleep(0.3)
    for name, values in times.items():
        print('%s shown after (ms): %s' % (name, ' '.join('%.0f' % v for v in values)))
    program_ms, floor_ms = statistics.median(times['program']), statistics.median(times['floor'])
    report.add('start-up to shown, median ms (%d runs)' % runs, '%.0f' % program_ms,
               'floor %.0f' % floor_ms, True)
    report.add('start-up ratio program / floor', '%.2f' % (program_ms / floor_ms), 'figure', True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--program', default='build/app/orlet')
    parser.add_argument('--floor', default='build/bench/startup/startup_floor')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--decorated', help='a Qt window without FramelessWindowHint, for comparison')
    parser.add_argument('--out', default=tempfile.gettempdir(), help='kwin.log and screenshots')
    args = parser.parse_args()
    program, floor = os.path.abspath(args.program), os.path.abspath(args.floor)
    os.makedirs(args.out, exist_ok=True)

    kwin = KWin(args.out)
    report = Report()
    try:
        info = kwin.run('/usr/bin/wayland-info')
        offered = b"'zwlr_data_control_manager_v1'" in info.stdout
        report.add('zwlr_data_control_manager_v1 offered', offered, True, offered)
        check_window(kwin, program, report)
        check_decoration(kwin, program, args.decorated and os.path.abspath(args.decorated), report)
        check_start_value(kwin, program, report, args.runs)
        check_round_trip(kwin, program, report)
        check_exit(kwin, program, report, args.runs)
        check_sigterm(kwin, program, report)
        if os.access(floor, os.X_OK):
            check_startup(kwin, program, floor, report, args.runs)
    finally:
        kwin.stop()
    report.table()
    return 1 if report.failures else 0


if __name__ == '__main__':
    sys.exit(main())
