#!/usr/bin/env python3
"""Hears what a screen reader hears from one program over AT-SPI.

Prints one JSON object a line for each object of the program named by the
first argument that gains or loses focus, is selected or unselected, or starts
or stops showing: the event, its detail (1 gained, 0 lost), and the object's
role and name as the screen reader reads them. Prints "listening" once its
listeners are registered, and runs until it is ended.
"""
import json
import sys

import pyatspi

program = sys.argv[1]


def heard(event):
    try:
        source = event.source
        application = source.getApplication()
        if application is None or application.name != program:
            return
        said = {"event": event.type, "detail": event.detail1, "role": source.getRoleName(), "name": source.name}
    except Exception:
        # An object gone before it was read: a screen reader reads nothing of it either.
        return
    print(json.dumps(said), flush=True)


pyatspi.Registry.registerEventListener(
    heard, "object:state-changed:focused", "object:state-changed:selected", "object:state-changed:showing"
)
print("listening", flush=True)
pyatspi.Registry.start()
