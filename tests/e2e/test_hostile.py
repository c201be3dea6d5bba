"""Clipboards that other programs make hard to read: huge, broken, or announced and never delivered.
None may crash the program; each prints how long the program was held up."""
import time

import orlet_e2e as e2e
from orlet_e2e import E2ETest, poll, setUpModule, tearDownModule  # noqa: F401

GOAL = 1.0           # seconds that a read of the clipboard may hold the program at most
HANG = 3 * GOAL      # how long to wait before calling it a hang
# An owner that dies mid-read ends the read as soon as its window goes (about 40 ms), not at the
# read's deadline (0.5 s).
OWNER_DEATH_BOUND = 0.3
# Memory that the largest clipboard may cost above a small one; the 100 MB text would need far more.
MEMORY_MARGIN_KIB = 16 * 1024

MIB = 1024 * 1024
# (name, bytes, target, value read back); the first is the small text that memory is measured against
ODD_TEXTS = [
    ('small text', b'255', 'UTF8_STRING', '255'),
    ('100 MB of digits', b'1' * (100 * MIB), 'UTF8_STRING', '0'),
    ('1 MB of spaces then 255', b' ' * MIB + b'255', 'UTF8_STRING', '255'),
    ('1 MB of zeros then 255', b'0' * MIB + b'255', 'STRING', '255'),
    ('digits then 100000 NULs', b'7' + b'\0' * 100000, 'UTF8_STRING', '7'),
    ('invalid UTF-8 before digits', b'\xff\xfe255', 'UTF8_STRING', '0'),
    ('invalid UTF-8 inside digits', b'2\x8055', 'UTF8_STRING', '0'),
    ('truncated UTF-8 after digits', b'255\xc3', 'UTF8_STRING', '0'),
    ('byte order mark before digits', b'\xef\xbb\xbf255', 'UTF8_STRING', '255'),
    ('Latin-1 letter after digits', b'255\xe9', 'STRING', '0'),
]

# Owners that announce text and do not deliver it: every read must end in the error box, quickly.
FAILING_OWNERS = [
    ('text never delivered', lambda x: x.silent_owner()),
    ('nothing answered', lambda x: x.hostile_owner('mute')),
    ('owner stopped', lambda x: x.hostile_owner('stop')),
    ('text refused', lambda x: x.hostile_owner('refuse')),
    ('owner dies mid-INCR', lambda x: x.hostile_owner('incr-dies')),
    ('INCR too slow', lambda x: x.hostile_owner('incr-slow')),
    ('INCR without end', lambda x: x.hostile_owner('incr-endless')),
]

# Owners that deliver, oddly: (name, how the owner is made, value read back)
ODD_OWNERS = [
    ('text answered as INTEGER', lambda x: x.hostile_owner('integer'), '0'),
    ('50,000 targets', lambda x: x.hostile_owner('many-targets'), '255'),
    ('INCR announcing 2^31-1 bytes', lambda x: x.hostile_owner('incr'), '255'),
]


