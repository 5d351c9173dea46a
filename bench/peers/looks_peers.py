#!/usr/bin/python3
"""OpenCV peers of the look objects, timed like cv_table.py.

usage: /usr/bin/python3 looks_peers.py OP IN [REPS]
  REPS (default 5): 1 warm-up + REPS timed runs of OP alone (time.perf_counter around
  the call, I/O and the grey conversion excluded); prints the median ms.
env CV_THREADS=N -> cv2.setNumThreads(N) (default: OpenCV's own, one per core).

OP:
  clahe     CLAHE on one 8-bit plane (the luminance): 6 x 6 tiles, clip limit 5.0,
            as Dramatic Tone's default radius 5.5 and clip factor 5
  pyramid   Laplacian pyramid of the BGR image with 9 levels (8 pyrDown, 8 pyrUp and
            subtractions in 16-bit signed), then collapsed (8 pyrUp and additions),
            as Harmonics builds and collapses its pyramid
"""

import cv2
import cv_peer
import numpy as np


def clahe(grey):
    return cv2.createCLAHE(clipLimit=5.0, tileGridSize=(6, 6)).apply(grey)


def pyramid(img):
    levels = [img.astype(np.int16)]
    for _ in range(8):
        levels.append(cv2.pyrDown(levels[-1]))
    lap = []
    for i in range(8):
        up = cv2.pyrUp(levels[i + 1], dstsize=(levels[i].shape[1], levels[i].shape[0]))
        lap.append(cv2.subtract(levels[i], up))
    lap.append(levels[8])
    out = lap[8]
    for i in range(7, -1, -1):
        up = cv2.pyrUp(out, dstsize=(lap[i].shape[1], lap[i].shape[0]))
        out = cv2.add(lap[i], up)
    return np.clip(out, 0, 255).astype(np.uint8)


OPS = {"clahe": clahe, "pyramid": pyramid}


def prepare(op, img):
    # CLAHE works on one plane: the grey conversion is not timed.
    return cv2.cvtColor(img, cv2.COLOR_BGR2GRAY) if op == "clahe" else img


if __name__ == "__main__":
    cv_peer.main(OPS, 5, prepare)
