#!/usr/bin/env python3
"""Draws the folder browser's pictures into the program folder (data/), as PNG
files with the ending ".cme": folder_b.cme, a closed folder (the picture of a
folder cell), folder_c.cme, the same folder with an arrow pointing up (the
picture of the up entry), and star1.cme and star2.cme, the 14 x 14 star of a
favourite label, plain and lit. Only the standard library is used.

Usage: tools/make_browser_pictures.py [output folder]  (default: data)
"""
import math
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


GROUND = (0x84, 0x89, 0x96)  # the folder cell's fill, so the picture has no visible box


def folder(width, height, up):
    rows = [[GROUND] * width for _ in range(height)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(height, y1)):
            for x in range(max(0, x0), min(width, x1)):
                rows[y][x] = colour

    back, front, edge = (0xC8, 0x9A, 0x48), (0xE8, 0xBC, 0x60), (0x70, 0x50, 0x20)
    fill(8, 10, 36, 18, back)                      # the tab
    fill(8, 16, width - 8, height - 8, back)       # the back
    fill(8, 24, width - 8, height - 8, front)      # the front flap
    for x in range(8, width - 8):
        rows[24][x] = edge
        rows[height - 9][x] = edge
    for y in range(16, height - 8):
        rows[y][8] = edge
        rows[y][width - 9] = edge
    if up:
        cx, top, bottom = width // 2, 30, height - 14
        ink = (0x30, 0x30, 0x30)
        fill(cx - 3, top + 10, cx + 3, bottom, ink)  # the shaft
        for i in range(12):                          # the head
            fill(cx - i, top + i, cx + i + 1, top + i + 1, ink)
    return rows


def star(size, body, rim):
    rows = [[(0, 0, 0)] * size for _ in range(size)]
    c = (size - 1) / 2
    points = []
    for i in range(10):
        r = c if i % 2 == 0 else c * 0.45
        a = -math.pi / 2 + i * math.pi / 5
        points.append((c + r * math.cos(a), c + r * math.sin(a)))

    def inside(x, y):
        hit = False
        for i in range(10):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % 10]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit

    for y in range(size):
        for x in range(size):
            if inside(x + 0.5, y + 0.5):
                edge = not all(inside(x + 0.5 + dx, y + 0.5 + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                rows[y][x] = rim if edge else body
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'data')
    pictures = {
        'folder_b.cme': (96, 72, folder(96, 72, False)),
        'folder_c.cme': (96, 72, folder(96, 72, True)),
        'star1.cme': (14, 14, star(14, (0x9A, 0x8C, 0x70), (0x60, 0x50, 0x40))),
        'star2.cme': (14, 14, star(14, (0xFF, 0xD8, 0x30), (0xC0, 0x80, 0x10))),
    }
    for name, (w, h, rows) in pictures.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(png(w, h, rows))


if __name__ == '__main__':
    main()