class HostileClipboardTest(E2ETest):
    def test_odd_texts_at_start(self):
        baseline = None
        for name, data, target, want in ODD_TEXTS:
            with self.subTest(name):
                self.x.set_clipboard(data, target)
                app = self.start(name=name.replace(' ', '-'))
                mapped = app.wait_main(HANG)
                hwm = app.vm_hwm_kib()
                print('%s: start to window mapped %.0f ms, VmHWM %.0f MiB'
                      % (name, mapped * 1000, hwm / 1024))
                # Against a start with a small text, so that the time the machine takes to start any
                # program does not count.
                baseline = baseline or (mapped, hwm)
                self.assertLess(hwm, baseline[1] + MEMORY_MARGIN_KIB)
                self.assertLess(mapped - baseline[0], GOAL)
                self.assertEqual(app.copy_value(), want)
                self.assertIsNone(app.proc.poll(), 'the program ended')
                app.stop()
                self.x.stop_owners()
                self.x.clear_clipboard()

    def test_huge_text_on_paste(self):
        self.x.set_clipboard(b'7')
        app = self.start()
        app.wait_main()
        self.x.set_clipboard(b'1' * (100 * MIB))
        clicked = time.monotonic()
        app.click('btnPaste')
        value = app.copy_value()      # Copy waits for the Paste before it
        took = time.monotonic() - clicked
        print('Paste of 100 MB, then Copy: %.0f ms' % (took * 1000))
        self.assertEqual(value, '0')
        self.assertLess(took, GOAL)

    def test_field_pastes_are_bounded(self):
        # Every way a field pastes reads through the same bounded reader as Paste: a hung owner
        # holds the window no longer than Paste's, and pastes nothing; a huge text is fetched only as
        # far as the field can take (8 hexadecimal digits).
        # (name, how the owner is made, keys in the hexadecimal field, value read back)
        cases = [
            ('Ctrl+V, nothing answered', lambda x: x.hostile_owner('mute'), ['ctrl+v'], '5'),
            ('Shift+Insert, text never delivered', lambda x: x.silent_owner(), ['shift+Insert'], '5'),
            ('middle click, nothing answered', lambda x: x.hostile_owner('mute', 'PRIMARY'), ['middle'],
             '5'),
            # The menu itself must come up at once: it reads nothing before Paste is chosen.
            ('the menu\'s Paste, nothing answered', lambda x: x.hostile_owner('mute'), ['menu', 'p'], '5'),
            ('Ctrl+V, 100 MB of digits', lambda x: x.set_clipboard(b'1' * (100 * MIB)), ['ctrl+v'],
             str(0x11111111)),
        ]
        for name, make, keys, want in cases:
            with self.subTest(name):
                self.x.set_clipboard(b'5')
                app = self.start(name=name.replace(' ', '-').replace(',', '').replace('\'', ''))
                app.wait_main()
                before = app.vm_hwm_kib()
                app.click('edtHex')
                self.x.key('ctrl+a')   # a failed paste leaves the selected 5 as it is
                make(self.x)
                pasted = time.monotonic()
                for key in keys:
                    if key == 'middle':
                        app.click('edtHex', button=2)
                    elif key == 'menu':
                        app.click('edtHex', button=3)
                        time.sleep(0.2)   # the menu is drawn
                    else:
                        self.x.key(key)
                self.x.key('Return')
                value = app.copy_value()      # Copy waits for the paste before it
                took = time.monotonic() - pasted
                print('%s: paste, then Copy: %.0f ms' % (name, took * 1000))
                self.assertEqual(value, want)
                self.assertLess(took, GOAL + 0.5)   # the Copy's own round trip on top
                self.assertLess(app.vm_hwm_kib(), before + MEMORY_MARGIN_KIB)
                self.assertIsNone(app.proc.poll(), 'the program ended')
                app.stop()
                self.x.stop_owners()
                self.x.clear_clipboard()

    def test_odd_owners_at_start(self):
        for name, make, want in ODD_OWNERS:
            with self.subTest(name):
                owner = make(self.x)
                app = self.start(name=name.replace(' ', '-'))
                app.wait_main(HANG)
                mapped = time.monotonic()
                asked = self.x.first_request(owner)
                self.assertIsNotNone(asked, 'the owner was never asked')
                print('%s: start to window mapped %.0f ms, first request to window mapped %.0f ms'
                      % (name, (mapped - app.started) * 1000, (mapped - asked) * 1000))
                self.assertEqual(app.copy_value(), want)
                self.assertLess(mapped - asked, GOAL)
                app.stop()
                self.x.stop_owners()
                self.x.clear_clipboard()

    def test_failing_owners_at_start(self):
        for name, make in FAILING_OWNERS:
            with self.subTest(name):
                owner = make(self.x)
                app = self.start(name=name.replace(' ', '-'))
                box = self.error_box(app, HANG)
                shown = time.monotonic()
                # Timed from the read's first request: how long the machine takes to start a program
                # is not the clipboard's doing.
                asked = self.x.first_request(owner)
                self.assertIsNotNone(asked, 'the owner was never asked')
                print('%s: start to error box %.0f ms, first request to error box %.0f ms'
                      % (name, (shown - app.started) * 1000, (shown - asked) * 1000))
                self.x.screenshot('error-box-at-start')
                self.assertIsNone(app.main_window(), 'main window shown along with the error box')
                self.assertLess(shown - asked, GOAL)
                self.press_ok(box)
                self.assertEqual(app.wait_exit(10), 0)
                self.assertEqual(app.windows(), [])
                self.x.stop_owners()
                self.x.clear_clipboard()

    def test_an_owner_that_dies_mid_read_fails_the_read_at_once(self):
        self.x.set_clipboard(b'7')
        app = self.start()
        app.wait_main()
        owner = self.x.hostile_owner('incr-dies')
        app.click('btnPaste')
        box = self.error_box(app, HANG)
        shown = time.monotonic()
        asked = self.x.first_request(owner)
        self.assertIsNotNone(asked, 'the owner was never asked')
        self.assertTrue(poll(lambda: owner.poll() is not None, HANG), 'the owner did not die mid-read')
        print('owner dies mid-INCR: first request to error box %.0f ms' % ((shown - asked) * 1000))
        self.assertLess(shown - asked, OWNER_DEATH_BOUND, 'the read waited out its deadline')
        self.press_ok(box)
        self.assertTrue(poll(lambda: not app.boxes(), 5), 'the box stays: %r' % app.boxes())
        self.assertEqual(app.copy_value(), '7')

    def test_failing_owners_on_paste(self):
        self.x.set_clipboard(b'7')
        app = self.start()
        app.wait_main()
        for name, make in FAILING_OWNERS:
            with self.subTest(name):
                make(self.x)
                clicked = time.monotonic()
                app.click('btnPaste')
                box = self.error_box(app, HANG)
                took = time.monotonic() - clicked
                print('%s: Paste click to error box %.0f ms' % (name, took * 1000))
                self.x.screenshot('error-box-on-paste')
                self.assertLess(took, GOAL)
                self.press_ok(box)
                self.assertTrue(poll(lambda: not app.boxes(), 5), 'the box stays: %r' % app.boxes())
                self.assertIsNone(app.proc.poll(), 'the program ended')
                self.x.stop_owners()
                # The failed read changed nothing: the value from the start is still there.
                self.assertEqual(app.copy_value(), '7')


if __name__ == '__main__':
    e2e.main()
