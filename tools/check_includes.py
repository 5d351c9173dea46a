#!/usr/bin/env python3
"""Checks that every library declares the libraries whose headers it includes.

    check_includes.py <layers file> <source folder>

The layers file is written by CMake (gf_write_layers): one library a line, its name,
its folder, whether its sub-folders belong to it (1 or 0) and the libraries it declares
(links, and the object libraries it uses that programs link whole). Each
`#include "folder/..."` of a library's sources and headers is mapped to the library
whose folder holds the header (the deepest folder wins); an include of another library
that the including library does not declare is printed, and the check fails.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c", ".inc")


def read_layers(path):
    libraries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) < 3:
                continue
            name, folder, families = fields[0], fields[1].strip("/"), fields[2] == "1"
            declared = set()
            for item in fields[3:]:
                # $<LINK_LIBRARY:WHOLE_ARCHIVE,gf_x> and the like name the library last.
                m = re.search(r"(gf_\w+)>?$", item)
                if m:
                    declared.add(m.group(1))
            entry = libraries.setdefault(name, {"folder": None, "families": False, "declared": set()})
            if folder != "-":  # "-": a line of gf_uses, which adds declarations only
                entry["folder"], entry["families"] = folder, families
            entry["declared"] |= declared
    return libraries


def owner_of(header, folders):
    """The library whose folder holds `header`, or None."""
    folder = os.path.dirname(header)
    best = None
    for lib_folder, (name, families) in folders.items():
        if folder == lib_folder or (families and folder.startswith(lib_folder + "/")):
            if best is None or len(lib_folder) > len(best[0]):
                best = (lib_folder, name)
    return best[1] if best else None


def files_of(root, folder, families):
    base = os.path.join(root, folder)
    if not os.path.isdir(base):
        return []
    found = []
    for entry in sorted(os.listdir(base)):
        path = os.path.join(base, entry)
        if os.path.isfile(path) and entry.endswith(SOURCE_ENDINGS):
            found.append(path)
        elif families and os.path.isdir(path):
            for sub in sorted(os.listdir(path)):
                if sub.endswith(SOURCE_ENDINGS):
                    found.append(os.path.join(path, sub))
    return found


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    libraries = read_layers(argv[1])
    root = argv[2]
    if not libraries:
        print("no libraries in " + argv[1])
        return 2
    libraries = {name: lib for name, lib in libraries.items() if lib["folder"]}
    folders = {lib["folder"]: (name, lib["families"]) for name, lib in libraries.items()}
    problems = []
    for name, lib in sorted(libraries.items()):
        for path in files_of(root, lib["folder"], lib["families"]):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                other = owner_of(header, folders)
                if other is None or other == name or other in lib["declared"]:
                    continue
                problems.append("%s: %s includes \"%s\" of %s, which it does not declare"
                                % (os.path.relpath(path, root), name, header, other))
    for p in problems:
        print(p)
    if problems:
        print("%d undeclared include(s) between libraries" % len(problems))
        return 1
    print("%d libraries declare every library whose headers they include" % len(libraries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
