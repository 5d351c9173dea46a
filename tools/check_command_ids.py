#!/usr/bin/env python3
"""Checks that command ids are written by name.

    check_command_ids.py <source folder>

The program's command ids are declared once, in resources/CommandIds.h (the
framework's own in platform/ui/FrameworkIds.h; the two a flow sends its owner
when a run ends in flow/GraphConstants.h, as the flow engine may not include
the program's resources). Three rules follow:

- no source or test file outside those headers writes one of their numbers as a
  decimal literal (the platform's own folder aside: it names the framework's ids
  itself and may not include the program's);
- no message-map entry (ON_COMMAND, ON_UPDATE_COMMAND_UI, ON_NOTIFY and their
  ranges) and no FindControl call takes a bare number;
- the menus, toolbars and string table hold no number of the command range
  (0x8000 and above), declared or not.

Files named in EXEMPT (the test that holds every name to its number) may write
the numbers. Every offending line is printed, and the check fails. Each run first
plants one fault of each rule (and a bare number of the flow engine's header) in
a copy of the headers and fails unless it finds exactly those.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

DECLARING = ("resources/CommandIds.h", "platform/ui/FrameworkIds.h", "flow/GraphConstants.h")
EXEMPT = {"tests/resources/CommandIdsTest.cpp"}
RESOURCE_TABLES = (
    "resources/Menus.cpp",
    "resources/ToolBars.cpp",
    "resources/StringTable.cpp",
    "resources/EditorToolPictures.cpp",
)
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c", ".inc")
COMMAND_FIRST = 0x8000
COMMAND_LAST = 0xFFFF

LITERAL = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F]+|0[bB][01]+|\d+)[uUlL]*(?![\w.'])")
DEFINITION = re.compile(r"(?:#\s*define\s+(\w+)\s+|\b(\w+)\s*=\s*)(0[xX][0-9a-fA-F]+|\d+)\b")
# An argument that is a number alone (a cast or a suffix aside).
BARE = re.compile(r"(?:static_cast<\w+>\()?\(?\s*(?:0[xX][0-9a-fA-F]+|\d+)[uUlL]*\s*\)?\)?")
ALIAS = re.compile(r"\b(k\w+)\s*=\s*([A-Za-z_][\w:]*)\s*;")
# What a file must hold for any rule to apply to it.
CANDIDATE = re.compile(r"\b(?:ON_COMMAND|ON_UPDATE_COMMAND_UI|ON_NOTIFY|FindControl|[3-6]\d{4})")
ENTRY = re.compile(r"\b(ON_COMMAND\w*|ON_UPDATE_COMMAND_UI\w*|ON_NOTIFY\w*|FindControl)\s*\(")


def value_of(literal):
    """The value of a C++ integer literal (decimal, hexadecimal, binary or octal)."""
    if literal[:2] in ("0x", "0X", "0b", "0B"):
        return int(literal, 0)
    if len(literal) > 1 and literal[0] == "0":
        return int(literal, 8) if all(c in "01234567" for c in literal) else -1
    return int(literal)


# Comments, string literals (raw ones too) and character literals, with their
# prefixes; a quote after any other digit or letter separates digits (0x4766'4643).
LEXEMES = re.compile(
    r"//[^\n]*|/\*.*?\*/"
    r"|\b(?:u8|u|U|L)?R\"([^(\s]*)\(.*?\)\1\""
    r"|(?:\b(?:u8|u|U|L))?\"(?:\\.|[^\"\\\n])*\""
    r"|(?:\b(?:u8|u|U|L)|(?<![0-9A-Za-z_]))'(?:\\.|[^'\\\n])*'",
    re.S,
)


def blank(m):
    """A comment or literal as blanks, its line breaks kept."""
    return re.sub(r"[^\n]", " ", m.group(0))


def code_lines(text):
    """(line number, code) of a file's text, comments and literals blanked."""
    for number, line in enumerate(LEXEMES.sub(blank, text).split("\n"), 1):
        yield number, line


def declared_numbers(root):
    """The declared numbers of the command range, each with its name."""
    values = {}
    aliases = []
    numbers = {}
    for header in DECLARING:
        with open(os.path.join(root, header), encoding="utf-8") as f:
            text = f.read()
        for _, code in code_lines(text):
            for m in DEFINITION.finditer(code):
                name, value = m.group(1) or m.group(2), value_of(m.group(3))
                values[name] = value
                if COMMAND_FIRST <= value <= COMMAND_LAST:
                    numbers.setdefault(value, "cmd::" + name if header == "resources/CommandIds.h" else name)
            # A name given by another name: kAppExit = ID_APP_EXIT.
            aliases += ALIAS.findall(code)
    for name, other in aliases:
        value = values.get(other.split("::")[-1])
        if value is not None and COMMAND_FIRST <= value <= COMMAND_LAST:
            numbers[value] = "cmd::" + name
    return numbers


