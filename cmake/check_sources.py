#!/usr/bin/env python3
"""Checks that the unity groups and the precompiled headers hide no missing
include: every source changed since the base revision compiles on its own,
with its target's real options (build/compile_commands.json), without its
group and without the precompiled header.

What counts as changed: a source whose text differs from the base revision's
(committed or not, or new), and a source whose group's object read a header
or other file that differs. The base is BQ_CHECK_BASE when set, else the
upstream of the checked-out branch (origin/main in a fresh clone, where
nothing has changed yet), else HEAD: what is already in the base was checked
before it landed. BQ_CHECK_ALL=1 checks every source; so does a tree that is
not a git checkout.

A compilation uses -fsyntax-only and runs only when it has not passed before:
it is known by a hash of the compiler, its options and its preprocessed text
(a cheap -E), and each pass is remembered in a cache folder that outlives the
build folder (BQ_CHECK_CACHE, by default ~/.cache/brindlequorum-checks), as
the compiler cache does; with it, the files each pass read and their hashes,
so that a warm run reads files instead of preprocessing.

usage: check_sources.py <build folder> [<jobs>]
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading
from pathlib import Path


def cache_folder():
    configured = os.environ.get("BQ_CHECK_CACHE")
    if configured:
        return Path(configured)
    home = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return Path(home) / "brindlequorum-checks"


class Compilation:
    """One syntax-only compilation: the compiler's arguments without the file,
    the file, and what to tell when it fails."""

    def __init__(self, arguments, source, name):
        self.arguments = arguments
        self.source = source
        self.name = name

    def failure(self, compiler_output):
        """What to tell of a failed compilation: a warning the group hid is
        not a missing include, and is told as such."""
        errors = [line for line in compiler_output.splitlines() if ": error: " in line]
        if errors and all(re.search(r"\[-Werror=[^\]]+\]$", line) for line in errors):
            return (f"{self.name} compiles on its own, but with a warning that its unity group "
                    "or the precompiled header does not show (below), which the build treats as "
                    "an error. Mend the warning in the file.\n" + compiler_output)
        return (f"{self.name} does not compile on its own, without its unity group and the "
                "precompiled header: a file before it in its group, or the precompiled header, "
                "gave it what it uses. Include in it the header of every name the compiler "
                "reports as undeclared or incomplete.\n" + compiler_output)


def options_of(command):
    """The compiler and its options from a compile command, less the output,
    the input, dependency files and the precompiled header."""
    arguments = shlex.split(command)
    kept = [arguments[0]]
    skip_next = False
    for at, argument in enumerate(arguments[1:], start=1):
        if skip_next:
            skip_next = False
            continue
        if argument in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if argument in ("-MD", "-MMD", "-Winvalid-pch"):
            continue
        if argument == "-include" and arguments[at + 1].endswith("cmake_pch.hxx"):
            skip_next = True
            continue
        kept.append(argument)
    return kept


def output_of(command):
    arguments = shlex.split(command)
    return arguments[arguments.index("-o") + 1]


def grouped_sources(unity_file):
    """The sources a unity group's file includes, in order."""
    return re.findall(r'^#include "(.+)"$', Path(unity_file).read_text(), re.MULTILINE)


def target_of(entry):
    """The target an entry compiles for: the folder of its objects."""
    return re.search(r"CMakeFiles/([^/]+)\.dir/", output_of(entry["command"])).group(1)


def entries_to_check(build):
    """The compile commands whose sources may compile only thanks to their
    group or the precompiled header, and the targets of those not built yet
    (a target not built has no generated files, moc's output, to compile with)."""
    entries = json.loads((build / "compile_commands.json").read_text())
    built, unbuilt = [], set()
    for entry in entries:
        # A source the build compiled by itself, without a precompiled header
        # (a test's, with them off), has passed this check already.
        if "/Unity/unity_" not in entry["file"] and "cmake_pch.hxx" not in entry["command"]:
            continue
        if (Path(entry["directory"]) / output_of(entry["command"])).exists():
            built.append(entry)
        else:
            unbuilt.add(target_of(entry))
    return built, sorted(unbuilt)


