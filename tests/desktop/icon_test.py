#!/usr/bin/env python3
"""Checks the icon files in data/: the .ico's directory and images, and that
the committed files are what data/make_icons.py draws now from the SVG and the
pixel art: the .ico byte for byte, the PNGs pixel for pixel, each channel
within the one step that librsvg's releases round differently."""

import pathlib
import struct
import sys
import tempfile
import unittest

DATA = pathlib.Path(sys.argv.pop(1)).resolve()
sys.path.insert(0, str(DATA))
sys.dont_write_bytecode = True  # nothing written into the source tree
import make_icons  # noqa: E402
import png_pixels  # noqa: E402


ROUNDING = 1


def drawn_alike(first, second):
    """Whether two images from png_pixels.rgba are the same size and no channel
    of a pixel differs by more than the rounding."""
    return first[:2] == second[:2] and all(abs(a - b) <= ROUNDING for a, b in zip(first[2], second[2]))


def ico_entries(blob):
    reserved, kind, count = struct.unpack_from("<HHH", blob, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError(f"not an icon file: reserved {reserved}, type {kind}")
    return [struct.unpack_from("<BBBBHHII", blob, 6 + 16 * i) for i in range(count)]


class IconTest(unittest.TestCase):
    def test_ico_holds_the_three_images_with_their_sizes_and_colour_depths(self):
        blob = (DATA / "wendaro.ico").read_bytes()
        entries = ico_entries(blob)
        found = [(width, height, colours, bits) for width, height, colours, _, _, bits, _, _ in entries]
        self.assertEqual(found, [(32, 32, 2, 1), (32, 32, 16, 4), (16, 16, 16, 4)])
        end = 6 + 16 * len(entries)
        for width, height, colours, _, planes, bits, size, offset in entries:
            with self.subTest(size=width, bits=bits):
                self.assertEqual(planes, 1)
                self.assertEqual(offset, end, "images follow the directory and each other")
                header = struct.unpack_from("<IiiHHI", blob, offset)
                self.assertEqual(header, (40, width, 2 * height, 1, bits, 0), "BMP header without compression")
                colour_rows = height * ((width * bits + 31) // 32 * 4)
                mask_rows = height * ((width + 31) // 32 * 4)
                self.assertEqual(size, 40 + 4 * colours + colour_rows + mask_rows, "palette, colours and AND mask")
                end = offset + size
        self.assertEqual(end, len(blob))

    def test_committed_files_are_what_the_script_draws(self):
        with tempfile.TemporaryDirectory() as out:
            drawn = pathlib.Path(out)
            make_icons.write_all(DATA / make_icons.SVG, drawn)
            same = (drawn / "wendaro.ico").read_bytes() == (DATA / "wendaro.ico").read_bytes()
            self.assertTrue(same, "data/wendaro.ico is stale: run data/make_icons.py")
            for size in make_icons.SIZES:
                png = make_icons.png_path(size)
                with self.subTest(png=png):
                    committed = png_pixels.rgba((DATA / png).read_bytes())
                    self.assertEqual(committed[:2], (size, size))
                    alike = drawn_alike(png_pixels.rgba((drawn / png).read_bytes()), committed)
                    self.assertTrue(alike, f"data/{png} is stale: run data/make_icons.py")


if __name__ == "__main__":
    unittest.main()
