#!/usr/bin/env python3
"""Writes Wendaro's icons: the hicolor PNGs, rendered from the scalable SVG by
rsvg-convert (librsvg2-bin), and the Windows .ico, drawn from pixel art.

The .ico holds three images below: 32x32 in two colours, 32x32 and 16x16 in
the sixteen colours of the standard VGA palette. Run it after editing the SVG
or the art; the files it writes are committed.
"""

import argparse
import pathlib
import shutil
import struct
import subprocess

ICON = "org.wendaro.Wendaro"
SIZES = (16, 24, 32, 48, 64, 128, 256)
SVG = f"icons/hicolor/scalable/apps/{ICON}.svg"


def png_path(size):
    return f"icons/hicolor/{size}x{size}/apps/{ICON}.png"


# The sixteen VGA colours in palette order, each with the letter the art uses.
PALETTE = [
    ("K", (0, 0, 0)),
    ("r", (128, 0, 0)),
    ("g", (0, 128, 0)),
    ("o", (128, 128, 0)),
    ("n", (0, 0, 128)),
    ("p", (128, 0, 128)),
    ("t", (0, 128, 128)),
    ("s", (192, 192, 192)),
    ("d", (128, 128, 128)),
    ("R", (255, 0, 0)),
    ("L", (0, 255, 0)),
    ("Y", (255, 255, 0)),
    ("B", (0, 0, 255)),
    ("M", (255, 0, 255)),
    ("C", (0, 255, 255)),
    ("W", (255, 255, 255)),
]
TWO_COLOURS = [("K", (0, 0, 0)), ("W", (255, 255, 255))]
TRANSPARENT = "."

ROSE_32_TWO_COLOURS = """
.............KKKKKK.............
..........KKKKKKKKKKKK..........
........KKKKKKKKKKKKKKKK........
......KKKKKKKWWWWWWKKKKKKK......
.....KKKKKWWWWWWWWWWWWKKKKK.....
....KKKKKWWWWWWKKWWWWWWKKKKK....
...KKKKWWWWWWWWKKWWWWWWWWKKKK...
...KKKWWWWWWWWWKKWWWWWWWWWKKK...
..KKKKWWWWWWWWKKKKWWWWWWWWKKKK..
..KKKWWWWWWWWWKKKKWWWWWWWWWKKK..
.KKKWWWWWWWWWWKKKKWWWWWWWWWWKKK.
.KKKWWWWWWWWWKKKKKKWWWWWWWWWKKK.
.KKKWWWWWWWWWKKKKKKWWWWWWWWWKKK.
KKKWWWWWWWWKKKKKKKKKKWWWWWWWWKKK
KKKWWWWWKKKWWKKKKKKWWKKKWWWWWKKK
KKKWWKKKWWWWWWWKKWWWWWWWKKKWWKKK
KKKWWKKKWWWWWWWKKWWWWWWWKKKWWKKK
KKKWWWWWKKKWWWWWWWWWWKKKWWWWWKKK
KKKWWWWWWWWKKWWWWWWKKWWWWWWWWKKK
.KKKWWWWWWWWWKWWWWKWWWWWWWWWKKK.
.KKKWWWWWWWWWKWWWWKWWWWWWWWWKKK.
.KKKWWWWWWWWWWKWWKWWWWWWWWWWKKK.
..KKKWWWWWWWWWKWWKWWWWWWWWWKKK..
..KKKKWWWWWWWWKWWKWWWWWWWWKKKK..
...KKKWWWWWWWWWKKWWWWWWWWWKKK...
...KKKKWWWWWWWWKKWWWWWWWWKKKK...
....KKKKKWWWWWWKKWWWWWWKKKKK....
.....KKKKKWWWWWWWWWWWWKKKKK.....
......KKKKKKKWWWWWWKKKKKKK......
........KKKKKKKKKKKKKKKK........
..........KKKKKKKKKKKK..........
.............KKKKKK.............
"""

