#!/usr/bin/python3
"""The OpenCV peers of the image-core table (core_table.sh), all in one process.

usage: /usr/bin/python3 cv_table.py IMAGE REPS OP [OP ...]     (env CV_THREADS=N -> setNumThreads)
IMAGE is decoded once (3-channel BGR; the BGRA ops take it with alpha 255); each OP then
runs 1 warm-up + REPS timed calls alone (time.perf_counter around the call, I/O excluded).
Prints TSV lines: cv <op> <threads> <median ms>.

OP (the _bgra forms take four-byte pixels):
  blur5 blur25 blur5_bgra      GaussianBlur sigma 5 / 25, kernel from sigma (6 sigma + 1)
  usm usm_bgra                 out = in + 1.0 (in - gauss(in, 2)) (addWeighted, saturating)
  median5 median5_bgra         medianBlur 5
  sharpen3 sharpen3_bgra       filter2D 3x3 (centre 9, neighbours -1)
  levels levels_bgra           cv2.LUT, levels 20..235 gamma 1.2 (alpha kept)
  hsv hls_rt gray              BGR -> HSV; BGR -> HLS -> BGR; BGR -> grey
  r50_linear r50_area r50_cubic r50_lanczos r50_cubic_bgra     resize to half
  jpeg_dec                     cv2.imdecode of the file's bytes
"""
import os
import statistics
import sys
import time

import cv2
import numpy as np

x = np.arange(256, dtype=np.float64)
LUT = np.round(255 * np.clip((x - 20) / 215, 0, 1) ** (1 / 1.2)).astype(np.uint8)
LUT4 = np.dstack([LUT, LUT, LUT, np.arange(256, dtype=np.uint8)]).reshape(1, 256, 4)
K3 = np.array([[-1, -1, -1], [-1, 9, -1], [-1, -1, -1]], np.float32)


def usm(img, sigma, amount):
    blur = cv2.GaussianBlur(img, (0, 0), sigma)
    return cv2.addWeighted(img, 1.0 + amount, blur, -amount, 0)


def half(img, interp):
    return cv2.resize(img, (img.shape[1] // 2, img.shape[0] // 2), interpolation=interp)


PIXEL_OPS = {
    "blur5": lambda im: cv2.GaussianBlur(im, (0, 0), 5),
    "blur25": lambda im: cv2.GaussianBlur(im, (0, 0), 25),
    "usm": lambda im: usm(im, 2, 1.0),
    "median5": lambda im: cv2.medianBlur(im, 5),
    "sharpen3": lambda im: cv2.filter2D(im, -1, K3),
    "levels": lambda im: cv2.LUT(im, LUT),
    "hsv": lambda im: cv2.cvtColor(im, cv2.COLOR_BGR2HSV),
    "hls_rt": lambda im: cv2.cvtColor(cv2.cvtColor(im, cv2.COLOR_BGR2HLS), cv2.COLOR_HLS2BGR),
    "gray": lambda im: cv2.cvtColor(im, cv2.COLOR_BGR2GRAY),
    "r50_linear": lambda im: half(im, cv2.INTER_LINEAR),
    "r50_area": lambda im: half(im, cv2.INTER_AREA),
    "r50_cubic": lambda im: half(im, cv2.INTER_CUBIC),
    "r50_lanczos": lambda im: half(im, cv2.INTER_LANCZOS4),
}
BGRA_OPS = {"blur5_bgra": "blur5", "usm_bgra": "usm", "median5_bgra": "median5", "sharpen3_bgra": "sharpen3",
            "r50_cubic_bgra": "r50_cubic"}


def timed_ms(fn, arg, reps):
    """The times of reps calls of fn(arg) in milliseconds, after one call not counted."""
    ts = []
    for r in range(reps + 1):
        t0 = time.perf_counter()
        fn(arg)
        t1 = time.perf_counter()
        if r:
            ts.append((t1 - t0) * 1e3)
    return ts


def main():
    path, reps, ops = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    if os.environ.get("CV_THREADS"):
        cv2.setNumThreads(int(os.environ["CV_THREADS"]))
    raw = np.fromfile(path, dtype=np.uint8)
    bgr = cv2.imdecode(raw, cv2.IMREAD_COLOR)
    bgra = cv2.cvtColor(bgr, cv2.COLOR_BGR2BGRA)
    for op in ops:
        if op == "jpeg_dec":
            arg, fn = raw, lambda r: cv2.imdecode(r, cv2.IMREAD_COLOR)
        elif op == "levels_bgra":
            arg, fn = bgra, lambda im: cv2.LUT(im, LUT4)
        elif op in BGRA_OPS:
            arg, fn = bgra, PIXEL_OPS[BGRA_OPS[op]]
        elif op in PIXEL_OPS:
            arg, fn = bgr, PIXEL_OPS[op]
        else:
            sys.exit(f"unknown op {op}")
        ts = timed_ms(fn, arg, reps)
        print(f"cv\t{op}\t{cv2.getNumThreads()}\t{statistics.median(ts):.2f}", flush=True)


if __name__ == "__main__":
    main()
