"""The real program on a Wayland desktop: a private headless sway (wlroots), driven through sway's own
seat commands, its clipboard read and set with wl-clipboard, its screen read with grim.

sway refuses to run as root, so when the test runs as root sway and every client run as the
unprivileged user 65534. Skips (exit 77) when sway, swaymsg, grim or wl-clipboard is missing.
"""
import json
import math
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from wayland_wire import WireClient, split_messages, wait_for, wire_string
from orlet_e2e import EXIT_BOUND, EXIT_PROMPT, KEEPER, LAYOUT, OUT, PROGRAM, SKIN, SKIP, bare_point, centre, end_process, key_point, skin

BACKGROUND = (0x12, 0x34, 0x56)
WIDTH, HEIGHT = 655, 472
LAYOUT_SIZE = (1280, 800)   # the output, in logical pixels; at scale 2 it has twice the pixels
TOOLS = ('/usr/bin/sway', '/usr/bin/swaymsg', '/usr/bin/grim', '/usr/bin/wl-copy', '/usr/bin/wl-paste',
         '/usr/bin/setpriv', '/usr/bin/timeout')
NOBODY = 65534
STUCK_DISCONNECT = os.environ.get('ORLET_STUCK_DISCONNECT', '')


def missing_prerequisites():
    missing = [tool for tool in TOOLS if not os.access(tool, os.X_OK)]
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        missing.append('the program (ORLET_PROGRAM)')
    return missing


class VirtualPointer(WireClient):
    """A pointer device for the headless seat, which has none, moved and pressed as a mouse is, so
    that its events take the path a mouse's take through sway."""
    BUTTONS = {'button1': 0x110, 'button3': 0x111}   # BTN_LEFT, BTN_RIGHT

    def __init__(self, path):
        super().__init__(path)
        manager = self.bind('zwlr_virtual_pointer_manager_v1', 1)
        self.pointer = self.new_id()
        self.send(manager, 0, struct.pack('=II', 0, self.pointer))   # create_virtual_pointer(default seat)
        self.sync()

    def move_to(self, x, y, width, height):
        """Puts the pointer at (x, y) of a layout of width x height."""
        self.send(self.pointer, 1, struct.pack('=IIIII', self.now(), x, y, width, height))   # motion_absolute
        self.send(self.pointer, 4, b'')                                                      # frame
        self.sync()

    def press(self, button):
        # Pressed and released as a hand does it, not within the same millisecond.
        for state in (1, 0):
            time.sleep(0.03)
            self.send(self.pointer, 2, struct.pack('=III', self.now(), self.BUTTONS[button], state))
            self.send(self.pointer, 4, b'')                                                  # frame
            self.sync()

    @staticmethod
    def now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF


def peak_kib(pid):
    """The process's peak resident memory (VmHWM), in KiB."""
    with open('/proc/%d/status' % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith('VmHWM:'))


TEXT_TYPE = 'text/plain;charset=utf-8'


