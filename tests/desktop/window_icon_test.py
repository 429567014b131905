#!/usr/bin/env python3
"""Checks that an X window's icon (_NET_WM_ICON) holds Wendaro's 16x16 and
32x32 images pixel for pixel, as the icon theme gave them to the toolkit.
Usage: window_icon_test.py DATA_DIR WINDOW_ID"""

import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(sys.argv[1]).resolve()))
import make_icons  # noqa: E402


def window_icons(window):
    """{size: [ARGB, ...]} from the property's cardinals: width, height, pixels, again and again."""
    out = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                         check=True, capture_output=True, text=True).stdout
    if "=" not in out:
        raise SystemExit(f"window {window} has no icon: {out.strip()}")
    values = [int(v) for v in out.split("=", 1)[1].split(",")]
    icons = {}
    while values:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2 : 2 + width * height]
        values = values[2 + width * height :]
    return icons


def argb(image):
    def pack(r, g, b, a):
        return a << 24 | r << 16 | g << 8 | b

    return [pack(*image.rgba(x, y)) for y in range(image.size) for x in range(image.size)]


def main():
    icons = window_icons(sys.argv[2])
    expected = {16: make_icons.Image(make_icons.ROSE_16, make_icons.PALETTE),
                32: make_icons.Image(make_icons.ROSE_32, make_icons.PALETTE)}
    for size, image in expected.items():
        if icons.get((size, size)) != argb(image):
            raise SystemExit(f"the window's {size}x{size} icon is not Wendaro's (it has {sorted(icons)})")
    print("the window's icon is Wendaro's compass rose")


main()
