"""Editing through the real window: pointer and keyboard as a person uses them, the value read back
with Copy."""
import orlet_e2e as e2e
from orlet_e2e import E2ETest, setUpModule, tearDownModule  # noqa: F401


class EditingTest(E2ETest):
    def started_with(self, text):
        if text is not None:
            self.x.set_clipboard(text.encode())
        app = self.start()
        app.wait_main()
        return app

    def test_actions(self):
        # (name, clipboard at start, actions on the window, value read back with Copy)
        cases = [
            ('hex commits on Return', '0',
             [('click', 'edtHex'), ('key', 'ctrl+a'), ('type', '1f'), ('key', 'Return')], '31'),
            ('hex commits when Not takes the focus', '0',
             [('click', 'edtHex'), ('key', 'ctrl+a'), ('type', '1'), ('click', 'btnNot')], '-2'),
            ('bit 31 on a fresh start', None, [('click', 'b31')], '-2147483648'),
            # A middle click pastes the selection that another program holds, up to the limit that
            # typing has: 8 characters in the hexadecimal field.
            ('middle click pastes 8 of 12 characters into the emptied hex field', '0',
             [('click', 'edtHex'), ('key', 'ctrl+a'), ('key', 'BackSpace'),
              ('primary', '123456789abc'), ('middle', 'edtHex'), ('key', 'Return')], '305419896'),
            ('middle click pastes nothing into the full hex field', '5',
             [('click', 'edtHex'), ('primary', '123456789abc'), ('middle', 'edtHex'), ('key', 'Return')],
             '5'),
            ('Escape while typing resets', '5',
             [('click', 'edtHex'), ('key', 'ctrl+a'), ('type', 'abc'), ('key', 'Escape')], '0'),
            ('signed field: a lone minus', '5',
             [('click', 'edtDecSigned'), ('key', 'ctrl+a'), ('type', '-')], '0'),
            ('signed field commits as typed, no Enter', '0',
             [('click', 'edtDecSigned'), ('key', 'ctrl+a'), ('type', '0042')], '42'),
            ('nibble F stepped up: no carry', '15', [('spin', 'btnL0', True)], '0'),
            ('nibble 0 stepped down: no borrow', '16', [('spin', 'btnL0', False)], '31'),
            ('Not on 0', '0', [('click', 'btnNot')], '-1'),
            ('shift right keeps the sign', '-2147483648', [('click', 'btnShiftRight')], '-1073741824'),
        ]
        for name, start, actions, want in cases:
            with self.subTest(name):
                app = self.started_with(start)
                for action in actions:
                    if action[0] == 'click':
                        app.click(action[1])
                    elif action[0] == 'middle':
                        app.click(action[1], button=2)
                    elif action[0] == 'primary':
                        self.x.set_clipboard(action[1].encode(), selection='primary')
                    elif action[0] == 'spin':
                        app.click_spin(action[1], action[2])
                    elif action[0] == 'type':
                        self.x.type(action[1])
                    else:
                        self.x.key(action[1])
                self.assertEqual(app.copy_value(), want)
                app.stop()
                self.x.clear_clipboard()


if __name__ == '__main__':
    e2e.main()
