"""A hostile clipboard owner: it lists text among its TARGETS but never answers a request for the
text itself, like a program that hangs while holding the clipboard. Says "ready" once it owns the
clipboard, "request" and the time (time.monotonic()) when the first request comes, and runs until
another program takes it."""
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event


def main():
    d = display.Display()
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    clipboard = d.intern_atom('CLIPBOARD')
    targets = d.intern_atom('TARGETS')
    offered = [targets, d.intern_atom('UTF8_STRING'), Xatom.STRING, d.intern_atom('text/plain')]
    window.set_selection_owner(clipboard, X.CurrentTime)
    if d.get_selection_owner(clipboard) != window:
        print('not owner', flush=True)
        return 1
    print('ready', flush=True)
    asked = False
    while True:
        e = d.next_event()
        if e.type == X.SelectionClear:
            return 0
        if e.type == X.SelectionRequest and not asked:
            print('request %.6f' % time.monotonic(), flush=True)
            asked = True
        if e.type != X.SelectionRequest or e.target != targets:
            continue      # the text is announced and never delivered
        prop = e.property or e.target
        e.requestor.change_property(prop, Xatom.ATOM, 32, offered)
        e.requestor.send_event(event.SelectionNotify(time=e.time, requestor=e.requestor,
                                                     selection=e.selection, target=e.target,
                                                     property=prop))
        d.flush()


if __name__ == '__main__':
    sys.exit(main())
