"""Clipboard owners that misbehave in one way each, named on the command line:

  silent        lists text among its TARGETS and never delivers it, like a program that hangs
                while holding the clipboard
  mute          answers nothing at all, not even TARGETS
  stop          stops itself (SIGSTOP) at the first request
  refuse        lists text, then refuses to convert it
  integer       answers a request for text with an INTEGER (12345)
  many-targets  lists 50,000 targets, text among them, and then delivers "255"
  incr          sends "   (spaces)...255" in INCR chunks after announcing 2^31-1 bytes
  incr-slow     sends INCR chunks, one every half second, without end
  incr-endless  sends INCR chunks of spaces as fast as they are taken, without end
  incr-dies     sends one INCR chunk of digits and dies

Says "ready" once it owns the clipboard, "request" and the time (time.monotonic()) when the first
request comes, and runs until another program takes it."""
import os
import signal
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event, request

CHUNK = 64 * 1024
INCR_SPACES = 5 * CHUNK       # several chunks of spaces before the number


def many_atoms(d, count):
    """`count` distinct atoms, asked for a thousand at a time and the replies collected after
    (python-xlib slows down with many requests outstanding)."""
    atoms = []
    for start in range(0, count, 1000):
        pending = [request.InternAtom(display=d.display, name='_ORLET_E2E_TARGET_%d' % i, only_if_exists=0,
                                      defer=1) for i in range(start, min(start + 1000, count))]
        for p in pending:
            p.reply()
        atoms += [p.atom for p in pending]
    return atoms


def main(mode, selection='CLIPBOARD'):
    d = display.Display()
    # A requestor that gives up on a transfer destroys its window: not worth a message.
    d.set_error_handler(lambda error, request: None)
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    clipboard = d.intern_atom(selection)
    targets = d.intern_atom('TARGETS')
    utf8 = d.intern_atom('UTF8_STRING')
    incr = d.intern_atom('INCR')
    offered = [targets, utf8, Xatom.STRING]
    if mode == 'many-targets':
        offered = [targets] + many_atoms(d, 50000 - 2) + [utf8]
    chunks = {
        'incr': [b' ' * CHUNK] * (INCR_SPACES // CHUNK) + [b'255', b''],
        'incr-slow': iter(lambda: b' ' * 16, None),
        'incr-endless': iter(lambda: b' ' * CHUNK, None),
        'incr-dies': [b'1' * 3],
    }.get(mode)
    if chunks is not None:
        chunks = iter(chunks)
    sending = set()               # (requestor id, property) of the INCR transfers under way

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
            if mode == 'stop':
                os.kill(os.getpid(), signal.SIGSTOP)
        if e.type == X.PropertyNotify and e.state == X.PropertyDelete:
            key = (e.window.id, e.atom)
            if key not in sending:
                continue
            if mode == 'incr-slow':
                time.sleep(0.5)
            chunk = next(chunks, None)
            if chunk is None:
                if mode == 'incr-dies':
                    os._exit(0)
                sending.discard(key)
                continue
            e.window.change_property(e.atom, utf8, 8, chunk)
            d.flush()
            continue
        if e.type != X.SelectionRequest or mode in ('mute', 'stop'):
            continue
        prop = e.property or e.target
        if e.target == targets:
            e.requestor.change_property(prop, Xatom.ATOM, 32, offered)
        elif mode == 'silent':
            continue      # the text is announced and never delivered
        elif mode == 'refuse':
            prop = X.NONE
        elif mode == 'integer':
            e.requestor.change_property(prop, Xatom.INTEGER, 32, [12345])
        elif mode == 'many-targets':
            e.requestor.change_property(prop, e.target, 8, b'255')
        else:
            # INCR: the requestor's deletions of the property pace the chunks.
            e.requestor.change_attributes(event_mask=X.PropertyChangeMask)
            e.requestor.change_property(prop, incr, 32, [2 ** 31 - 1])
            sending.add((e.requestor.id, prop))
        e.requestor.send_event(event.SelectionNotify(time=e.time, requestor=e.requestor,
                                                     selection=e.selection, target=e.target,
                                                     property=prop))
        d.flush()


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:3]))
