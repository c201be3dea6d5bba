"""The window on X11 with and without a compositing manager: translucent (a 32-bit window) only
where one draws the screen, shaped to the skin's outline either way, in the same place."""
import os
import subprocess
import sys

from Xlib.ext import shape

import orlet_e2e as e2e
from orlet_e2e import E2ETest, poll, setUpModule, tearDownModule  # noqa: F401

XCOMPMGR = '/usr/bin/xcompmgr'


class CompositedTest(E2ETest):
    def test_translucent_only_under_a_compositing_manager(self):
        want_runs = e2e.skin().runs()
        for composited in (False, True):
            with self.subTest(composited=composited):
                if composited:
                    # Owners are ended after every test, managers included.
                    self.x.owners.append(subprocess.Popen([XCOMPMGR], env=self.x.env,
                                                          stdout=subprocess.DEVNULL,
                                                          stderr=subprocess.DEVNULL))
                    self.assertTrue(poll(lambda: self.x.owner(self.x.atom('_NET_WM_CM_S0')), 5),
                                    'xcompmgr took no _NET_WM_CM_S0')
                app = self.start()
                app.wait_main()
                window = app.main['window']
                self.assertEqual(window.get_geometry().depth, 32 if composited else 24)
                self.assertEqual((app.main['x'], app.main['y']), (0, 0))
                reply = window.shape_get_rectangles(shape.SK.Bounding)
                got = e2e.rects_to_runs((r.x, r.y, r.width, r.height) for r in reply.rectangles)
                self.assertEqual(got, want_runs)
                app.stop()


if __name__ == '__main__':
    if not os.access(XCOMPMGR, os.X_OK):
        print('skipped, missing: xcompmgr')
        sys.exit(e2e.SKIP)
    e2e.main()
