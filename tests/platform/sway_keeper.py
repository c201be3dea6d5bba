"""The keeper's Wayland back end on a real compositor: a private headless sway (which offers
zwlr_data_control_manager_v1). `printf 42 | orlet-keep-clipboard --wayland` says "k", wl-paste
then reads 42 after the keeper's parent has gone, and the keeper ends (code 0) once wl-copy
replaces the clipboard.

sway refuses to run as root, so as root sway and every client run as the user 65534.
Usage: sway_keeper.py KEEPER. Skips (exit 77) when sway, wl-clipboard or setpriv is missing.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

TOOLS = ('/usr/bin/sway', '/usr/bin/wl-copy', '/usr/bin/wl-paste', '/usr/bin/setpriv', '/usr/bin/timeout')
NOBODY = 65534


def wait_for(condition, timeout):
    end = time.monotonic() + timeout
    while not (result := condition()) and time.monotonic() < end:
        time.sleep(0.02)
    return result


def main():
    missing = [tool for tool in TOOLS if not os.access(tool, os.X_OK)]
    if missing:
        print('skipped, missing:', ' '.join(missing))
        return 77
    workdir = tempfile.mkdtemp(prefix='orlet-sway-keeper-')
    os.chmod(workdir, 0o755)
    runtime = os.path.join(workdir, 'run')
    os.mkdir(runtime, 0o700)
    as_user = []
    keeper = os.path.join(workdir, 'orlet-keep-clipboard')
    shutil.copy(sys.argv[1], keeper)   # the build may lie where the user 65534 cannot enter
    if os.getuid() == 0:
        os.chown(runtime, NOBODY, NOBODY)
        as_user = ['/usr/bin/setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups']
    config = os.path.join(workdir, 'config')
    with open(config, 'w') as f:
        f.write('xwayland disable\n')
    os.chmod(config, 0o644)
    env = {'PATH': '/usr/bin:/bin', 'HOME': runtime, 'XDG_RUNTIME_DIR': runtime,
           'WLR_BACKENDS': 'headless', 'WLR_LIBINPUT_NO_DEVICES': '1', 'WLR_RENDERER': 'pixman'}
    log = open(os.path.join(workdir, 'sway.log'), 'w+')
    sway = subprocess.Popen(as_user + ['/usr/bin/sway', '-c', config], env=env,
                            stdout=log, stderr=subprocess.STDOUT)
    process = None
    try:
        socket = wait_for(lambda: [n for n in os.listdir(runtime)
                                   if n.startswith('wayland-') and not n.endswith('.lock')], 10)
        if not socket:
            log.seek(0)
            print(log.read())
            print('FAIL: sway did not start')
            return 1
        env['WAYLAND_DISPLAY'] = socket[0]

        # As the program starts it: in a session of its own, the text on standard input.
        process = subprocess.Popen(as_user + [keeper, '--wayland'], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, start_new_session=True)
        process.stdin.write(b'42')
        process.stdin.close()
        ready = select.select([process.stdout], [], [], 5)[0]
        said = process.stdout.read(1) if ready else b''
        print('keeper said', said)
        if said != b'k':
            print('FAIL: the keeper did not take the clipboard, exit code', process.poll())
            return 1
        process.stdout.close()   # nobody is left to hear it; it must keep serving

        paste = subprocess.run(as_user + ['/usr/bin/timeout', '5', '/usr/bin/wl-paste', '-n'], env=env,
                               capture_output=True, timeout=10)
        print('wl-paste gave', paste.stdout, 'exit code', paste.returncode)
        if paste.stdout != b'42':
            print('FAIL: wl-paste did not read the kept text')
            return 1

        subprocess.run(as_user + ['/usr/bin/wl-copy', '--', 'other'], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            code = process.wait(5)
        except subprocess.TimeoutExpired:
            print('FAIL: the keeper still runs after another program took the clipboard')
            return 1
        print('keeper ended with', code, 'after wl-copy took the clipboard')
        if code != 0:
            print('FAIL: exit code', code)
            return 1
        print('PASS')
        return 0
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        subprocess.run(as_user + ['/usr/bin/wl-copy', '--clear'], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sway.terminate()
        try:
            sway.wait(5)
        except subprocess.TimeoutExpired:
            sway.kill()
            sway.wait()
        log.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
