"""The real program on a Wayland desktop without data-control: a private headless mutter, on a
private session bus, driven by keyboard through its RemoteDesktop interface. No process can keep
the clipboard there; the desktop takes its own copy if the program stays long enough.

Screenshots come from a ScreenCast of the monitor in the same session, through PipeWire, as one
raw frame; the pointer is placed in that cast's coordinates. A plain window that reports its
presses (ORLET_PRESS_RECORDER) lies behind the program for the test of presses outside its shape.

Other programs own the clipboard through focus_owner (ORLET_FOCUS_OWNER), which takes the focus for
a moment to set it; the program's own log from libwayland (WAYLAND_DEBUG) tells when it opens its
error box, when it copies, and when it has the keyboard focus again, which keys wait for.

Skips (exit 77) when mutter, dbus-daemon, wl-paste or python3-dbus is missing; the screenshot test
alone skips without PipeWire and GStreamer's tools, the owners' tests without focus_owner.
"""
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from orlet_e2e import EXIT_BOUND, EXIT_PROMPT, OUT, PROGRAM, SKIP, bare_point, centre, end_process, key_point, skin

RECORDER = os.environ.get('ORLET_PRESS_RECORDER', '')
FOCUS_OWNER = os.environ.get('ORLET_FOCUS_OWNER', '')

try:
    import dbus
    HAVE_DBUS = True
except ImportError:
    HAVE_DBUS = False

TOOLS = ('/usr/bin/mutter', '/usr/bin/dbus-daemon', '/usr/bin/wl-paste', '/usr/bin/timeout')
SCREEN_TOOLS = ('/usr/bin/pipewire', '/usr/bin/wireplumber', '/usr/bin/pw-dump', '/usr/bin/gst-launch-1.0')
SCREEN = (1280, 800)
# evdev key and button codes
TAB, SPACE, LEFT_SHIFT = 15, 57, 42
BTN_LEFT = 0x110
GOAL = 1.0                          # seconds that a read of the clipboard may hold the program at most
MIB = 1024 * 1024
MEMORY_MARGIN_KIB = 64 * 1024       # what the largest text may add to the program's peak memory


def missing_prerequisites():
    missing = [tool for tool in TOOLS if not os.access(tool, os.X_OK)]
    if not HAVE_DBUS:
        missing.append('python3-dbus')
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        missing.append('the program (ORLET_PROGRAM)')
    return missing


class Frame:
    """One RGB frame of the whole monitor."""

    def __init__(self, data):
        width, height = SCREEN
        if len(data) != width * height * 3:
            raise AssertionError('a frame of %d bytes, not %dx%d RGB' % (len(data), width, height))
        self.data = data

    def row(self, y):
        return self.data[3 * SCREEN[0] * y:3 * SCREEN[0] * (y + 1)]

    def pixel(self, x, y):
        at = 3 * (SCREEN[0] * y + x)
        return tuple(self.data[at:at + 3])

    def save(self, name):
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(b'P6 %d %d 255\n' % SCREEN + self.data)


# The desktop's gradient is dithered afresh in some frames, by one step here and there: a pixel
# counts as drawn over when a channel moved further than this.
DITHER = 8


def differs(a, b):
    return any(abs(p - q) > DITHER for p, q in zip(a, b))


def changed_box(before, after):
    """(left, top, right, bottom), exclusive, of the pixels drawn over; None if none were."""
    rows = [y for y in range(SCREEN[1]) if before.row(y) != after.row(y)
            and any(differs(before.pixel(x, y), after.pixel(x, y)) for x in range(0, SCREEN[0]))]
    if not rows:
        return None
    columns = [x for x in range(SCREEN[0])
               if any(differs(before.pixel(x, y), after.pixel(x, y)) for y in range(rows[0], rows[-1] + 1))]
    return columns[0], rows[0], columns[-1] + 1, rows[-1] + 1


