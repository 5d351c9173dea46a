#!/usr/bin/env python3
"""Parses every file the fuzz targets compile with clang and the fuzz build's own flags,
without making code (-fsyntax-only), so that what clang refuses and GCC accepts fails
`make test` instead of `make fuzz` on a clean clone. A full fuzz build costs many times
this: the optimiser and the sanitizers' instrumentation are where its time goes.

Usage: check_sources.py BUILD_FOLDER JOBS
BUILD_FOLDER is a fuzz build folder (GF_FUZZ=ON, clang) that CMake has configured; the
commands are those ninja would run for fuzz_all there, each file once per set of flags.
"""

import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def compile_commands(build):
    out = subprocess.run(["ninja", "-C", build, "-t", "commands", "fuzz_all"], check=True,
                         capture_output=True, text=True).stdout
    seen = set()
    for line in out.splitlines():
        args = shlex.split(line)
        if "-c" not in args or "-o" not in args:
            continue  # a link or a step of its own
        # The compiler without its launcher (ccache), the flags without the outputs.
        while args and os.path.basename(args[0]).startswith("ccache"):
            args = args[1:]
        kept, skip = [], 0
        for a in args:
            if skip:
                skip -= 1
            elif a in ("-o", "-MF", "-MT", "-MQ"):
                skip = 1
            elif a not in ("-c", "-MD", "-MMD"):
                kept.append(a)
        key = tuple(kept)
        if key not in seen:
            seen.add(key)
            yield kept[:1] + ["-fsyntax-only"] + kept[1:]


def parse(build, command):
    r = subprocess.run(command, cwd=build, capture_output=True, text=True)
    return r.returncode, r.stderr


def main():
    build, jobs = sys.argv[1], int(sys.argv[2])
    commands = list(compile_commands(build))
    if not commands:
        print(f"{build}: ninja names no file to compile for fuzz_all", file=sys.stderr)
        return 1
    with ThreadPoolExecutor(max(1, jobs)) as pool:
        results = list(pool.map(lambda c: parse(build, c), commands))
    failed = [(c, err) for c, (rc, err) in zip(commands, results) if rc != 0]
    for c, err in failed:
        print(f"clang refuses {c[-1]}:\n{err}", file=sys.stderr)
    print(f"fuzz targets' sources: {len(commands)} files parsed by clang, {len(failed)} refused")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
