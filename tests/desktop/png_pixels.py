"""What a PNG shows: its size and its pixels as 8-bit RGBA, whatever filters
and compression wrote it. Enough of PNG for icons: 8-bit RGB or RGBA, not
interlaced."""

import struct
import zlib

CHANNELS = {2: 3, 6: 4}  # colour type: RGB, RGBA


def chunks(blob):
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    found, pos = {}, 8
    while pos < len(blob):
        (length,) = struct.unpack_from(">I", blob, pos)
        kind = blob[pos + 4 : pos + 8]
        found[kind] = found.get(kind, b"") + blob[pos + 8 : pos + 8 + length]
        pos += 12 + length
    return found


def predictor(kind, left, up, up_left):
    if kind == 0:
        return 0
    if kind == 1:
        return left
    if kind == 2:
        return up
    if kind == 3:
        return (left + up) // 2
    estimate = left + up - up_left
    nearest = min((abs(estimate - left), 0, left), (abs(estimate - up), 1, up), (abs(estimate - up_left), 2, up_left))
    return nearest[2]


def unfilter(raw, width, height, bpp):
    stride, rows, previous = width * bpp, bytearray(), bytearray(width * bpp)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up_left = previous[i - bpp] if i >= bpp else 0
            row[i] = (row[i] + predictor(kind, left, previous[i], up_left)) & 0xFF
        rows += row
        previous = row
    return bytes(rows)


def rgba(blob):
    """(width, height, pixels): four bytes a pixel, row after row."""
    found = chunks(blob)
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", found[b"IHDR"])
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = CHANNELS[colour]
    pixels = unfilter(zlib.decompress(found[b"IDAT"]), width, height, bpp)
    if bpp == 3:
        pixels = b"".join(pixels[i : i + 3] + b"\xff" for i in range(0, len(pixels), 3))
    return width, height, pixels
