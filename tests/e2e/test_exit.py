"""Leaving the program: Exit leaves the value on the clipboard after the process is gone, with or
without a clipboard manager, and never waits on one; a window-system close or a termination signal
copies nothing but keeps what was copied; the exit code is 0, also when the X server goes away; and
the command line changes nothing."""
import os
import shutil
import signal
import subprocess
import tempfile
import time

import orlet_e2e as e2e
from orlet_e2e import EXIT_BOUND, E2ETest, poll, send_close, setUpModule, tearDownModule  # noqa: F401


class ExitTest(E2ETest):
    def test_exit_leaves_value_with_keeper(self):
        self.x.set_clipboard(b'7')
        app = self.start()
        app.wait_main()
        app.click('btnNot')                      # -8: the value Exit must leave behind
        clicked = time.monotonic()
        app.click('btnExit')
        code = app.wait_exit(EXIT_BOUND)
        took = time.monotonic() - clicked
        print('Exit click to process end: %.0f ms' % (took * 1000))
        self.assertEqual(code, 0, 'the program did not end within %.1f s' % EXIT_BOUND)
        self.assertLess(took, EXIT_BOUND, 'Exit took too long')
        self.assertEqual(self.x.get_clipboard(), '-8', 'clipboard after the program ended')
        keepers = self.x.keepers()
        self.assertEqual(len(keepers), 1, 'keeper processes: %r' % keepers)
        # Another program takes the clipboard: the keeper has nothing left to do and ends.
        self.x.set_clipboard(b'new text')
        gone = poll(lambda: not e2e.alive(keepers[0]), 5)
        self.assertTrue(gone, 'keeper %d still running after losing the clipboard' % keepers[0])
        self.assertEqual(self.x.get_clipboard(), 'new text')

    def with_keeper(self, script, name):
        """A copy of the program whose keeper is the shell script given; returns its run."""
        folder = tempfile.mkdtemp(prefix='orlet-%s-' % name)
        program = os.path.join(folder, 'bin', 'orlet')
        keeper = os.path.normpath(os.path.join(os.path.dirname(program),
                                               os.path.relpath(e2e.KEEPER, os.path.dirname(e2e.PROGRAM))))
        for path in (program, keeper):
            os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(e2e.PROGRAM, program)
        with open(keeper, 'w') as f:
            f.write('#!/bin/sh\n' + script)
        os.chmod(keeper, 0o755)
        app = e2e.Orlet(self.x, (), name, program=program)
        self.runs.append(app)
        return app, folder

    def test_exit_ends_within_its_bound_when_the_keeper_fails(self):
        # (name, what the keeper does, whether the program must end it): Exit ends within its bound
        # either way. A keeper that never answers is ended rather than left to take the clipboard
        # later; one that says it has taken the clipboard and has not is waited for only so long.
        for name, does, ended in (('never answers', 'exec sleep 30', True),
                                  ('answers but never takes it', 'printf k\nexec sleep 30', False)):
            with self.subTest(name):
                self.x.set_clipboard(b'7')
                pid_file = os.path.join(tempfile.mkdtemp(prefix='orlet-keeper-pid-'), 'keeper.pid')
                app, _ = self.with_keeper('echo $$ > %s\n%s\n' % (pid_file, does), name.replace(' ', '-'))
                app.wait_main()
                clicked = time.monotonic()
                app.click('btnExit')
                code = app.wait_exit(EXIT_BOUND + 0.5)
                took = time.monotonic() - clicked
                print('Exit with a keeper that %s: %.0f ms' % (name, took * 1000))
                self.assertEqual(code, 0, 'the program did not end')
                self.assertLess(took, EXIT_BOUND + 0.5)
                self.assertTrue(poll(lambda: os.path.exists(pid_file), 5), 'the keeper was never started')
                with open(pid_file) as f:
                    pid = int(f.read())
                if ended:
                    self.assertTrue(poll(lambda: not e2e.alive(pid), 5),
                                    'the keeper that never answered still runs')
                else:
                    os.kill(pid, signal.SIGKILL)

    def test_exit_lets_no_second_click_in_while_it_hands_over(self):
        # The keeper itself clicks Not and Copy while the program waits for it, then reads what the
        # program then holds on the clipboard, and takes over as the real one does. Clicks that
        # got in would have copied the Not of the value Exit copied.
        self.x.set_clipboard(b'7')
        results = tempfile.mkdtemp(prefix='orlet-clicking-keeper-')
        seen = os.path.join(results, 'seen')
        script = ''
        for control in ('btnNot', 'btnCopy'):
            x, y = e2e.centre(control)   # the window lies at (0, 0) on this server
            script += 'xdotool mousemove %d %d click 1\n' % (x, y)
        script += 'timeout 5 xclip -o -selection clipboard > %s.part && mv %s.part %s\n' % (seen, seen, seen)
        script += 'exec %s "$@"\n' % e2e.KEEPER
        app, _ = self.with_keeper(script, 'clicking-keeper')
        app.wait_main()
        self.assertEqual((app.main['x'], app.main['y']), (0, 0))
        app.click('btnNot')                      # -8: what Exit copies
        app.click('btnExit')
        self.assertEqual(app.wait_exit(EXIT_BOUND + 0.5), 0, 'the program did not end')
        self.assertTrue(os.path.exists(seen),
                        'the keeper did not get its clicks and its read done within its bound')
        with open(seen) as f:
            self.assertEqual(f.read(), '-8', 'a click got in while Exit handed over')
        self.assertEqual(self.x.get_clipboard(), '-8', 'clipboard after the program ended')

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
                self.assertEqual(app.wait_exit(EXIT_BOUND), 0)
                self.assertEqual(self.x.get_clipboard(), want)
                self.assertEqual(len(self.x.keepers()), 1 if copy_first else 0,
                                 'keepers: %r' % self.x.keepers())
                self.x.kill_keepers()
                self.x.clear_clipboard()

    def test_exit_with_clipboard_managers(self):
        # (name, how the manager is started): Exit waits on no manager and the value stays.
        for name, start_manager in (('manager that never answers', self.x.mute_manager),
                                    ('xfce4-clipman', self.x.clipboard_manager)):
            with self.subTest(name):
                if start_manager() is None:
                    self.skipTest('%s is not installed' % name)
                self.x.set_clipboard(b'5')
                app = self.start(name=name.replace(' ', '-'))
                app.wait_main()
                app.click('btnNot')              # -6
                clicked = time.monotonic()
                app.click('btnExit')
                code = app.wait_exit(EXIT_BOUND)
                took = time.monotonic() - clicked
                print('%s: Exit click to process end %.0f ms' % (name, took * 1000))
                self.assertEqual(code, 0)
                self.assertLess(took, EXIT_BOUND, 'Exit waited')
                self.assertEqual(self.x.get_clipboard(), '-6', 'clipboard after the program ended')
                self.x.kill_keepers()
                self.x.stop_owners()
                self.x.clear_clipboard()

    def test_termination_signals(self):
        # Each ends the program as a window-system close: exit code 0, what was copied stays.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig.name):
                self.x.set_clipboard(b'42')
                app = self.start(name=sig.name)
                app.wait_main()
                app.click('btnNot')              # -43
                self.assertEqual(app.copy_value(), '-43')
                app.click('btnShiftLeft')        # -86, never copied
                time.sleep(0.3)
                sent = time.monotonic()
                app.proc.send_signal(sig)
                code = app.wait_exit(EXIT_BOUND)
                print('%s to process end: %.0f ms' % (sig.name, (time.monotonic() - sent) * 1000))
                self.assertEqual(code, 0)
                self.assertEqual(self.x.get_clipboard(), '-43')
                self.x.kill_keepers()
                self.x.clear_clipboard()

    def test_x_server_goes_away(self):
        session = e2e.XSession()
        try:
            app = self.start_on(session)
            app.wait_main()
            session.close()
            self.assertEqual(app.wait_exit(10), 0)
        finally:
            session.close()

    def test_no_display_is_said_in_one_line(self):
        # No X server and no compositor answers: one line on stderr, an orderly end (no abort, so
        # no core dump), whether the desktop's address is dead or missing.
        base = {k: v for k, v in os.environ.items()
                if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'WAYLAND_SOCKET', 'QT_QPA_PLATFORM',
                             'XDG_SESSION_TYPE')}
        runtime = tempfile.mkdtemp(prefix='orlet-nodisplay-')
        for name, extra in (('dead X display', {'DISPLAY': ':4711'}),
                            ('dead Wayland display', {'WAYLAND_DISPLAY': 'none-here',
                                                      'QT_QPA_PLATFORM': 'wayland',
                                                      'XDG_RUNTIME_DIR': runtime}),
                            ('nothing set', {})):
            with self.subTest(name):
                done = subprocess.run([e2e.PROGRAM], env=dict(base, **extra), capture_output=True,
                                      timeout=20)
                lines = done.stderr.decode(errors='replace').splitlines()
                self.assertEqual(done.returncode, 0, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertIn('no display', lines[0])

    def start_on(self, session):
        run = e2e.Orlet(session, (), 'own-server')
        self.runs.append(run)
        return run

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
                self.assertEqual(app.wait_exit(EXIT_BOUND), 0)
                self.x.kill_keepers()
                self.x.clear_clipboard()


if __name__ == '__main__':
    e2e.main()
