"""A clipboard manager that never answers: it owns CLIPBOARD_MANAGER and ignores every request, like
a manager that hangs. Says "ready" once it owns the selection and runs until killed."""
import sys

from Xlib import X, display


def main():
    d = display.Display()
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    manager = d.intern_atom('CLIPBOARD_MANAGER')
    window.set_selection_owner(manager, X.CurrentTime)
    if d.get_selection_owner(manager) != window:
        print('not owner', flush=True)
        return 1
    print('ready', flush=True)
    while True:
        d.next_event()    # every request is left unanswered


if __name__ == '__main__':
    sys.exit(main())
