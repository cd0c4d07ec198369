#!/usr/bin/env python3
"""Makes the program's icon, resources/icons/lumisona.svg and the PNG sizes beside it, from
one drawing: a dark score with coloured notes (hue = channel, as in the program) and the
play pointer. Run it to make the files again; it needs nothing beyond Python."""
import struct
import zlib
from pathlib import Path

# The drawing on a 64 x 64 grid: (x, y, width, height, RGB).
BACKGROUND = (0, 0, 64, 64, (0x1B, 0x1B, 0x22))
NOTES = [
    (6, 44, 14, 5, (0xE8, 0x5D, 0x2A)),
    (22, 36, 12, 5, (0xF2, 0xC0, 0x2E)),
    (36, 28, 10, 5, (0x4C, 0xC8, 0x5A)),
    (46, 18, 12, 5, (0x3C, 0x8C, 0xE6)),
    (10, 24, 18, 4, (0xB0, 0x4C, 0xE0)),
    (30, 50, 26, 4, (0x2A, 0xC8, 0xC0)),
]
POINTER = (40, 6, 2, 52, (0xFF, 0xFF, 0xFF))
SHAPES = [BACKGROUND] + NOTES + [POINTER]
ROUNDED = 10  # the background's corner radius on the 64 grid

root = Path(__file__).resolve().parent.parent / "resources" / "icons"
root.mkdir(parents=True, exist_ok=True)


def hexcolour(rgb):
    return "#%02x%02x%02x" % rgb


svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
x, y, w, h, c = BACKGROUND
svg.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{ROUNDED}" fill="{hexcolour(c)}"/>')
for x, y, w, h, c in NOTES + [POINTER]:
    svg.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="1" fill="{hexcolour(c)}"/>')
svg.append("</svg>")
(root / "lumisona.svg").write_text("\n".join(svg) + "\n")


def inside_rounded(px, py):
    # whether a point of the 64 grid lies inside the rounded background
    r = ROUNDED
    cx = min(max(px, r), 64 - r)
    cy = min(max(py, r), 64 - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def png(size):
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            gx, gy = (i + 0.5) * 64 / size, (j + 0.5) * 64 / size
            pixel = (0, 0, 0, 0)
            if inside_rounded(gx, gy):
                for x, y, w, h, c in SHAPES:
                    if x <= gx < x + w and y <= gy < y + h:
                        pixel = c + (255,)
            row += bytes(pixel)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


for size in (16, 32, 48, 64, 128, 256):
    (root / f"lumisona-{size}.png").write_bytes(png(size))
print(root)
