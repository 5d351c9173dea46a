"""The timing harness the OpenCV peer scripts share, timed like cv_table.py.

A script calls main(OPS, default_reps[, prepare]): argv is OP IN [REPS]; the image is
read as 3-channel BGR, prepare(op, img) gives the operation's argument (I/O and that
preparation are not timed), then 1 warm-up + REPS timed runs of OPS[op] alone; prints
the median ms. env CV_THREADS=N -> cv2.setNumThreads(N).
"""
import os
import statistics
import sys

import cv2

from cv_table import timed_ms


def main(ops, default_reps, prepare=lambda op, img: img):
    op, inp = sys.argv[1:3]
    reps = int(sys.argv[3]) if len(sys.argv) > 3 else default_reps
    if op not in ops:
        sys.exit(f"unknown op {op}; one of {', '.join(ops)}")
    if os.environ.get("CV_THREADS"):
        cv2.setNumThreads(int(os.environ["CV_THREADS"]))
    arg = prepare(op, cv2.imread(inp, cv2.IMREAD_COLOR))
    fn = ops[op]
    ts = timed_ms(fn, arg, reps)
    print(f"cv {op} {inp}: median {statistics.median(ts):.1f} ms (min {min(ts):.1f}, max {max(ts):.1f}) "
          f"n={reps} threads={cv2.getNumThreads()}")
