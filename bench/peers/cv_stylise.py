#!/usr/bin/python3
"""OpenCV peers of the stylise benchmark (bench/stylise.cpp), timed like cv_ops.py.

usage: /usr/bin/python3 bench/peers/cv_stylise.py OP IN [REPS]
  canny   grey (cvtColor), GaussianBlur sigma 3.5, Canny with thresholds 40 / 80
  emboss  filter2D of the colour image with a 3 x 3 emboss kernel
REPS (default 10): 1 warm-up + REPS timed runs of OP alone; prints the median ms.
env CV_THREADS=N -> cv2.setNumThreads(N).
"""

import cv2
import cv_peer
import numpy as np

EMBOSS = np.array([[-2, -1, 0], [-1, 1, 1], [0, 1, 2]], dtype=np.float32)


def canny(im):
    grey = cv2.cvtColor(im, cv2.COLOR_BGR2GRAY)
    return cv2.Canny(cv2.GaussianBlur(grey, (0, 0), 3.5), 40, 80)


OPS = {
    "canny": canny,
    "emboss": lambda im: cv2.filter2D(im, -1, EMBOSS, delta=128),
}


if __name__ == "__main__":
    cv_peer.main(OPS, 10)
