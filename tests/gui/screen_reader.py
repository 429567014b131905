#!/usr/bin/env python3
"""Reads a text box of a running program as a screen reader does: through the
AT-SPI accessibility tree on the session's accessibility bus. Writes what it
read into RECORD: the box's description, whether it has a text to read, its
character count, its whole text, the text at each offset given by
character, word and line, the caret's offset and the selection. Then it says
"listening" on its output and hears the box's text changes until its input
ends, and writes them too, one a record: what changed, where, how long, and
the text sent with it.

RECORD holds one entry after another: a line with the entry's name and the
length of its value in bytes, then the value and a line break.
Usage: screen_reader.py PID NAME RECORD [OFFSET...]"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Long enough for a program under load to show its window; its registration
# is waited for as an event, this only ends a wait that went wrong.
REGISTRATION_SECONDS = 60


def application(pid):
    """The program's application in the accessibility tree, once the program
    has registered it: each application that registers is an event."""
    desktop = Atspi.get_desktop(0)
    loop = GLib.MainLoop()
    listener = Atspi.EventListener.new(lambda event: loop.quit())
    listener.register("object:children-changed")
    timed_out = []

    def give_up():
        timed_out.append(True)
        loop.quit()
        return GLib.SOURCE_REMOVE

    GLib.timeout_add_seconds(REGISTRATION_SECONDS, give_up)
    while not timed_out:
        for index in range(desktop.get_child_count()):
            candidate = desktop.get_child_at_index(index)
            if candidate is not None and candidate.get_process_id() == pid:
                listener.deregister("object:children-changed")
                return candidate
        loop.run()
    raise SystemExit(f"no application of process {pid} in the accessibility tree")


def named(node, name):
    if node.get_name() == name:
        return node
    for index in range(node.get_child_count()):
        found = named(node.get_child_at_index(index), name)
        if found is not None:
            return found
    return None


def entry(record, name, value):
    data = value.encode() if isinstance(value, str) else value
    record.write(f"{name} {len(data)}\n".encode() + data + b"\n")


def read_state(box, offsets, record):
    entry(record, "description", box.get_description() or "")
    text = box.get_text_iface()
    entry(record, "has_text", "yes" if text is not None else "no")
    if text is None:
        return
    entry(record, "count", str(Atspi.Text.get_character_count(box)))
    entry(record, "text", Atspi.Text.get_text(box, 0, -1))
    granularities = {"character": Atspi.TextGranularity.CHAR, "word": Atspi.TextGranularity.WORD,
                     "line": Atspi.TextGranularity.LINE}
    for offset in offsets:
        for name, granularity in granularities.items():
            at = Atspi.Text.get_string_at_offset(box, offset, granularity)
            entry(record, f"{name}@{offset}", f"{at.start_offset} {at.end_offset} {at.content}")
    entry(record, "caret", str(Atspi.Text.get_caret_offset(box)))
    selections = [Atspi.Text.get_selection(box, i) for i in range(Atspi.Text.get_n_selections(box))]
    entry(record, "selections", " ".join(f"{s.start_offset}-{s.end_offset}" for s in selections))


def hear_changes(box, record):
    changes = []

    def heard(event):
        if event.source == box:
            kind = event.type.split(":")[2]
            changes.append(f"{kind} {event.detail1} {event.detail2} {event.any_data}")

    listener = Atspi.EventListener.new(heard)
    listener.register("object:text-changed")
    # The bus takes the registration before this call, which it passes on:
    # from here on no change goes unheard.
    Atspi.Text.get_character_count(box)
    print("listening", flush=True)
    sys.stdin.read()
    # The program's signals come before its answer to this, in order.
    Atspi.Text.get_character_count(box)
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass
    for number, change in enumerate(changes):
        entry(record, f"change{number}", change)


def main():
    pid, name, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    offsets = [int(offset) for offset in sys.argv[4:]]
    box = named(application(pid), name)
    if box is None:
        raise SystemExit(f"no accessible named {name!r} in process {pid}")
    with open(path, "wb") as record:
        read_state(box, offsets, record)
        if box.get_text_iface() is not None:
            hear_changes(box, record)


if __name__ == "__main__":
    main()