def arguments(code, start):
    """The text between the parenthesis at `start` and its match (to the line's end if open)."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return code[start + 1 : i]
    return code[start + 1 :]


def split_arguments(args):
    """The arguments of a call, split at the commas outside parentheses and braces."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(args):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(args[start:i])
            start = i + 1
    parts.append(args[start:])
    return parts


def source_files(root, use_git=True):
    """The tree's source files: git's tracked and new ones, else every file outside build folders."""
    listed = None
    if use_git:
        listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, text=True)
    if listed and listed.returncode == 0 and listed.stdout:
        names = listed.stdout.split("\n")
    else:
        names = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = [d for d in subfolders if not d.startswith((".", "build"))]
            names += [os.path.relpath(os.path.join(folder, f), root) for f in files]
    return sorted(n for n in names if n.endswith(SOURCE_ENDINGS) and os.path.isfile(os.path.join(root, n)))


# Faults the check must find, one of each rule, and lines it must let pass, in a
# copy of the declaring headers: a check that finds nothing proves nothing.
PLANTED = {
    "views/Planted.cpp": (
        "ON_COMMAND(32776, OnHandTool) // fault\n"
        "ON_UPDATE_COMMAND_UI(cmd::kHandTool, OnUpdateHandTool)\n"
        "ON_COMMAND_RANGE(cmd::kFileMruFirst + 1, cmd::kAppExit, OnAny)\n"
        "const char16_t* text = u\"57600 in a string\"; // 57600 in a comment\n"
        "UINT open = 57601u; // fault\n"
        "SendMessage(owner, WM_COMMAND, 32813, 0); // fault\n"
    ),
    "tests/Planted.cpp": "bar.FindControl(12)->GetRect(); // fault\nbar.FindControl(cmd::kZoomIn);\n",
    "resources/Menus.cpp": "Item(u\"New\", 33000), Item(u\"Old\", cmd::kFileNew), // fault\n",
}
PLANTED_FAULTS = 5


def planted_faults_found(root):
    with tempfile.TemporaryDirectory() as planted:
        for header in DECLARING:
            os.makedirs(os.path.join(planted, os.path.dirname(header)), exist_ok=True)
            shutil.copy(os.path.join(root, header), os.path.join(planted, header))
        for path, text in PLANTED.items():
            os.makedirs(os.path.join(planted, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(planted, path), "w", encoding="utf-8") as f:
                f.write(text)
        found = problems_in(planted, declared_numbers(planted), use_git=False)
    lines = {p.split(":")[0] + ":" + p.split(":")[1] for p in found}
    expected = {"%s:%d" % (path, n + 1) for path, text in PLANTED.items()
                for n, line in enumerate(text.splitlines()) if line.endswith("// fault")}
    return lines == expected and len(expected) == PLANTED_FAULTS


def problems_in(root, numbers, use_git=True):
    problems = []
    for path in source_files(root, use_git):
        if path in DECLARING or path in EXEMPT:
            continue
        platform = path.startswith("platform/")
        table = path in RESOURCE_TABLES
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        # Most files hold neither a map entry nor a number of five digits: skipped unread.
        if not table and not CANDIDATE.search(text):
            continue
        for number, code in code_lines(text):
            for m in ENTRY.finditer(code):
                args = arguments(code, m.end() - 1)
                if any(BARE.fullmatch(a.strip()) for a in split_arguments(args)):
                    problems.append("%s:%d: %s(%s) takes a bare number" % (path, number, m.group(1), args.strip()))
            for m in LITERAL.finditer(code):
                value = value_of(m.group(1))
                if table and COMMAND_FIRST <= value <= COMMAND_LAST:
                    problems.append("%s:%d: command number %s in a resource table" % (path, number, m.group(1)))
                elif not platform and not m.group(1).lower().startswith("0x") and value in numbers:
                    problems.append("%s:%d: %d is %s" % (path, number, value, numbers[value]))
    return problems


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    root = argv[1]
    numbers = declared_numbers(root)
    if not numbers:
        print("no command ids found in " + ", ".join(DECLARING))
        return 2
    if not planted_faults_found(root):
        print("the check no longer finds the faults it plants: mend tools/check_command_ids.py")
        return 2
    problems = problems_in(root, numbers)
    for p in problems:
        print(p)
    if problems:
        print("%d bare command number(s): use the names of %s" % (len(problems), ", ".join(DECLARING)))
        return 1
    print("%d numbers of the command range declared, none written bare" % len(numbers))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
