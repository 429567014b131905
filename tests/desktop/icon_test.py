#!/usr/bin/env python3
"""Checks the icon files in data/: the .ico's directory and images, and that
the committed files are what data/make_icons.py draws now."""

import pathlib
import struct
import sys
import tempfile
import unittest
import zlib

DATA = pathlib.Path(sys.argv.pop(1)).resolve()
sys.path.insert(0, str(DATA))
sys.dont_write_bytecode = True  # nothing written into the source tree
import make_icons  # noqa: E402

PNGS = [f"icons/hicolor/{n}x{n}/apps/org.wendaro.Wendaro.png" for n in (16, 32)]


def ico_entries(blob):
    reserved, kind, count = struct.unpack_from("<HHH", blob, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError(f"not an icon file: reserved {reserved}, type {kind}")
    return [struct.unpack_from("<BBBBHHII", blob, 6 + 16 * i) for i in range(count)]


def png_pixels(blob):
    """The header and the inflated scanlines: what a PNG shows, whatever zlib packed it."""
    chunks, pos = {}, 8
    while pos < len(blob):
        (length,) = struct.unpack_from(">I", blob, pos)
        kind = blob[pos + 4 : pos + 8]
        chunks[kind] = chunks.get(kind, b"") + blob[pos + 8 : pos + 8 + length]
        pos += 12 + length
    return chunks[b"IHDR"], zlib.decompress(chunks[b"IDAT"])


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
            make_icons.write_all(pathlib.Path(out))
            drawn = pathlib.Path(out)
            same = (drawn / "wendaro.ico").read_bytes() == (DATA / "wendaro.ico").read_bytes()
            self.assertTrue(same, "data/wendaro.ico is stale: run data/make_icons.py")
            for png in PNGS:
                with self.subTest(png=png):
                    same = png_pixels((drawn / png).read_bytes()) == png_pixels((DATA / png).read_bytes())
                    self.assertTrue(same, f"data/{png} is stale: run data/make_icons.py")


if __name__ == "__main__":
    unittest.main()
