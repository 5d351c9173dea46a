#!/usr/bin/python3
"""OpenCV peer of the Little Planet benchmark (bench/patterns.cpp): the little-planet
map of a 6000 x 4000 panorama computed with numpy (float32, the object's formulas at
zoom 10, no rotation or compression), then cv2.remap with INTER_CUBIC; both timed.

usage: /usr/bin/python3 bench/peers/planet_remap.py [REPS]
  1 warm-up + REPS timed runs (default 3); prints the median ms of map + remap and of
  remap alone. CV_THREADS=N -> cv2.setNumThreads(N).
"""
import os
import statistics
import sys
import time

import cv2
import numpy as np

W, H = 6000, 4000


def planet_map(w, h, zoom=10.0):
    cx, cy = (w - 1) * 0.5, (h - 1) * 0.5
    z = 100 - zoom or 1
    u = cy * 2 * (10 / z)
    phi = -1.570796326794897
    sp, cp = np.sin(phi), np.cos(phi)
    xs = np.arange(w, dtype=np.float32) - np.float32(cx)
    ys = np.arange(h, dtype=np.float32)[:, None] - np.float32(cy)
    rho = np.sqrt(xs * xs + ys * ys)
    c = 2 * np.arctan2(rho, np.float32(u))
    sc, cc = np.sin(c), np.cos(c)
    lam = np.arctan2(sc * xs, rho * np.float32(cp) * cc - ys * np.float32(sp) * sc)
    mx = np.fmod(lam * np.float32(cx / np.pi) + np.float32(cx), np.float32(w - 1))
    with np.errstate(invalid="ignore", divide="ignore"):
        my = np.arcsin(sc * ys * np.float32(cp) / rho + cc * np.float32(sp)) * np.float32(cy * 2 / np.pi) + np.float32(cy)
    return mx.astype(np.float32), np.nan_to_num(my).astype(np.float32)


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    if "CV_THREADS" in os.environ:
        cv2.setNumThreads(int(os.environ["CV_THREADS"]))
    rng = np.random.default_rng(42)
    img = rng.integers(0, 256, (H, W, 4), dtype=np.uint8)
    total, remap_only = [], []
    for i in range(reps + 1):
        t0 = time.perf_counter()
        mx, my = planet_map(W, H)
        t1 = time.perf_counter()
        out = cv2.remap(img, mx, my, cv2.INTER_CUBIC, borderMode=cv2.BORDER_REPLICATE)
        t2 = time.perf_counter()
        if i:
            total.append((t2 - t0) * 1e3)
            remap_only.append((t2 - t1) * 1e3)
    print(f"{statistics.median(total):.1f} {statistics.median(remap_only):.1f}")
    return out


if __name__ == "__main__":
    main()
