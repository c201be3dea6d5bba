"""A private headless KDE kwin_wayland (virtual backend) for the end-to-end tests and the by-hand
checks, on a session bus of its own, optionally with its Xwayland.

How kwin is driven here:
- /usr/bin/kwin_wayland carries a file capability this machine may not grant (EPERM), so a plain
  copy of it runs, with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 (which also lets any client use
  org_kde_kwin_fake_input) and KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1.
- Pointer input: org_kde_kwin_fake_input, spoken on the wire (absolute motion, button).
- Windows: a KWin script loaded over D-Bus prints each window kwin adds (pid, frame geometry,
  border) and each it activates on kwin's stderr, read line by line with the time each arrives.
  kwin manages a Wayland window once it has its first buffer.
- The screen: org.kde.KWin.ScreenShot2, raw pixels through a pipe.
- Its Xwayland's DISPLAY: kwin starts the programs named after its options once Xwayland is up,
  with DISPLAY set; one of them writes it to a file.
"""
import json
import os
import queue
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import threading
import time

from wayland_wire import WireClient, wait_for, wire_string

try:
    import dbus
    HAVE_DBUS = True
except ImportError:
    HAVE_DBUS = False

SCREEN_W, SCREEN_H = 1280, 800
BTN_LEFT = 0x110
SOCKET = 'orlet-kwin'
X_SOCKETS = '/tmp/.X11-unix'
TOOLS = ('/usr/bin/kwin_wayland', '/usr/bin/dbus-daemon', '/usr/bin/wl-copy', '/usr/bin/wl-paste',
         '/usr/bin/timeout')

# kwin 5 names windows clients, kwin 6 windows; the script speaks to whichever it runs in.
PROBE_SCRIPT = r'''
function rect(r) { return r ? [r.x, r.y, r.width, r.height] : null; }
function show(c, what) {
    if (!c) return;
    print("ORLETKWIN " + what + " " + JSON.stringify({pid: c.pid, caption: c.caption,
        frame: rect(c.frameGeometry), buffer: rect(c.bufferGeometry),
        noBorder: c.noBorder, resizeable: c.resizeable, keepAbove: c.keepAbove,
        id: String(c.internalId)}));
}
var added = workspace.windowAdded || workspace.clientAdded;
var activated = workspace.windowActivated || workspace.clientActivated;
added.connect(function (c) { show(c, "added"); });
activated.connect(function (c) { show(c, "activated"); });
'''


def missing_prerequisites():
    missing = [tool for tool in TOOLS if not os.access(tool, os.X_OK)]
    if not HAVE_DBUS:
        missing.append('python3-dbus')
    return missing


def read_text(path):
    """The file's text; empty while it does not exist."""
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ''


class FakeInput(WireClient):
    """A pointer for the seat through org_kde_kwin_fake_input, on the Wayland wire."""
    NAME = 'org_kde_kwin_fake_input'

    def __init__(self, path):
        super().__init__(path)
        if self.globals.get(self.NAME, (0, 0))[1] < 2:
            raise RuntimeError('kwin offers no %s with absolute motion (version 2)' % self.NAME)
        self.input = self.bind(self.NAME, 4)
        self.send(self.input, 0, wire_string('orlet tests') + wire_string('drives the program under test'))
        self.sync()

    @staticmethod
    def fixed(value):
        return struct.pack('=i', int(round(value * 256)))

    def move_to(self, x, y):
        self.send(self.input, 9, self.fixed(x) + self.fixed(y))   # pointer_motion_absolute
        self.sync()

    def click(self, x, y):
        self.move_to(x, y)
        # Pressed and released as a hand does it, not within the same millisecond.
        for state in (1, 0):
            time.sleep(0.03)
            self.send(self.input, 2, struct.pack('=II', BTN_LEFT, state))   # button
            self.sync()


