"""Leaving the program: Exit leaves the value on the clipboard after the process is gone (no
clipboard manager runs here), a window-system close copies nothing, the exit code is 0, and the
command line changes nothing."""
import time

import orlet_e2e as e2e
from orlet_e2e import E2ETest, poll, send_close, setUpModule, tearDownModule  # noqa: F401


class ExitTest(E2ETest):
    def test_exit_leaves_value_with_keeper(self):
        self.x.set_clipboard(b'7')
        app = self.start()
        app.wait_main()
        app.click('btnNot')                      # -8: the value Exit must leave behind
        clicked = time.monotonic()
        app.click('btnExit')
        code = app.wait_exit(10)
        took = time.monotonic() - clicked
        print('Exit click to process end: %.0f ms' % (took * 1000))
        self.assertEqual(code, 0)
        self.assertLess(took, 3.0, 'Exit took too long')
        self.assertEqual(self.x.get_clipboard(), '-8', 'clipboard after the program ended')
        keepers = self.x.keepers()
        self.assertEqual(len(keepers), 1, 'keeper processes: %r' % keepers)
        # Another program takes the clipboard: the keeper has nothing left to do and ends.
        self.x.set_clipboard(b'new text')
        gone = poll(lambda: not e2e.alive(keepers[0]), 5)
        self.assertTrue(gone, 'keeper %d still running after losing the clipboard' % keepers[0])
        self.assertEqual(self.x.get_clipboard(), 'new text')

    def test_window_system_close(self):
        # (name, copy before closing, what the clipboard then holds)
        for name, copy_first, want in (('close copies nothing', False, '42'),
                                       ('copied text outlives the program', True, '-43')):
            with self.subTest(name):
                self.x.set_clipboard(b'42')
                app = self.start()
                app.wait_main()
                app.click('btnNot')              # -43
                if copy_first:
                    self.assertEqual(app.copy_value(), '-43')
                app.click('btnShiftLeft')        # -86, never copied
                # The shift must be done before the close, or a lost click would pass for "nothing copied".
                time.sleep(0.3)
                send_close(self.x, app.main['window'])
                self.assertEqual(app.wait_exit(10), 0)
                self.assertEqual(self.x.get_clipboard(), want)
                self.assertEqual(len(self.x.keepers()), 1 if copy_first else 0,
                                 'keepers: %r' % self.x.keepers())
                self.x.kill_keepers()
                self.x.clear_clipboard()

    def test_command_line_is_ignored(self):
        for args in (['junk', '--flag', '-1'], ['-platform', 'offscreen'], ['-display', ':4242'],
                     ['-reverse'], ['-geometry', '100x100+300+300']):
            with self.subTest(args=args):
                self.x.set_clipboard(b'3')
                app = self.start(args, name='args-' + '_'.join(a.strip('-:') for a in args))
                app.wait_main(10)
                main = app.main
                self.assertEqual((main['x'], main['y'], main['w'], main['h']), (0, 0, 655, 472))
                self.assertEqual(app.copy_value(), '3')
                app.click('btnExit')
                self.assertEqual(app.wait_exit(10), 0)
                self.x.kill_keepers()
                self.x.clear_clipboard()


if __name__ == '__main__':
    e2e.main()
