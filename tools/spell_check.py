#!/usr/bin/env python3
"""Spell-checks our own texts: the help, tutorial and welcome pages of data/ and the
README, with hunspell and the English dictionary, plus the short list of our own names
in tools/spelling-words.txt.

Left out: what the program shows as its own captions, names and messages (the texts in
double quotes, which stay exactly as they are, typos included), code (indented blocks,
`spans`), paths, file names, addresses and words with digits.

Usage: spell_check.py <source folder>. Exit 0 when every word is known, 1 with the
unknown words listed, 77 (skipped) when hunspell or its English dictionary is missing.
"""
import html
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77


def page_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    text = re.sub(r"(?is)<(script|style)\b.*?</\1>", " ", text)
    text = re.sub(r"(?s)<!--.*?-->", " ", text)
    text = re.sub(r"<[^>]*>", " ", text)
    return html.unescape(text)


def readme_text(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    kept = []
    for line in lines:
        if line.startswith("    ") or line.startswith("\t"):
            continue  # a code block
        kept.append(line)
    return "\n".join(kept)


def words_of(text):
    text = re.sub(r"`[^`]*`", " ", text)  # code
    text = re.sub(r"\"[^\"\n]*\"", " ", text)  # the program's own texts
    text = re.sub(r"“[^”\n]*”", " ", text)
    words = []
    for token in re.split(r"\s+", text):
        token = token.strip("()[]{}<>,;:!?*_'\"“”‘’")
        token = token.rstrip(".")
        if not token:
            continue
        # Paths, file names, addresses, options, keys and figures are not prose.
        if re.search(r"[/\\@=$~+#|]|\d|^-|\.\w", token):
            continue
        for part in re.split(r"[-–—…]+", token):
            part = part.strip("'’.")
            if part.endswith("'s") or part.endswith("’s"):
                part = part[:-2]
            if re.fullmatch(r"[A-Za-z][A-Za-z']*", part):
                words.append(part)
    return words


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    hunspell = shutil.which("hunspell")
    dictionary = next((d for d in ("/usr/share/hunspell/en_US.dic", "/usr/share/myspell/dicts/en_US.dic")
                       if os.path.exists(d)), None)
    if not hunspell or not dictionary:
        print("spell check skipped: hunspell and hunspell-en-us are not installed")
        return SKIPPED
    sources = [os.path.join(root, "README.md")]
    for folder in ("data/help", "data/tutorial", "data/Examples"):
        base = os.path.join(root, folder)
        for name in sorted(os.listdir(base)):
            if name.lower().endswith((".htm", ".html")):
                sources.append(os.path.join(base, name))
    personal = os.path.join(root, "tools", "spelling-words.txt")
    unknown = {}
    for path in sources:
        text = readme_text(path) if path.endswith(".md") else page_text(path)
        words = sorted(set(words_of(text)))
        if not words:
            continue
        result = subprocess.run([hunspell, "-d", dictionary[:-4], "-p", personal, "-l"],
                                input="\n".join(words), capture_output=True, text=True, check=False)
        if result.returncode != 0:
            print(f"hunspell failed on {path}: {result.stderr.strip()}")
            return 1
        bad = sorted(set(result.stdout.split()))
        if bad:
            unknown[os.path.relpath(path, root)] = bad
    for path, bad in unknown.items():
        print(f"{path}: {' '.join(bad)}")
    if unknown:
        print("Mend the spelling, or add a name of ours to tools/spelling-words.txt.")
        return 1
    print(f"{len(sources)} texts spelled correctly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