ROSE_32 = """
.............KKKKKK.............
..........KKKnnnnnnKKK..........
........KKnnnnnnnnnnnnKK........
......KKnnnnnWWWWWWnnnnnKK......
.....KKnnnWWWWWWWWWWWWnnnKK.....
....KKnnnWWWWWWRrWWWWWWnnnKK....
...KKnnWWWWWWWWRrWWWWWWWWnnKK...
...KnnWWWWWWWWWRrWWWWWWWWWnnK...
..KnnnWWWWWWWWRRrrWWWWWWWWnnnK..
..KnnWWWWWWWWWRRrrWWWWWWWWWnnK..
.KnnWWWWWWWWWWRRrrWWWWWWWWWWnnK.
.KnnWWWWWWWWWRRRrrrWWWWWWWWWnnK.
.KnnWWWWWWWWWRRRrrrWWWWWWWWWnnK.
KnnWWWWWWWWssRRRrrrssWWWWWWWWnnK
KnnWWWWWsssssRRRrrrsssssWWWWWnnK
KnnWWssssssssssYYssssssssssWWnnK
KnnWWddddddddddYYddddddddddWWnnK
KnnWWWWWdddddsssddddddddWWWWWnnK
KnnWWWWWWWWddsssdddddWWWWWWWWnnK
.KnnWWWWWWWWWsssdddWWWWWWWWWnnK.
.KnnWWWWWWWWWsssdddWWWWWWWWWnnK.
.KnnWWWWWWWWWWssddWWWWWWWWWWnnK.
..KnnWWWWWWWWWssddWWWWWWWWWnnK..
..KnnnWWWWWWWWssddWWWWWWWWnnnK..
...KnnWWWWWWWWWsdWWWWWWWWWnnK...
...KKnnWWWWWWWWsdWWWWWWWWnnKK...
....KKnnnWWWWWWsdWWWWWWnnnKK....
.....KKnnnWWWWWWWWWWWWnnnKK.....
......KKnnnnnWWWWWWnnnnnKK......
........KKnnnnnnnnnnnnKK........
..........KKKnnnnnnKKK..........
.............KKKKKK.............
"""

ROSE_16 = """
......KKKK......
....KKnnnnKK....
..KKnnWRrWnnKK..
..KnWWWRrWWWnK..
.KnWWWRRrrWWWnK.
.KnWWWRRrrWWWnK.
KnWWssRRrrssWWnK
KnsssssYYsssssnK
KndddddYYdddddnK
KnWWddssddddWWnK
.KnWWWssddWWWnK.
.KnWWWssddWWWnK.
..KnWWWsdWWWnK..
..KKnnWsdWnnKK..
....KKnnnnKK....
......KKKK......
"""


class Image:
    """One icon image: rows of palette indexes, None where it is transparent."""

    def __init__(self, art, palette):
        index = {letter: i for i, (letter, _) in enumerate(palette)}
        self.rows = [[None if c == TRANSPARENT else index[c] for c in line] for line in art.split()]
        self.colours = [rgb for _, rgb in palette]
        self.size = len(self.rows)
        self.bits = (len(palette) - 1).bit_length()
        if any(len(row) != self.size for row in self.rows):
            raise ValueError(f"{self.size}x{self.size} art with a row of another length")


def bmp_rows(n, bits, value):
    """Bottom-up rows of `bits` per pixel, each padded to four bytes."""
    stride = (n * bits + 31) // 32 * 4
    out = b""
    for y in reversed(range(n)):
        word = 0
        for x in range(n):
            word = word << bits | value(x, y)
        word <<= stride * 8 - n * bits
        out += word.to_bytes(stride, "big")
    return out


def ico_image(image):
    """A BMP without file header, of double height: the colours, then the AND mask."""
    n, bits = image.size, image.bits
    colours = bmp_rows(n, bits, lambda x, y: image.rows[y][x] or 0)
    mask = bmp_rows(n, 1, lambda x, y: image.rows[y][x] is None)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in image.colours)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, bits, 0, len(colours) + len(mask), 0, 0, 0, 0)
    return header + palette + colours + mask


def ico_bytes(images):
    blobs = [ico_image(image) for image in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for image, blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", image.size, image.size, 1 << image.bits, 0, 1, image.bits, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def render_pngs(svg, out):
    rsvg_convert = shutil.which("rsvg-convert")
    if not rsvg_convert:
        raise SystemExit("rsvg-convert not found: install librsvg2-bin")
    for size in SIZES:
        path = out / png_path(size)
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([rsvg_convert, "--width", str(size), "--height", str(size), "--format", "png",
                        "--output", str(path), str(svg)], check=True)


def write_all(svg, out):
    render_pngs(svg, out)
    images = [Image(ROSE_32_TWO_COLOURS, TWO_COLOURS), Image(ROSE_32, PALETTE), Image(ROSE_16, PALETTE)]
    (out / "wendaro.ico").write_bytes(ico_bytes(images))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = pathlib.Path(__file__).resolve().parent
    parser.add_argument("--out", type=pathlib.Path, default=here, help="folder to write into (default: data/)")
    write_all(here / SVG, parser.parse_args().out)


if __name__ == "__main__":
    main()
