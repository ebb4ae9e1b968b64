#!/usr/bin/env python3
"""Checks that every name the design notes give in backticks still exists.

Usage: check_docs.py <source folder>

Reads README.md and docs/*.md. Of each `code span` it takes what looks like a
name from the code and looks for it in the tree:

- a path (`src/store/Note.h`, `tests/support/`, `platform/SerialQueue.h`):
  a file or folder from the top, or from src/;
- a file name (`ChunkLedger.h`, `transcription_progress.json`): a file of that
  name, or the name as the code writes it (files the program makes);
- an identifier (`MeetingEnd`, `openProblem`, `bq_add_test`, `BQ_CHECK_CACHE`,
  `tst_ChunkLedger`): a whole word of the sources, CMake files and scripts;
- `Class::member` or `function()`: each part a word, and the member in the
  class's own files when it has a header of its name;
- a label or target with dots or hyphens (`com.app.database.queue`,
  `bq-speech-worker`): the text itself in the sources;
- a command (`scripts/build <targets>`): its program; `#include "store/Note.h"`:
  the header; a call with arguments (`bq_add_test(<name> ...)`): its name.

A placeholder (`tst_FaultNoticesRun_<case>`, `Recording_*`) checks the part
before it. Spans with spaces (commands), quotes (the program's texts, settings
keys), options, values, plain lowercase words and places outside the tree
(`~/...`, `build/...`, `Documents/...`) are not names and are skipped.

Prints each missing name with its document and line; exits 1 when there is one.
"""

import os
import re
import sys

# Names the notes use that the code does not spell out, each with why.
EXCEPTIONS = {
    # A thread's name as `top -H` shows it: the last 15 characters of its
    # queue's label (ProcessTapRecorderQueue, com.app.database.queue).
    "apRecorderQueue": "a thread name cut to 15 characters",
    ".database.queue": "a thread name cut to 15 characters",
    # The notes file's name with "-checked" added (PassedCheckRecord::recordPath).
    "notes.sqlite-checked": "made from the notes file's name",
}

SOURCE_ROOTS = ["src", "tests", "scripts", "cmake", "bench", ".ci", "packaging"]
TEXT_SUFFIXES = {".h", ".cpp", ".txt", ".cmake", ".py", ".sh", ".in", ".json", ".desktop", ""}
FILE_EXTENSIONS = {"h", "cpp", "py", "cmake", "md", "txt", "json", "sh", "wav", "sqlite", "in", "svg", "png"}
# Places that are not in the tree: the user's files, the build's output, the cache.
OUTSIDE_TREE = ("~", "$", "/", "build/", "build-package", "Documents/", ".cache/", "http:", "https:")
PLACEHOLDER = re.compile(r"<[^>]*>|\*|…|\.\.\.")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


# Bytes that can be in a word of C++, CMake or Python: the others become spaces,
# so a split gives the words (a regular expression over megabytes is slower).
WORD_BYTES = bytes(c if chr(c).isalnum() and c < 128 or c == ord("_") else ord(" ") for c in range(256))


def read_corpus(top):
    """Every word of the sources, their whole text, the text of each file by
    name, and the files by name."""
    texts = {}
    files_by_name = {}
    for root in SOURCE_ROOTS:
        for folder, dirs, names in os.walk(os.path.join(top, root)):
            dirs[:] = [d for d in dirs if d != "__pycache__"]
            for name in names:
                path = os.path.join(folder, name)
                files_by_name.setdefault(name, []).append(path)
                if os.path.splitext(name)[1] in TEXT_SUFFIXES:
                    with open(path, "rb") as f:
                        texts.setdefault(name, []).append(f.read())
    with open(os.path.join(top, "CMakeLists.txt"), "rb") as f:
        texts.setdefault("CMakeLists.txt", []).append(f.read())
    for name in os.listdir(os.path.join(top, "docs")):
        files_by_name.setdefault(name, []).append(os.path.join(top, "docs", name))
    whole = b"\n".join(b"\n".join(t) for t in texts.values())
    return set(whole.translate(WORD_BYTES).split()), whole, texts, files_by_name