def object_dependencies(build):
    """What each object read when it was last built, from Ninja's log."""
    listed = subprocess.run(["ninja", "-C", str(build), "-t", "deps"],
                            capture_output=True, text=True).stdout
    dependencies, current = {}, None
    for line in listed.splitlines():
        if line and not line[0].isspace():
            current = dependencies.setdefault(line.split(":", 1)[0], set())
        elif line.strip() and current is not None:
            current.add(os.path.normpath(os.path.join(build, line.strip())))
    return dependencies


class Changes:
    """The files that differ from the base revision, or None to check all."""

    def __init__(self, top):
        self.top = top
        self.base, self.files = self.read(top)

    @staticmethod
    def git(top, *arguments):
        done = subprocess.run(["git", "-C", str(top), *arguments], capture_output=True, text=True)
        return done.stdout.strip() if done.returncode == 0 else None

    @classmethod
    def read(cls, top):
        if os.environ.get("BQ_CHECK_ALL") == "1":
            return None, None
        named = os.environ.get("BQ_CHECK_BASE") or cls.git(top, "rev-parse", "--abbrev-ref", "@{upstream}")
        base = cls.git(top, "merge-base", "HEAD", named) if named else cls.git(top, "rev-parse", "HEAD")
        if not base:
            return None, None
        listed = (cls.git(top, "diff", "--name-only", base) or "").splitlines()
        listed += (cls.git(top, "ls-files", "--others", "--exclude-standard") or "").splitlines()
        return named or "HEAD", {str(top / name) for name in listed if name}

    def touch(self, source, read):
        """Whether a source, whose group's object read <read>, is to be checked."""
        if self.files is None or source in self.files:
            return True
        return any(path in self.files and not path.endswith(".cpp") for path in read)


def compilations_to_check(build, top):
    """The compilations of what changed, with how many sources were left as
    unchanged and which targets were not built."""
    entries, unbuilt = entries_to_check(build)
    changes = Changes(top)
    read_by = object_dependencies(build) if changes.files is not None else {}
    chosen, unchanged = [], 0
    for entry in entries:
        batched = "/Unity/unity_" in entry["file"]
        read = read_by.get(output_of(entry["command"]), ())
        for source in grouped_sources(entry["file"]) if batched else [entry["file"]]:
            # Generated files (moc's output, resources) are the tools' concern.
            if not source.startswith(str(top) + "/") or source.startswith(str(build) + "/"):
                continue
            if not changes.touch(source, read):
                unchanged += 1
                continue
            chosen.append(Compilation(options_of(entry["command"]), source, os.path.relpath(source, top)))
    return chosen, unchanged, changes.base, unbuilt


def hashed_options(arguments):
    """The options that change what a compilation of a given preprocessed text
    says: not the include folders or macros, which its text already shows."""
    kept = []
    skip_next = False
    for argument in arguments[1:]:
        if skip_next:
            skip_next = False
            continue
        if argument in ("-isystem", "-iquote", "-idirafter", "-I", "-D", "-U"):
            skip_next = True
            continue
        if argument[:2] in ("-I", "-D", "-U"):
            continue
        kept.append(argument)
    return kept


