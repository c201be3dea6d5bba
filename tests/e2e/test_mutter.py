"""The real program on a Wayland desktop without data-control: a private headless mutter, on a
private session bus, driven by keyboard through its RemoteDesktop interface. No process can keep
the clipboard there; the desktop takes its own copy if the program stays long enough.

Skips (exit 77) when mutter, dbus-daemon, wl-paste or python3-dbus is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from orlet_e2e import OUT, PROGRAM, SKIP

try:
    import dbus
    HAVE_DBUS = True
except ImportError:
    HAVE_DBUS = False

TOOLS = ('/usr/bin/mutter', '/usr/bin/dbus-daemon', '/usr/bin/wl-paste', '/usr/bin/timeout')
# evdev key codes
TAB, SPACE, LEFT_SHIFT = 15, 57, 42


def missing_prerequisites():
    missing = [tool for tool in TOOLS if not os.access(tool, os.X_OK)]
    if not HAVE_DBUS:
        missing.append('python3-dbus')
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        missing.append('the program (ORLET_PROGRAM)')
    return missing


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
        self.mutter = subprocess.Popen(
            ['/usr/bin/mutter', '--headless', '--wayland', '--no-x11', '--virtual-monitor', '1280x800',
             '--wayland-display=orlet-mutter'], env=self.env, stdout=self.log, stderr=self.log)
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
        self.session = dbus.Interface(self.bus.get_object('org.gnome.Mutter.RemoteDesktop', path),
                                      'org.gnome.Mutter.RemoteDesktop.Session')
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

    def paste(self):
        result = subprocess.run(['/usr/bin/timeout', '5', '/usr/bin/wl-paste', '-n'], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout.decode() if result.returncode == 0 else None

    def stop(self):
        for process in (self.mutter, self.bus_daemon):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.bus_daemon.stdout.close()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


MUTTER = None


def setUpModule():
    global MUTTER
    MUTTER = Mutter()


def tearDownModule():
    if MUTTER:
        MUTTER.stop()


class MutterTest(unittest.TestCase):
    def test_exit_leaves_the_value_and_the_next_start_reads_it(self):
        # Each run: Not, then Exit, by keyboard from the first tab stop (Paste, Copy, Exit, Not).
        # The first starts from an empty clipboard: -1 stays after it. The second starts with that
        # -1, which the desktop hands over only at the focus: 0 stays after it.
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
                    MUTTER.key(TAB, shift=True)
                    time.sleep(0.15)
                    MUTTER.key(SPACE)                 # Exit
                    pressed = time.monotonic()
                    self.assertEqual(program.wait(3), 0)   # the goal is 1 s
                    print('Exit took %.3f s' % (time.monotonic() - pressed), file=sys.stderr)
                finally:
                    if program.poll() is None:
                        program.kill()
                        program.wait()
                self.assertEqual(MUTTER.paste(), after)


if __name__ == '__main__':
    missing = missing_prerequisites()
    if missing:
        print('skipped, missing: ' + ', '.join(missing))
        sys.exit(SKIP)
    unittest.main(verbosity=2)