def spans(text):
    """(line, span) of every inline code span outside fenced blocks; a span may
    go on over a line's end."""
    lines = text.splitlines()
    in_fence = False
    for number, line in enumerate(lines):
        if line.lstrip().startswith("```"):
            in_fence = not in_fence
            lines[number] = ""
        elif in_fence:
            lines[number] = ""
    prose = "\n".join(lines)
    for span in re.finditer(r"`([^`]+)`", prose):
        yield prose.count("\n", 0, span.start()) + 1, " ".join(span.group(1).split())


class Tree:
    def __init__(self, top):
        self.top = top
        self.words, self.whole, self.texts, self.files_by_name = read_corpus(top)

    def has_word(self, word):
        return word.encode() in self.words

    def has_text(self, text):
        return text.encode() in self.whole

    def has_path(self, path):
        """A file or folder from the top or from src/ (a program: its source); a
        path outside them, as the code writes it (a model's repository, say)."""
        path = path.rstrip("/")
        bases = [base for base in ("", "src") if os.path.isdir(os.path.join(self.top, base, path.split("/")[0]))]
        if not bases:
            return self.has_text(path)
        return any(os.path.exists(os.path.join(self.top, base, path + suffix))
                   for base in bases for suffix in ("", ".cpp", ".py"))

    def has_file(self, name):
        return name in self.files_by_name or self.has_text(name)

    def has_member(self, scope, member):
        """`member` in the files of the class `scope` when it has a header of its name."""
        own = self.texts.get(scope + ".h", []) + self.texts.get(scope + ".cpp", [])
        if not own:
            return self.has_word(member)
        pattern = re.compile(rb"\b%s\b" % re.escape(member.encode()))
        return any(pattern.search(t) for t in own)

    def exists(self, name):
        """None when `name` is no name from the code; else whether the tree has it."""
        if name in EXCEPTIONS:
            return True
        include = re.fullmatch(r'#include "(.+)"', name)
        if include:
            return self.has_path(include.group(1))
        # A command: its program, when that is one of ours; a call with arguments: its name.
        command = re.match(r"(?:\.\./)?([\w./-]+/[\w.-]+) ", name) or re.match(r"(\w+)\(.", name)
        if command:
            name = command.group(1) + ("()" if name[command.end(1)] == "(" else "")
        if re.search(r"\s|[\"'=@,;!?]", name) or name[0] in "-#<0123456789(" or name.startswith(OUTSIDE_TREE):
            return None
        placeholder = PLACEHOLDER.search(name)
        if placeholder:
            name = name[: placeholder.start()]
            if "/" in name:
                name = name[: name.rfind("/") + 1]
            if len(name.strip("/_.")) < 3:
                return None
            return self.has_path(name) if "/" in name else self.has_text(name)
        if "/" in name:
            return self.has_path(name)
        call = re.fullmatch(r"(.+?)\(\)", name)
        if call:
            name = call.group(1)
        if "::" in name:
            parts = [re.sub(r"<.*?>", "", part) for part in name.split("::")]
            if not all(IDENTIFIER.match(part) for part in parts):
                return None
            return all(self.has_word(part) for part in parts) and self.has_member(parts[0], parts[-1])
        extension = name.rsplit(".", 1)[-1] if "." in name else None
        if extension in FILE_EXTENSIONS:
            return self.has_file(name)
        if IDENTIFIER.match(name):
            looks_like_code = call or "_" in name.strip("_") or re.search(r"[a-z][A-Z]|^[A-Z].*[a-z]", name)
            return self.has_word(name) if looks_like_code else None
        if re.fullmatch(r"[A-Za-z][\w.-]*[.-][\w.-]+", name):
            return self.has_text(name)
        return None


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    tree = Tree(top)
    documents = ["README.md"] + sorted("docs/" + n for n in os.listdir(os.path.join(top, "docs")) if n.endswith(".md"))
    missing = []
    for document in documents:
        with open(os.path.join(top, document), encoding="utf-8") as f:
            text = f.read()
        for line, span in spans(text):
            if tree.exists(span) is False:
                missing.append("%s:%d: `%s`" % (document, line, span))
    if missing:
        print("The design notes name what the tree no longer has:")
        print("\n".join("  " + m for m in missing))
        print("Write each as the code calls it now (a renamed class, file or function), or remove what is gone.\n"
              "A name the code does not spell out goes into EXCEPTIONS in cmake/check_docs.py, with why.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