class DataControlOwner:
    """Another program's clipboard text through data-control: it sets a selection of one text type
    and answers each request for it as told:
      'never'  keeps the request's pipe open and writes nothing;
      'drip'   writes one digit every 0.9 s for as long as the reader reads;
      'huge'   writes 255 and then 100 MB of NULs (the text ends at the first), as fast as read;
      'text'   writes -77 and closes.
    With other_types, that many type names that are not text come before the text type.
    Events are read on a thread of its own, the pipes written on one thread each."""
    HUGE = 100 * 1024 * 1024

    def __init__(self, path, answer='never', other_types=0):
        self.answer = answer
        self.held = []        # the pipes of 'never', open until the owner goes
        self.closed = threading.Event()
        wire = WireClient(path)
        self.sock = wire.sock
        seat = wire.bind('wl_seat', 1)
        manager = wire.bind('zwlr_data_control_manager_v1', 1)
        source = self.source = wire.new_id()
        wire.send(manager, 0, struct.pack('=I', source))                    # create_data_source
        for i in range(other_types):
            wire.send(source, 0, wire_string('application/x-t%d' % (100000 + i)))
        wire.send(source, 0, wire_string(TEXT_TYPE))                        # source.offer
        device = wire.new_id()
        wire.send(manager, 1, struct.pack('=II', device, seat))             # get_data_device
        wire.send(device, 0, struct.pack('=I', source))                     # set_selection
        wire.sync()
        self.sock.settimeout(None)
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        buffer, fds = b'', []
        while not self.closed.is_set():
            try:
                chunk, got, _, _ = socket.recv_fds(self.sock, 65536, 8)
            except OSError:
                return
            if not chunk:
                return
            fds += got
            messages, buffer = split_messages(buffer + chunk)
            for obj, opcode, body in messages:
                if obj == self.source and opcode == 0 and fds:   # source.send(mime_type, fd)
                    length, = struct.unpack_from('=I', body)
                    self._answer(fds.pop(0), body[4:4 + length - 1].decode())

    def _answer(self, fd, mime):
        if self.answer == 'text':
            # Only the text type carries the text; a reader that asks for another gets nothing.
            if mime == TEXT_TYPE:
                os.write(fd, b'-77')
            os.close(fd)
            return
        if self.answer == 'never':
            self.held.append(fd)
            return
        threading.Thread(target=self._write, args=(fd,), daemon=True).start()

    def _write(self, fd):
        try:
            if self.answer == 'drip':
                while not self.closed.wait(0.9):
                    os.write(fd, b'1')
            else:
                os.write(fd, b'255')
                block = bytes(1024 * 1024)
                for _ in range(self.HUGE // len(block)):
                    os.write(fd, block)
        except OSError:
            pass   # the reader has had enough
        finally:
            os.close(fd)

    def close(self):
        self.closed.set()
        self.sock.close()
        for fd in self.held:
            os.close(fd)


class Sway:
    def __init__(self, xwayland=False):
        self.dir = tempfile.mkdtemp(prefix='orlet-sway-')
        os.chmod(self.dir, 0o755)
        self.runtime = os.path.join(self.dir, 'run')
        os.mkdir(self.runtime, 0o700)
        self.as_user = []
        self.program = PROGRAM
        if os.getuid() == 0:
            os.chown(self.runtime, NOBODY, NOBODY)
            # The build may lie in a folder the unprivileged user cannot enter (root's home). The
            # keeper goes where the program looks for it: at its place relative to the program.
            self.program = os.path.join(self.dir, 'bin', 'orlet')
            keeper = os.path.normpath(os.path.join(
                os.path.dirname(self.program), os.path.relpath(KEEPER, os.path.dirname(PROGRAM))))
            for source, target in ((PROGRAM, self.program), (KEEPER, keeper)):
                os.makedirs(os.path.dirname(target), mode=0o755, exist_ok=True)
                shutil.copy(source, target)
                os.chmod(target, 0o755)
            self.as_user = ['/usr/bin/setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY,
                            '--clear-groups']
        config = os.path.join(self.dir, 'config')
        with open(config, 'w') as f:
            f.write('output * bg #%02x%02x%02x solid_color\n' % BACKGROUND)
            f.write('output * resolution %dx%d\n' % LAYOUT_SIZE)
            f.write('xwayland %s\n' % ('enable' if xwayland else 'disable'))
        os.chmod(config, 0o644)
        self.env = {'PATH': '/usr/bin:/bin', 'HOME': self.runtime, 'XDG_RUNTIME_DIR': self.runtime,
                    'WLR_BACKENDS': 'headless', 'WLR_LIBINPUT_NO_DEVICES': '1',
                    'WLR_RENDERER': 'pixman', 'LANG': 'C.UTF-8'}
        os.makedirs(OUT, exist_ok=True)
        self.log = open(os.path.join(OUT, 'sway.log'), 'w')
        self.sway = subprocess.Popen(self.as_user + ['/usr/bin/sway', '-c', config], env=self.env,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        sockets = wait_for(lambda: self._sockets(), 10)
        if not sockets:
            self.stop()
            raise RuntimeError('sway did not start; see sway.log')
        self.env['WAYLAND_DISPLAY'], self.env['SWAYSOCK'] = sockets
        self.env['QT_QPA_PLATFORM'] = 'wayland'
        self.pointer = VirtualPointer(os.path.join(self.runtime, self.env['WAYLAND_DISPLAY']))

    def _sockets(self):
        names = os.listdir(self.runtime)
        display = [n for n in names if n.startswith('wayland-') and not n.endswith('.lock')]
        ipc = [n for n in names if n.startswith('sway-ipc.')]
        if display and ipc:
            return display[0], os.path.join(self.runtime, ipc[0])
        return None

    def run(self, *argv, timeout=10, **kwargs):
        return subprocess.run(self.as_user + list(argv), env=self.env, timeout=timeout,
                              capture_output=True, **kwargs)

    def msg(self, *argv):
        result = self.run('/usr/bin/swaymsg', *argv)
        if result.returncode != 0:
            raise RuntimeError('swaymsg %s: %s' % (argv, result.stdout + result.stderr))
        return result.stdout

    def version(self):
        """The running sway's (major, minor) version."""
        reply = json.loads(self.msg('-t', 'get_version'))
        return reply['major'], reply['minor']

    def paste(self):
        """The clipboard's text as another program reads it; None when there is none."""
        result = self.run('/usr/bin/timeout', '5', '/usr/bin/wl-paste', '-n', '-t', 'text')
        return result.stdout.decode() if result.returncode == 0 else None

    def copy(self, text):
        # wl-copy stays behind to serve the text: it must not hold our pipes open.
        subprocess.run(self.as_user + ['/usr/bin/wl-copy', '--', text], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def clear(self):
        subprocess.run(self.as_user + ['/usr/bin/wl-copy', '--clear'], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def node_of(self, pid):
        def search(node):
            if node.get('pid') == pid:
                return node
            for child in node.get('nodes', []) + node.get('floating_nodes', []):
                found = search(child)
                if found:
                    return found
            return None
        return search(json.loads(self.msg('-t', 'get_tree')))

    def windows_of(self, pid):
        """Every window of the process that sway shows."""
        found = []

        def search(node):
            if node.get('pid') == pid and node['rect']['width'] > 0:
                found.append(node)
            for child in node.get('nodes', []) + node.get('floating_nodes', []):
                search(child)
        search(json.loads(self.msg('-t', 'get_tree')))
        return found

    def point_at(self, x, y):
        self.pointer.move_to(x, y, *LAYOUT_SIZE)

    def click(self, x, y, button='button1'):
        self.point_at(x, y)
        self.pointer.press(button)

    def screenshot(self, name):
        """The whole output as rows of (r, g, b), read from grim's binary PPM."""
        path = os.path.join(self.runtime, name)
        self.run('/usr/bin/grim', '-t', 'ppm', path)
        with open(path, 'rb') as f:
            data = f.read()
        shutil.copy(path, os.path.join(OUT, name))
        fields = data.split(maxsplit=4)
        assert fields[0] == b'P6' and fields[3] == b'255', fields[:4]
        width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
        return lambda x, y: tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3])

    def stop(self):
        if getattr(self, 'pointer', None):
            self.pointer.close()
        end_process(self.sway)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def check_floats_and_is_clear_outside_the_shape(test, sway, node, shot):
    """The program's window, as sway's node and a screenshot (saved as `shot`) show it."""
    rect = node['rect']
    test.assertEqual((rect['width'], rect['height']), (WIDTH, HEIGHT))
    test.assertEqual(node['type'], 'floating_con')
    test.assertIn(node['border'], ('none', 'csd'))   # sway draws no title bar or border
    test.assertEqual(node['deco_rect']['height'], 0)
    time.sleep(0.3)   # the first frame
    pixel = sway.screenshot(shot)
    left, top = rect['x'], rect['y']
    # The key colour's corners are outside the shape: the desktop shows through them; nothing is
    # drawn around the window either.
    for x, y in ((0, HEIGHT - 1), (0, 0), (WIDTH - 1, 0), (WIDTH - 1, HEIGHT - 1),
                 (WIDTH // 2, -3), (-3, HEIGHT // 2)):
        with test.subTest(corner=(x, y)):
            test.assertEqual(pixel(left + x, top + y), BACKGROUND)
    # The skin and its controls are drawn inside it.
    for control in ('edtHex', 'btnExit', 'edtBin'):
        with test.subTest(control=control):
            x, y = centre(control)
            test.assertNotEqual(pixel(left + x, top + y), BACKGROUND)


SWAY = None


def setUpModule():
    global SWAY
    SWAY = Sway()


def tearDownModule():
    if SWAY:
        SWAY.stop()


class SwayTest(unittest.TestCase):
    def setUp(self):
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def start(self, env=None):
        """Starts the program; returns its window's node once sway has mapped it."""
        self.program = subprocess.Popen(SWAY.as_user + [SWAY.program], env=dict(SWAY.env, **(env or {})),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # setpriv execs the program, so the pid is the program's.
        node = wait_for(lambda: self._mapped(), 15, step=0.05)
        self.assertIsNotNone(node, 'no window appeared')
        return node

    def _mapped(self):
        node = SWAY.node_of(self.program.pid)
        return node if node and node['rect']['width'] > 0 and node.get('visible') else None

    def click(self, node, control):
        x, y = centre(control)
        SWAY.click(node['rect']['x'] + x, node['rect']['y'] + y)

    def exit_by_button(self, node):
        """Clicks Exit; returns the seconds until the process ended."""
        self.click(node, 'btnExit')
        clicked = time.monotonic()
        try:
            self.assertEqual(self.program.wait(EXIT_BOUND), 0)
        except subprocess.TimeoutExpired:
            self.fail('Exit did not end the program within %.1f s' % EXIT_BOUND)
        return time.monotonic() - clicked

    def test_window_floats_at_its_size_and_is_clear_outside_the_shape(self):
        SWAY.clear()
        check_floats_and_is_clear_outside_the_shape(self, SWAY, self.start(), 'sway_window.ppm')

    def test_start_value_from_the_clipboard_and_exit_keeps_the_value(self):
        # (clipboard before the start, clicks before Exit, clipboard after the program has gone)
        cases = [
            ('-1234', (), '-1234'),
            ('305419896', ('btnNot',), '-305419897'),
            (None, ('btnNot',), '-1'),
        ]
        exits = []
        for before, clicks, after in cases:
            with self.subTest(before=before, clicks=clicks):
                if before is None:
                    SWAY.clear()
                else:
                    SWAY.copy(before)
                node = self.start()
                time.sleep(1)   # the focus, and with it the clipboard, reaches the window
                for control in clicks:
                    self.click(node, control)
                took = self.exit_by_button(node)
                exits.append(took)
                print('Exit took %.3f s' % took, file=sys.stderr)
                self.assertEqual(SWAY.paste(), after)
        # Exit ends as soon as the keeper owns the clipboard.
        self.assertLess(min(exits), EXIT_PROMPT, 'every Exit waited: %r' % exits)

    @unittest.skipUnless(STUCK_DISCONNECT, 'no stand-in connection (ORLET_STUCK_DISCONNECT)')
    def test_exit_ends_the_program_when_its_connection_will_not_close(self):
        # Qt's connection to the compositor can be left waiting for good as it closes. The value
        # is handed over before that, and the program ends within its bound all the same.
        preload = STUCK_DISCONNECT
        if SWAY.as_user:   # the unprivileged user may not reach the build folder
            preload = os.path.join(SWAY.dir, os.path.basename(STUCK_DISCONNECT))
            shutil.copy(STUCK_DISCONNECT, preload)
            os.chmod(preload, 0o644)
        SWAY.copy('305419896')
        node = self.start(env={'LD_PRELOAD': preload})
        time.sleep(1)
        self.click(node, 'btnNot')
        self.click(node, 'btnExit')
        clicked = time.monotonic()
        try:
            self.assertEqual(self.program.wait(3 * EXIT_BOUND), 0)
        except subprocess.TimeoutExpired:
            self.fail('the program was still there %.1f s after Exit' % (3 * EXIT_BOUND))
        print('Exit took %.3f s' % (time.monotonic() - clicked), file=sys.stderr)
        self.assertEqual(SWAY.paste(), '-305419897')

    def test_a_text_copied_after_the_start_is_not_taken(self):
        SWAY.clear()
        node = self.start()
        time.sleep(4)   # past the few seconds in which the start value may still arrive
        SWAY.copy('77')
        time.sleep(0.3)
        self.exit_by_button(node)
        self.assertEqual(SWAY.paste(), '0')

    def test_stay_on_top_keeps_the_window_and_follows_the_check_mark(self):
        # Wayland has no request for it: the item's check mark follows the user, and the window
        # stays where it is, as it is.
        node = self.start()
        rect = node['rect']
        background = (rect['x'] + 300, rect['y'] + 90)   # bare skin, between the buttons and the bits
        menus = []
        for step in range(2):
            SWAY.click(*background, button='button3')
            time.sleep(0.4)
            pixel = SWAY.screenshot('sway_menu%d.ppm' % step)
            menus.append([pixel(background[0] + dx, background[1] + dy)
                          for dx in range(4, 24) for dy in range(4, 20)])
            SWAY.click(background[0] + 20, background[1] + 10)   # the one item
            time.sleep(0.4)
        self.assertNotEqual(menus[0], menus[1], 'the check mark did not change')
        node = SWAY.node_of(self.program.pid)
        self.assertIsNotNone(node, 'the window is gone')
        self.assertEqual(node['rect'], rect)
        pixel = SWAY.screenshot('sway_on_top.ppm')
        self.assertEqual(pixel(rect['x'], rect['y'] + HEIGHT - 1), BACKGROUND)
        self.assertNotEqual(pixel(rect['x'] + centre('edtHex')[0], rect['y'] + centre('edtHex')[1]),
                            BACKGROUND)

    def test_a_window_system_close_leaves_what_was_copied(self):
        SWAY.copy('5')
        node = self.start()
        time.sleep(0.3)
        self.click(node, 'btnNot')   # -6, not copied
        self.click(node, 'btnCopy')  # -6 on the clipboard, owned by the program
        self.click(node, 'btnNot')   # 5 again, not copied
        SWAY.msg('[pid=%d]' % self.program.pid, 'kill')
        self.assertEqual(self.program.wait(EXIT_BOUND), 0)
        self.assertEqual(SWAY.paste(), '-6')

    def test_paste_reads_another_programs_text_and_an_empty_text_as_0(self):
        # (the text copied by another program, the value Paste makes of it)
        cases = [('-7', '-7'), ('', '0')]
        SWAY.copy('5')
        node = self.start()
        time.sleep(1)
        for text, value in cases:
            with self.subTest(text=text):
                SWAY.copy(text)
                self.assertEqual(SWAY.paste(), text)   # the empty text is there, not no text
                self.click(node, 'btnPaste')
                time.sleep(0.5)
                self.assertEqual(len(SWAY.windows_of(self.program.pid)), 1, 'an error box came up')
                self.click(node, 'btnCopy')
                self.assertEqual(wait_for(lambda: SWAY.paste() == value, 3), True)

    def test_owners_that_do_not_finish_fail_the_paste_within_a_second(self):
        # (how the owner answers): the box within 3x the read's 0.5 s (Qt's own read had put up none
        # by then, and waited for good on the dripping one); the value stays, and Exit still works.
        for answer in ('never', 'drip'):
            with self.subTest(answer=answer):
                SWAY.copy('5')
                node = self.start()
                time.sleep(1)
                owner = DataControlOwner(os.path.join(SWAY.runtime, SWAY.env['WAYLAND_DISPLAY']), answer)
                try:
                    self.click(node, 'btnPaste')
                    clicked = time.monotonic()
                    boxed = wait_for(lambda: len(SWAY.windows_of(self.program.pid)) > 1, 1.5, step=0.05)
                    took = time.monotonic() - clicked
                    print('%s: the error box came after %.3f s' % (answer, took), file=sys.stderr)
                    self.assertTrue(boxed, 'no error box within 1.5 s')
                finally:
                    owner.close()
                boxes = [n for n in SWAY.windows_of(self.program.pid)
                         if (n['rect']['width'], n['rect']['height']) != (WIDTH, HEIGHT)]
                SWAY.msg('[con_id=%d]' % boxes[0]['id'], 'kill')   # closed as its title bar's x would
                self.assertTrue(wait_for(lambda: len(SWAY.windows_of(self.program.pid)) == 1, 3),
                                'the box stays')
                self.click(node, 'btnCopy')
                self.assertEqual(wait_for(lambda: SWAY.paste() == '5', 3), True, 'the value was lost')
                # Exit still ends the program; how soon is held elsewhere.
                self.click(node, 'btnExit')
                clicked = time.monotonic()
                self.assertEqual(self.program.wait(3 * EXIT_BOUND), 0)
                print('%s: Exit took %.3f s' % (answer, time.monotonic() - clicked), file=sys.stderr)

    def test_an_owner_offering_5000_types_is_read(self):
        # Only the text type is asked for; every offered type still reaches the program's
        # connections and must cost it neither a connection nor the read. (Longer names make sway
        # 1.7 close the owner's own connection: no such selection can be set there.)
        SWAY.copy('5')
        node = self.start()
        time.sleep(1)
        owner = DataControlOwner(os.path.join(SWAY.runtime, SWAY.env['WAYLAND_DISPLAY']), 'text', 5000)
        try:
            self.click(node, 'btnPaste')
            time.sleep(0.5)
            self.assertIsNone(self.program.poll(), 'the program ended')
            self.assertEqual(len(SWAY.windows_of(self.program.pid)), 1, 'an error box came up')
            self.click(node, 'btnCopy')
            self.assertEqual(wait_for(lambda: SWAY.paste() == '-77', 3), True)
        finally:
            owner.close()

    def test_a_100_mb_text_costs_little_memory(self):
        SWAY.copy('5')
        node = self.start()
        time.sleep(1)
        before = peak_kib(self.program.pid)
        owner = DataControlOwner(os.path.join(SWAY.runtime, SWAY.env['WAYLAND_DISPLAY']), 'huge')
        try:
            clicked = time.monotonic()
            self.click(node, 'btnPaste')
            self.click(node, 'btnCopy')
            self.assertEqual(wait_for(lambda: SWAY.paste() == '255', 3), True, 'Paste, then Copy, gave no 255')
            took = time.monotonic() - clicked
        finally:
            owner.close()
        grew = peak_kib(self.program.pid) - before
        print('100 MB: Paste and Copy within %.3f s, peak memory +%d KiB' % (took, grew), file=sys.stderr)
        self.assertLess(grew, 64 * 1024)
        self.assertEqual(len(SWAY.windows_of(self.program.pid)), 1, 'an error box came up')


# ---- At output scale 2 the window is drawn from the skin drawn for 2x, in the same place and shape.

def read_bmp(path):
    """A 24-bit bottom-up BMP, read here rather than by the program: (width, height, pixel)."""
    with open(path, 'rb') as f:
        data = f.read()
    offset, = struct.unpack_from('<I', data, 10)
    width, height, _, bpp = struct.unpack_from('<iiHH', data, 18)
    assert data[:2] == b'BM' and bpp == 24 and height > 0, path
    stride = (width * 3 + 3) & ~3

    def pixel(x, y):
        at = offset + (height - 1 - y) * stride + 3 * x
        return data[at + 2], data[at + 1], data[at]
    return width, height, pixel


class SwayScale2Test(unittest.TestCase):
    SCALE = 2
    ARTWORK = 'skin@2x.bmp'

    def setUp(self):
        self.program = None
        self.output = json.loads(SWAY.msg('-t', 'get_outputs'))[0]['name']
        # The pixels scaled too, so that the logical screen still holds the window.
        SWAY.msg('output', self.output, 'resolution', '%dx%d' % (LAYOUT_SIZE[0] * self.SCALE, LAYOUT_SIZE[1] * self.SCALE),
                 'scale', str(self.SCALE))
        # The headless output draws the cursor into its pictures: park it where no window is.
        SWAY.point_at(1279, 799)

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        SWAY.msg('output', self.output, 'resolution', '1280x800', 'scale', '1')

    def test_window_is_drawn_from_the_dense_skin_and_clear_outside_the_shape(self):
        resources = os.path.dirname(SKIN)
        base_w, base_h, base = read_bmp(SKIN)
        dense_w, dense_h, dense = read_bmp(os.path.join(resources, self.ARTWORK))
        self.assertEqual((dense_w, dense_h), (math.ceil(base_w * self.SCALE), math.ceil(base_h * self.SCALE)))
        SWAY.clear()
        # What the screen shows without the window: at 1.5 sway 1.10 draws the background shaded.
        desktop = SWAY.screenshot('sway_scale%s_desktop.ppm' % self.SCALE)
        self.program = subprocess.Popen(SWAY.as_user + [SWAY.program], env=SWAY.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def mapped():
            node = SWAY.node_of(self.program.pid)
            return node if node and node['rect']['width'] > 0 and node.get('visible') else None
        node = wait_for(mapped, 15, step=0.05)
        self.assertIsNotNone(node, 'no window appeared')
        rect = node['rect']
        self.assertEqual((rect['width'], rect['height']), (WIDTH, HEIGHT))   # logical pixels
        time.sleep(0.5)   # the first frame
        pixel = SWAY.screenshot('sway_scale%s.ppm' % self.SCALE)
        left, top = round(rect['x'] * self.SCALE), round(rect['y'] * self.SCALE)

        # Away from the controls, where the 2x skin differs from the 1x one stretched: every spot
        # on screen is the 2x skin's pixel.
        margin = 2
        controls = [(l - margin, t - margin, l + w + margin, t + h + margin)
                    for l, t, w, h in LAYOUT.values()]
        spots = []
        for y in range(0, dense_h, 5):
            for x in range(0, dense_w, 3):
                lx, ly = int(x // self.SCALE), int(y // self.SCALE)
                if any(a <= lx < c and b <= ly < d for a, b, c, d in controls):
                    continue
                if dense(x, y) != base(lx, ly):
                    spots.append((x, y))
        self.assertGreater(len(spots), 500)
        wrong = [(x, y, pixel(left + x, top + y), dense(x, y)) for x, y in spots
                 if pixel(left + x, top + y) != dense(x, y)]
        # At 1.5 the picture (983 pixels wide) is fitted to 982.5 of the screen's: a few pixels
        # may come from a neighbour. The 1x skin stretched would miss every spot.
        allowed = 0 if self.SCALE == int(self.SCALE) else len(spots) // 100
        print('scale %s: %d of %d spots differ' % (self.SCALE, len(wrong), len(spots)), file=sys.stderr)
        self.assertLessEqual(len(wrong), allowed, 'first ones: %r' % wrong[:5])

        # Outside the shape the desktop shows through, as at 1x.
        key = base(0, base_h - 1)
        dense_key = dense(0, dense_h - 1)
        outside = [(x, y) for y in range(0, base_h, 7) for x in range(0, base_w, 7)
                   if base(x, y) == key and dense(int(x * self.SCALE) + 1, int(y * self.SCALE) + 1) == dense_key]
        self.assertGreater(len(outside), 1000)
        shown = [(x, y) for x, y in outside
                 if (lambda sx, sy: pixel(sx, sy) != desktop(sx, sy))(left + int(x * self.SCALE) + 1,
                                                                     top + int(y * self.SCALE) + 1)]
        self.assertEqual(shown[:5], [], '%d of %d key pixels are drawn' % (len(shown), len(outside)))


class SwayScale15Test(SwayScale2Test):
    """At 1.5 from the skin drawn for 1.5: sway 1.10 tells the window its fractional scale, which
    Qt 6.8 draws at. sway 1.7 has no fractional scale for clients: Qt draws at 2 and sway shrinks
    the picture, so there the thinnest lines of the glyphs may vanish."""
    SCALE = 1.5
    ARTWORK = 'skin@1.5x.bmp'

    def setUp(self):
        if SWAY.version() < (1, 10):
            self.skipTest('sway before 1.10 offers no fractional scale')
        super().setUp()


RECORDER = os.environ.get('ORLET_PRESS_RECORDER', '')


@unittest.skipUnless(RECORDER and os.access(RECORDER, os.X_OK), 'no press recorder (ORLET_PRESS_RECORDER)')
class PressesOutsideTheShapeTest(unittest.TestCase):
    """A plain window that reports its presses lies behind the program: both float, centred, the
    program on top and wholly over it."""

    # Around these points of the skin lies key colour: the wide clear top left, the notch left of
    # the lower rows, the clear bottom right.
    CLEAR_NEAR = ((200, 40), (40, 300), (630, 450))

    def setUp(self):
        self.procs = []
        self.recorder_path = RECORDER
        if SWAY.as_user:   # the unprivileged user may not reach the build folder
            self.recorder_path = os.path.join(SWAY.dir, 'press_recorder')
            shutil.copy(RECORDER, self.recorder_path)
            os.chmod(self.recorder_path, 0o755)
        # Started first: the next window to float goes on top of it.
        self.recorder = self.launch([self.recorder_path, str(WIDTH + 245), str(HEIGHT + 168)],
                                    stdout=subprocess.PIPE)
        self.behind = self.mapped(self.recorder, (WIDTH + 245, HEIGHT + 168))

    def tearDown(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            if proc.stdout:
                proc.stdout.close()

    def launch(self, argv, stdout=subprocess.DEVNULL):
        proc = subprocess.Popen(SWAY.as_user + argv, env=SWAY.env, stdout=stdout,
                                stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def mapped(self, proc, size):
        """The window's rectangle on the screen once sway shows it at its size. sway 1.10 first
        places a floating window at the size it was mapped with and centres it again once the
        client has settled on its own."""
        node = wait_for(lambda: (lambda n: n if n and n.get('visible')
                                 and (n['rect']['width'], n['rect']['height']) == size
                                 else None)(SWAY.node_of(proc.pid)), 15, step=0.05)
        self.assertIsNotNone(node, 'no window of %dx%d appeared for %r: %r'
                             % (size + (proc.args, SWAY.node_of(proc.pid))))
        return node['rect']

    def start_program(self):
        self.front = self.mapped(self.launch([SWAY.program]), (WIDTH, HEIGHT))
        behind, front = self.behind, self.front
        self.assertTrue(behind['x'] <= front['x'] and front['x'] + WIDTH <= behind['x'] + behind['width']
                        and behind['y'] <= front['y']
                        and front['y'] + HEIGHT <= behind['y'] + behind['height'],
                        'the program does not lie over the other window: %r, %r' % (front, behind))
        time.sleep(0.3)   # the first frames

    def press(self, point, button='button1'):
        """Presses at a point of the program's window; returns where that is on the screen."""
        x, y = self.front['x'] + point[0], self.front['y'] + point[1]
        SWAY.click(x, y, button)
        return x, y

    def next_press(self, timeout=3):
        """The next press the window behind reports, as (button, x, y) on the screen; None if none."""
        ready, _, _ = select.select([self.recorder.stdout], [], [], timeout)
        if not ready:
            return None
        words = self.recorder.stdout.readline().split()
        self.assertEqual(words[0], b'press', words)
        button, x, y = (int(w) for w in words[1:])
        return button, self.behind['x'] + x, self.behind['y'] + y

    def back_to_front(self):
        """sway 1.10 raises the window behind once a press has reached it: the program goes back
        on top, as a user would put it."""
        SWAY.msg('[pid=%d]' % self.procs[-1].pid, 'focus')
        time.sleep(0.2)

    def menu_opens(self, point, name):
        """Right-presses at a point of the program's window; whether a menu appeared there. Looked
        for only where the screen shows what the press was on (the skin, or what lies behind the
        clear part), which a window raised over the program does not change."""
        x, y = self.front['x'] + point[0], self.front['y'] + point[1]
        picture = skin()
        on_skin = picture.inside(*point)
        area = [(x + dx, y + dy) for dx in range(4, 60, 4) for dy in range(4, 20, 2)
                if point[0] + dx < WIDTH and point[1] + dy < HEIGHT
                and picture.inside(point[0] + dx, point[1] + dy) == on_skin]
        # The pointer goes there first: the screen shows it too.
        SWAY.point_at(x, y)
        time.sleep(0.1)
        before = SWAY.screenshot('sway_%s_before.ppm' % name)
        self.press(point, 'button3')
        time.sleep(0.4)
        after = SWAY.screenshot('sway_%s_after.ppm' % name)
        return [before(*p) for p in area] != [after(*p) for p in area]

    def drain(self):
        """Forgets the presses the window behind has reported so far."""
        while self.next_press(timeout=0.3):
            pass

    def test_a_press_outside_the_shape_is_not_the_programs(self):
        self.start_program()
        picture = skin()
        for near in self.CLEAR_NEAR:
            point = key_point(picture, near)
            with self.subTest(point=point):
                self.assertFalse(self.menu_opens(point, 'clear_%d_%d' % point),
                                 'the program took a press outside its shape')
                self.back_to_front()
        # The skin itself is the program's: a right press there opens its menu, and the window
        # behind hears of it not.
        self.drain()
        self.assertTrue(self.menu_opens(bare_point(picture, (300, 90)), 'skin'), 'no menu')
        self.assertIsNone(self.next_press(timeout=0.5))

    def test_a_press_outside_the_shape_reaches_the_window_behind(self):
        self.start_program()
        picture = skin()
        if SWAY.version() < (1, 10):
            # sway before 1.10 hands every press inside a floating window's rectangle to that
            # window and, outside its input region, to no surface at all: neither the program
            # (no menu) nor the window behind hears of it.
            for near in self.CLEAR_NEAR:
                point = key_point(picture, near)
                with self.subTest(point=point):
                    self.assertFalse(self.menu_opens(point, 'nobody_%d_%d' % point),
                                     'the program took a press outside its shape')
                    self.assertIsNone(self.next_press(timeout=0.5), 'the window behind got the press')
            # The window behind does hear a press on its own part, past the program's rectangle.
            x, y = self.behind['x'] + 10, self.behind['y'] + 10
            SWAY.click(x, y)
            self.assertEqual(self.next_press(), (1, x, y))
            return
        for near in self.CLEAR_NEAR:
            point = key_point(picture, near)
            with self.subTest(point=point):
                x, y = self.press(point)
                self.assertEqual(self.next_press(), (1, x, y))
                self.back_to_front()
        # A press on the skin stays ours: the window behind reports its presses in order, so the
        # first it sees after one on the skin and one outside must be the one outside.
        self.press(bare_point(picture, (300, 90)))
        x, y = self.press(key_point(picture, self.CLEAR_NEAR[0]))
        self.assertEqual(self.next_press(), (1, x, y))

if __name__ == '__main__':
    missing = missing_prerequisites()
    if missing:
        print('skipped, missing: ' + ', '.join(missing))
        sys.exit(SKIP)
    unittest.main(verbosity=2)
