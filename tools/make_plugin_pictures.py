#!/usr/bin/env python3
"""Draws the plug-in pictures into data/Modules: plugin.png, the 64 x 64 generic
thumbnail of a plug-in object whose library has no picture of its own (a mains
plug on a dark ground), and miniplug.png, the 24 x 16 mark in the corner of a
plug-in object's box (the plug in grey on black: the box colour tints it).
Only the standard library is used.

Usage: tools/make_plugin_pictures.py [output folder]  (default: data/Modules)
"""
import os
import struct
import sys
import zlib


def png(width, height, rows):
    raw = b''.join(b'\x00' + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))

    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def plug(width, height, ground, body, prong, scale):
    """A plug lying on its side: a rounded body on the left, two prongs to the right."""
    rows = [[ground] * width for _ in range(height)]
    cy = height / 2

    def fill(x0, y0, x1, y1, colour):
        for y in range(max(0, int(y0)), min(height, int(y1))):
            for x in range(max(0, int(x0)), min(width, int(x1))):
                rows[y][x] = colour

    # cable, body, prongs
    fill(0, cy - 1.5 * scale, 6 * scale, cy + 1.5 * scale, body)
    fill(6 * scale, cy - 6 * scale, 15 * scale, cy + 6 * scale, body)
    fill(15 * scale, cy - 4.5 * scale, 17 * scale, cy + 4.5 * scale, body)
    fill(17 * scale, cy - 4 * scale, 23 * scale, cy - 2 * scale, prong)
    fill(17 * scale, cy + 2 * scale, 23 * scale, cy + 4 * scale, prong)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'data', 'Modules')
    with open(os.path.join(out, 'plugin.png'), 'wb') as f:
        f.write(png(64, 64, plug(64, 64, (48, 48, 52), (150, 150, 160), (210, 190, 120), 2.6)))
    with open(os.path.join(out, 'miniplug.png'), 'wb') as f:
        f.write(png(24, 16, plug(24, 16, (0, 0, 0), (110, 110, 110), (150, 150, 150), 1)))


if __name__ == '__main__':
    main()
