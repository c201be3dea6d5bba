"""Clipboards that other programs make hard to read: huge, broken, or announced and never delivered.
None may crash the program; each prints how long the program was held up."""
import time

import orlet_e2e as e2e
from orlet_e2e import E2ETest, poll, setUpModule, tearDownModule  # noqa: F401

MEMORY_BOUND_KIB = 1536 * 1024


class HostileClipboardTest(E2ETest):
    def test_odd_texts_at_start(self):
        # (name, bytes, target, value read back)
        cases = [
            ('100 MB of digits', b'1' * (100 * 1024 * 1024), 'UTF8_STRING', '0'),
            ('digits then 100000 NULs', b'7' + b'\0' * 100000, 'UTF8_STRING', '7'),
            ('invalid UTF-8 before digits', b'\xff\xfe255', 'UTF8_STRING', '0'),
            ('invalid UTF-8 inside digits', b'2\x8055', 'UTF8_STRING', '0'),
            ('truncated UTF-8 after digits', b'255\xc3', 'UTF8_STRING', '0'),
        ]
        for name, data, target, want in cases:
            with self.subTest(name):
                self.x.set_clipboard(data, target)
                app = self.start(name=name.replace(' ', '-'))
                mapped = app.wait_main(60)
                hwm = app.vm_hwm_kib()
                print('%s: start to window mapped %.0f ms, VmHWM %.0f MiB'
                      % (name, mapped * 1000, hwm / 1024))
                self.assertLess(hwm, MEMORY_BOUND_KIB)
                self.assertEqual(app.copy_value(), want)
                self.assertIsNone(app.proc.poll(), 'the program ended')
                app.stop()
                self.x.clear_clipboard()

    def error_box(self, app, timeout):
        """Waits for the one error box and checks what X tells about it. Its text cannot be read
        from outside; the screenshot saved here shows it."""
        boxes = poll(app.boxes, timeout)
        self.assertTrue(boxes, 'no error box; windows %r, exit code %r' % (app.windows(), app.proc.poll()))
        self.assertEqual(len(boxes), 1, 'boxes: %r' % boxes)
        box = boxes[0]
        self.assertEqual(box['name'], 'Orlet')
        kind = box['window'].get_full_property(self.x.atom('_NET_WM_WINDOW_TYPE'), e2e.Xatom.ATOM)
        self.assertIn(self.x.atom('_NET_WM_WINDOW_TYPE_DIALOG'), list(kind.value) if kind else [])
        return box

    def press_ok(self, box):
        # Return on the focused box is its OK; the pointer goes there too, for a focus that follows it.
        self.x.xdotool('mousemove', box['x'] + box['w'] // 2, box['y'] + 5)
        self.x.key('Return')

    def test_text_never_delivered_at_start(self):
        self.x.silent_owner()
        app = self.start()
        box = self.error_box(app, 60)
        print('start to error box: %.1f s' % (time.monotonic() - app.started))
        self.x.screenshot('error-box-at-start')
        self.assertIsNone(app.main_window(), 'main window shown along with the error box')
        self.press_ok(box)
        self.assertEqual(app.wait_exit(10), 0)
        self.assertEqual(app.windows(), [])

    def test_text_never_delivered_on_paste(self):
        self.x.set_clipboard(b'7')
        app = self.start()
        app.wait_main()
        self.x.silent_owner()
        clicked = time.monotonic()
        app.click('btnPaste')
        box = self.error_box(app, 60)
        print('Paste click to error box: %.1f s' % (time.monotonic() - clicked))
        self.x.screenshot('error-box-on-paste')
        self.press_ok(box)
        self.assertTrue(poll(lambda: not app.boxes(), 5), 'the box stays: %r' % app.boxes())
        self.assertIsNone(app.proc.poll(), 'the program ended')
        # The failed read changed nothing: the value from the start is still there.
        self.assertEqual(app.copy_value(), '7')


if __name__ == '__main__':
    e2e.main()
