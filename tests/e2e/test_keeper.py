"""The keeper on its own: it serves the text it was given in each target's own encoding and says
what it offers, to a reader that asks TARGETS first (as the program itself does at its next start)."""
import subprocess
import time

from Xlib import X

import orlet_e2e as e2e
from orlet_e2e import E2ETest, setUpModule, tearDownModule  # noqa: F401


class KeeperTest(E2ETest):
    def keep(self, text, *args):
        keeper = subprocess.Popen([e2e.KEEPER, *args], env=self.x.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.x.owners.append(keeper)
        keeper.stdin.write(text.encode('utf-8'))
        keeper.stdin.close()
        self.assertEqual(keeper.stdout.read(1), b'k', 'the keeper did not take the clipboard')
        return keeper

    def server_time(self, window):
        """Now, in the X server's clock: the stamp of a property change on our own window."""
        prop = self.x.atom('_ORLET_E2E_NOW')
        window.change_property(prop, self.x.atom('STRING'), 8, b'')
        self.x.d.flush()
        end = time.monotonic() + 5
        while time.monotonic() < end:
            while self.x.d.pending_events():
                e = self.x.d.next_event()
                if e.type == X.PropertyNotify and e.window.id == window.id and e.atom == prop:
                    return e.time
            time.sleep(0.01)
        raise AssertionError('no PropertyNotify for our own change')

    def convert_at(self, window, stamp):
        """Asks the owner for UTF8_STRING with the request stamped `stamp`; the bytes or None."""
        prop = self.x.atom('_ORLET_E2E_STAMPED')
        window.convert_selection(self.x.clipboard, self.x.atom('UTF8_STRING'), prop, stamp)
        self.x.d.flush()
        end = time.monotonic() + 5
        while time.monotonic() < end:
            while self.x.d.pending_events():
                e = self.x.d.next_event()
                if e.type != X.SelectionNotify or e.requestor.id != window.id:
                    continue
                if e.property == X.NONE:
                    return None
                return window.get_full_property(prop, X.AnyPropertyType).value
            time.sleep(0.01)
        raise AssertionError('no answer to a request stamped %d' % stamp)

    def test_refuses_requests_older_than_its_ownership(self):
        # A request stamped before the keeper took the clipboard was meant for an earlier owner.
        window = self.x.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                           event_mask=X.PropertyChangeMask)
        before = self.server_time(window)
        time.sleep(0.05)   # the server clock counts milliseconds
        self.keep('-7', '--x11')
        after = self.server_time(window)
        self.assertLess(before, after)
        self.assertIsNone(self.convert_at(window, before))
        self.assertEqual(self.convert_at(window, after), b'-7')
        self.x.stop_owners()
        self.x.clear_clipboard()

    def test_targets_in_their_own_encodings(self):
        # (text kept, targets offered beyond TARGETS/TIMESTAMP/UTF-8 ones, answers (target, type, bytes))
        cases = [
            ('-2147483648', True, [('UTF8_STRING', 'UTF8_STRING', b'-2147483648'),
                                   ('STRING', 'STRING', b'-2147483648'),
                                   ('TEXT', 'STRING', b'-2147483648')]),
            ('\u00e9 7', True, [('UTF8_STRING', 'UTF8_STRING', b'\xc3\xa9 7'),
                                ('STRING', 'STRING', b'\xe9 7'),
                                ('TEXT', 'STRING', b'\xe9 7'),
                                ('text/plain;charset=utf-8', 'text/plain;charset=utf-8', b'\xc3\xa9 7')]),
            ('\u20ac5', False, [('UTF8_STRING', 'UTF8_STRING', b'\xe2\x82\xac5'),
                                ('STRING', None, None),
                                ('TEXT', 'UTF8_STRING', b'\xe2\x82\xac5')]),
        ]
        for text, latin1, answers in cases:
            with self.subTest(text=text):
                self.keep(text)
                kind, targets = self.x.convert('TARGETS')
                self.assertEqual(kind, 'ATOM')
                for target in ('TARGETS', 'UTF8_STRING', 'TEXT', 'text/plain;charset=utf-8'):
                    self.assertIn(target, targets)
                self.assertEqual('STRING' in targets, latin1, targets)
                for target, want_type, want_bytes in answers:
                    got = self.x.convert(target)
                    self.assertEqual(got, None if want_type is None else (want_type, want_bytes), target)
                self.x.stop_owners()
                self.x.clear_clipboard()


if __name__ == '__main__':
    e2e.main()
