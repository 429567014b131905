#!/usr/bin/env python3
"""Checks that the programs showing the given X windows are separate
processes, each with its own window, that none of them (nor a process it
started) owns a name on the session bus or exports an object there, and that
each window's class is the one the desktop file names, so that the desktop
matches the window to its entry and icon.
Usage: nothing_published.py DESKTOP_FILE WINDOW_ID..."""

import configparser
import os
import pathlib
import re
import subprocess
import sys


def window_property(window, name):
    out = subprocess.run(["xprop", "-id", window, name], check=True, capture_output=True, text=True).stdout
    if "=" not in out:
        raise SystemExit(f"window {window} has no {name}: {out.strip()}")
    return out.split("=", 1)[1].strip()


def process_tree(root):
    """root and every process it started, by their parents in /proc."""
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
    tree, waiting = set(), [root]
    while waiting:
        pid = waiting.pop()
        tree.add(pid)
        waiting.extend(children.get(pid, []))
    return tree


def bus_call(method, *args, destination="org.freedesktop.DBus", path="/org/freedesktop/DBus",
             interface="org.freedesktop.DBus"):
    command = ["dbus-send", "--session", "--print-reply", f"--dest={destination}", path, f"{interface}.{method}"]
    return subprocess.run(command + list(args), capture_output=True, text=True)


def bus_names_with_pids():
    names = re.findall(r'string "([^"]+)"', bus_call("ListNames").stdout)
    for name in names:
        reply = bus_call("GetConnectionUnixProcessID", f"string:{name}")
        pid = re.search(r"uint32 (\d+)", reply.stdout)
        if pid:
            yield name, int(pid.group(1))


def exported_objects(connection):
    """What a connection's root object says it holds: its child nodes and
    interfaces beyond the bus's own."""
    reply = bus_call("Introspect", destination=connection, path="/",
                     interface="org.freedesktop.DBus.Introspectable")
    xml = reply.stdout
    nodes = re.findall(r'<node name="([^"]+)"', xml)
    interfaces = [i for i in re.findall(r'<interface name="([^"]+)"', xml)
                  if not i.startswith("org.freedesktop.DBus.")]
    return nodes + interfaces


def main():
    desktop = configparser.ConfigParser(interpolation=None)
    desktop.optionxform = str
    desktop.read(sys.argv[1])
    desktop_id = pathlib.Path(sys.argv[1]).name.removesuffix(".desktop")
    wm_class = desktop["Desktop Entry"]["StartupWMClass"]
    windows = sys.argv[2:]
    pids = {int(window_property(w, "_NET_WM_PID")) for w in windows}
    if len(windows) < 2 or len(pids) != len(windows):
        raise SystemExit(f"windows {windows} are not shown by as many processes: {sorted(pids)}")
    for window in windows:
        # The instance names the program (the app id under Wayland); the class is the desktop file's.
        expected = f'"{desktop_id}", "{wm_class}"'
        if window_property(window, "WM_CLASS") != expected:
            raise SystemExit(f"window {window} has the class {window_property(window, 'WM_CLASS')}, not {expected}")
    ours = set().union(*(process_tree(pid) for pid in pids))
    failures = []
    owners = 0
    for name, pid in bus_names_with_pids():
        owners += 1
        if pid not in ours:
            continue
        if not name.startswith(":"):
            failures.append(f"process {pid} owns the bus name {name}")
        elif exported := exported_objects(name):
            failures.append(f"process {pid} exports {exported} on {name}")
    # The bus's own name at least has an owner: a look that found none saw nothing.
    if owners == 0:
        failures.append("the bus told the owner of no name")
    if failures:
        raise SystemExit("\n".join(failures))
    print(f"{len(windows)} starts, {len(windows)} windows of class {wm_class}; "
          f"none of their {len(ours)} processes owns a name or exports an object on the bus")


main()
