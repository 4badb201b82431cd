#!/usr/bin/env python3
"""Drops files onto an X window as a file manager does: the source side of the XDND protocol.

usage: xdnd_drop.py WINDOW_ID PATH...

xdotool cannot drag and drop, so this plays the dragging program itself over the X connection:
it owns the XdndSelection, sends XdndEnter, XdndPosition (over the window's centre) and, once the
window accepts with XdndStatus, XdndDrop; then it hands over the paths as a text/uri-list when the
window asks for the selection, and waits for XdndFinished. The window's toolkit (SDL) sees a real
drop and cannot tell it from one of a file manager. Exit status 0 when the window took the drop.
"""
import sys
import time
import urllib.parse

from Xlib import X, display
from Xlib.protocol import event

XDND_VERSION = 5


def main():
    target_id = int(sys.argv[1], 0)
    uris = "".join("file://" + urllib.parse.quote(path) + "\r\n" for path in sys.argv[2:]).encode()
    d = display.Display()
    atom = d.intern_atom
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    target = d.create_resource_object("window", target_id)
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    source.set_selection_owner(selection, X.CurrentTime)
    d.sync()

    def send(kind, data):
        message = event.ClientMessage(window=target, client_type=atom(kind), data=(32, data))
        target.send_event(message, event_mask=0)
        d.flush()

    geometry = target.get_geometry()
    origin = target.translate_coords(root, 0, 0)
    x = origin.x + geometry.width // 2
    y = origin.y + geometry.height // 2
    send("XdndEnter", [source.id, XDND_VERSION << 24, uri_list, 0, 0])
    send("XdndPosition", [source.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])

    deadline = time.time() + 10
    dropped = False
    while time.time() < deadline:
        if d.pending_events() == 0:
            time.sleep(0.01)
            continue
        e = d.next_event()
        if e.type == X.ClientMessage and e.client_type == atom("XdndStatus"):
            if not e.data[1][1] & 1:
                print("xdnd_drop.py: the window refuses the drop", file=sys.stderr)
                return 1
            if not dropped:
                send("XdndDrop", [source.id, 0, X.CurrentTime, 0, 0])
                dropped = True
        elif e.type == X.SelectionRequest:
            requestor = e.requestor
            prop = e.property if e.property != X.NONE else e.target
            if e.target == uri_list:
                requestor.change_property(prop, uri_list, 8, uris)
            else:
                prop = X.NONE
            notify = event.SelectionNotify(time=e.time, requestor=requestor, selection=e.selection,
                                           target=e.target, property=prop)
            requestor.send_event(notify)
            d.flush()
        elif e.type == X.ClientMessage and e.client_type == atom("XdndFinished"):
            return 0
    print("xdnd_drop.py: no XdndStatus or XdndFinished from the window within 10 s", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
