"""The real program as an X client of headless sway's Xwayland: the clipboard shared with Wayland
programs (wl-clipboard) and X programs (xclip), the see-through window, the floating.

Reuses test_sway's private sway, started with Xwayland. Skips (exit 77) when sway's tools,
Xwayland or xclip is missing.
"""
import os
import subprocess
import sys
import time
import unittest

import test_sway
from orlet_e2e import EXIT_BOUND, KEEPER, SKIP, centre
from test_sway import wait_for

XWAYLAND_TOOLS = ('/usr/bin/Xwayland', '/usr/bin/xclip')

SWAY = None


def setUpModule():
    global SWAY
    SWAY = test_sway.Sway(xwayland=True)
    try:
        # sway sets DISPLAY for what it starts once its X server listens.
        path = os.path.join(SWAY.runtime, 'display')
        SWAY.msg('exec', 'echo "$DISPLAY" > %s' % path)
        display = wait_for(lambda: os.path.exists(path) and open(path).read().strip(), 10)
        if not display:
            raise RuntimeError('sway gave no DISPLAY')
        SWAY.x_env = dict(SWAY.env, DISPLAY=display, QT_QPA_PLATFORM='xcb')
        del SWAY.x_env['WAYLAND_DISPLAY']
    except BaseException:
        SWAY.stop()
        raise


def tearDownModule():
    if SWAY:
        SWAY.stop()


def xclip_paste():
    """The clipboard as an X program reads it; None when there is none."""
    result = subprocess.run(SWAY.as_user + ['/usr/bin/timeout', '5', '/usr/bin/xclip', '-o',
                                            '-selection', 'clipboard'],
                            env=SWAY.x_env, timeout=10, capture_output=True)
    return result.stdout.decode() if result.returncode == 0 else None


def xclip_copy(text):
    # xclip stays behind to serve the text: it must not hold our pipes open.
    subprocess.run(SWAY.as_user + ['/usr/bin/xclip', '-selection', 'clipboard', '-i'],
                   input=text.encode(), env=SWAY.x_env, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class XwaylandTest(unittest.TestCase):
    def setUp(self):
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def start(self):
        """Starts the program on Xwayland; returns its window's node once sway shows it focused."""
        self.program = subprocess.Popen(SWAY.as_user + [SWAY.program], env=SWAY.x_env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        node = wait_for(lambda: self._shown(), 15, step=0.05)
        self.assertIsNotNone(node, 'no window appeared')
        return node

    def _shown(self):
        node = SWAY.node_of(self.program.pid)
        return node if node and node.get('visible') and node.get('focused') else None

    def click(self, node, control):
        x, y = centre(control)
        SWAY.click(node['rect']['x'] + x, node['rect']['y'] + y)

    def test_window_floats_at_its_size_and_is_clear_outside_the_shape(self):
        SWAY.clear()
        node = self.start()
        self.assertEqual(node['shell'], 'xwayland')
        test_sway.check_floats_and_is_clear_outside_the_shape(self, SWAY, node, 'xwayland_window.ppm')

    def test_start_value_from_either_side_and_exit_keeps_the_value_on_both(self):
        # (who puts the text there before the start, clicks before Exit, the value after)
        cases = [
            ('wayland', '-777', ('btnNot',), '776'),
            ('x', '-1234', ('btnNot',), '1233'),
            ('x', '305419896', ('btnShiftLeft',), '610839792'),
        ]
        for side, before, clicks, after in cases:
            with self.subTest(side=side, before=before):
                SWAY.clear()
                if side == 'wayland':
                    SWAY.copy(before)
                else:
                    xclip_copy(before)
                node = self.start()
                time.sleep(0.5)
                for control in clicks:
                    self.click(node, control)
                self.click(node, 'btnExit')
                clicked = time.monotonic()
                try:
                    self.assertEqual(self.program.wait(EXIT_BOUND), 0)
                except subprocess.TimeoutExpired:
                    self.fail('Exit did not end the program within %.1f s' % EXIT_BOUND)
                took = time.monotonic() - clicked
                print('Exit took %.3f s' % took, file=sys.stderr)
                self.assertLess(took, EXIT_BOUND)
                self.assertEqual(SWAY.paste(), after)
                self.assertEqual(xclip_paste(), after)

    def test_copy_then_paste_brings_the_value_back(self):
        SWAY.copy('42')
        node = self.start()
        time.sleep(0.5)
        self.click(node, 'btnCopy')      # 42 on the clipboard, ours
        self.click(node, 'btnNot')       # -43, not copied
        time.sleep(0.2)
        self.assertEqual(SWAY.paste(), '42')
        self.click(node, 'btnPaste')     # 42 again
        self.click(node, 'btnExit')
        self.assertEqual(self.program.wait(EXIT_BOUND), 0)
        self.assertEqual(SWAY.paste(), '42')


if __name__ == '__main__':
    missing = test_sway.missing_prerequisites()
    missing += [tool for tool in XWAYLAND_TOOLS if not os.access(tool, os.X_OK)]
    if not KEEPER or not os.access(KEEPER, os.X_OK):
        missing.append('the keeper (ORLET_KEEPER)')
    if missing:
        print('skipped, missing: ' + ', '.join(missing))
        sys.exit(SKIP)
    unittest.main(verbosity=2)
