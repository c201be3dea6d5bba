"""The click as it is heard: the real program plays into a private sound server whose null sink
is recorded. The first refresh clicks while the window comes up, and every user action must sound
exactly as many clicks as it refreshes the window (a refresh and its nested refresh in one event
are one click), each soon after the action. A sound server that never answers must not hold up
the window, its start or its exit.

A null sink at the click's own rate, mono and unit volume passes samples through unchanged, so a
click onset is an exact copy of the click's first samples in the recording."""
import array
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import wave

import orlet_e2e as e2e
from orlet_e2e import EXIT_BOUND, E2ETest, end_process, setUpModule, tearDownModule  # noqa: F401

CLICK = os.path.join(e2e.HERE, '..', '..', 'resources', 'click.wav')   # what the program embeds

HEAD = 64              # samples compared to find an onset (1.5 ms)
TOLERANCE = 2          # in LSB; the path is bit-exact, this is only slack
UNDERRUN_S = 0.1       # silence inside one click that is put down to underruns
GAP_S = 0.3            # between two actions
IDLE_S = 2.0           # long enough for the program to pause its idle stream (after 1 s)
LATENCY_S = 0.25       # from an action to its click
START_UP_S = 0.3       # from the window coming up to the start-up click, at the latest
ANSWER_S = 1.0         # from a user action to the window's answer at the latest, whatever the server
BOUND = 3              # a start that waited is told from a slow one at this many times the goal


def read_click():
    with wave.open(CLICK, 'rb') as w:
        if (w.getnchannels(), w.getsampwidth()) != (1, 2):
            raise ValueError('%s is not 16-bit mono' % CLICK)
        return w.getframerate(), samples(w.readframes(w.getnframes()))


def samples(data):
    out = array.array('h')
    out.frombytes(data[:len(data) & ~1])
    if sys.byteorder == 'big':
        out.byteswap()
    return out


def follow(rec, at, end, click):
    """How far `click` plays in rec from `at` on, stopping at `end`: samples that match in order,
    skipping the exact silence that an underrun inserts. Returns (samples heard, index reached)."""
    heard, j, end = 0, at, min(end, len(rec))
    while heard < len(click) and j < end:
        if abs(rec[j] - click[heard]) <= TOLERANCE:
            heard += 1
            j += 1
        elif rec[j] == 0:
            j += 1
        else:
            break
    return heard, j


def onsets(rec, click, rate):
    """[(sample index where a click starts, whether it plays to its end)] in the recording."""
    lead = 0
    while lead < len(click) and abs(click[lead]) <= TOLERANCE:
        lead += 1
    head = click[lead:lead + HEAD]
    assert len(head) == HEAD, 'the click is too short to be told from silence'
    slack = int(rate * UNDERRUN_S)
    starts, i = [], 0
    while i + HEAD <= len(rec):
        if abs(rec[i] - head[0]) <= TOLERANCE and follow(rec, i, i + HEAD + slack, head)[0] == HEAD:
            starts.append(i - lead)
            i += HEAD
        else:
            i += 1
    found = []
    for k, start in enumerate(starts):
        at = max(start, 0)
        following = starts[k + 1] if k + 1 < len(starts) else len(rec)
        heard, _ = follow(rec, at, min(following, at + len(click) + slack), click)
        found.append((start, heard == len(click)))
    return found


def die_with_parent():
    # The server and the recorder end with the test, even when CTest kills it on its time limit.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)   # PR_SET_PDEATHSIG


