"""End-to-end harness: a private Xvfb with no window manager and no clipboard manager, the real
program started under it, and the ways a person drives it (pointer, keyboard, other programs that
own the clipboard). Every wait is a bounded poll.

Settings come from the environment (CTest passes them):
  ORLET_PROGRAM   the program            ORLET_KEEPER  the clipboard keeper
  ORLET_SKIN      resources/skin.bmp     ORLET_E2E_OUT where logs and screenshots go
  ORLET_LAYOUT    the form's layout, written by the build (build/tests/e2e/layout.json)
"""
import atexit
import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SKIP = 77   # CTest's SKIP_RETURN_CODE for these tests

try:
    from Xlib import X, Xatom
    from Xlib import display as xdisplay
    from Xlib import error as xerror
    from Xlib.protocol import event as xevent
    HAVE_XLIB = True
except ImportError:
    HAVE_XLIB = False

PROGRAM = os.environ.get('ORLET_PROGRAM', '')
KEEPER = os.environ.get('ORLET_KEEPER', '')
SKIN = os.environ.get('ORLET_SKIN', '')
OUT = os.environ.get('ORLET_E2E_OUT') or tempfile.gettempdir()
HERE = os.path.dirname(os.path.abspath(__file__))

WIDTH, HEIGHT = 655, 472
# Exit, a window-system close or a termination signal ends the program within 0.3 s on every
# desktop; a wait this long tells a hang or a wait on a deadline from a busy machine.
EXIT_BOUND = 1.0
# Once the keeper owns the clipboard, or the desktop has fetched its copy, Exit ends at once
# (30-120 ms in all, measured); a hand-over that misses that sits out a 300 ms bound instead. The
# fastest of a test's Exits is held to this, so one slow run on a busy machine passes.
EXIT_PROMPT = 0.2


# ---- Layout of the window, the one place the tests take coordinates from: (left, top, w, h).
# The build writes it from the program's own table (tools/layoutjson); ORLET_LAYOUT names the file.

def _layout():
    path = os.environ.get('ORLET_LAYOUT') or os.path.join(HERE, '..', '..', 'build', 'tests', 'e2e', 'layout.json')
    with open(path) as f:
        stored = json.load(f)
    if (stored['width'], stored['height']) != (WIDTH, HEIGHT):
        raise ValueError('%s: a %dx%d form, expected %dx%d' % (path, stored['width'], stored['height'], WIDTH, HEIGHT))
    return {name: tuple(rect) for name, rect in stored['controls'].items()}


LAYOUT = _layout()


def centre(name):
    left, top, w, h = LAYOUT[name]
    return left + w // 2, top + h // 2


def spin_half(name, up):
    """The middle of the up or down half of a spin button."""
    left, top, w, h = LAYOUT[name]
    return left + w // 2, top + (h // 4 if up else 3 * h // 4)


# ---- The skin picture, read independently of the program.

class Skin:
    def __init__(self, path):
        with open(path, 'rb') as f:
            data = f.read()
        if data[:2] != b'BM':
            raise ValueError('%s is not a BMP' % path)
        offset, = struct.unpack_from('<I', data, 10)
        self.width, height, _, bpp = struct.unpack_from('<iiHH', data, 18)
        if bpp != 24 or height <= 0:
            raise ValueError('expected a 24-bit bottom-up BMP, got %d bpp, height %d' % (bpp, height))
        self.height = height
        stride = (self.width * 3 + 3) & ~3
        key = data[offset:offset + 3]             # bottom-left: first pixel of the first stored row
        self.rows = []                            # top to bottom: list of [start, end) runs
        for y in range(height):
            row = data[offset + (height - 1 - y) * stride:][:self.width * 3]
            runs, start = [], None
            for x in range(self.width):
                inside = row[3 * x:3 * x + 3] != key
                if inside and start is None:
                    start = x
                elif not inside and start is not None:
                    runs.append((start, x))
                    start = None
            if start is not None:
                runs.append((start, self.width))
            self.rows.append(runs)

    def runs(self):
        return {(y, a, b) for y, runs in enumerate(self.rows) for a, b in runs}

    def inside(self, x, y):
        return 0 <= y < self.height and any(a <= x < b for a, b in self.rows[y])


