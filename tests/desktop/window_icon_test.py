#!/usr/bin/env python3
"""Checks that an X window's icon (_NET_WM_ICON) holds Wendaro's images pixel
for pixel, at 16x16 and 32x32 at least: each the committed PNG of its size, as
the icon theme gave it to the toolkit.
Usage: window_icon_test.py DATA_DIR WINDOW_ID"""

import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
DATA = pathlib.Path(sys.argv[1]).resolve()
sys.path.insert(0, str(DATA))
import make_icons  # noqa: E402
import png_pixels  # noqa: E402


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


def premultiplied_argb(png):
    """GTK hands the window manager its textures' pixels: colours premultiplied by alpha."""
    _, _, pixels = png_pixels.rgba(png.read_bytes())

    def times_alpha(c, a):
        return (c * a + 127) // 255

    return [a << 24 | times_alpha(r, a) << 16 | times_alpha(g, a) << 8 | times_alpha(b, a)
            for r, g, b, a in zip(*[iter(pixels)] * 4)]


def main():
    icons = window_icons(sys.argv[2])
    if not {(16, 16), (32, 32)} <= icons.keys():
        raise SystemExit(f"the window's icon lacks 16x16 or 32x32 (it has {sorted(icons)})")
    for width, height in icons:
        png = DATA / make_icons.png_path(width)
        if width != height or not png.exists() or icons[(width, height)] != premultiplied_argb(png):
            raise SystemExit(f"the window's {width}x{height} icon is not Wendaro's")
    print(f"the window's icon is Wendaro's compass rose at {', '.join(f'{w}x{h}' for w, h in sorted(icons))}")


main()