class SoundServer:
    """A private sound server whose one sink is a null sink, recorded from its monitor."""

    def __init__(self, rate):
        self.rate = rate
        self.dir = tempfile.mkdtemp(prefix='orlet-e2e-pulse-')
        socket = os.path.join(self.dir, 'native')
        config = os.path.join(self.dir, 'server.pa')
        with open(config, 'w') as f:
            f.write('load-module module-null-sink sink_name=clickrec rate=%d channels=1 norewinds=1\n'
                    'load-module module-native-protocol-unix socket=%s auth-anonymous=1\n'
                    'set-default-sink clickrec\n' % (rate, socket))
        env = dict(os.environ, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, 'config'),
                   PULSE_RUNTIME_PATH=os.path.join(self.dir, 'runtime'),
                   PULSE_STATE_PATH=os.path.join(self.dir, 'state'))
        self.log = open(os.path.join(e2e.OUT, 'pulseaudio.log'), 'wb')
        self.server = subprocess.Popen(
            ['pulseaudio', '--daemonize=no', '-n', '--exit-idle-time=-1', '--use-pid-file=no', '-F', config],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        self.recorder = None
        self.polls = []        # (monotonic time, bytes recorded so far)
        self._polling = False
        self._poller = None
        if not e2e.poll(lambda: os.path.exists(socket) or self.server.poll() is not None, 10) \
                or not os.path.exists(socket):
            self.close()
            raise AssertionError('the sound server did not start; see %s' % self.log.name)
        self.address = 'unix:' + socket

    def record(self):
        """Starts recording the sink; returns once the monitor delivers samples."""
        # Kept with the logs: raw 16-bit mono at the click's rate, to listen to when a run fails.
        self.raw = os.path.join(e2e.OUT, 'monitor.raw')
        with open(self.raw, 'wb') as out, open(os.path.join(e2e.OUT, 'parec.log'), 'wb') as log:
            self.recorder = subprocess.Popen(
                ['parec', '--device=clickrec.monitor', '--raw', '--format=s16le', '--rate=%d' % self.rate,
                 '--channels=1', '--latency-msec=20'],
                env=dict(os.environ, PULSE_SERVER=self.address), stdout=out, stderr=log,
                stdin=subprocess.DEVNULL, preexec_fn=die_with_parent)
        if not e2e.poll(lambda: self.size() >= self.rate // 5 or self.recorder.poll() is not None, 10) \
                or self.size() < self.rate // 5:
            raise AssertionError('the recorder delivers nothing; see parec.log')
        # How much has arrived when: ties sample positions to the clock of the actions.
        self._polling = True
        self._poller = threading.Thread(target=self._poll, daemon=True)
        self._poller.start()

    def size(self):
        try:
            return os.path.getsize(self.raw)
        except OSError:
            return 0

    def _poll(self):
        while self._polling:
            self.polls.append((time.monotonic(), self.size()))
            time.sleep(0.005)

    def finish(self):
        """Stops recording; returns the samples."""
        self._polling = False
        self._poller.join()
        end_process(self.recorder, 3)
        with open(self.raw, 'rb') as f:
            return samples(f.read())

    def arrived(self, at):
        """The clock time when sample `at` was first seen in the recording. It can be late by the
        recorder's delivery (a few ms), never early: the time from the sample index and the
        recording's start can be, by as much as the sink mixes ahead, and then a click is
        counted before the action that made it."""
        return next((t for t, size in self.polls if size // 2 > at), float('inf'))

    def close(self):
        if self._poller and self._polling:
            self._polling = False
            self._poller.join()
        if self.recorder:
            end_process(self.recorder, 3)
        end_process(self.server, 3)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class ClickAudioTest(E2ETest):
    def setUp(self):
        super().setUp()
        self.rate, self.click = read_click()

    def use_server(self, address):
        """Points the programs started from here on at the sound server at `address`."""
        saved = self.x.env['PULSE_SERVER']
        self.x.env['PULSE_SERVER'] = address
        self.addCleanup(self.x.env.__setitem__, 'PULSE_SERVER', saved)

    def act(self, app, steps):
        """Performs the steps; returns the clock time at which the last one began."""
        began = None
        for step in steps:
            began = time.monotonic()
            if step[0] == 'click':
                app.click(step[1])
            elif step[0] == 'type':
                self.x.type(step[1])
            else:
                self.x.key(step[1])
        return began

    def test_one_click_per_action(self):
        # (action, quiet before it, steps, clicks heard); the value starts at 5
        actions = [
            ('Not on 5', GAP_S, [('click', 'btnNot')], 1),
            ('Not on -6', GAP_S, [('click', 'btnNot')], 1),
            ('Reset on 5', GAP_S, [('click', 'btnReset')], 1),
            ('Reset on 0', GAP_S, [('click', 'btnReset')], 1),      # no nested refresh
            ('bit box b0 on 0', GAP_S, [('click', 'b0')], 1),
            ('Not once the stream is idle', IDLE_S, [('click', 'btnNot')], 1),
            ('float field: rejected text', GAP_S,
             [('click', 'edtFloat'), ('key', 'ctrl+a'), ('type', 'abc'), ('key', 'Return')], 0),
            ('Escape in the float field', GAP_S, [('key', 'Escape')], 1),
        ]
        self.sound = SoundServer(self.rate)
        self.addCleanup(self.sound.close)       # after tearDown has killed the program
        self.use_server(self.sound.address)
        self.x.set_clipboard(b'5')
        self.sound.record()
        app = self.start()
        window_up = app.started + app.wait_main()
        began, committed = [], []     # per action: when its first and its last step began
        for name, quiet, steps, clicks in actions:
            time.sleep(quiet)
            began.append(time.monotonic())
            committed.append(self.act(app, steps))
        time.sleep(GAP_S)             # the last click reaches the recording
        rec = self.sound.finish()
        self.assertIsNone(app.proc.poll(), 'the program ended during the test')

        heard = [(self.sound.arrived(at), whole) for at, whole in onsets(rec, self.click, self.rate)]
        # The first refresh (with its nested one) clicks once, while the window comes up or soon
        # after.
        start_up = [(t, whole) for t, whole in heard if t < began[0]]
        print('start-up clicks heard by, from the window coming up: %s'
              % (', '.join('%.0f ms' % ((t - window_up) * 1000) for t, _ in start_up) or 'none'))
        self.assertEqual(len(start_up), 1, 'clicks heard before the first action')
        self.assertTrue(start_up[0][1], 'the start-up click was cut or garbled')
        self.assertLessEqual(start_up[0][0], window_up + START_UP_S, 'the start-up click came late')
        counts, report = [], []
        for k, (name, _, _, _) in enumerate(actions):
            end = began[k + 1] if k + 1 < len(actions) else float('inf')
            mine = [(t, whole) for t, whole in heard if began[k] <= t < end]
            counts.append((name, len(mine)))
            report.append('%s: %s' % (name, ', '.join('%.0f ms' % ((t - committed[k]) * 1000)
                                                      for t, _ in mine) or 'none'))
            for t, whole in mine:
                with self.subTest(name):
                    latency = t - committed[k]
                    self.assertGreaterEqual(latency, 0, 'a click before its action')
                    self.assertLessEqual(latency, LATENCY_S, 'click %.0f ms after the action' % (latency * 1000))
                    self.assertTrue(whole, 'a click that was cut or garbled')
        print('clicks heard, with the time from the action until each was in the recording:\n  ' + '\n  '.join(report))
        self.assertEqual(counts, [(name, clicks) for name, _, _, clicks in actions])


    def test_mute_server(self):
        """A server that takes the connection and never answers."""
        self.x.set_clipboard(b'5')
        plain = self.start(name='no-server')
        plain_up = plain.wait_main()
        plain.stop()

        mute = e2e.MuteServer()
        self.addCleanup(mute.close)
        self.use_server(mute.address)
        self.x.set_clipboard(b'5')
        app = self.start()
        up = app.wait_main()
        print('start to window: %.0f ms with no server, %.0f ms with one that never answers'
              % (plain_up * 1000, up * 1000))
        # Starts vary with the machine's load: only a start that took far longer than both a
        # start with no server and the time the window may take to answer counts as waiting.
        self.assertLessEqual(up, BOUND * max(plain_up, ANSWER_S), 'the start waited on the server')

        # The window answers: a bit box changes the value (a refresh and its click), and Copy
        # reads it back.
        clicked = time.monotonic()
        app.click('b0')
        self.assertEqual(app.copy_value(), '4')
        answered = time.monotonic() - clicked
        print('bit box click to the value on the clipboard: %.0f ms' % (answered * 1000))
        self.assertLessEqual(answered, ANSWER_S, 'the window waited on the server')
        self.assertTrue(mute.held, 'the program never called the server: nothing was tested')

        # And it ends without waiting for the server either.
        closing = time.monotonic()
        e2e.send_close(self.x, app.main['window'])
        self.assertEqual(app.wait_exit(EXIT_BOUND), 0, 'the program did not end')
        print('close to exit: %.0f ms' % ((time.monotonic() - closing) * 1000))


def main():
    missing = [tool for tool in ('pulseaudio', 'parec') if not shutil.which(tool)]
    if not os.path.exists(CLICK):
        missing.append(CLICK)
    if missing:
        print('skipped, missing: ' + ', '.join(missing))
        sys.exit(e2e.SKIP)
    e2e.main()


if __name__ == '__main__':
    main()