class Mutter:
    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix='orlet-mutter-')
        os.chmod(self.runtime, 0o700)
        self.env = {'PATH': '/usr/bin:/bin', 'HOME': self.runtime, 'XDG_RUNTIME_DIR': self.runtime,
                    'LANG': 'C.UTF-8'}
        os.makedirs(OUT, exist_ok=True)
        self.log = open(os.path.join(OUT, 'mutter.log'), 'w')
        self.bus_daemon = subprocess.Popen(
            ['/usr/bin/dbus-daemon', '--session', '--nofork', '--print-address=1'], env=self.env,
            stdout=subprocess.PIPE, stderr=self.log)
        address = self.bus_daemon.stdout.readline().decode().strip()
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address
        # PipeWire carries the screen cast that screenshots are taken from.
        self.media = []
        self.can_screenshot = all(os.access(tool, os.X_OK) for tool in SCREEN_TOOLS)
        if self.can_screenshot:
            self.media.append(subprocess.Popen(['/usr/bin/pipewire'], env=self.env, stdout=self.log,
                                               stderr=self.log))
            time.sleep(0.3)
            self.media.append(subprocess.Popen(['/usr/bin/wireplumber'], env=self.env, stdout=self.log,
                                               stderr=self.log))
        self.mutter = subprocess.Popen(
            ['/usr/bin/mutter', '--headless', '--wayland', '--no-x11', '--virtual-monitor',
             '%dx%d' % SCREEN, '--wayland-display=orlet-mutter'], env=self.env, stdout=self.log,
            stderr=self.log)
        self.env.update(WAYLAND_DISPLAY='orlet-mutter', QT_QPA_PLATFORM='wayland')
        self.bus = dbus.bus.BusConnection(address)
        end = time.monotonic() + 20
        while not self.bus.name_has_owner('org.gnome.Mutter.RemoteDesktop'):
            if time.monotonic() > end or self.mutter.poll() is not None:
                self.stop()
                raise RuntimeError('mutter did not start; see mutter.log')
            time.sleep(0.1)
        desktop = self.bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop')
        path = desktop.CreateSession(dbus_interface='org.gnome.Mutter.RemoteDesktop')
        remote = self.bus.get_object('org.gnome.Mutter.RemoteDesktop', path)
        self.session = dbus.Interface(remote, 'org.gnome.Mutter.RemoteDesktop.Session')
        # A cast of the monitor in the same session: screenshots come from it, and the pointer is
        # placed in its coordinates, which are the screen's.
        self.stream = None
        if self.can_screenshot:
            session_id = remote.Get('org.gnome.Mutter.RemoteDesktop.Session', 'SessionId',
                                    dbus_interface='org.freedesktop.DBus.Properties')
            cast = self.bus.get_object('org.gnome.Mutter.ScreenCast', '/org/gnome/Mutter/ScreenCast')
            cast_path = cast.CreateSession(dbus.Dictionary({'remote-desktop-session-id': session_id},
                                                           signature='sv'),
                                           dbus_interface='org.gnome.Mutter.ScreenCast')
            cast_session = dbus.Interface(self.bus.get_object('org.gnome.Mutter.ScreenCast', cast_path),
                                          'org.gnome.Mutter.ScreenCast.Session')
            self.stream = cast_session.RecordMonitor('', dbus.Dictionary({}, signature='sv'))
        self.session.Start()
        # The seat has a keyboard once the session has sent something.
        self.key(LEFT_SHIFT)
        time.sleep(1)

    def key(self, code, shift=False):
        if shift:
            self.session.NotifyKeyboardKeycode(LEFT_SHIFT, True)
        self.session.NotifyKeyboardKeycode(code, True)
        self.session.NotifyKeyboardKeycode(code, False)
        if shift:
            self.session.NotifyKeyboardKeycode(LEFT_SHIFT, False)

    def press(self, x, y, button=BTN_LEFT):
        """A press and release of a pointer button at a point of the screen."""
        self.session.NotifyPointerMotionAbsolute(self.stream, float(x), float(y))
        time.sleep(0.05)
        self.session.NotifyPointerButton(button, True)
        self.session.NotifyPointerButton(button, False)

    def screenshot(self):
        """The monitor as one frame of the session's screen cast."""
        node = None
        end = time.monotonic() + 10
        while node is None and time.monotonic() < end:
            dump = subprocess.run(['/usr/bin/pw-dump'], env=self.env, capture_output=True, timeout=10).stdout
            for item in json.loads(dump or b'[]'):
                props = (item.get('info') or {}).get('props') or {}
                if props.get('node.name') == 'mutter' and props.get('media.class') == 'Stream/Output/Video':
                    node = item['id']
            if node is None:
                time.sleep(0.1)
        if node is None:
            raise AssertionError('mutter offered no screen cast stream; see mutter.log')
        raw = os.path.join(self.runtime, 'frame.rgb')
        subprocess.run(['/usr/bin/gst-launch-1.0', '-q', 'pipewiresrc', 'path=%d' % node, 'num-buffers=1', '!',
                        'videoconvert', '!', 'video/x-raw,format=RGB', '!', 'filesink', 'location=' + raw],
                       env=self.env, check=True, timeout=20, stdout=self.log, stderr=self.log)
        with open(raw, 'rb') as f:
            return Frame(f.read())

    def still_screenshot(self, tries=6):
        """A frame the screen has come to rest in: two in a row alike. A single frame can still show
        a window of an earlier case going, which is no drawing of the program under test."""
        last = self.screenshot()
        for _ in range(tries - 1):
            time.sleep(0.2)
            frame = self.screenshot()
            if frame.data == last.data:
                return frame
            last = frame
        raise AssertionError('the screen did not come to rest in %d frames' % tries)

    def paste(self):
        result = subprocess.run(['/usr/bin/timeout', '5', '/usr/bin/wl-paste', '-n'], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout.decode() if result.returncode == 0 else None

    def stop(self):
        for process in [self.mutter] + self.media + [self.bus_daemon]:
            end_process(process)
        self.bus_daemon.stdout.close()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


# Lines of libwayland's log; it names an object interface@id before 1.22 and interface#id since.
OPENED = re.compile(rb' -> xdg_surface[@#]\d+\.get_toplevel\(')
CLOSED = re.compile(rb' -> xdg_toplevel[@#]\d+\.destroy\(\)')
COPIED = re.compile(rb' -> wl_data_device[@#]\d+\.set_selection\(')
FOCUS = re.compile(rb'\] (?:\{[^}]*\} )?wl_keyboard[@#]\d+\.(enter|leave)\(')


class Program:
    """The program, started with libwayland's log on stderr: the windows it opens (a second one is
    the error box), closes, each time it sets the clipboard (Copy), and the keyboard focus it gets
    and loses, timed as they come."""

    def __init__(self):
        env = dict(MUTTER.env, WAYLAND_DEBUG='client')
        self.proc = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.opened, self.closed, self.copies = [], [], []
        self.focus = []     # (time, entered)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        # Read to the end, so that the log never fills the pipe and holds the program.
        for line in self.proc.stderr:
            now = time.monotonic()
            if OPENED.search(line):
                self.opened.append(now)
            elif CLOSED.search(line):
                self.closed.append(now)
            elif COPIED.search(line):
                self.copies.append(now)
            else:
                focus = FOCUS.search(line)
                if focus:
                    self.focus.append((now, focus.group(1) == b'enter'))

    def focused_since(self, start, timeout=3):
        """Waits until one of the program's windows got the keyboard at or after start and still has
        it: keys sent then reach it. False if that did not come within timeout seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            focus = list(self.focus)
            if focus and focus[-1][1] and focus[-1][0] >= start:
                return True
            time.sleep(0.01)
        return False

    def boxes(self):
        return len(self.opened) - 1 - len(self.closed)

    def vm_hwm_kib(self):
        with open('/proc/%d/status' % self.proc.pid) as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
        return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(5)
        self.proc.stderr.close()


def first_after(times, start, timeout):
    """The first of the times at or after start, waited for up to timeout seconds; None if none came."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        later = [t for t in times if t >= start]
        if later:
            return later[0]
        time.sleep(0.01)
    return None


MUTTER = None


def setUpModule():
    global MUTTER
    MUTTER = Mutter()


def tearDownModule():
    if MUTTER:
        MUTTER.stop()


class MutterTest(unittest.TestCase):
    def test_exit_leaves_the_value_and_the_next_start_reads_it(self):
        # Each run: Not, Copy, then Exit, by keyboard from the first tab stop (Paste, Copy, Exit,
        # Not); what Copy put on the clipboard is read while the program runs.
        # The first starts from an empty clipboard: -1 stays after it. The second starts with that
        # -1, which the desktop hands over only at the focus: 0 stays after it.
        exits = []
        for run, after in enumerate(('-1', '0')):
            with self.subTest(run=run):
                program = subprocess.Popen([PROGRAM], env=MUTTER.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                try:
                    time.sleep(3)   # shown, focused, and the clipboard handed over
                    for _ in range(3):
                        MUTTER.key(TAB)
                        time.sleep(0.15)
                    MUTTER.key(SPACE)                 # Not
                    time.sleep(0.15)
                    for _ in range(2):
                        MUTTER.key(TAB, shift=True)
                        time.sleep(0.15)
                    MUTTER.key(SPACE)                 # Copy
                    time.sleep(0.3)
                    self.assertEqual(MUTTER.paste(), after)
                    time.sleep(0.5)                   # the focus back from wl-paste's window
                    MUTTER.key(TAB)
                    time.sleep(0.15)
                    MUTTER.key(SPACE)                 # Exit
                    pressed = time.monotonic()
                    self.assertEqual(program.wait(EXIT_BOUND), 0)
                    exits.append(time.monotonic() - pressed)
                    print('Exit took %.3f s' % exits[-1], file=sys.stderr)
                finally:
                    if program.poll() is None:
                        program.kill()
                        program.wait()
                self.assertEqual(MUTTER.paste(), after)
        # No keeper can hold the value here: Exit ends as soon as the desktop has fetched it.
        self.assertLess(min(exits), EXIT_PROMPT, 'every Exit waited: %r' % exits)

    # ---- Owners that make the clipboard hard to read: each read ends within its deadline, as on X11.

    def owner(self, *how):
        """A clipboard owner (focus_owner) that answers as told; once it has set the selection and its
        window has gone, the focus is back on the running program's window."""
        launched = time.monotonic()
        owner = subprocess.Popen([FOCUS_OWNER] + list(how), env=MUTTER.env, stdout=subprocess.PIPE,
                                 stderr=MUTTER.log)
        self.owners.append(owner)
        # mutter asks for the text at once, for a copy of its own: "request" may come first, in the
        # same read as "ready". The pipe is read unbuffered, or select would miss what a buffered
        # reader already holds.
        lines, pending, end = [], b'', time.monotonic() + 10
        while b'ready' not in lines:
            ready, _, _ = select.select([owner.stdout], [], [], max(end - time.monotonic(), 0))
            chunk = os.read(owner.stdout.fileno(), 4096) if ready else b''
            if not chunk:
                break
            *done, pending = (pending + chunk).split(b'\n')
            lines += [line.strip() for line in done]
        self.assertIn(b'ready', lines, 'the owner set no selection')
        running = [program for program in self.programs if program.proc.poll() is None]
        if running:
            self.assertTrue(running[-1].focused_since(launched), 'the focus did not come back')
        return owner

    def started(self, text):
        """The program, started with text on the clipboard, once the start value is in and the wait
        for it over."""
        self.owner('text', text)
        program = Program()
        self.programs.append(program)
        time.sleep(4)
        self.assertEqual(program.boxes(), 0, 'an error box at start')
        return program

    def setUp(self):
        self.owners, self.programs = [], []
        if not (FOCUS_OWNER and os.access(FOCUS_OWNER, os.X_OK)) and self._testMethodName.startswith('test_hostile'):
            self.skipTest('no clipboard owner (ORLET_FOCUS_OWNER)')

    def tearDown(self):
        for program in self.programs:
            program.stop()
        for owner in self.owners:
            end_process(owner)
            owner.stdout.close()

    def copy_and_exit(self, program):
        """Copy, then Exit, by keyboard from the first tab stop (Paste); what Copy put on the clipboard,
        read while the program runs."""
        MUTTER.key(TAB)
        time.sleep(0.15)
        MUTTER.key(SPACE)   # Copy
        time.sleep(0.3)
        pasting = time.monotonic()
        copied = MUTTER.paste()
        # wl-paste takes the focus with a window of its own for a moment.
        self.assertTrue(program.focused_since(pasting), 'the focus did not come back from wl-paste')
        MUTTER.key(TAB)
        time.sleep(0.15)
        MUTTER.key(SPACE)   # Exit
        self.assertEqual(program.proc.wait(EXIT_BOUND), 0)
        return copied

    def test_hostile_empty_text_is_0_at_start_and_on_paste(self):
        with self.subTest('at start'):
            program = self.started('')
            self.assertEqual(self.copy_and_exit(program), '0')
        with self.subTest('on Paste'):
            program = self.started('5')
            self.owner('text', '')
            MUTTER.key(SPACE)   # Paste
            time.sleep(1)
            self.assertEqual(program.boxes(), 0, 'an error box on Paste')
            self.assertEqual(self.copy_and_exit(program), '0')

    def test_hostile_owners_that_do_not_finish_fail_the_paste_within_a_second(self):
        # (owner, how it answers)
        cases = [('never writes', ('never',)), ('a byte every 0.9 s', ('drip',))]
        for name, how in cases:
            with self.subTest(name):
                program = self.started('7')
                self.owner(*how)
                pressed = time.monotonic()
                MUTTER.key(SPACE)   # Paste
                boxed = first_after(program.opened, pressed, 3 * GOAL)
                self.assertIsNotNone(boxed, 'no error box within %.1f s' % (3 * GOAL))
                print('%s: Paste to error box %.0f ms' % (name, (boxed - pressed) * 1000), file=sys.stderr)
                self.assertLess(boxed - pressed, GOAL)
                self.assertTrue(program.focused_since(boxed), 'the box never got the focus')
                MUTTER.key(SPACE)   # the box's OK
                closed = first_after(program.closed, boxed, 3)
                self.assertIsNotNone(closed, 'the box stays')
                self.assertTrue(program.focused_since(closed), 'the focus did not come back from the box')
                # The failed read changed nothing, and the window still answers.
                self.assertEqual(self.copy_and_exit(program), '7')

    def test_hostile_100_mb_text_costs_little_memory_and_is_answered_within_a_second(self):
        program = self.started('7')
        before = program.vm_hwm_kib()
        self.owner('huge', str(100 * MIB))   # 255 and 100 MB of NULs: the text ends at the first
        pressed = time.monotonic()
        MUTTER.key(SPACE)   # Paste
        MUTTER.key(TAB)
        MUTTER.key(SPACE)   # Copy, run once Paste is over
        copied = first_after(program.copies, pressed, 10)
        self.assertIsNotNone(copied, 'Copy never came')
        grown = program.vm_hwm_kib() - before
        print('100 MB: Paste to Copy %.0f ms, VmHWM %+.0f MiB' % ((copied - pressed) * 1000, grown / 1024),
              file=sys.stderr)
        self.assertLess(copied - pressed, GOAL)
        self.assertLess(grown, MEMORY_MARGIN_KIB)
        self.assertEqual(MUTTER.paste(), '255')
        self.assertEqual(program.boxes(), 0)

    def test_hostile_an_owner_offering_5000_types_is_read(self):
        # Only the text types are asked for; every offered type still reaches the program's
        # connection, twice (Qt's data device and ours), and must cost it neither the connection
        # nor the read.
        program = self.started('7')
        self.owner('text', '-77', '5000')
        MUTTER.key(SPACE)   # Paste
        time.sleep(1)
        self.assertIsNone(program.proc.poll(), 'the program ended')
        self.assertEqual(program.boxes(), 0, 'an error box on Paste')
        self.assertEqual(self.copy_and_exit(program), '-77')

    def window_origin(self, before, after):
        """Where the program's window lies, which mutter chooses: the screen changed exactly over the
        skin's shape, so the two bounding boxes place the window."""
        changed = changed_box(before, after)
        self.assertIsNotNone(changed, 'nothing was drawn')
        picture = skin()
        inside = [(x, y) for y in range(picture.height) for x in range(picture.width) if picture.inside(x, y)]
        left = changed[0] - min(x for x, _ in inside)
        top = changed[1] - min(y for _, y in inside)
        self.assertEqual((changed[2] - left, changed[3] - top),
                         (max(x for x, _ in inside) + 1, max(y for _, y in inside) + 1),
                         'the drawn area is not the shape at its size')
        return left, top

    def test_a_press_outside_the_shape_reaches_the_window_behind(self):
        if not MUTTER.stream:
            self.skipTest('no PipeWire or GStreamer tools for screenshots')
        if not (RECORDER and os.access(RECORDER, os.X_OK)):
            self.skipTest('no press recorder (ORLET_PRESS_RECORDER)')
        desktop = MUTTER.still_screenshot()
        recorder = subprocess.Popen([RECORDER, '1000', '700'], env=MUTTER.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
        program = None

        def next_press(timeout):
            ready, _, _ = select.select([recorder.stdout], [], [], timeout)
            return recorder.stdout.readline().decode().strip() if ready else None
        try:
            time.sleep(2)
            behind = MUTTER.still_screenshot()
            behind.save('mutter_behind.ppm')
            box = changed_box(desktop, behind)
            self.assertIsNotNone(box, 'the window behind was not drawn')
            program = subprocess.Popen([PROGRAM], env=MUTTER.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            time.sleep(3)
            front = MUTTER.screenshot()
            front.save('mutter_front.ppm')
            left, top = self.window_origin(behind, front)
            picture = skin()
            # Points outside the outline, with the window behind under them.
            points = [key_point(picture, near) for near in ((200, 40), (40, 300), (630, 450))]
            points = [(left + x, top + y) for x, y in points
                      if box[0] + 5 <= left + x < box[2] - 5 and box[1] + 5 <= top + y < box[3] - 5]
            self.assertTrue(points, 'the program does not lie over the window behind')
            # First a press on the skin, which is the program's; then, outside the outline, presses
            # that the window behind gets (and is raised by, so they come last).
            x, y = bare_point(picture, (300, 90))
            MUTTER.press(left + x, top + y)
            self.assertIsNone(next_press(1), 'the window behind got a press on the skin')
            for x, y in points:
                with self.subTest(point=(x, y)):
                    MUTTER.press(x, y)
                    self.assertEqual(next_press(3), 'press 1 %d %d' % (x - box[0], y - box[1]))
            self.assertIsNone(program.poll())
        finally:
            for process in (program, recorder):
                if process and process.poll() is None:
                    process.kill()
                    process.wait()
            recorder.stdout.close()

    def test_window_is_drawn_at_its_size_and_clear_outside_the_shape(self):
        if not MUTTER.can_screenshot:
            self.skipTest('no PipeWire or GStreamer tools for screenshots')
        before = MUTTER.still_screenshot()
        before.save('mutter_desktop.ppm')
        program = subprocess.Popen([PROGRAM], env=MUTTER.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)   # shown and drawn
            after = MUTTER.screenshot()
            after.save('mutter_window.ppm')
        finally:
            program.kill()
            program.wait()
        left, top = self.window_origin(before, after)
        picture = skin()
        # Every pixel of the window outside the shape shows the desktop as it was.
        over = [(x, y) for y in range(picture.height) for x in range(picture.width)
                if not picture.inside(x, y) and differs(before.pixel(left + x, top + y), after.pixel(left + x, top + y))]
        self.assertEqual(over, [], 'drawn outside the shape (window at %d, %d)' % (left, top))
        for control in ('edtHex', 'btnExit', 'edtBin'):
            with self.subTest(control=control):
                x, y = centre(control)
                self.assertTrue(differs(after.pixel(left + x, top + y), before.pixel(left + x, top + y)))


if __name__ == '__main__':
    missing = missing_prerequisites()
    if missing:
        print('skipped, missing: ' + ', '.join(missing))
        sys.exit(SKIP)
    unittest.main(verbosity=2)
