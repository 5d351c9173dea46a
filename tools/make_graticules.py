#!/usr/bin/env python3
"""Draws the Scope Monitor's graticules into data/Modules: vectorscope.png,
waveform.png and rgbparade.png, 200 x 200 RGB pictures on black.

The marks sit where the Scope Monitor plots: the vectorscope circle of radius 91
around (100, 99) with targets for 75 % colour bars, the waveform's levels from
black (row 185) to white (row 15) in tenths, and the parade's three panels of
62 columns with quarter levels. Only the standard library is used.

Usage: tools/make_graticules.py [output folder]  (default: data/Modules)
"""
import math
import os
import struct
import sys
import zlib

SIZE = 200
N = int(SIZE * 0.94)          # plotted columns (188)
THIRD = int(N * 0.3333333333333333)  # parade panel width (62)
K = int((SIZE - 1) * 0.00392156862745098 * 256)  # level scale of the plots (199)


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0)] * SIZE for _ in range(SIZE)]  # rows from the top

    def put(self, x, y, rgb):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = rgb

    def hline(self, x0, x1, y, rgb, dotted=False):
        for x in range(x0, x1 + 1):
            if not dotted or x % 3 == 0:
                self.put(x, y, rgb)

    def vline(self, x, y0, y1, rgb, dotted=False):
        for y in range(y0, y1 + 1):
            if not dotted or y % 3 == 0:
                self.put(x, y, rgb)

    def circle(self, cx, cy, r, rgb, dotted=False):
        steps = max(8, int(2 * math.pi * r * 2))
        for i in range(steps):
            if dotted and (i // 2) % 3:
                continue
            a = 2 * math.pi * i / steps
            self.put(int(round(cx + r * math.cos(a))), int(round(cy + r * math.sin(a))), rgb)

    def box(self, cx, cy, half, rgb):
        self.hline(cx - half, cx + half, cy - half, rgb)
        self.hline(cx - half, cx + half, cy + half, rgb)
        self.vline(cx - half, cy - half, cy + half, rgb)
        self.vline(cx + half, cy - half, cy + half, rgb)

    def png(self):
        raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def trunc(v):
    return int(v)  # toward zero


def vectorscope():
    c = Canvas()
    grid, dim = (70, 70, 70), (40, 40, 40)
    radius = trunc(SIZE * 0.91 * 0.5)
    cx, cy = SIZE // 2, SIZE - SIZE // 2 - 1  # where a grey pixel lands
    c.circle(cx, cy, radius, grid)
    c.circle(cx, cy, radius // 2, dim, dotted=True)
    c.hline(cx - radius, cx + radius, cy, dim, dotted=True)
    c.vline(cx, cy - radius, cy + radius, dim, dotted=True)
    # Targets of 75 % colour bars, placed by the scope's own arithmetic.
    for r, g, b in [(191, 0, 0), (191, 191, 0), (0, 191, 0), (0, 191, 191), (0, 0, 191), (191, 0, 191)]:
        y = 0.299 * r + 0.587 * g + 0.114 * b
        u, v = trunc((b - y) * 0.492 * 2), trunc((r - y) * 0.877 * 2)
        x = cx + trunc(u * radius / 256)
        row = SIZE - trunc(v * radius / 256) - SIZE // 2 - 1
        c.box(x, row, 4, (int(r * 0.6), int(g * 0.6), int(b * 0.6)))
    # The skin-tone line, 123 degrees from the +U axis.
    a = math.radians(123)
    for i in range(radius):
        if i % 2 == 0:
            c.put(cx + int(round(i * math.cos(a))), cy - int(round(i * math.sin(a))), (90, 70, 50))
    return c


def level_row(luma):
    """Row from the top at which the waveform plots studio luma 0..219."""
    return ((255 - luma - 16) * K) >> 8


def waveform():
    c = Canvas()
    for tenth in range(11):
        row = level_row(int(round(219 * tenth / 10)))
        strong = tenth in (0, 10)
        c.hline(0, N - 1, row, (80, 80, 80) if strong else (45, 45, 45), dotted=not strong and tenth != 5)
        c.hline(N + 2, SIZE - 3, row, (100, 100, 100))  # scale ticks beside the plot
    for x in range(0, N, N // 8):
        c.vline(x, level_row(219), level_row(0), (30, 30, 30), dotted=True)
    return c


def parade():
    c = Canvas()
    tints = [(90, 30, 30), (30, 90, 30), (40, 40, 110)]
    for p, tint in enumerate(tints):
        x0, x1 = p * THIRD, p * THIRD + THIRD - 1
        for quarter in range(5):
            value = min(255, quarter * 64)
            row = ((255 - value) * K) >> 8
            c.hline(x0, x1, row, tint, dotted=quarter not in (0, 4))
        c.vline(x1, 0, SIZE - 1, (35, 35, 35))
    return c


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'data', 'Modules')
    os.makedirs(folder, exist_ok=True)
    for name, make in [('vectorscope.png', vectorscope), ('waveform.png', waveform), ('rgbparade.png', parade)]:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(make().png())


if __name__ == '__main__':
    main()
