"""The value that the program takes from what another program left on the clipboard."""
import orlet_e2e as e2e
from orlet_e2e import E2ETest, poll, setUpModule, tearDownModule  # noqa: F401

# (name, bytes another program offers, its target or None for xclip's text default, value read back)
CASES = [
    ('empty clipboard', None, None, '0'),
    ('decimal', b'255', None, '255'),
    ('dollar hex', b'$FF', None, '255'),
    ('0x hex', b'0xff', None, '255'),
    ('leading spaces', b'  255', None, '255'),
    ('negative', b'-1', None, '-1'),
    ('lowest', b'-2147483648', None, '-2147483648'),
    ('trailing space', b'255 ', None, '0'),
    ('trailing newline', b'255\n', None, '0'),
    ('leading tab', b'\t255', None, '0'),
    ('beyond signed range', b'4294967295', None, '0'),
    ('empty text', b'', None, '0'),
    ('letters', b'abc', None, '0'),
    ('NUL ends the text', b'12\0junk', None, '12'),
    ('NUL first', b'\0' + b'12', None, '0'),
    ('as STRING only', b'77', 'STRING', '77'),
    ('image only', b'\x89PNG\r\n\x1a\n' + b'\0' * 32, 'image/png', '0'),
]


class StartValueTest(E2ETest):
    def test_value_at_start(self):
        for name, data, target, want in CASES:
            with self.subTest(name):
                self.x.clear_clipboard()
                if data is not None:
                    self.x.set_clipboard(data, target)
                app = self.start(name=name.replace(' ', '-'))
                app.wait_main()
                self.assertEqual(app.copy_value(), want, 'clipboard held %r (%s)' % (data, target))
                app.stop()

    def test_paste_reads_again(self):
        self.x.set_clipboard(b'5')
        app = self.start()
        app.wait_main()
        for data, want in ((b'$7fffffff', '2147483647'), (b'oops', '0'), (b'-42', '-42')):
            with self.subTest(data=data):
                self.x.set_clipboard(data)
                app.click('btnPaste')
                self.assertEqual(app.copy_value(), want)

    def test_paste_of_our_own_copy(self):
        # Our own text is answered by Qt: asking the X server for it would wait on ourselves.
        self.x.set_clipboard(b'-42')
        app = self.start()
        app.wait_main()
        self.assertEqual(app.copy_value(), '-42')
        app.click('btnPaste')
        self.assertFalse(poll(app.boxes, 2), 'Paste of our own copy failed: %r' % app.boxes())
        self.assertEqual(app.copy_value(), '-42')


if __name__ == '__main__':
    e2e.main()
