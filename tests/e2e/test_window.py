"""The window as the window system sees it: title, place, size, no frame, the skin's outline,
dragging by the background and the popup menu."""
import time

from Xlib.ext import shape

import orlet_e2e as e2e
from orlet_e2e import E2ETest, poll, setUpModule, tearDownModule  # noqa: F401

MWM_HINTS_DECORATIONS = 1 << 1


class WindowTest(E2ETest):
    def setUp(self):
        super().setUp()
        self.skin = e2e.skin()
        self.app = self.start()
        self.startup = self.app.wait_main()
        self.win = self.app.main['window']

    def test_title_place_size_and_no_frame(self):
        main = self.app.main
        self.assertEqual(main['name'], 'Orlet')
        self.assertEqual((main['x'], main['y'], main['w'], main['h']), (0, 0, 655, 472))
        hints = self.win.get_full_property(self.x.atom('_MOTIF_WM_HINTS'), self.x.atom('_MOTIF_WM_HINTS'))
        self.assertIsNotNone(hints, 'no _MOTIF_WM_HINTS')
        flags, _, decorations = hints.value[:3]
        self.assertTrue(flags & MWM_HINTS_DECORATIONS, 'decorations are not set: %r' % list(hints.value))
        self.assertEqual(decorations, 0, 'window asks for decorations: %r' % list(hints.value))
        print('start to window mapped: %.0f ms' % (self.startup * 1000))
        shot = self.x.screenshot('window')
        print('screenshot: %s' % shot)

    def test_outline_is_the_skin(self):
        self.assertEqual((self.skin.width, self.skin.height), (655, 472))
        reply = self.win.shape_get_rectangles(shape.SK.Bounding)
        got = e2e.rects_to_runs((r.x, r.y, r.width, r.height) for r in reply.rectangles)
        want = self.skin.runs()
        self.assertTrue(want, 'the skin has no pixel of another colour than its key')
        missing, extra = sorted(want - got), sorted(got - want)
        self.assertFalse(missing or extra, 'outline differs: %d runs missing (first %r), %d extra (first %r)'
                         % (len(missing), missing[:5], len(extra), extra[:5]))

    def drag(self, button, modifier=None, delta=(60, 45), start=None):
        """Drags with one button from a point of the window; returns the popup menus that the press
        opened."""
        x0, y0 = e2e.centre(start) if start else e2e.bare_point(self.skin, (180, 280))
        mx, my = self.x.geometry(self.win)[:2]
        self.x.xdotool('mousemove', mx + x0, my + y0)
        if modifier:
            self.x.xdotool('keydown', modifier)
        self.x.xdotool('mousedown', button)
        menus = poll(lambda: [w for w in self.app.windows() if w['override']], 2) if button == 3 else []
        for step in (1, 2, 3):
            self.x.xdotool('mousemove', mx + x0 + delta[0] * step // 3, my + y0 + delta[1] * step // 3)
            time.sleep(0.03)
        self.x.xdotool('mouseup', button)
        if modifier:
            self.x.xdotool('keyup', modifier)
        return menus

    def test_drag(self):
        # (button, modifier, moves, where): only the left button alone moves the window, from the
        # background or from a prefix label, which is disabled and so part of the background.
        cases = [(2, None, False, None), (1, 'shift', False, None), (1, 'ctrl', False, None),
                 (3, None, False, None), (1, None, True, None), (1, None, True, 'lblHexPrefix'),
                 (3, None, False, 'lblFloatPrefix')]
        for button, modifier, moves, where in cases:
            with self.subTest(button=button, modifier=modifier, where=where):
                before = self.x.geometry(self.win)
                menus = self.drag(button, modifier, start=where)
                if button == 3:
                    self.assertTrue(menus, 'the right press opened no popup menu')
                    self.x.key('Escape')
                    poll(lambda: not [w for w in self.app.windows() if w['override']], 5)
                want = (before[0] + 60, before[1] + 45) + before[2:] if moves else before
                got = poll(lambda: (lambda g: g if g == want else None)(self.x.geometry(self.win)), 3)
                if not moves:
                    time.sleep(0.2)   # a wrong move would have arrived by now
                    got = self.x.geometry(self.win)
                self.assertEqual(got, want)

    def test_popup_menu(self):
        x0, y0 = e2e.bare_point(self.skin, (180, 280))
        popups = lambda: [w for w in self.app.windows() if w['override'] and w['w'] > 20]
        for close in ('Escape', 'click outside', 'Stay on top'):
            with self.subTest(close=close):
                self.x.click(x0, y0, button=3)
                menu = poll(popups, 5)
                self.assertEqual(len(menu), 1, 'right press on the background: popups %r' % menu)
                m = menu[0]
                self.assertTrue(abs(m['x'] - x0) <= 2 and abs(m['y'] - y0) <= 2,
                                'menu at %r, press at %r' % ((m['x'], m['y']), (x0, y0)))
                if close == 'Stay on top':
                    self.x.screenshot('popup-menu')
                if close == 'Escape':
                    self.x.key('Escape')
                elif close == 'click outside':
                    self.x.click(900, 900)
                else:
                    self.x.click(m['x'] + m['w'] // 2, m['y'] + m['h'] // 2)
                self.assertTrue(poll(lambda: not popups(), 5), 'popup still open: %r' % popups())
                # Whatever closed it, the window stays where it is, shaped and on screen.
                main = self.app.main_window()
                self.assertIsNotNone(main, 'main window gone after %s: %r' % (close, self.app.windows()))
                self.assertEqual((main['x'], main['y'], main['w'], main['h']), (0, 0, 655, 472))
                rects = main['window'].shape_get_rectangles(shape.SK.Bounding).rectangles
                self.assertEqual(e2e.rects_to_runs((r.x, r.y, r.width, r.height) for r in rects),
                                 self.skin.runs(), 'outline lost after %s' % close)
        # The window still works after "Stay on top".
        self.app.main = self.app.main_window()
        self.app.click('btnNot')
        self.assertEqual(self.app.copy_value(), '-1')


if __name__ == '__main__':
    e2e.main()
