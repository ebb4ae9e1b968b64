#!/usr/bin/env python3
"""Stops the build when moc, run without the include folders
(cmake/MocWithoutIncludes.cmake), would read a file differently from the
compiler: when a preprocessor condition in the file moc reads names a macro
that moc can't see. moc sees only the compiler's own macros and the target's
definitions (its -D options and --include files), moc's own Q_MOC_RUN, and
what the file itself defines; not what Qt's headers or ours define
(Q_OS_LINUX, QT_VERSION, QT_CONFIG(...)), nor which headers exist
(__has_include). A slot, signal or property under such a condition would
silently vanish from the meta-object, or appear in it alone.

usage: check_moc_input.py <moc's arguments...>   (the file moc reads is the last)
"""

import re
import sys
from pathlib import Path

CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b(.*)$")
DEFINITION = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)", re.MULTILINE)
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
# Words of the conditions themselves, and moc's own macro.
UNDERSTOOD = {"defined", "Q_MOC_RUN", "true", "false"}


def logical_lines(text):
    """(number, line) of the file's lines with continuations joined and comments dropped."""
    text = re.sub(r"/\*.*?\*/", lambda comment: "\n" * comment.group(0).count("\n"), text, flags=re.DOTALL)
    number = 0
    pending, start = "", 0
    for line in text.split("\n"):
        number += 1
        if not pending:
            start = number
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        yield start, re.sub(r"//.*", "", pending + line)
        pending = ""


def macros_moc_sees(arguments, text):
    seen = set(UNDERSTOOD) | set(DEFINITION.findall(text))
    for at, argument in enumerate(arguments):
        if argument.startswith("-D"):
            seen.add(re.split(r"[=(]", argument[2:] or arguments[at + 1])[0])
        elif argument == "--include":
            seen |= set(DEFINITION.findall(Path(arguments[at + 1]).read_text(errors="replace")))
    return seen


def unseen_macros(condition, seen):
    """The names in a condition that moc does not know; the arguments of an
    unknown function-like macro (QT_CONFIG(printer), __has_include(<QtDBus>))
    are its own business."""
    unseen = set()
    at = 0
    while True:
        name = IDENTIFIER.search(condition, at)
        if not name:
            return unseen
        at = name.end()
        if name.group(0) in seen:
            continue
        unseen.add(name.group(0))
        call = re.match(r"\s*\(", condition[at:])
        if call:
            depth, at = 1, at + call.end()
            while at < len(condition) and depth:
                depth += {"(": 1, ")": -1}.get(condition[at], 0)
                at += 1


def main():
    arguments = sys.argv[1:]
    if not arguments:
        sys.exit(__doc__)
    read = Path(arguments[-1])
    text = read.read_text(errors="replace")
    seen = macros_moc_sees(arguments, text)
    problems = []
    for number, line in logical_lines(text):
        condition = CONDITION.match(line)
        if not condition:
            continue
        unseen = sorted(unseen_macros(condition.group(2), seen))
        if unseen:
            problems.append(f"{read}:{number}: error: moc does not see {', '.join(unseen)} in "
                            f"'{line.strip()}'")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        print(f"moc reads {read.name} without the include folders (cmake/MocWithoutIncludes.cmake), so the "
              "macros named above, which headers define, are unknown to it: what the condition keeps or "
              "drops would differ between the meta-object and the compiled class, with no error. Keep the "
              "condition out of the header moc reads (put the platform's code in a .cpp, or in a class "
              "without Q_OBJECT or Q_GADGET), or give the target the macro as a compile definition.",
              file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
