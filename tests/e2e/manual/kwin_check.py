#!/usr/bin/python3
"""By-hand checks of the program on a private headless KDE kwin_wayland (virtual backend), with
Qt's wayland platform; prints each figure as it is measured and a summary table at the end.

Not registered in CTest: kwin-wayland is not among the packages ./dev installs. To run it (as root):

    apt-get install -y --no-install-recommends kwin-wayland wayland-utils python3-dbus wl-clipboard
    cmake --build build -j2 --target orlet startup_floor
    /usr/bin/python3 tests/e2e/manual/kwin_check.py --program build/app/orlet \
        --floor build/bench/startup/startup_floor --runs 5

How kwin is driven here:
- /usr/bin/kwin_wayland carries a file capability this machine may not grant (EPERM), so a plain
  copy of it runs, on a session bus of its own, with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 (which
  also lets any client use org_kde_kwin_fake_input) and KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1.
- Pointer input: org_kde_kwin_fake_input, spoken on the wire (absolute motion, button).
- Windows: a KWin script loaded over D-Bus prints each window kwin adds (pid, frame geometry,
  border) on kwin's stderr, which this script reads line by line with the time each arrives.
  "Shown" below is that moment: kwin manages a Wayland window once it has its first buffer.
- The screen: org.kde.KWin.ScreenShot2.CaptureArea, raw pixels through a pipe.
- Title bar: kwin here loads no decoration plugin (breeze is not installed; aurorae's plastik
  needs org.kde.plasma.core), so it draws no title bar for anyone. What decides it on a full
  desktop is read from the client's side instead (WAYLAND_DEBUG): a window that asks kwin for a
  title bar creates a zxdg_toplevel_decoration_v1; the program must not.
"""
import argparse
import dbus
import json
import os
import queue
import re
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from orlet_e2e import HEIGHT, WIDTH, centre  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 800
BTN_LEFT = 0x110

PROBE_SCRIPT = r'''
function rect(r) { return r ? [r.x, r.y, r.width, r.height] : null; }
function show(c, what) {
    print("ORLETKWIN " + what + " " + JSON.stringify({pid: c.pid, caption: c.caption,
        frame: rect(c.frameGeometry), buffer: rect(c.bufferGeometry),
        noBorder: c.noBorder, resizeable: c.resizeable, keepAbove: c.keepAbove,
        id: String(c.internalId)}));
}
workspace.clientAdded.connect(function (c) { show(c, "added"); });
'''


def wait_for(condition, timeout, step=0.02):
    end = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() > end:
            return result or None
        time.sleep(step)


class FakeInput:
    """A pointer for the seat through org_kde_kwin_fake_input (v4), on the Wayland wire."""
    NAME = 'org_kde_kwin_fake_input'

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)
        self.send(1, 1, struct.pack('=I', 2))   # wl_display.get_registry -> 2
        self.send(1, 0, struct.pack('=I', 3))   # wl_display.sync -> 3
        found = None
        for obj, opcode, body in self.events(until=3):
            if obj == 2 and opcode == 0:
                name, length = struct.unpack_from('=II', body)
                if body[8:8 + length - 1].decode() == self.NAME:
                    found = name
        if found is None:
            raise RuntimeError('kwin offers no ' + self.NAME)
        self.send(2, 0, struct.pack('=I', found) + self.string(self.NAME) + struct.pack('=II', 4, 4))
        self.send(4, 0, self.string('orlet check') + self.string('drives the program under test'))
        self.sync()

    @staticmethod
    def string(text):
        data = text.encode() + b'\0'
        return struct.pack('=I', len(data)) + data + b'\0' * (-len(data) % 4)

    @staticmethod
    def fixed(value):
        return struct.pack('=i', int(round(value * 256)))

    def send(self, obj, opcode, body):
        self.sock.sendall(struct.pack('=II', obj, (8 + len(body)) << 16 | opcode) + body)

    def sync(self):
        self.send(1, 0, struct.pack('=I', 5))
        list(self.events(until=5))

    def events(self, until):
        buffer = b''
        while True:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError('kwin closed the connection')
            buffer += chunk
            while len(buffer) >= 8:
                obj, word = struct.unpack_from('=II', buffer)
                size = word >> 16
                if len(buffer) < size:
                    break
                if obj == 1 and (word & 0xFFFF) == 0:
                    raise RuntimeError('protocol error from kwin: %r' % buffer[8:size])
                yield obj, word & 0xFFFF, buffer[8:size]
                buffer = buffer[size:]
                if obj == until:
                    return

    def click(self, x, y):
        self.send(4, 9, self.fixed(x) + self.fixed(y))   # pointer_motion_absolute
        self.send(4, 2, struct.pack('=II', BTN_LEFT, 1))
        self.send(4, 2, struct.pack('=II', BTN_LEFT, 0))
        self.sync()

    def close(self):
        self.sock.close()