class Checker:
    """Runs compilations, remembering passes in two ways: by the hash of the
    preprocessed text (shared between checkouts), and, so that a warm run
    need not even preprocess, by the hash of the source and its options with
    the files it read and their hashes (as the compiler cache's direct mode:
    a header created later in front of one it read is not seen)."""

    def __init__(self, compiler_identity, cache, top, build):
        self.compiler_identity = compiler_identity
        self.passes = cache / "passes"
        self.manifests = cache / "manifests"
        # Paths in the direct keys are written relative to the checkout and
        # its build folder, so that checkouts share them.
        self.places = [(str(build), "<build>"), (str(top), "<top>")]
        self.file_hashes = {}
        self.lock = threading.Lock()

    def portable(self, text):
        for place, name in self.places:
            text = text.replace(place, name)
        return text

    def local(self, text):
        for place, name in self.places:
            text = text.replace(name, place)
        return text

    def file_hash(self, path):
        with self.lock:
            known = self.file_hashes.get(path)
        if known is None:
            try:
                known = hashlib.sha256(Path(path).read_bytes()).hexdigest()
            except OSError:
                known = "missing"
            with self.lock:
                self.file_hashes[path] = known
        return known

    def direct_key(self, compilation):
        key = hashlib.sha256(self.compiler_identity)
        key.update(self.portable("\0".join(compilation.arguments + [compilation.source])).encode())
        key.update(self.file_hash(compilation.source).encode())
        return key.hexdigest()

    def passed_before(self, direct):
        manifest = self.manifests / direct[:2] / direct
        if not manifest.exists():
            return False
        for line in manifest.read_text().splitlines():
            digest, path = line.split(" ", 1)
            if self.file_hash(self.local(path)) != digest:
                return False
        return True

    def remember(self, direct, dependencies):
        manifest = self.manifests / direct[:2] / direct
        manifest.parent.mkdir(parents=True, exist_ok=True)
        lines = [f"{self.file_hash(path)} {self.portable(path)}\n" for path in dependencies]
        written = manifest.with_suffix(f".{os.getpid()}.{threading.get_ident()}")
        written.write_text("".join(lines))
        written.replace(manifest)

    def check(self, compilation):
        """None when the compilation passes (now or before), else its failure."""
        direct = self.direct_key(compilation)
        if self.passed_before(direct):
            return None
        with tempfile.NamedTemporaryFile(suffix=".d") as depfile:
            preprocessed = subprocess.run(
                compilation.arguments + ["-E", "-P", "-MD", "-MF", depfile.name, compilation.source],
                capture_output=True)
            if preprocessed.returncode != 0:
                return compilation.failure(preprocessed.stderr.decode(errors="replace"))
            made = Path(depfile.name).read_text().replace("\\\n", " ")
            dependencies = made.split(":", 1)[1].split()
        key = hashlib.sha256(self.compiler_identity)
        key.update("\0".join(hashed_options(compilation.arguments)).encode() + b"\0")
        key.update(preprocessed.stdout)
        digest = key.hexdigest()
        passed = self.passes / digest[:2] / digest
        if not passed.exists():
            compiled = subprocess.run(compilation.arguments + ["-fsyntax-only", compilation.source],
                                      capture_output=True)
            if compiled.returncode != 0:
                return compilation.failure(compiled.stderr.decode(errors="replace"))
            passed.parent.mkdir(parents=True, exist_ok=True)
            passed.touch()
        self.remember(direct, dependencies)
        return None


def summary(checked, failed, unchanged, base, unbuilt):
    """The closing lines: what passed, and what was not compiled and why."""
    if checked == 0:
        lines = [f"No source changed since {base}: nothing to compile."]
    else:
        lines = [f"{checked - failed} of {checked} sources compile on their own"
                 + (f" (those changed since {base})" if base else " (every source)")]
    if unchanged:
        lines.append(f"Not compiled: {unchanged} sources unchanged since {base}, checked before they "
                     "landed (BQ_CHECK_ALL=1 compiles every one).")
    if unbuilt:
        lines.append("Not checked: the sources of " + ", ".join(unbuilt)
                     + ", which are not built (scripts/build builds them).")
    lines.append(f"Passes are remembered in {cache_folder()}.")
    return "\n".join(lines)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count()
    top = Path(__file__).resolve().parent.parent
    if not (build / "compile_commands.json").exists():
        sys.exit(f"Nothing to check in {build}: build the targets first (scripts/build).")
    compilations, unchanged, base, unbuilt = compilations_to_check(build, top)
    failures = []
    if compilations:
        compiler = compilations[0].arguments[0]
        compiler_identity = subprocess.run([compiler, "--version"], capture_output=True).stdout
        checker = Checker(compiler_identity, cache_folder(), top, build)
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            failures = [failure for failure in pool.map(checker.check, compilations) if failure]
    for failure in failures:
        print(failure, file=sys.stderr)
    print(summary(len(compilations), len(failures), unchanged, base, unbuilt))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
