#!/usr/bin/env python3
"""Draws the tutorial's default main image, data/tutorial/defaultimg.jpg: an
800 x 533 evening landscape (sky gradient, sun with a soft glow, three rows of
hills, a lake with the sun's reflection), made from formulas alone, so that the
examples open with a picture that has colour, soft gradients, edges and detail.

The picture is written as PPM and encoded by cjpeg (libjpeg-turbo-progs) at
quality 92. Only the standard library is used besides that tool.

Usage: tools/make_tutorial_image.py [output file]  (default: data/tutorial/defaultimg.jpg)
"""
import math
import os
import subprocess
import sys

W, H = 800, 533
HORIZON = 330
SUN = (560.0, 250.0, 46.0)  # centre x, y and radius


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hill(x, base, amp, f1, f2, phase):
    return base - amp * (0.6 * math.sin(x * f1 + phase) + 0.4 * math.sin(x * f2 + 2.1 * phase))


def sky(x, y):
    t = y / HORIZON
    colour = mix((38, 52, 110), (250, 170, 90), t ** 1.6)
    dx, dy = x - SUN[0], y - SUN[1]
    d = math.hypot(dx, dy)
    glow = math.exp(-max(0.0, d - SUN[2]) / 70.0)
    colour = mix(colour, (255, 225, 150), 0.75 * glow)
    if d < SUN[2]:
        colour = mix((255, 244, 200), colour, max(0.0, (d - SUN[2] + 2) / 2))
    return colour


def pixel(x, y):
    if y < HORIZON:
        colour = sky(x, y)
        ridges = [
            (hill(x, 300, 40, 0.011, 0.027, 0.3), (120, 86, 120)),
            (hill(x, 318, 30, 0.017, 0.041, 1.7), (82, 60, 92)),
            (hill(x, 332, 22, 0.023, 0.061, 2.9), (48, 40, 62)),
        ]
        for top, shade in ridges:
            if y >= top:
                depth = min(1.0, (y - top) / 40.0)
                colour = mix(shade, mix(shade, (20, 18, 30), 0.5), depth)
        return colour
    # The lake mirrors the sky with ripples and darkens towards the shore.
    my = 2 * HORIZON - y
    ripple = 3.0 * math.sin(y * 0.9 + x * 0.05) * (y - HORIZON) / (H - HORIZON)
    colour = sky(min(W - 1, max(0, x + ripple)), max(0, my))
    colour = mix(colour, (20, 30, 60), 0.35 + 0.45 * (y - HORIZON) / (H - HORIZON))
    if abs(x - SUN[0] + ripple * 4) < 30 * (1 - (y - HORIZON) / (H - HORIZON)) and int(y) % 4 < 2:
        colour = mix(colour, (255, 220, 150), 0.6)
    return colour


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("data", "tutorial", "defaultimg.jpg")
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    rows = bytearray()
    for y in range(H):
        for x in range(W):
            r, g, b = pixel(x, y)
            rows += bytes((int(max(0, min(255, r))), int(max(0, min(255, g))), int(max(0, min(255, b)))))
    ppm = b"P6\n%d %d\n255\n" % (W, H) + bytes(rows)
    with open(out, "wb") as f:
        subprocess.run(["cjpeg", "-quality", "92", "-optimize"], input=ppm, stdout=f, check=True)


if __name__ == "__main__":
    main()