_skins = {}


def skin():
    """The skin picture, read once per test run."""
    if SKIN not in _skins:
        _skins[SKIN] = Skin(SKIN)
    return _skins[SKIN]


def rects_to_runs(rects):
    """X SHAPE rectangles as the set of maximal (row, start, end) runs they cover."""
    rows = {}
    for x, y, w, h in rects:
        for row in range(y, y + h):
            rows.setdefault(row, []).append((x, x + w))
    runs = set()
    for row, spans in rows.items():
        spans.sort()
        cur_a, cur_b = spans[0]
        for a, b in spans[1:]:
            if a <= cur_b:
                cur_b = max(cur_b, b)
            else:
                runs.add((row, cur_a, cur_b))
                cur_a, cur_b = a, b
        runs.add((row, cur_a, cur_b))
    return runs


def bare_point(skin, near):
    """A point of the skin background near `near`: well inside the outline and off every control."""
    margin = 6
    def bare(x, y):
        for dx in (-margin, 0, margin):
            for dy in (-margin, 0, margin):
                if not skin.inside(x + dx, y + dy):
                    return False
        return all(not (l - margin <= x < l + w + margin and t - margin <= y < t + h + margin)
                   for l, t, w, h in LAYOUT.values())
    x0, y0 = near
    for r in range(0, 60):
        for x, y in ((x0 + r, y0), (x0 - r, y0), (x0, y0 + r), (x0, y0 - r)):
            if bare(x, y):
                return x, y
    raise AssertionError('no bare background near %r' % (near,))


def key_point(picture, near, margin=8):
    """A point of the skin's key colour near `near`, with key colour all around it: outside the
    outline, so a press there belongs to whatever lies behind the window."""
    def clear(x, y):
        return (margin <= x < picture.width - margin and margin <= y < picture.height - margin
                and not any(picture.inside(x + dx, y + dy)
                            for dx in range(-margin, margin + 1, 2)
                            for dy in range(-margin, margin + 1, 2)))
    x0, y0 = near
    for r in range(0, 80):
        for x, y in ((x0 + r, y0), (x0 - r, y0), (x0, y0 + r), (x0, y0 - r)):
            if clear(x, y):
                return x, y
    raise AssertionError('no key colour near %r' % (near,))


# ---- Small helpers.

