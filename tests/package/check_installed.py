#!/usr/bin/python3
"""The package as a user gets it: installs the .deb with apt-get, checks that dpkg lists what the
package must hold, that the program on PATH is the installed one and finds the installed keeper and
click module when run on a private Xvfb, and keeps its value after Exit on a private headless sway
too, then purges the package again.

    tests/package/check_installed.py build-package/orlet_<version>_<arch>.deb     (as root)

Debian's /usr/bin/python3 on purpose: python3-xlib is a Debian package."""
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PROGRAM = '/usr/bin/orlet'
KEEPER = '/usr/libexec/orlet/orlet-keep-clipboard'
MULTIARCH = subprocess.run(['dpkg-architecture', '-qDEB_HOST_MULTIARCH'], capture_output=True,
                           text=True, check=True).stdout.strip()
MODULE = '/usr/lib/%s/orlet/orlet-click-audio.so' % MULTIARCH
EXPECTED = [
    PROGRAM, KEEPER, MODULE,
    '/usr/share/applications/io.orlet.Orlet.desktop',
    '/usr/share/metainfo/io.orlet.Orlet.metainfo.xml',
    '/usr/share/icons/hicolor/32x32/apps/orlet.png',
    '/usr/share/doc/orlet/copyright',
    '/usr/share/man/man1/orlet.1.gz',
]

# The end-to-end harness drives the installed program: it reads these when imported.
os.environ.update(ORLET_PROGRAM=PROGRAM, ORLET_KEEPER=KEEPER,
                  ORLET_SKIN=os.path.join(ROOT, 'resources', 'skin.bmp'))
os.environ.setdefault('ORLET_E2E_OUT', os.path.join(ROOT, 'build-package', 'install-check'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))
import orlet_e2e as e2e  # noqa: E402


def apt_get(*args):
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    subprocess.run(['apt-get', '-y', '-q'] + list(args), env=env, stdin=subprocess.DEVNULL, check=True)


def installed():
    r = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'orlet'], capture_output=True, text=True)
    return r.returncode == 0 and r.stdout.strip() == 'install ok installed'


def check_files():
    listed = set(subprocess.run(['dpkg', '-L', 'orlet'], capture_output=True, text=True,
                                check=True).stdout.split())
    missing = [path for path in EXPECTED if path not in listed or not os.path.isfile(path)]
    if missing:
        raise AssertionError('dpkg -L orlet lacks or did not install: %s' % ', '.join(missing))
    found = shutil.which('orlet')
    if found != PROGRAM:
        raise AssertionError('orlet on PATH is %r, not %s' % (found, PROGRAM))
    print('dpkg -L orlet lists %d expected files; orlet on PATH is %s' % (len(EXPECTED), found))


def mapped(pid, path):
    with open('/proc/%d/maps' % pid) as f:
        return any(line.rstrip('\n').endswith(' ' + path) for line in f)


def check_running():
    """Not, then Exit: the click loads the installed module, and the value stays on the clipboard
    after the program has ended, served by the installed keeper."""
    missing = e2e.missing_prerequisites()
    if missing:
        raise AssertionError('cannot run the program: missing ' + ', '.join(missing))
    os.makedirs(e2e.OUT, exist_ok=True)
    session = e2e.XSession()
    app = None
    try:
        session.clear_clipboard()
        app = e2e.Orlet(session, name='installed')
        took = app.wait_main()
        print('window up after %.2f s' % took)
        app.click('btnNot')                              # 0 -> -1, with a click
        if not e2e.poll(lambda: mapped(app.pid, MODULE), 10):
            raise AssertionError('the click did not load %s' % MODULE)
        app.click('btnExit')
        code = app.wait_exit(10)
        if code != 0:
            raise AssertionError('exit code %r\n%s' % (code, app.log_tail()))
        text = session.get_clipboard()
        keepers = session.keepers()
        if text != '-1' or len(keepers) != 1:
            raise AssertionError('after Exit the clipboard holds %r, keepers %r' % (text, keepers))
        print('after Exit: clipboard "-1" held by %s (pid %d); click module %s was loaded'
              % (KEEPER, keepers[0], MODULE))
    finally:
        if app:
            app.stop()
        session.kill_keepers()
        session.close()


def runs(pid, path):
    try:
        return os.readlink('/proc/%d/exe' % pid) == path
    except OSError:   # gone, or not ours to look at
        return False


def check_wayland():
    """The same on a Wayland desktop (a private headless sway), where no X server helps: Qt's
    Wayland platform from the Depends, and the installed keeper holding the value through
    data-control once the program has gone."""
    if not os.access('/usr/bin/sway', os.X_OK):
        print('no sway here: the Wayland check is left out')
        return
    import test_sway
    sway = test_sway.Sway()
    sway.program = PROGRAM   # the installed one, which every user may run
    proc = None
    try:
        sway.copy('41')
        proc = subprocess.Popen(sway.as_user + [PROGRAM], env=sway.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        node = test_sway.wait_for(
            lambda: (lambda n: n if n and n['rect']['width'] > 0 and n.get('visible') else None)(
                sway.node_of(proc.pid)), 20, step=0.05)
        if not node:
            raise AssertionError('no window on sway (exit code %r)' % proc.poll())
        time.sleep(1)   # the focus, and with it the start value, reaches the window
        for control in ('btnNot', 'btnExit'):                       # 41 -> -42, then Exit
            x, y = e2e.centre(control)
            sway.click(node['rect']['x'] + x, node['rect']['y'] + y)
        code = proc.wait(10)
        if code != 0:
            raise AssertionError('exit code %r on sway' % code)
        text = sway.paste()
        keepers = [pid for pid in map(int, filter(str.isdigit, os.listdir('/proc'))) if runs(pid, KEEPER)]
        if text != '-42' or not keepers:
            raise AssertionError('after Exit on sway the clipboard holds %r, keepers %r' % (text, keepers))
        print('on sway, after Exit: clipboard "-42" held by %s (pid %d)' % (KEEPER, keepers[0]))
        for pid in keepers:
            os.kill(pid, signal.SIGKILL)
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        sway.stop()


def main():
    if len(sys.argv) != 2 or not sys.argv[1].endswith('.deb') or not os.path.isfile(sys.argv[1]):
        sys.exit('usage: %s PACKAGE.deb (one existing file; got %r)' % (sys.argv[0], sys.argv[1:]))
    if installed():
        sys.exit('orlet is installed already: remove it first, this check installs and removes it')
    # Its Depends only: what a Recommends would bring must not be what makes it work.
    depends = subprocess.run(['dpkg-deb', '-f', sys.argv[1], 'Depends'], capture_output=True, text=True,
                             check=True).stdout.strip()
    print('Depends: %s' % depends)
    apt_get('install', '--no-install-recommends', os.path.abspath(sys.argv[1]))
    try:
        check_files()
        check_running()
        check_wayland()
    finally:
        apt_get('purge', 'orlet')
    if installed() or os.path.exists(PROGRAM):
        raise AssertionError('orlet is still installed after apt-get purge')
    print('installed, checked and removed: %s' % os.path.basename(sys.argv[1]))


if __name__ == '__main__':
    main()
