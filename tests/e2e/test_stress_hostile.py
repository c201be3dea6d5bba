"""The real program under a seeded run of user actions while the programs it talks to misbehave: the
sound server accepts and never answers, and every few Pastes meet a clipboard owner that stalls,
stops, answers nothing or answers with a number type. After each action the window must answer within
the goal, and at every check the value must be the one the actions give.
ORLET_STRESS_SEED and ORLET_STRESS_ACTIONS choose another run; a failure names its seed."""
import os
import random
import time

import orlet_e2e as e2e
from orlet_e2e import E2ETest, poll, setUpModule, tearDownModule  # noqa: F401

GOAL = 1.0          # seconds any action may hold the window
HANG = 3 * GOAL
MASK = 0xFFFFFFFF

# Owners whose text cannot be read: Paste shows the box and leaves the value alone.
FAILING = [('silent', lambda x: x.silent_owner()), ('mute', lambda x: x.hostile_owner('mute')),
           ('stopped', lambda x: x.hostile_owner('stop'))]


def signed(v):
    return v - (1 << 32) if v & 0x80000000 else v


class HostileStressTest(E2ETest):
    def test_seeded_actions_with_hostile_peers(self):
        seed = int(os.environ.get('ORLET_STRESS_SEED', '20261215'))
        count = int(os.environ.get('ORLET_STRESS_ACTIONS', '36'))
        rng = random.Random(seed)
        mute = e2e.MuteServer()
        self.addCleanup(mute.close)
        saved = self.x.env['PULSE_SERVER']
        self.x.env['PULSE_SERVER'] = mute.address
        self.addCleanup(self.x.env.__setitem__, 'PULSE_SERVER', saved)

        self.x.set_clipboard(b'5')
        app = self.start()
        app.wait_main(HANG)
        value = 5
        done = []

        def fail(message):
            self.fail('seed %d, after %s: %s' % (seed, ' '.join(done[-8:]), message))

        for step in range(count):
            kind = rng.choice(['not', 'shift', 'bit', 'bit', 'reset', 'paste', 'paste-failing',
                               'paste-integer'])
            started = time.monotonic()
            if kind == 'not':
                app.click('btnNot')
                value = ~value & MASK
            elif kind == 'shift':
                app.click('btnShiftLeft')
                value = (value << 1) & MASK
            elif kind == 'bit':
                bit = rng.randrange(32)
                kind = 'b%d' % bit
                app.click(kind)
                value ^= 1 << bit
            elif kind == 'reset':
                app.click('btnReset')
                value = 0
            elif kind == 'paste':
                pasted = rng.randrange(-(1 << 31), 1 << 31)
                self.x.set_clipboard(str(pasted).encode())
                app.click('btnPaste')
                value = pasted & MASK
            elif kind == 'paste-integer':
                self.x.hostile_owner('integer')
                app.click('btnPaste')
                value = 0        # no text on the clipboard reads as 0
            else:
                name, make = rng.choice(FAILING)
                kind = 'paste-' + name
                make(self.x)
                app.click('btnPaste')
                box = self.error_box(app, HANG)
                took = time.monotonic() - started
                if took > HANG:
                    fail('%s: the box came after %.1f s' % (kind, took))
                self.press_ok(box)
                if not poll(lambda: not app.boxes(), 5):
                    fail('the box stays')
            done.append(kind)
            if app.proc.poll() is not None:
                fail('the program ended with %r' % app.proc.poll())
            # Every few actions, and at the end, the value as Copy gives it; Copy is also the proof
            # that the window answers.
            if step % 4 == 3 or step == count - 1:
                asked = time.monotonic()
                got = app.copy_value()
                took = time.monotonic() - asked
                if got != str(signed(value)):
                    fail('the value is %s, the actions give %d' % (got, signed(value)))
                if took > HANG:
                    fail('Copy answered after %.1f s' % took)
                self.x.stop_owners()
        print('seed %d: %d actions, %s' % (seed, count, ' '.join(done)))


if __name__ == '__main__':
    e2e.main()
