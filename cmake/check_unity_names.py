#!/usr/bin/env python3
"""Checks that no two sources of one unity group define a file-local name
alike: a function or variable in an anonymous namespace or declared static,
or a type in an anonymous namespace. Compiled as one object, two such helpers
are one scope: two variables or types clash loudly, but two functions with
other parameter types become overloads, and a call may pick the other file's
helper without a word from the compiler.

The groups are read from the build itself: the Unity/unity_<n>_cxx.cxx
files CMake writes for each target (cmake/UnityBuilds.cmake) list the
sources of each group. A build without them (-DBQ_UNITY_BUILD=OFF) groups
nothing, and nothing is checked. Reads text only, with a careful scan rather
than a compiler: comments, literals and preprocessor lines are blanked, and
names are taken from the declarations at namespace scope. Names in different
named namespaces are told apart; overloaded operators are left alone.

usage: check_unity_names.py <build folder, or its src/ folder>
"""

import re
import sys
from collections import defaultdict
from pathlib import Path

KEYWORDS = {"const", "constexpr", "static", "inline", "volatile", "unsigned", "signed", "long", "short",
            "int", "char", "bool", "void", "double", "float", "auto", "noexcept", "override", "final"}


def number_goes_on(text, index):
    """Whether the quote at `index` separates digits of a number (1'000)."""
    start = index
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "'."):
        start -= 1
    return start < index and text[start].isdigit() and text[index + 1:index + 2].isalnum()


def blanked(text):
    """The text with comments, string and character literals and preprocessor
    lines replaced by spaces, line breaks kept, so offsets still give lines."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, min(end, n)):
            if out[k] != "\n":
                out[k] = " "

    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            end = i
            while end < n and not (text[end] == "\n" and text[end - 1] != "\\"):
                end += 1
            blank(i, end)
            i = end
            continue
        if c == "\n":
            at_line_start = True
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif (raw := re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 20])) and (
                i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = text.find(")" + raw.group(1) + '"', i + raw.end())
            end = n if close < 0 else close + len(raw.group(1)) + 2
            blank(i, end)
            i = end
        elif c in "\"'":
            if c == "'" and number_goes_on(text, i):
                i += 1  # a digit separator, 1'000
                continue
            end = i + 1
            while end < n and text[end] != c:
                end += 2 if text[end] == "\\" else 1
            blank(i, end + 1)
            i = end + 1
        else:
            i += 1
    # A macro on a line of its own, without a semicolon (Q_DECLARE_METATYPE(X)),
    # would otherwise join the declaration after it.
    return re.sub(r"(?m)^[ \t]*[A-Z][A-Z0-9_]+\([^;{}]*\)[ \t]*$", lambda m: " " * len(m.group(0)), "".join(out))


def top_level(head, stops):
    """The offset of the first of `stops` in `head` outside (), [], <> and
    {}; len(head) when there is none. Angle brackets count only before an
    '=', where they can only be a template's."""
    depth = 0
    for index, c in enumerate(head):
        if c in "([{<":
            if c == "<" and "=" in head[:index]:
                continue
            if depth == 0 and c in stops:
                return index
            depth += 1
        elif c in ")]}>":
            if c == ">" and "=" in head[:index]:
                continue
            depth = max(0, depth - 1)
        elif depth == 0 and c in stops:
            if c == "=" and head[index + 1:index + 2] == "=":
                continue
            return index
    return len(head)


def without_prefix(head):
    """The declaration without attributes and template headers before it."""
    while True:
        head = head.lstrip()
        if head.startswith("[["):
            head = head[head.find("]]") + 2:]
        elif re.match(r"template\s*<", head):
            depth, index = 0, head.find("<")
            for index in range(index, len(head)):
                depth += {"<": 1, ">": -1}.get(head[index], 0)
                if depth == 0:
                    break
            head = head[index + 1:]
        else:
            return head


