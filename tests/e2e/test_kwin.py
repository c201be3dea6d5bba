"""The real program on KDE: a private headless kwin_wayland (kwin_session), pressed through kwin's
fake input, its clipboard read and set with wl-clipboard. Wayland clients, and X clients of kwin's
Xwayland.

Skips (exit 77) when kwin_wayland, dbus-daemon, wl-clipboard or python3-dbus is missing; the
Xwayland tests alone skip without Xwayland.
"""
import os
import select
import subprocess
import sys
import time
import unittest

import kwin_session
from orlet_e2e import (EXIT_BOUND, EXIT_PROMPT, HEIGHT, KEEPER, OUT, PROGRAM, SKIP, WIDTH, bare_point, centre, key_point,
                       skin, where_threads_wait)

RECORDER = os.environ.get('ORLET_PRESS_RECORDER', '')
KWIN = None


def setUpModule():
    global KWIN
    KWIN = kwin_session.KWin(OUT, xwayland=os.access('/usr/bin/Xwayland', os.X_OK))


def tearDownModule():
    if KWIN:
        KWIN.stop()


class Window:
    """A program started on kwin, once kwin has shown and focused its window."""

    def __init__(self, test, argv, env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
        started = time.monotonic()
        self.stderr = stderr
        self.process = subprocess.Popen(argv, env=env, stdout=stdout, stderr=stderr,
                                        stdin=subprocess.DEVNULL)
        test.addCleanup(self.stop)
        added = KWIN.wait_event('added', self.process.pid, started)
        test.assertIsNotNone(added, 'no window appeared for %s' % argv[0])
        self.info = added[1]
        self.left, self.top = self.info['buffer'][:2]
        # A Wayland client is handed the clipboard with the focus.
        test.assertIsNotNone(KWIN.wait_event('activated', self.process.pid, started, timeout=5),
                             'kwin did not focus the window of %s' % argv[0])

    def at(self, point):
        return self.left + point[0], self.top + point[1]

    def click(self, control):
        KWIN.input.click(*self.at(centre(control)))

    def exit_by_button(self, test):
        """Clicks Exit; the seconds until the process ended, which it must within EXIT_BOUND."""
        self.click('btnExit')
        clicked = time.monotonic()
        try:
            test.assertEqual(self.process.wait(EXIT_BOUND), 0)
        except subprocess.TimeoutExpired:
            # Where it waits, and how much later it ends, tell a bound sat out from a hang.
            waiting = where_threads_wait(self.process.pid)
            try:
                self.process.wait(10)
                late = 'it ended after %.3f s' % (time.monotonic() - clicked)
            except subprocess.TimeoutExpired:
                late = 'it still ran 10 s after'
            test.fail('Exit did not end the program within %.1f s; %s; its threads were in: %s; stderr: %s'
                      % (EXIT_BOUND, late, waiting, self.stderr_text()))
        return time.monotonic() - clicked

    def stderr_text(self):
        """What the program wrote on stderr, where that went to a file."""
        if not hasattr(self.stderr, 'name'):
            return '(not kept)'
        with open(self.stderr.name, errors='replace') as f:
            return f.read()[-2000:] or '(nothing)'

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def end_keepers():
    """Ends the keepers earlier programs left, so that each case starts with none."""
    for backend in ('--wayland', '--x11'):
        for pid in kwin_session.keepers(backend):
            os.kill(pid, 9)


def check_start_values(test, env):
    """The program started in env after a Wayland program copied a text: Copy gives back its value."""
    # (text copied before the start, what Copy then puts there)
    cases = [('1234', '1234'), ('-2147483648', '-2147483648'), ('0xFFFFFFFF', '-1')]
    for text, expected in cases:
        with test.subTest(text=text):
            KWIN.copy(text)
            window = Window(test, [PROGRAM], env)
            time.sleep(0.5)   # the clipboard handed over with the focus, and read
            KWIN.clear()   # what is read next is what Copy put there
            window.click('btnCopy')
            time.sleep(0.2)
            test.assertEqual(KWIN.paste(), expected)
            window.stop()


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.addCleanup(end_keepers)

    def start(self):
        window = Window(self, [PROGRAM], KWIN.env)
        time.sleep(0.5)   # the clipboard handed over with the focus, and taken
        return window

    def test_start_value_from_the_clipboard(self):
        check_start_values(self, KWIN.env)

    def test_paste_reads_another_programs_text_and_copy_gives_it_back(self):
        # In this order, each value differs from the one before it: a Paste that read nothing shows.
        cases = [('42', '42'), ('-2147483648', '-2147483648'), ('0xFFFFFFFF', '-1'), ('hello', '0')]
        KWIN.clear()
        window = self.start()
        for text, expected in cases:
            with self.subTest(text=text):
                KWIN.copy(text)
                time.sleep(0.2)
                window.click('btnPaste')
                time.sleep(0.1)
                KWIN.clear()
                window.click('btnCopy')
                time.sleep(0.2)
                self.assertEqual(KWIN.paste(), expected)

    def test_exit_leaves_the_value_with_the_keeper(self):
        # (text before the start, clicks before Exit, the value after)
        cases = [('5', ('btnNot',), '-6'),
                 ('-2147483648', ('btnNot',), '2147483647'),
                 ('305419896', ('btnShiftLeft',), '610839792')]
        exits = []
        for text, clicks, after in cases:
            with self.subTest(text=text):
                end_keepers()
                KWIN.copy(text)
                window = self.start()
                for control in clicks:
                    window.click(control)
                time.sleep(0.1)
                exits.append(window.exit_by_button(self))
                print('Exit took %.3f s' % exits[-1], file=sys.stderr)
                # Nothing of ours has a window any more: only the keeper can serve the value.
                self.assertTrue(kwin_session.keepers('--wayland'), 'no Wayland keeper runs')
                self.assertEqual(KWIN.paste(), after)
        self.assertEqual(len(exits), len(cases))
        self.assertLess(min(exits), EXIT_PROMPT, 'every Exit waited: %r' % exits)

    def test_window_is_shown_at_its_size_and_asks_for_no_title_bar(self):
        KWIN.clear()
        program = Window(self, [PROGRAM], dict(KWIN.env, WAYLAND_DEBUG='client'), stderr=self.trace('program'))
        info = program.info
        self.assertEqual(tuple(info['buffer'][2:]), (WIDTH, HEIGHT))
        self.assertEqual(info['frame'], info['buffer'], 'kwin framed the window')
        self.assertFalse(info['resizeable'])
        program.stop()
        # kwin here has no decoration plugin and draws no title bar for anyone: what decides it on a
        # full desktop is whether the client asks for one (zxdg_toplevel_decoration_v1). Telling
        # holds only where a plain Qt window does ask.
        with self.subTest(check='no title bar request'):
            if not (RECORDER and os.access(RECORDER, os.X_OK)):
                self.skipTest('no plain window to compare with (ORLET_PRESS_RECORDER)')
            plain = Window(self, [RECORDER], dict(KWIN.env, WAYLAND_DEBUG='client'), stderr=self.trace('plain'))
            time.sleep(0.5)
            plain.stop()
            if not self.decoration_requests('plain'):
                self.skipTest('this Qt asks kwin for no title bar even for a plain window')
            self.assertEqual(self.decoration_requests('program'), 0)

    def trace(self, name):
        """A file for the Wayland requests of the client called name (WAYLAND_DEBUG goes to stderr)."""
        trace = open(os.path.join(OUT, 'kwin_wayland_debug_%s.log' % name), 'w')
        self.addCleanup(trace.close)
        return trace

    def decoration_requests(self, name):
        with open(os.path.join(OUT, 'kwin_wayland_debug_%s.log' % name)) as f:
            return f.read().count('get_toplevel_decoration(')

    def test_a_press_outside_the_shape_is_not_the_programs(self):
        if not (RECORDER and os.access(RECORDER, os.X_OK)):
            self.skipTest('no press recorder (ORLET_PRESS_RECORDER)')
        behind = Window(self, [RECORDER, '1000', '700'], KWIN.env, stdout=subprocess.PIPE)
        self.addCleanup(behind.process.stdout.close)
        rect = behind.info['buffer']
        picture = skin()

        def next_press(timeout=3):
            ready, _, _ = select.select([behind.process.stdout], [], [], timeout)
            return behind.process.stdout.readline().decode().strip() if ready else None

        # Points of the key colour around the outline; a press there raises the window behind, so
        # the program is started afresh, on top, for each.
        for near in ((200, 40), (40, 300), (630, 450)):
            point = key_point(picture, near)
            with self.subTest(point=point):
                window = Window(self, [PROGRAM], KWIN.env)
                x, y = window.at(point)
                self.assertTrue(rect[0] + 5 <= x < rect[0] + rect[2] - 5 and rect[1] + 5 <= y < rect[1] + rect[3] - 5,
                                'the program does not lie over the window behind: %r, %r' % (window.info, rect))
                time.sleep(0.3)
                # First a press on the skin, which is the program's; the window behind reports its
                # presses in order, so the first it reports must be the one outside the outline.
                KWIN.input.click(*window.at(bare_point(picture, (300, 90))))
                KWIN.input.click(x, y)
                self.assertEqual(next_press(), 'press 1 %d %d' % (x - rect[0], y - rect[1]))
                self.assertIsNone(window.process.poll())
                window.stop()


@unittest.skipUnless(os.access('/usr/bin/Xwayland', os.X_OK), 'no Xwayland')
class XwaylandTest(unittest.TestCase):
    def setUp(self):
        self.addCleanup(end_keepers)

    def test_exit_leaves_the_value_for_wayland_programs(self):
        # (clicks before Exit, the value after), each from an empty clipboard, so from 0: the value
        # comes from the clicks alone, and differs from the one before it.
        cases = [(('btnNot',), '-1'),
                 (('btnNot', 'btnShiftLeft'), '-2'),
                 (('btnNot', 'btnShiftLeft', 'btnShiftLeft'), '-4')]
        exits = []
        for clicks, after in cases:
            with self.subTest(clicks=clicks):
                end_keepers()
                KWIN.clear()
                window = Window(self, [PROGRAM], KWIN.x_env, stderr=self.log(len(exits)))
                time.sleep(0.5)
                for control in clicks:
                    window.click(control)
                time.sleep(0.1)
                exits.append(window.exit_by_button(self))
                print('Xwayland: Exit took %.3f s' % exits[-1], file=sys.stderr)
                # The X keeper serves it; kwin passes an X owner on to Wayland clients only while an
                # X window has the focus, which our window keeps until the keeper owns the clipboard.
                self.assertTrue(kwin_session.keepers('--x11'), 'no X keeper runs')
                self.assertEqual(KWIN.paste(), after)
        self.assertEqual(len(exits), len(cases))
        self.assertLess(min(exits), EXIT_PROMPT, 'every Exit waited: %r' % exits)

    def test_start_value_from_a_wayland_program(self):
        check_start_values(self, KWIN.x_env)

    def log(self, case):
        """A file under out for what the program of a case writes on stderr."""
        log = open(os.path.join(OUT, 'kwin_xwayland_program_%d.log' % case), 'w')
        self.addCleanup(log.close)
        return log


if __name__ == '__main__':
    missing = kwin_session.missing_prerequisites()
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        missing.append('the program (ORLET_PROGRAM)')
    if not KEEPER or not os.access(KEEPER, os.X_OK):
        missing.append('the keeper (ORLET_KEEPER)')
    if missing:
        print('skipped, missing: ' + ', '.join(missing))
        sys.exit(SKIP)
    os.makedirs(OUT, exist_ok=True)
    unittest.main(verbosity=2)
