"""The Wayland wire protocol spoken directly, for the tests' own small clients (a pointer device, a
clipboard owner, fake input): no client library, so the tests need no bindings of their own."""
import socket
import struct
import time


def wait_for(condition, timeout, step=0.02):
    """Polls condition until it returns something true; None after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() > end:
            return result or None
        time.sleep(step)


def wire_string(text):
    data = text.encode() + b'\0'
    return struct.pack('=I', len(data)) + data + b'\0' * (-len(data) % 4)


def split_messages(buffer):
    """The whole messages at the start of buffer, as (object, opcode, body), and what is left over."""
    messages = []
    while len(buffer) >= 8:
        obj, word = struct.unpack_from('=II', buffer)
        size = word >> 16
        if len(buffer) < size:
            break
        messages.append((obj, word & 0xFFFF, buffer[8:size]))
        buffer = buffer[size:]
    return messages, buffer


class WireClient:
    """One connection to a compositor: its globals listed at once (interface -> (name, version)),
    requests sent as (object, opcode, body), events read until a callback is done. Object ids 1-3
    are the display, the registry and the first sync; new ones come from new_id()."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)
        self.send(1, 1, struct.pack('=I', 2))   # wl_display.get_registry -> 2
        self.send(1, 0, struct.pack('=I', 3))   # wl_display.sync -> 3
        self.globals = {}
        for obj, opcode, body in self.events(until=3):
            if obj == 2 and opcode == 0:          # wl_registry.global(name, interface, version)
                name, length = struct.unpack_from('=II', body)
                interface = body[8:8 + length - 1].decode()
                version, = struct.unpack_from('=I', body, 4 + len(wire_string(interface)))
                self.globals.setdefault(interface, (name, version))
        self.next_id = 4

    def new_id(self):
        made, self.next_id = self.next_id, self.next_id + 1
        return made

    def bind(self, interface, version):
        """Binds the global of that interface at that version (at most what it offers); its id."""
        if interface not in self.globals:
            raise RuntimeError('the compositor offers no ' + interface)
        name, offered = self.globals[interface]
        made = self.new_id()
        self.send(2, 0, struct.pack('=I', name) + wire_string(interface)
                  + struct.pack('=II', min(version, offered), made))
        return made

    def send(self, obj, opcode, body):
        self.sock.sendall(struct.pack('=II', obj, (8 + len(body)) << 16 | opcode) + body)

    def sync(self):
        """Returns once the compositor has handled everything sent before."""
        callback = self.new_id()
        self.send(1, 0, struct.pack('=I', callback))
        list(self.events(until=callback))

    def events(self, until):
        buffer = b''
        while True:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError('the compositor closed the connection')
            messages, buffer = split_messages(buffer + chunk)
            for obj, opcode, body in messages:
                if obj == 1 and opcode == 0:
                    raise RuntimeError('protocol error: %r' % body)
                yield obj, opcode, body
                if obj == until:
                    return

    def close(self):
        self.sock.close()
