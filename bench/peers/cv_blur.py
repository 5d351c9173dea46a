#!/usr/bin/python3
"""OpenCV peers of the blur and sharpening benchmarks (bench_blur, bench_filter_objects,
bench_imagelib_filters) on the peers' photo.

usage: /usr/bin/python3 cv_blur.py OP IMG [REPS]     (CV_THREADS=N -> cv2.setNumThreads(N))
  box23      cv2.blur 23 x 23: the window of a stack blur of radius 11 (OpenCV 4.6 has no stackBlur)
  sharpen3   cv2.filter2D with the 3 x 3 sharpening kernel (8-neighbour Laplacian + identity)
  motion61   cv2.filter2D with a 1 x 61 line kernel: a horizontal motion blur of radius 30
Image read as 3-channel BGR; prints the median of REPS timed runs after one warm-up.
"""

import cv2
import cv_peer
import numpy as np

SHARPEN = np.array([[-1, -1, -1], [-1, 9, -1], [-1, -1, -1]], np.float32)
t = np.arange(-30, 31, dtype=np.float64)
LINE = np.exp(-t * t / (2 * 10.0 ** 2)).astype(np.float32).reshape(1, -1)
LINE /= LINE.sum()

OPS = {
    "box23": lambda im: cv2.blur(im, (23, 23)),
    "sharpen3": lambda im: cv2.filter2D(im, -1, SHARPEN),
    "motion61": lambda im: cv2.filter2D(im, -1, LINE),
}


if __name__ == "__main__":
    cv_peer.main(OPS, 5)
