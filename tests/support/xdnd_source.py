#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drops data on an X window as a file manager does, by the XDND protocol
(version 5): XdndEnter, XdndPosition, XdndDrop, serving the XdndSelection
while the target reads it.

  xdnd_source.py WINDOW X Y TYPE DATA

WINDOW is the target's X window id, X and Y the drop point on the screen,
TYPE the offered MIME type (text/uri-list for files), DATA what the target
receives. Prints "accepted ACTION" and "finished" for a drop the target took,
"refused" for one it turned down; exits 2 on a timeout or error.
"""

import select
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

TIMEOUT = 10.0


def main():
    target_id, x, y, mime, data = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    payload = data.encode("utf-8")
    d = display.Display()
    atom = lambda name: d.intern_atom(name)
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    target = d.create_resource_object("window", target_id)

    # A server time stamp: the time of a property change on our own window.
    source.change_property(atom("XDND_SOURCE_TIME"), Xatom.STRING, 8, b"x")
    d.flush()
    stamp = wait(d, source, lambda e: e.type == X.PropertyNotify, payload, mime)
    stamp = stamp.time if stamp else X.CurrentTime

    source.set_selection_owner(atom("XdndSelection"), stamp)
    send(d, target, "XdndEnter", [source.id, 5 << 24, atom(mime), 0, 0])
    send(d, target, "XdndPosition", [source.id, 0, (x << 16) | y, stamp, atom("XdndActionCopy")])
    status = wait(d, source, lambda e: is_message(d, e, "XdndStatus"), payload, mime)
    if status is None:
        sys.exit(2)
    if not status.data[1][1] & 1:
        send(d, target, "XdndLeave", [source.id, 0, 0, 0, 0])
        d.flush()
        print("refused")
        return
    print("accepted " + d.get_atom_name(status.data[1][4]))
    send(d, target, "XdndDrop", [source.id, 0, stamp, 0, 0])
    if wait(d, source, lambda e: is_message(d, e, "XdndFinished"), payload, mime) is None:
        sys.exit(2)
    print("finished")


def send(d, target, name, values):
    message = event.ClientMessage(window=target, client_type=d.intern_atom(name), data=(32, values))
    target.send_event(message, event_mask=0, propagate=False)
    d.flush()


def is_message(d, e, name):
    return e.type == X.ClientMessage and e.client_type == d.intern_atom(name)


def wait(d, source, wanted, payload, mime):
    """The first event `wanted` takes; selection requests are answered meanwhile."""
    end = time.time() + TIMEOUT
    while time.time() < end:
        while d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionRequest:
                serve(d, e, payload, mime)
            elif wanted(e):
                return e
        select.select([d], [], [], 0.1)
    return None


def serve(d, request, payload, mime):
    prop = request.property or request.target
    requestor = request.requestor
    if request.target == d.intern_atom(mime):
        requestor.change_property(prop, request.target, 8, payload)
    elif request.target == d.intern_atom("TARGETS"):
        requestor.change_property(prop, Xatom.ATOM, 32, [d.intern_atom("TARGETS"), d.intern_atom(mime)])
    else:
        prop = X.NONE
    reply = event.SelectionNotify(time=request.time, requestor=requestor, selection=request.selection,
                                  target=request.target, property=prop)
    requestor.send_event(reply)
    d.flush()


if __name__ == "__main__":
    main()
