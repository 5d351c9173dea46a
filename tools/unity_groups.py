#!/usr/bin/env python3
"""Groups C++ sources into unity batches whose files declare no name twice.

Usage: unity_groups.py BATCH_SIZE FILE...

Prints one line per file, "GROUP_NUMBER FILE"; a file that is best compiled on its
own gets no line. The names a file declares at namespace scope (functions, variables,
constants, types, enumerators of unscoped enums, aliases, macros) are read with a
small tokenizer; two files that share such a name never share a batch. The reading
errs towards seeing a clash: a clash it misses shows as a compile error, which
SKIP_UNITY_BUILD_INCLUSION on the file mends.
"""
import re
import sys

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<id>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<num>\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.'])*)
  | (?P<punct>::|->|\.\.\.|[{}()\[\];,<>=:&*~!?.+\-/%^|#])
""", re.X)

STRING = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\((?:.|\n)*?\)\1"'
                    r'|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"'
                    r"|(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*'")
COMMENT = re.compile(r"//[^\n]*|/\*(?:.|\n)*?\*/")
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*$")
SKIP_WORDS = {"static", "inline", "constexpr", "constinit", "const", "extern", "thread_local",
              "volatile", "typename", "unsigned", "signed", "struct", "class", "union", "enum",
              "operator", "template", "noexcept", "override", "final", "decltype", "sizeof",
              "alignas", "mutable", "explicit", "virtual", "friend", "auto", "void", "int",
              "char", "bool", "float", "double", "long", "short", "return", "typedef", "using",
              "namespace", "nullptr", "true", "false", "this", "new", "delete", "default",
              "public", "private", "protected", "static_assert", "requires", "concept"}


def strip(text):
    """Removes comments and literals, and lifts out preprocessor lines."""
    out = []
    macros = []
    pos = 0
    pattern = re.compile(COMMENT.pattern + "|" + STRING.pattern + r"|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*",
                         re.M)
    for m in pattern.finditer(text):
        out.append(text[pos:m.start()])
        piece = m.group(0)
        stripped = piece.lstrip()
        if stripped.startswith("#"):
            d = re.match(r"#\s*define\s+([A-Za-z_][A-Za-z_0-9]*)", stripped)
            if d:
                macros.append(d.group(1))
            out.append("\n")
        elif piece.startswith("/"):
            out.append(" ")
        else:
            out.append(" 0 ")
        pos = m.end()
    out.append(text[pos:])
    return "".join(out), macros


def tokens(text):
    result = []
    for m in TOKEN.finditer(text):
        if m.lastgroup == "ws":
            continue
        result.append(m.group(0))
    return result


def skip_group(toks, i, open_, close):
    """Index after the bracket group opened at toks[i]."""
    depth = 0
    while i < len(toks):
        if toks[i] == open_:
            depth += 1
        elif toks[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def skip_template_header(toks, i):
    """Index after `template < ... >` at toks[i]."""
    i += 1
    if i < len(toks) and toks[i] == "<":
        depth = 0
        while i < len(toks):
            t = toks[i]
            if t in "([":
                i = skip_group(toks, i, t, ")" if t == "(" else "]")
                continue
            if t == "<":
                depth += 1
            elif t == ">":
                depth -= 1
                if depth == 0:
                    return i + 1
            i += 1
    return i


def declared_name(stmt):
    """The unqualified name a namespace-scope declaration introduces, or None."""
    # Cut at the first '(' , '=', '[' or '{' at bracket depth 0 (angle brackets too).
    depth = 0
    cut = len(stmt)
    for k, t in enumerate(stmt):
        if t == "<":
            depth += 1
        elif t == ">" and depth > 0:
            depth -= 1
        elif depth == 0 and t in ("(", "=", "[", "{", ":") and not (t == ":" and False):
            if t == "(" and k > 0 and stmt[k - 1] == "operator":
                continue
            cut = k
            break
    head = stmt[:cut]
    # A function pointer or parenthesised declarator: `int (*name)(...)`.
    if cut < len(stmt) and stmt[cut] == "(" and cut + 2 < len(stmt) and stmt[cut + 1] == "*":
        return stmt[cut + 2]
    for k in range(len(head) - 1, -1, -1):
        t = head[k]
        if k >= 1 and head[k - 1] == "operator":
            return "operator" + t
        if re.match(r"[A-Za-z_]", t):
            if t in SKIP_WORDS:
                return None
            if k >= 1 and head[k - 1] in ("::", "~"):
                return None  # a member or a qualified name defined elsewhere
            return t
        if t in (">",):
            return None
    return None


def names_of(path):
    """The (key, signature) pairs a file declares at namespace scope, and the words it uses."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text, macros = strip(f.read())
    toks = tokens(text)
    words = {t for t in toks if re.match(r"[A-Za-z_]", t)}
    result = set()
    for mname in macros:
        result.add(("#" + mname, None))
    scope = []  # namespace names; "" for an anonymous one
    i = 0
    n = len(toks)

    def key(name):
        return "::".join([s for s in scope if s] + [name])

    while i < n:
        t = toks[i]
        if t == "}":
            if scope:
                scope.pop()
            i += 1
            if i < n and toks[i] == ";":
                i += 1
            continue
        if t == ";":
            i += 1
            continue
        if t == "namespace":
            j = i + 1
            parts = []
            while j < n and toks[j] not in ("{", "=", ";"):
                if toks[j] != "::" and toks[j] != "inline":
                    parts.append(toks[j])
                j += 1
            if j < n and toks[j] == "{":
                scope.append("::".join(parts))
                i = j + 1
                continue
            # namespace alias
            if parts:
                result.add((key(parts[0]), None))
            while j < n and toks[j] != ";":
                j += 1
            i = j + 1
            continue
        if t == "extern" and i + 2 < n and toks[i + 1] == "0" and toks[i + 2] == "{":
            scope.append("")
            i += 3
            continue
        if MACRO_CALL.match(t) and i + 1 < n and toks[i + 1] == "(":
            i = skip_group(toks, i + 1, "(", ")")
            continue
        if t == "using":
            j = i
            while j < n and toks[j] != ";":
                j += 1
            stmt = toks[i:j]
            if len(stmt) > 1 and stmt[1] == "namespace":
                result.add(("using namespace", " ".join(stmt)))
            elif "=" in stmt:
                result.add((key(stmt[1]), None))
            elif len(stmt) > 1:
                result.add((key(stmt[-1]), " ".join(stmt)))
            i = j + 1
            continue
        if t == "template":
            i = skip_template_header(toks, i)
            continue
        if t == "static_assert":
            i = skip_group(toks, i + 1, "(", ")")
            continue
        # A declaration: gather it up to ';' or to a body.
        j = i
        stmt = []
        is_enum = False
        enum_scoped = False
        while j < n:
            u = toks[j]
            if u == ";":
                j += 1
                break
            if u == "(":
                e = skip_group(toks, j, "(", ")")
                stmt.extend(toks[j:e])
                j = e
                continue
            if u == "[":
                e = skip_group(toks, j, "[", "]")
                stmt.extend(toks[j:e])
                j = e
                continue
            if u == "enum" and not stmt:
                is_enum = True
                enum_scoped = j + 1 < n and toks[j + 1] in ("class", "struct")
            if u == "{":
                if is_enum:
                    name_toks = [x for x in stmt if re.match(r"[A-Za-z_]", x)
                                 and x not in ("enum", "class", "struct")]
                    # `enum Name : type {` - the name comes before ':'.
                    if ":" in stmt:
                        name_toks = [x for x in stmt[:stmt.index(":")]
                                     if re.match(r"[A-Za-z_]", x) and x not in ("enum", "class", "struct")]
                    if name_toks:
                        result.add((key(name_toks[-1]), None))
                    e = skip_group(toks, j, "{", "}")
                    if not enum_scoped:
                        body = toks[j + 1:e - 1]
                        expect = True
                        depth = 0
                        for b in body:
                            if b in "([{":
                                depth += 1
                            elif b in ")]}":
                                depth -= 1
                            elif depth == 0 and b == ",":
                                expect = True
                                continue
                            if expect and depth == 0 and re.match(r"[A-Za-z_]", b):
                                result.add((key(b), None))
                                expect = False
                    j = e
                    stmt = ["enum"]
                    continue
                if stmt and stmt[0] in ("struct", "class", "union") and "(" not in stmt:
                    head = stmt[:stmt.index(":")] if ":" in stmt else stmt
                    ids = [x for x in head if re.match(r"[A-Za-z_]", x) and x not in SKIP_WORDS
                           and x not in ("alignas",)]
                    if ids and "::" not in head:
                        result.add((key(ids[-1]), None))
                    j = skip_group(toks, j, "{", "}")
                    stmt = ["struct"]
                    continue
                if "=" in stmt or (stmt and stmt[-1] not in (")", "const", "noexcept", "override",
                                                            "final", "mutable")
                                   and "(" not in stmt):
                    # Brace initialiser: `int x{1};` or `T x = {..};`
                    name = declared_name(stmt + ["{"])
                    if name:
                        result.add((key(name), None))
                    j = skip_group(toks, j, "{", "}")
                    stmt = ["init"]
                    continue
                # A function body.
                name = declared_name(stmt)
                if name:
                    sig = " ".join(stmt) if name.startswith("operator") else None
                    result.add((key(name), sig))
                j = skip_group(toks, j, "{", "}")
                stmt = None
                break
            stmt.append(u)
            j += 1
        if stmt and stmt[0] not in ("enum", "struct", "init", "typedef", "friend"):
            if stmt[0] in ("class", "struct", "union") and len(stmt) <= 3:
                pass  # forward declaration
            else:
                name = declared_name(stmt)
                if name:
                    sig = " ".join(stmt) if name.startswith("operator") or "(" in stmt else None
                    # A function declared, not defined, may be declared again.
                    if "(" in stmt and "=" not in stmt:
                        sig = "decl"
                    result.add((key(name), sig))
        elif stmt and stmt[0] == "typedef":
            ids = [x for x in stmt if re.match(r"[A-Za-z_]", x)]
            if ids:
                result.add((key(ids[-1]), None))
        i = max(j, i + 1)
    return result, words


def clashes(a, b):
    """Whether a name file a declares can clash with file b.

    Besides a name both declare, a name of a that b merely uses is a clash: b may mean
    another entity of that name from a header, which a's name would then hide or make
    ambiguous.
    """
    names_a, _ = a
    names_b, words_b = b
    keys_b = {}
    for k, s in names_b:
        keys_b.setdefault(k, set()).add(s)
    for k, s in names_a:
        if k == "using namespace":
            continue
        other = keys_b.get(k)
        if s is not None and s != "decl" and not k.startswith("operator"):
            # A using-declaration: only a different entity of the same name clashes.
            if other and other != {s}:
                return True
            continue
        if s == "decl":
            if other and other != {"decl"}:
                return True
            continue
        if other or k.split("::")[-1].lstrip("#") in words_b:
            return True
    return False


def main():
    batch = int(sys.argv[1])
    files = sorted(sys.argv[2:])
    info = {}
    for f in files:
        try:
            info[f] = names_of(f)
        except (OSError, RecursionError, IndexError, ValueError):
            info[f] = None
    # Macros leak into every later file: a file defining any is compiled alone.
    groups = []
    for f in files:
        names = info[f]
        if names is None or any(k.startswith("#") for k, _ in names[0]):
            continue
        for g in groups:
            if len(g) < batch and not any(clashes(names, info[o]) or clashes(info[o], names) for o in g):
                g.append(f)
                break
        else:
            groups.append([f])
    for number, g in enumerate(groups):
        for f in g:
            print(number, f)


if __name__ == "__main__":
    main()