class KWin:
    """kwin_wayland on a private runtime folder and session bus. env runs Wayland clients on it;
    with xwayland, x_env runs X clients on its Xwayland."""

    def __init__(self, out, xwayland=False):
        self.out = out
        os.makedirs(out, exist_ok=True)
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
        self.events = []                 # (time, what, window description), as kwin reports them
        self.changed = threading.Condition()
        self.kwin = None
        self.input = None
        self.bus_daemon = subprocess.Popen(
            ['/usr/bin/dbus-daemon', '--session', '--nofork', '--print-address=1'], env=self.env,
            stdout=subprocess.PIPE, stderr=self.log)
        self.env['DBUS_SESSION_BUS_ADDRESS'] = self.bus_daemon.stdout.readline().decode().strip()
        try:
            self._start(xwayland)
        except BaseException:
            self.stop()
            raise

    def _start(self, xwayland):
        argv = [self.binary, '--virtual', '--width', str(SCREEN_W), '--height', str(SCREEN_H),
                '--socket', SOCKET, '--no-lockscreen', '--no-global-shortcuts', '--no-kactivities']
        display_file = os.path.join(self.dir, 'display')
        if xwayland:
            # kwin 6 leaves the folder of X sockets to the system, which a fresh /tmp lacks.
            if not os.path.isdir(X_SOCKETS):
                os.makedirs(X_SOCKETS, exist_ok=True)
                os.chmod(X_SOCKETS, 0o1777)
            # Each program is one argument, split by kwin as a shell would.
            script = 'echo "$DISPLAY" > %s' % shlex.quote(display_file)
            argv += ['--xwayland', '--', '/bin/sh -c %s' % shlex.quote(script)]
        kwin_env = dict(self.env, KWIN_WAYLAND_NO_PERMISSION_CHECKS='1',
                        KWIN_SCREENSHOT_NO_PERMISSION_CHECKS='1')
        self.kwin = subprocess.Popen(argv, env=kwin_env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        self.env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM='wayland')
        self.bus = dbus.bus.BusConnection(self.env['DBUS_SESSION_BUS_ADDRESS'])
        started = wait_for(lambda: self.kwin.poll() is not None or (
            self.bus.name_has_owner('org.kde.KWin')
            and os.path.exists(os.path.join(self.runtime, SOCKET))), 20, 0.1)
        if self.kwin.poll() is not None and '--no-kactivities' in argv and self._unknown_option():
            # Plasma 6's kwin has no activities to turn off and refuses the option.
            self.kwin.stderr.close()
            self._start_without('--no-kactivities', argv, kwin_env)
            started = wait_for(lambda: self.kwin.poll() is not None or (
                self.bus.name_has_owner('org.kde.KWin')
                and os.path.exists(os.path.join(self.runtime, SOCKET))), 20, 0.1)
        if not started or self.kwin.poll() is not None:
            raise RuntimeError('kwin did not start; see %s' % self.log.name)
        time.sleep(1)
        script = os.path.join(self.dir, 'probe.js')
        with open(script, 'w') as f:
            f.write(PROBE_SCRIPT)
        scripting = dbus.Interface(self.bus.get_object('org.kde.KWin', '/Scripting'),
                                   'org.kde.kwin.Scripting')
        scripting.loadScript(script, 'orletprobe', signature='ss')
        scripting.start()
        self.input = FakeInput(os.path.join(self.runtime, SOCKET))
        self.x_env = None
        if xwayland:
            display = wait_for(lambda: read_text(display_file).strip(), 20)
            if not display:
                raise RuntimeError('kwin gave no DISPLAY for its Xwayland')
            self.x_env = dict(self.env, DISPLAY=display, QT_QPA_PLATFORM='xcb')
            del self.x_env['WAYLAND_DISPLAY']
            self._start_xwayland(display)

    def _start_xwayland(self, display):
        """kwin 6 starts its Xwayland only when the first X client connects (0.2 s here), and sets
        up its window manager and clipboard bridge for it after that: started here, with a round
        trip, the cases meet an X server that is up, as on a desktop where X programs have run."""
        from Xlib import display as xdisplay
        connection = xdisplay.Display(display)
        connection.sync()
        connection.close()
        time.sleep(1)

    def _unknown_option(self):
        time.sleep(0.2)   # the reader thread has logged what kwin said
        with open(self.log.name) as f:
            return "Unknown option 'no-kactivities'" in f.read()

    def _start_without(self, option, argv, kwin_env):
        argv.remove(option)
        self.log.write('started again without %s\n' % option)
        self.kwin = subprocess.Popen(argv, env=kwin_env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        stream = self.kwin.stderr
        for raw in stream:
            now = time.monotonic()
            line = raw.decode(errors='replace').rstrip('\n')
            self.log.write('%.3f %s\n' % (now, line))
            self.log.flush()
            match = re.search(r'ORLETKWIN (\w+) (\{.*\})', line)
            if match:
                with self.changed:
                    self.events.append((now, match.group(1), json.loads(match.group(2))))
                    self.changed.notify_all()

    def wait_event(self, what, pid, since, timeout=15):
        """(time, window description) of the first `what` event ('added', 'activated') for a window
        of pid at or after `since`; None after timeout seconds."""
        end = time.monotonic() + timeout
        with self.changed:
            while True:
                for when, kind, info in self.events:
                    if kind == what and info['pid'] == pid and when >= since:
                        return when, info
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)

    def active_pid(self):
        """The pid of the window kwin activated last; None before any."""
        with self.changed:
            for _, kind, info in reversed(self.events):
                if kind == 'activated':
                    return info['pid']
        return None

    def run(self, *argv, timeout=10, env=None):
        return subprocess.run(list(argv), env=env or self.env, timeout=timeout, capture_output=True)

    def copy(self, text):
        # wl-copy stays behind to serve the text: it must not hold our pipes open.
        subprocess.run(['/usr/bin/wl-copy', '--', text], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def clear(self):
        subprocess.run(['/usr/bin/wl-copy', '--clear'], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def paste(self):
        """The clipboard as another Wayland program reads it; None when it cannot be read. wl-paste
        blocks on kwin when the clipboard is empty, or its X owner has gone."""
        result = self.run('/usr/bin/timeout', '5', '/usr/bin/wl-paste', '-n')
        return result.stdout.decode() if result.returncode == 0 else None

    def screenshot(self, name, window=None):
        """The screen, or one window alone (window: kwin's id of it), as a function
        (x, y) -> (r, g, b, a) with a size attribute; also saved as a PPM under out."""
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
        if self.input:
            self.input.close()
        for process in (self.kwin, self.bus_daemon):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.kwin:
            self.kwin.stderr.close()
        self.bus_daemon.stdout.close()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def keepers(backend):
    """Pids of the running clipboard keepers started for that back end ('--wayland', '--x11')."""
    found = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                argv = f.read().split(b'\0')
        except OSError:
            continue
        if argv[0].endswith(b'orlet-keep-clipboard') and backend.encode() in argv[1:]:
            found.append(int(pid))
    return found
