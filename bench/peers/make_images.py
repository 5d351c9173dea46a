#!/usr/bin/python3
"""Make the synthetic, photo-like test images for the peer benchmarks (no downloads).

usage: /usr/bin/python3 make_images.py OUTDIR

Writes (deterministic, seed 12345):
  photo_6000x4000.png / .jpg (q90, 4:2:0)   the main benchmark image
  photo_1500x1000.png / .jpg (q90, 4:2:0)   a small one (area-downscaled from the big one)
  photo_6000x4000.v                          libvips native copy (uncompressed, for compute-only runs)
  photo_6000x4000.ppm                        raw 8-bit RGB (for the libjpeg-turbo encode floor)
  lut_levels.png                             256x1 RGB LUT: levels 20..235, gamma 1.2 (for vips maplut)

Content: sky/ground gradients, multi-octave value noise (clouds, texture),
~400 anti-aliased shapes (some defocused), fine "foliage" texture and Gaussian
sensor noise (sigma 2.5), so JPEG entropy coding sees a realistic load
(about 1.7 bits/pixel at q90: 5.2 MB for 6000x4000).
Needs Debian's python3-opencv and python3-numpy; the .v copy needs vips.
"""
import os
import subprocess
import sys

import cv2
import numpy as np

W, H = 6000, 4000
SEED = 12345


def octave_noise(rng, h, w, cells, amp):
    small = rng.standard_normal((cells[1], cells[0])).astype(np.float32)
    return cv2.resize(small, (w, h), interpolation=cv2.INTER_CUBIC) * amp


def make(rng):
    y = np.linspace(0.0, 1.0, H, dtype=np.float32)[:, None]
    x = np.linspace(0.0, 1.0, W, dtype=np.float32)[None, :]
    img = np.empty((H, W, 3), np.float32)  # BGR, 0..255
    horizon = 0.45
    sky = y < horizon
    # sky: blue to pale near horizon; ground: green/brown with lateral gradient
    t = np.clip(y / horizon, 0, 1)
    img[..., 0] = np.where(sky, 235 - 40 * t, 60 + 40 * x - 30 * (y - horizon))
    img[..., 1] = np.where(sky, 150 + 60 * t, 110 + 30 * x - 40 * (y - horizon))
    img[..., 2] = np.where(sky, 90 + 120 * t, 70 + 60 * x + 20 * (y - horizon))
    # clouds / terrain: several octaves of smooth value noise
    lum = np.zeros((H, W), np.float32)
    for cells, amp in (((6, 4), 28), ((24, 16), 14), ((96, 64), 8), ((384, 256), 5)):
        lum += octave_noise(rng, H, W, cells, amp)
    img += lum[..., None]
    # shapes: buildings, objects, discs; some defocused
    layer = np.clip(img, 0, 255).astype(np.uint8)
    for i in range(400):
        colour = tuple(int(c) for c in rng.integers(0, 256, 3))
        kind = i % 4
        cx, cy = int(rng.integers(0, W)), int(rng.integers(int(H * 0.3), H))
        s = int(rng.integers(20, 500))
        if kind == 0:
            cv2.circle(layer, (cx, cy), s // 2, colour, -1, cv2.LINE_AA)
        elif kind == 1:
            cv2.rectangle(layer, (cx, cy), (cx + s, cy + int(s * rng.uniform(0.5, 3))), colour, -1)
        elif kind == 2:
            cv2.ellipse(layer, (cx, cy), (s, s // 3), float(rng.uniform(0, 180)), 0, 360, colour, -1, cv2.LINE_AA)
        else:
            pts = (rng.integers(-s, s, (5, 2)) + (cx, cy)).astype(np.int32)
            cv2.fillPoly(layer, [pts], colour, cv2.LINE_AA)
        if i == 200:  # the first half ends up defocused background
            layer = cv2.GaussianBlur(layer, (0, 0), 6)
    img = layer.astype(np.float32)
    # shading + fine texture ("foliage", surface detail) on everything, weaker in the sky
    img += octave_noise(rng, H, W, (48, 32), 10)[..., None]
    fine = octave_noise(rng, H, W, (1500, 1000), 10) + octave_noise(rng, H, W, (3000, 2000), 7)
    img += (fine * np.where(sky, 0.3, 1.0))[..., None]
    # sensor noise (luminance + chroma)
    img += rng.standard_normal((H, W, 1), dtype=np.float32) * 2.0
    img += rng.standard_normal((H, W, 3), dtype=np.float32) * 1.5
    return np.clip(img + 0.5, 0, 255).astype(np.uint8)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(SEED)
    big = make(rng)
    small = cv2.resize(big, (1500, 1000), interpolation=cv2.INTER_AREA)
    jpg = [cv2.IMWRITE_JPEG_QUALITY, 90]
    for name, im in (("photo_6000x4000", big), ("photo_1500x1000", small)):
        cv2.imwrite(os.path.join(out, name + ".png"), im, [cv2.IMWRITE_PNG_COMPRESSION, 3])
        cv2.imwrite(os.path.join(out, name + ".jpg"), im, jpg)
    cv2.imwrite(os.path.join(out, "photo_6000x4000.ppm"), big)
    # levels 20..235, gamma 1.2 (out = 255 * ((x-20)/215)^(1/1.2)), as a 256x1 RGB image
    x = np.arange(256, dtype=np.float64)
    lut = np.round(255 * np.clip((x - 20) / 215, 0, 1) ** (1 / 1.2)).astype(np.uint8)
    cv2.imwrite(os.path.join(out, "lut_levels.png"), np.repeat(lut[None, :, None], 3, axis=2))
    base = os.path.join(out, "photo_6000x4000")
    subprocess.run(["vips", "copy", base + ".png", base + ".v"], check=True)
    for f in sorted(os.listdir(out)):
        print(f"{os.path.getsize(os.path.join(out, f)):>12,d}  {f}")


if __name__ == "__main__":
    main()