def end_process(process, grace=5):
    """Asks a process to end (SIGTERM), and kills it after `grace` seconds if it has not."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def where_threads_wait(pid):
    """What each thread of a live process is in, as its name and the system call it waits in
    (number and arguments, from /proc): tells a hang in poll() on a connection from a thread join."""
    found = []
    try:
        for tid in sorted(os.listdir('/proc/%d/task' % pid), key=int):
            try:
                with open('/proc/%d/task/%s/comm' % (pid, tid)) as f:
                    name = f.read().strip()
                with open('/proc/%d/task/%s/syscall' % (pid, tid)) as f:
                    call = f.read().split()
            except OSError:
                continue
            found.append('%s: %s' % (name, ' '.join(call[:3])))
    except OSError:
        pass
    return '; '.join(found) or 'no threads'


def poll(fn, timeout, interval=0.02):
    """Calls fn until it returns something true or timeout seconds pass; returns the last result."""
    end = time.monotonic() + timeout
    while True:
        result = fn()
        if result or time.monotonic() >= end:
            return result
        time.sleep(interval)


def missing_prerequisites():
    missing = [tool for tool in ('Xvfb', 'xdotool', 'xclip') if not shutil.which(tool)]
    if not HAVE_XLIB:
        missing.append('python3-xlib (for %s)' % sys.executable)
    for name, path in (('ORLET_PROGRAM', PROGRAM), ('ORLET_KEEPER', KEEPER), ('ORLET_SKIN', SKIN)):
        if not path or not os.path.exists(path):
            missing.append('%s=%r' % (name, path))
    return missing


def main():
    missing = missing_prerequisites()
    if missing:
        print('skipped, missing: ' + ', '.join(missing))
        sys.exit(SKIP)
    os.makedirs(OUT, exist_ok=True)
    unittest.main(verbosity=2)


# ---- The X server and the processes on it.

class XSession:
    """A private Xvfb on a free display, with what a test needs to see and touch on it."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.log = open(os.path.join(OUT, 'xvfb.log'), 'ab')
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '1280x1024x24',
             '-nolisten', 'tcp', '-noreset'],
            pass_fds=(write_fd,), stdout=self.log, stderr=self.log)
        os.close(write_fd)
        number = b''
        end = time.monotonic() + 15
        while not number.endswith(b'\n') and time.monotonic() < end:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            self.server.kill()
            raise RuntimeError('Xvfb did not report a display')
        self.name = ':' + number.decode().strip()
        self.env = dict(os.environ)
        for var in ('QT_QPA_PLATFORM', 'WAYLAND_DISPLAY', 'XDG_SESSION_TYPE', 'DBUS_SESSION_BUS_ADDRESS'):
            self.env.pop(var, None)
        self.runtime = tempfile.mkdtemp(prefix='orlet-e2e-run-')
        os.chmod(self.runtime, 0o700)
        self.env.update(DISPLAY=self.name, XDG_RUNTIME_DIR=self.runtime,
                        PULSE_SERVER='unix:' + os.path.join(self.runtime, 'no-pulse-here'))
        self.d = xdisplay.Display(self.name)
        self.root = self.d.screen().root
        self.atom = self.d.intern_atom
        self.clipboard = self.atom('CLIPBOARD')
        self.owners = []       # clipboard owner processes that we started
        atexit.register(self.close)   # no server left behind when a run dies half-way
        self.our_owners = set()   # the windows through which they own it
        self._reader = None       # the window through which convert() reads

    def close(self):
        if self.server.poll() is not None:
            return
        self.d.close()
        end_process(self.server)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    # -- input, as a person gives it

    def xdotool(self, *args):
        subprocess.run(['xdotool'] + [str(a) for a in args], env=self.env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL)

    def click(self, x, y, button=1):
        self.xdotool('mousemove', x, y, 'click', button)

    def type(self, text):
        self.xdotool('type', '--delay', 25, '--', text)

    def key(self, *keys):
        self.xdotool('key', '--delay', 25, *keys)

    def screenshot(self, name):
        path = os.path.join(OUT, name + '.png')
        if shutil.which('import'):
            subprocess.run(['import', '-display', self.name, '-window', 'root',
                            '-crop', '%dx%d+0+0' % (WIDTH + 120, HEIGHT + 120), path],
                           timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return path
        return None

    # -- windows

    def windows(self, pid=None):
        """The top-level windows that are on screen, optionally only those of one process."""
        found = []
        for w in self.root.query_tree().children:
            try:
                attrs = w.get_attributes()
                if attrs.map_state != X.IsViewable:
                    continue
                if pid is not None:
                    prop = w.get_full_property(self.atom('_NET_WM_PID'), Xatom.CARDINAL)
                    if not prop or prop.value[0] != pid:
                        continue
                g = w.get_geometry()
                found.append({'window': w, 'id': w.id, 'name': w.get_wm_name(),
                              'class': w.get_wm_class(), 'override': bool(attrs.override_redirect),
                              'x': g.x, 'y': g.y, 'w': g.width, 'h': g.height})
            except xerror.BadWindow:
                continue    # gone while we looked
        return found

    def geometry(self, window):
        g = window.get_geometry()
        return g.x, g.y, g.width, g.height

    # -- clipboard

    def owner(self, selection=None):
        owner = self.d.get_selection_owner(selection or self.clipboard)
        return getattr(owner, 'id', owner)      # python-xlib gives a bare 0 for no owner

    def clear_clipboard(self):
        """Leaves the clipboard with no owner at all, as on a fresh display."""
        nobody = self.d.create_resource_object('window', X.NONE)
        nobody.set_selection_owner(self.clipboard, X.CurrentTime)
        self.d.sync()

    def set_clipboard(self, data, target=None, selection='clipboard'):
        """Another program (xclip) takes the clipboard, or with selection='primary' the selection
        that a middle click pastes, with these bytes; returns once it owns it."""
        atom = self.atom(selection.upper())
        before = self.owner(atom)
        with tempfile.NamedTemporaryFile(dir=self.runtime, delete=False) as f:
            f.write(data)
        args = ['xclip', '-quiet', '-i', '-selection', selection]
        if target:
            args += ['-t', target]
        p = subprocess.Popen(args + [f.name], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.owners.append(p)
        owned = poll(lambda: self.owner(atom) not in (before, X.NONE), 30)
        os.unlink(f.name)
        if not owned:
            raise AssertionError('xclip did not take the %s selection' % selection)
        if atom == self.clipboard:
            self.our_owners.add(self.owner())
        return p

    def silent_owner(self):
        """An owner that lists text among its targets and never delivers it."""
        return self.hostile_owner('silent')

    def hostile_owner(self, mode, selection='CLIPBOARD'):
        """An owner of the clipboard (or of the PRIMARY selection) that misbehaves as
        hostile_owner.py's `mode` says."""
        return self._owner_script('hostile_owner.py', mode, selection)

    def _owner_script(self, script, *args):
        p = subprocess.Popen([sys.executable, os.path.join(HERE, script)] + list(args), env=self.env,
                             stdout=subprocess.PIPE)
        self.owners.append(p)
        line = p.stdout.readline()
        if line.strip() != b'ready':
            raise AssertionError('%s %s failed to start: %r' % (script, ' '.join(args), line))
        if 'PRIMARY' not in args:
            self.our_owners.add(self.owner())
        return p

    def mute_manager(self):
        """A clipboard manager that never answers."""
        p = subprocess.Popen([sys.executable, os.path.join(HERE, 'mute_manager.py')], env=self.env,
                             stdout=subprocess.PIPE)
        self.owners.append(p)
        line = p.stdout.readline()
        if line.strip() != b'ready':
            raise AssertionError('mute manager failed to start: %r' % line)
        return p

    def clipboard_manager(self):
        """A real clipboard manager (xfce4-clipman), or None where it is not installed. Returns once it
        owns CLIPBOARD_MANAGER."""
        if not shutil.which('xfce4-clipman'):
            return None
        manager = self.atom('CLIPBOARD_MANAGER')
        # As a desktop session starts it, with a session bus: from 1.6.6 (Debian 13) it takes
        # CLIPBOARD_MANAGER only once its settings (Xfconf, over D-Bus) are up. In a group of its
        # own, so that stop_owners ends the bus and the settings daemon with it.
        command = ['xfce4-clipman']
        if shutil.which('dbus-run-session'):
            command = ['dbus-run-session', '--'] + command
        p = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        self.owners.append(p)
        if not poll(lambda: getattr(self.d.get_selection_owner(manager), 'id', 0) != X.NONE, 30):
            raise AssertionError('xfce4-clipman did not take CLIPBOARD_MANAGER')
        return p

    def convert(self, target, timeout=5):
        """Asks the clipboard's owner for one target, as a reader does; returns (type name, bytes
        or atom names), or None when the owner refuses."""
        if self._reader is None:
            self._reader = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                                   event_mask=X.PropertyChangeMask)
        prop = self.atom('_ORLET_E2E_READ')
        self._reader.convert_selection(self.clipboard, self.atom(target), prop, X.CurrentTime)
        self.d.flush()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type != X.SelectionNotify or e.requestor.id != self._reader.id:
                    continue
                if e.property == X.NONE:
                    return None
                reply = self._reader.get_full_property(prop, X.AnyPropertyType)
                self._reader.delete_property(prop)
                kind = self.d.get_atom_name(reply.property_type)
                if kind == 'ATOM':
                    return kind, [self.d.get_atom_name(a) for a in reply.value]
                value = reply.value
                return kind, value if isinstance(value, bytes) else value.encode('latin-1')
            time.sleep(0.01)
        raise AssertionError('no answer to a request for %s' % target)

    @staticmethod
    def first_request(owner, timeout=10):
        """When (time.monotonic()) an owner script got its first request, or None if none came."""
        ready, _, _ = select.select([owner.stdout], [], [], timeout)
        line = owner.stdout.readline() if ready else b''
        return float(line.split()[1]) if line.startswith(b'request ') else None

    def get_clipboard(self, timeout=10):
        """The clipboard's text as xclip reads it, or None when there is none."""
        try:
            r = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], env=self.env,
                               capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout.decode('utf-8', 'replace') if r.returncode == 0 else None

    # -- processes that the program leaves behind

    def keepers(self):
        """Live keeper processes on this display."""
        target = os.path.realpath(KEEPER)
        pids = []
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                exe = os.readlink('/proc/%s/exe' % entry)
                if exe.removesuffix(' (deleted)') != target or not alive(int(entry)):
                    continue
                with open('/proc/%s/environ' % entry, 'rb') as f:
                    if b'DISPLAY=' + self.name.encode() + b'\0' in f.read() + b'\0':
                        pids.append(int(entry))
            except OSError:
                continue
        return pids


    def stop_owners(self):
        """Ends the clipboard owners and managers that a test started."""
        for p in self.owners:
            if p.poll() is None:
                if os.getpgid(p.pid) == p.pid:   # a group of its own: all of it
                    os.killpg(p.pid, signal.SIGKILL)
                else:
                    p.kill()
                p.wait()
            if p.stdout:
                p.stdout.close()
        self.owners = []

    def kill_keepers(self):
        for pid in self.keepers():
            os.kill(pid, signal.SIGKILL)


