#!/usr/bin/env python3
"""Checks that no source file of the program, its tools or its tests passes 1,000 lines.

    check_file_lengths.py <source folder> [<folder to leave out>...]

Every C and C++ source and header under the source folder is counted, wherever it lies,
so that a file added anywhere is seen. Left out: build folders (a folder holding
CMakeCache.txt, the folders given after the source folder, and the checkout's own
build*/ folders), .git, and generated files, which say so with "@generated" in their
first five lines. Prints each file above the limit and fails; passes silently otherwise
but for a count.
"""

import os
import sys

LIMIT = 1000
ENDINGS = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".inc")
GENERATED_MARK = "@generated"


def is_build_folder(path):
    return os.path.isfile(os.path.join(path, "CMakeCache.txt"))


def line_count(text):
    return len(text.splitlines())


def is_generated(text):
    return any(GENERATED_MARK in line for line in text.splitlines()[:5])


def long_files(root, left_out=()):
    """(path relative to root, lines) of every source file above the limit, sorted."""
    root = os.path.abspath(root)
    skipped = {os.path.abspath(p) for p in left_out}
    found = []
    for folder, subfolders, files in os.walk(root):
        kept = []
        for sub in sorted(subfolders):
            path = os.path.join(folder, sub)
            if sub == ".git" or path in skipped or is_build_folder(path):
                continue
            if folder == root and sub.startswith("build"):
                continue
            kept.append(sub)
        subfolders[:] = kept
        for name in sorted(files):
            if not name.endswith(ENDINGS):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            lines = line_count(text)
            if lines > LIMIT and not is_generated(text):
                found.append((os.path.relpath(path, root), lines))
    return sorted(found)


def main(argv):
    if len(argv) < 2 or not os.path.isdir(argv[1]):
        sys.stderr.write(__doc__)
        return 2
    found = long_files(argv[1], argv[2:])
    for path, lines in found:
        print("%s: %d lines, above the limit of %d: split it by idea" % (path, lines, LIMIT))
    if found:
        print("%d file(s) above %d lines" % (len(found), LIMIT))
        return 1
    print("no source file above %d lines" % LIMIT)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