class KWin:
    def __init__(self, out):
        self.out = out
        self.dir = tempfile.mkdtemp(prefix='orlet-kwin-')
        self.runtime = os.path.join(self.dir, 'run')
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.dir, '.config')
        os.mkdir(config)
        self.binary = os.path.join(self.dir, 'kwin_wayland')
        shutil.copy('/usr/bin/kwin_wayland', self.binary)   # without its file capability
        self.env = {'PATH': '/usr/bin:/bin', 'HOME': self.dir, 'XDG_RUNTIME_DIR': self.runtime,
                    'XDG_CONFIG_HOME': config, 'LANG': 'C.UTF-8'}
        self.log = open(os.path.join(out, 'kwin.log'), 'w')
        self.bus_daemon = subprocess.Popen(
            ['/usr/bin/dbus-daemon', '--session', '--nofork', '--print-address=1'], env=self.env,
            stdout=subprocess.PIPE, stderr=self.log)
        self.env['DBUS_SESSION_BUS_ADDRESS'] = self.bus_daemon.stdout.readline().decode().strip()
        kwin_env = dict(self.env, KWIN_WAYLAND_NO_PERMISSION_CHECKS='1',
                        KWIN_SCREENSHOT_NO_PERMISSION_CHECKS='1')
        self.kwin = subprocess.Popen(
            [self.binary, '--virtual', '--width', str(SCREEN_W), '--height', str(SCREEN_H),
             '--socket', 'orlet-kwin', '--no-lockscreen', '--no-global-shortcuts', '--no-kactivities'],
            env=kwin_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.env.update(WAYLAND_DISPLAY='orlet-kwin', QT_QPA_PLATFORM='wayland')
        self.bus = dbus.bus.BusConnection(self.env['DBUS_SESSION_BUS_ADDRESS'])
        if not wait_for(lambda: self.bus.name_has_owner('org.kde.KWin')
                        and os.path.exists(os.path.join(self.runtime, 'orlet-kwin')), 20, 0.1):
            self.stop()
            raise RuntimeError('kwin did not start; see kwin.log')
        try:
            self._prepare()
        except BaseException:
            self.stop()
            raise

    def _prepare(self):
        time.sleep(1)
        script = os.path.join(self.dir, 'probe.js')
        with open(script, 'w') as f:
            f.write(PROBE_SCRIPT)
        scripting = dbus.Interface(self.bus.get_object('org.kde.KWin', '/Scripting'),
                                   'org.kde.kwin.Scripting')
        scripting.loadScript(script, 'orletprobe', signature='ss')
        scripting.start()
        self.input = FakeInput(os.path.join(self.runtime, 'orlet-kwin'))

    def _read(self):
        for raw in self.kwin.stderr:
            now = time.monotonic()
            line = raw.decode(errors='replace').rstrip('\n')
            self.log.write('%.3f %s\n' % (now, line))
            self.log.flush()
            match = re.search(r'ORLETKWIN (\w+) (\{.*\})', line)
            if match:
                self.lines.put((now, match.group(1), json.loads(match.group(2))))

    def window_added(self, pid, timeout=15):
        """(time kwin added the window of pid, its description); None after timeout seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                when, what, info = self.lines.get(timeout=max(0.01, end - time.monotonic()))
            except queue.Empty:
                break
            if what == 'added' and info['pid'] == pid:
                return when, info
        return None

    def drain(self):
        while not self.lines.empty():
            self.lines.get_nowait()

    def run(self, *argv, timeout=10):
        return subprocess.run(list(argv), env=self.env, timeout=timeout, capture_output=True)

    def copy(self, text):
        # wl-copy stays behind to serve the text: it must not hold our pipes open.
        subprocess.run(['/usr/bin/wl-copy', '--', text], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def clear(self):
        subprocess.run(['/usr/bin/wl-copy', '--clear'], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def paste(self):
        # wl-paste blocks on kwin when the clipboard is empty.
        result = self.run('/usr/bin/timeout', '3', '/usr/bin/wl-paste', '-n')
        return result.stdout.decode() if result.returncode == 0 else None

    def screenshot(self, name, window=None):
        """The screen, or one window alone (window: kwin's id of it), as a function
        (x, y) -> (r, g, b, a); also saved as a PPM under out."""
        read_end, write_end = os.pipe()
        chunks = []
        reader = threading.Thread(target=self._drain_pipe, args=(read_end, chunks))
        reader.start()
        shot = dbus.Interface(self.bus.get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2'),
                              'org.kde.KWin.ScreenShot2')
        options = {'native-resolution': True}
        if window:
            result = shot.CaptureWindow(window, options, dbus.types.UnixFd(write_end))
        else:
            result = shot.CaptureArea(0, 0, dbus.UInt32(SCREEN_W), dbus.UInt32(SCREEN_H), options,
                                      dbus.types.UnixFd(write_end))
        os.close(write_end)
        reader.join(10)
        os.close(read_end)
        data = b''.join(chunks)
        width, height, stride = int(result['width']), int(result['height']), int(result['stride'])

        # QImage ARGB32 (premultiplied or not) in memory on little-endian: B, G, R, A.
        def pixel(x, y):
            i = y * stride + 4 * x
            return data[i + 2], data[i + 1], data[i], data[i + 3]
        with open(os.path.join(self.out, name), 'wb') as f:
            f.write(b'P6 %d %d 255\n' % (width, height))
            f.write(b''.join(bytes(pixel(x, y)[:3]) for y in range(height) for x in range(width)))
        pixel.size = (width, height)
        return pixel

    @staticmethod
    def _drain_pipe(fd, chunks):
        while True:
            chunk = os.read(fd, 1 << 24)
            if not chunk:
                return
            chunks.append(chunk)

    def stop(self):
        if getattr(self, 'input', None):
            self.input.close()
        for process in (self.kwin, self.bus_daemon):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.bus_daemon.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Program:
    def __init__(self, kwin, path):
        self.kwin = kwin
        kwin.drain()
        self.started = time.monotonic()
        self.process = subprocess.Popen([path], env=kwin.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        added = kwin.window_added(self.process.pid)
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


def wl_copy_serving(value):
    """Whether a wl-copy process serves value (how the program hands the clipboard over)."""
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                argv = f.read().split(b'\0')
        except OSError:
            continue
        if argv[0].endswith(b'wl-copy') and value.encode() in argv:
            return True
    return False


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
            handed = wl_copy_serving('-6')
            report.add('Exit, run %d: wl-copy serves the value' % run, handed, True, handed)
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