def alive(pid):
    """True while the process runs; a zombie that nobody reaps has ended."""
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rsplit(')', 1)[1].split()[0] not in ('Z', 'X')
    except OSError:
        return False


class Orlet:
    """One run of the program."""

    def __init__(self, session, args=(), name='orlet', program=None):
        self.session = session
        self.out = open(os.path.join(OUT, name + '.log'), 'wb')
        self.started = time.monotonic()
        self.proc = subprocess.Popen([program or PROGRAM] + list(args), env=session.env,
                                     stdout=self.out, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
        self.pid = self.proc.pid
        self.main = None

    def windows(self):
        return self.session.windows(self.pid)

    def main_window(self):
        for w in self.windows():
            if not w['override'] and (w['w'], w['h']) == (WIDTH, HEIGHT):
                return w
        return None

    def wait_main(self, timeout=20):
        """Waits until the main window is on screen; returns the seconds from start."""
        self.main = poll(lambda: self.main_window() if self.proc.poll() is None else 'ended', timeout)
        if not self.main or self.main == 'ended':
            raise AssertionError('no main window (exit code %r, windows %r)'
                                 % (self.proc.poll(), self.windows()))
        return time.monotonic() - self.started

    def boxes(self):
        """Windows of the program that are neither the main window nor popups: error boxes."""
        main_id = self.main['id'] if self.main else None
        return [w for w in self.windows()
                if not w['override'] and w['id'] != main_id and (w['w'], w['h']) != (WIDTH, HEIGHT)]

    def at(self, name):
        x, y = centre(name)
        return self.main['x'] + x, self.main['y'] + y

    def click(self, name, button=1):
        self.session.click(*self.at(name), button=button)

    def click_spin(self, name, up):
        x, y = spin_half(name, up)
        self.session.click(self.main['x'] + x, self.main['y'] + y)

    def copy_value(self):
        """Clicks Copy and returns what the clipboard then holds.

        Copy is seen as the clipboard changing owner, so the program must not own it already; a
        clipboard that one of our own owners holds is left alone, since an earlier Paste that the
        program has not handled yet may still read it."""
        if self.session.owner() not in self.session.our_owners | {0}:
            self.session.set_clipboard(b'e2e-before-copy')
        before = self.session.owner()
        self.click('btnCopy')
        if not poll(lambda: self.session.owner() != before, 10):
            held = self.session.get_clipboard()
            raise AssertionError('Copy did not take the clipboard; it holds %r'
                                 % (held if held is None or len(held) < 80 else held[:80] + '...'))
        text = self.session.get_clipboard()
        if text is None:
            raise AssertionError('Copy took the clipboard but delivers no text')
        return text

    def vm_hwm_kib(self):
        with open('/proc/%d/status' % self.pid) as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
        return None

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def log_tail(self, n=2000):
        if not self.out.closed:
            self.out.flush()
        with open(self.out.name, 'rb') as f:
            return f.read()[-n:].decode('utf-8', 'replace')

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        self.out.close()


def send_close(session, window):
    """The window system's close command (what a window manager sends for Alt+F4)."""
    protocols = session.atom('WM_PROTOCOLS')
    message = xevent.ClientMessage(window=window, client_type=protocols,
                                   data=(32, [session.atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    session.d.flush()


class MuteServer:
    """A sound server's socket that accepts every connection and never says a word."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix='orlet-e2e-mute-')
        path = os.path.join(self.dir, 'native')
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(path)
        self.socket.listen(16)
        self.address = 'unix:' + path
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.held.append(connection)

    def close(self):
        self.socket.close()
        for connection in self.held:
            connection.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# ---- Test base: one Xvfb per test module, programs and stray owners cleaned up after every test.

SESSION = None


def setUpModule():
    global SESSION
    SESSION = XSession()


def tearDownModule():
    global SESSION
    if SESSION:
        SESSION.close()
        SESSION = None


class E2ETest(unittest.TestCase):
    def setUp(self):
        self.x = SESSION
        self.runs = []
        self.x.clear_clipboard()
        result = self._outcome.result
        self._problems = len(result.failures) + len(result.errors)

    def error_box(self, app, timeout):
        """Waits for the one error box and checks what X tells about it. Its text cannot be read
        from outside; the screenshot saved here shows it."""
        boxes = poll(app.boxes, timeout)
        self.assertTrue(boxes, 'no error box; windows %r, exit code %r' % (app.windows(), app.proc.poll()))
        self.assertEqual(len(boxes), 1, 'boxes: %r' % boxes)
        box = boxes[0]
        self.assertEqual(box['name'], 'Orlet')
        kind = box['window'].get_full_property(self.x.atom('_NET_WM_WINDOW_TYPE'), Xatom.ATOM)
        self.assertIn(self.x.atom('_NET_WM_WINDOW_TYPE_DIALOG'), list(kind.value) if kind else [])
        return box

    def press_ok(self, box):
        # Return on the focused box is its OK; the pointer goes there too, for a focus that follows it.
        self.x.xdotool('mousemove', box['x'] + box['w'] // 2, box['y'] + 5)
        self.x.key('Return')

    def start(self, args=(), name=None):
        run = Orlet(self.x, args, name or self.id().rsplit('.', 1)[-1] + '-%d' % len(self.runs))
        self.runs.append(run)
        return run

    def tearDown(self):
        result = self._outcome.result
        failed = len(result.failures) + len(result.errors) > self._problems
        if failed:
            shot = self.x.screenshot('failed-' + self.id().rsplit('.', 1)[-1])
            print('\n--- seen at failure: windows %r' % [(w['name'], w['x'], w['y'], w['w'], w['h'],
                                                         w['override']) for w in self.x.windows()])
            if shot:
                print('--- screenshot: ' + shot)
            for run in self.runs:
                print('--- output of pid %d (exit %r):\n%s' % (run.pid, run.proc.poll(), run.log_tail()))
        for run in self.runs:
            run.stop()
        self.x.kill_keepers()
        self.x.stop_owners()
