#!/usr/bin/env python3
"""Writes the small test corpus of tests/fixtures/: MIDI files and bitmaps of our own that
exercise what the readers meet in files written by others (formats 0, 1 and 2, running
status, meta and system exclusive events, long lengths, files cut short or not MIDI at
all; good, questionable and lying bitmaps). The tests use it when the larger outside
corpora are not beside the checkout. Run it again after changing it; the files are kept
in the repository."""
import os
import struct
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures")


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def header(fmt, tracks, division):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, tracks, division)


def track(events, end=True):
    body = b"".join(vlq(delta) + data for delta, data in events)
    if end:
        body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def scale(channel=0, start=60):
    events = [(0, bytes([0xFF, 0x51, 3]) + (500000).to_bytes(3, "big"))]
    for i, step in enumerate([0, 2, 4, 5, 7, 9, 11, 12]):
        note = start + step
        events.append((0 if i == 0 else 0, bytes([0x90 | channel, note, 100])))
        events.append((96, bytes([0x80 | channel, note, 0])))
    return events


def write(path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


def midi_files():
    write("midi/test-c-major-scale.mid", header(0, 1, 96) + track(scale()))
    write("midi/format-1-two-tracks.mid",
          header(1, 2, 96) + track([(0, b"\xff\x03\x05Tempo")]) + track(scale(channel=3)))
    write("midi/format-2-two-patterns.mid", header(2, 2, 96) + track(scale(channel=1)) + track(scale(channel=2, start=48)))
    # Running status across a meta event and a system exclusive message.
    running = [(0, b"\x90\x3c\x40"), (48, b"\x3e\x40"), (0, b"\xff\x01\x04text"), (48, b"\x40\x40"),
               (0, b"\xf0\x05\x7e\x7f\x09\x01\xf7"), (48, b"\x3c\x00"), (0, b"\x3e\x00"), (0, b"\x40\x00")]
    write("midi/running-status-across-meta-and-sysex.mid", header(0, 1, 96) + track(running))
    # A delta of four bytes, the longest a file may hold.
    write("midi/long-variable-length-delta.mid",
          header(0, 1, 96) + track([(0, b"\x90\x3c\x40"), (0x0FFFFFFF // 4096, b"\x80\x3c\x00")]))
    # Stray system real-time bytes and an unknown chunk before the track.
    stray = header(0, 1, 96) + b"XTRA" + struct.pack(">I", 4) + b"abcd" + track(
        [(0, b"\x90\x3c\x40"), (0, b"\xf8"), (48, b"\x80\x3c\x00")])
    write("midi/unknown-chunk-and-stray-clock.mid", stray)
    # Karaoke-style texts and a copyright.
    texts = [(0, b"\xff\x02\x0bLumisona CC"), (0, b"\xff\x03\x06Melod\xeda"), (0, b"\xff\x05\x03la "),
             (0, b"\x90\x3c\x40"), (96, b"\x80\x3c\x00")]
    write("midi/texts-and-lyrics.mid", header(0, 1, 96) + track(texts))
    # Damaged: cut in the middle of the track, a track that claims more than is there,
    # a file that is not MIDI at all, an empty file.
    whole = header(0, 1, 96) + track(scale())
    write("midi/cut-short.mid", whole[: len(whole) // 2])
    write("midi/track-longer-than-the-file.mid",
          header(0, 1, 96) + b"MTrk" + struct.pack(">I", 100000) + b"\x00\x90\x3c\x40\x60\x80\x3c\x00")
    write("midi/not-a-midi-file.mid", "Esto es un texto, no un archivo MIDI.\n".encode("utf-8"))
    write("midi/test-empty-file.mid", b"")


def bmp(width, height, bits, pixels, palette=b"", top_down=False, header_size=40, file_size=None,
        offset=None, claimed_width=None, claimed_height=None):
    offset = 14 + header_size + len(palette) if offset is None else offset
    size = offset + len(pixels) if file_size is None else file_size
    h = -height if top_down else height
    info = struct.pack("<IiiHHIIiiII", header_size, claimed_width if claimed_width is not None else width,
                       claimed_height if claimed_height is not None else h, 1, bits, 0, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    info += b"\x00" * (header_size - 40)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + info + palette + pixels


def rows24(width, height):
    stride = (width * 3 + 3) & ~3
    out = b""
    for y in range(height):
        row = b"".join(bytes([(x * 40) & 0xFF, (y * 60) & 0xFF, 200]) for x in range(width))
        out += row + b"\x00" * (stride - len(row))
    return out


def bitmaps():
    write("bmpsuite/g/rgb24.bmp", bmp(5, 4, 24, rows24(5, 4)))
    write("bmpsuite/g/rgb24-top-down.bmp", bmp(5, 4, 24, rows24(5, 4), top_down=True))
    write("bmpsuite/g/rgb32.bmp", bmp(3, 2, 32, bytes(range(24))))
    palette = b"".join(bytes([i * 60, 255 - i * 60, 128, 0]) for i in range(4))
    pal8 = b"".join(bytes([(x + y) % 4 for x in range(4)]) for y in range(3))
    write("bmpsuite/g/pal8.bmp", bmp(4, 3, 8, pal8, palette=palette))
    write("bmpsuite/g/v5-header.bmp", bmp(5, 4, 24, rows24(5, 4), header_size=124))
    # Questionable: a file size field that does not match the file.
    write("bmpsuite/q/wrong-file-size.bmp", bmp(5, 4, 24, rows24(5, 4), file_size=12))
    # Bad: each lies about itself in a way a reader must not believe.
    write("bmpsuite/b/pixels-cut-short.bmp", bmp(5, 4, 24, rows24(5, 4))[:-20])
    write("bmpsuite/b/offset-past-the-end.bmp", bmp(5, 4, 24, rows24(5, 4), offset=100000))
    write("bmpsuite/b/huge-size.bmp", bmp(5, 4, 24, rows24(5, 4), claimed_width=3000000, claimed_height=3000000))
    write("bmpsuite/b/zero-width.bmp", bmp(5, 4, 24, rows24(5, 4), claimed_width=0))
    write("bmpsuite/b/bad-header-size.bmp", bmp(5, 4, 24, rows24(5, 4))[:14] + struct.pack("<I", 7) + b"\x00" * 60)
    write("bmpsuite/b/header-only.bmp", b"BM" + struct.pack("<IHHI", 54, 0, 0, 54))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        root = sys.argv[1]
    midi_files()
    bitmaps()