def declared_name(head, anonymous):
    """The file-local name `head` declares, or None."""
    head = without_prefix(head)
    if not head or re.match(r"(using\s+namespace|using\s+[\w:]+\s*$|static_assert|extern|typedef|friend)\b", head):
        return None
    alias = re.match(r"using\s+(\w+)\s*=", head)
    if alias:
        return alias.group(1) if anonymous else None
    kind = re.match(r"(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[.*?\]\]\s*)?(\w+)", head)
    if kind and top_level(head, "(=") > kind.end():
        return kind.group(1) if anonymous else None
    before = head[:top_level(head, "(=[{;")]
    if "operator" in before.split():
        return None
    if not anonymous and "static" not in re.findall(r"\w+", before):
        return None
    match = re.search(r"(::\s*)?(~?\w+)\s*$", before)
    if not match or match.group(1) or match.group(2) in KEYWORDS:
        return None
    return match.group(2)


def file_local_names(text):
    """{qualified name: line} of what the file defines file-locally."""
    text = blanked(text)
    names = {}

    def add(head, start, scope, anonymous):
        name = declared_name(head, anonymous)
        if name:
            offset = start + len(head) - len(head.lstrip())
            names.setdefault("::".join(scope + [name]), text.count("\n", 0, offset) + 1)

    def closing(index):
        depth = 0
        for end in range(index, len(text)):
            depth += {"{": 1, "}": -1}.get(text[end], 0)
            if depth == 0:
                return end + 1
        return len(text)

    def scan(index, scope, anonymous):
        start = index
        while index < len(text):
            c = text[index]
            if c == ";":
                add(text[start:index], start, scope, anonymous)
                start = index = index + 1
            elif c == "}":
                return index + 1
            elif c == "{":
                head = text[start:index]
                namespace = re.search(r"\b(?:inline\s+)?namespace\s*([\w:]*)\s*(?:\[\[.*?\]\]\s*)?$", head)
                if namespace:
                    inner = [part for part in namespace.group(1).split("::") if part]
                    index = start = scan(index + 1, scope + inner, anonymous or not inner)
                elif re.search(r'\bextern\s*"?\s*$', head) or head.strip() == "extern":
                    index = start = scan(index + 1, scope, anonymous)
                else:
                    index = closing(index)
                    stripped = without_prefix(head)
                    initialised = top_level(stripped, "=") < len(stripped)
                    a_type = re.match(r"(class|struct|union|enum)\b", stripped)
                    if not initialised and not a_type and "(" in stripped:
                        add(head, start, scope, anonymous)  # a function's body
                        start = index
            else:
                index += 1
        return index

    scan(0, [], False)
    return names


def unity_groups(build):
    """{(target, group): [sources]} from the build's unity files."""
    groups = {}
    for unity in sorted(Path(build).rglob("Unity/unity_*_cxx.cxx")):
        target = unity.parent.parent.name.removesuffix(".dir")
        group = re.search(r"unity_(\d+)_cxx", unity.name).group(1)
        sources = re.findall(r'^#include "([^"]+)"', unity.read_text(), re.M)
        groups[(target, group)] = sources
    return groups


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    groups = unity_groups(sys.argv[1])
    clashes = []
    for (target, group), sources in sorted(groups.items()):
        defined = defaultdict(list)
        for source in sources:
            for name, line in file_local_names(Path(source).read_text(errors="replace")).items():
                defined[name].append(f"{source}:{line}")
        for name, places in sorted(defined.items()):
            if len(places) > 1:
                clashes.append(f"error: `{name}` is file-local in {len(places)} sources of unity group {group} of "
                               f"{target}, which compile as one:\n  " + "\n  ".join(places))
    for clash in clashes:
        print(clash)
    if clashes:
        print("Rename each file's helper after what it serves, or share the one helper when it is the same code.")
        return 1
    files = sum(len(sources) for sources in groups.values())
    print(f"{files} sources in {len(groups)} unity groups: no file-local name defined twice in a group")
    return 0


if __name__ == "__main__":
    sys.exit(main())
