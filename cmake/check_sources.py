#!/usr/bin/env python3
"""Checks that what the unity batches and the precompiled headers do for the
build hides no fault, with the build's own compile commands
(build/compile_commands.json):

  alone     every source of the project compiles on its own, without its batch
            and without the precompiled header: an include it lacks can't hide
            behind a file before it in its batch, or in the header;
  together  each library's batched sources compile as one translation unit:
            every batch is a part of it in the same order, so no two files'
            file-local names (anonymous namespaces, statics, macros) can clash
            in any arrangement of batches, now or after a file is added.

Both compile with -fsyntax-only, and only what has not passed before: a
compilation is known by a hash of the compiler, its options and its
preprocessed text (a cheap -E), and each pass is remembered in a cache folder
that outlives the build folder (BQ_CHECK_CACHE, by default
~/.cache/brindlequorum-checks), as the compiler cache does; with it, the
files each pass read and their hashes, so that a warm run reads files instead
of preprocessing. A warm run compiles only what changed; a cold one compiles
everything once.

usage: check_sources.py alone|together <build folder> [<jobs>]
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

CHECKS = ("alone", "together")


def cache_folder():
    configured = os.environ.get("BQ_CHECK_CACHE")
    if configured:
        return Path(configured)
    home = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return Path(home) / "brindlequorum-checks"


class Compilation:
    """One syntax-only compilation: the compiler's arguments without the file,
    the file, and what to tell when it fails."""

    def __init__(self, arguments, source, failure):
        self.arguments = arguments
        self.source = source
        self.failure = failure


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


def batched_sources(unity_file):
    """The sources a unity batch file includes, in order."""
    return re.findall(r'^#include "(.+)"$', Path(unity_file).read_text(), re.MULTILINE)


def built_entries(build):
    """The compile commands whose objects exist: a test or a library not built
    yet has no generated files (moc output) to compile with."""
    entries = json.loads((build / "compile_commands.json").read_text())
    return [entry for entry in entries
            if (Path(entry["directory"]) / output_of(entry["command"])).exists()]


def target_of(entry):
    """The target an entry compiles for: the folder of its objects."""
    return re.search(r"CMakeFiles/([^/]+)\.dir/", output_of(entry["command"])).group(1)


def alone_compilations(build, top):
    compilations = []
    for entry in built_entries(build):
        file = entry["file"]
        batched = "/Unity/unity_" in file
        # A source the build compiled by itself, without a precompiled header
        # (a test's, with them off), has passed this check already.
        if not batched and "cmake_pch.hxx" not in entry["command"]:
            continue
        sources = batched_sources(file) if batched else [file]
        for source in sources:
            # Generated files (moc's output, resources) are the tools' concern.
            if not source.startswith(str(top) + "/") or source.startswith(str(build) + "/"):
                continue
            name = os.path.relpath(source, top)
            failure = (f"{name} does not compile on its own, without its unity batch and the "
                       "precompiled header: a file before it in its batch, or the precompiled header, "
                       "gave it what it uses. Include in it the header of every name the compiler "
                       "reports as undeclared or incomplete.")
            compilations.append(Compilation(options_of(entry["command"]), source, failure))
    return compilations


def together_compilations(build, top):
    batches = {}
    for entry in built_entries(build):
        if "/Unity/unity_" in entry["file"]:
            batches.setdefault(target_of(entry), []).append(entry)
    folder = build / "source-checks"
    folder.mkdir(exist_ok=True)
    compilations = []
    for target, entries in sorted(batches.items()):
        entries.sort(key=lambda entry: int(re.search(r"unity_(\d+)_", entry["file"]).group(1)))
        sources = [source for entry in entries for source in batched_sources(entry["file"])]
        whole = folder / f"{target}.cxx"
        text = "// Every batched source of " + target + " in one translation unit.\n" + "".join(
            f'#include "{source}"\n' for source in sources)
        if not whole.exists() or whole.read_text() != text:
            whole.write_text(text)
        failure = (f"The sources of {target} clash when they share a unity batch (the files are named "
                   "in the compiler's messages below). Files in one batch share their anonymous "
                   "namespaces, static functions and macros: give each file-local helper a name "
                   "unique within its library, after what it serves (overlayRowGapFormat(), not "
                   "gapFormat()), and #undef a macro a source defines for itself.")
        compilations.append(Compilation(options_of(entries[0]["command"]), str(whole), failure))
    return compilations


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
                return compilation.failure + "\n" + preprocessed.stderr.decode(errors="replace")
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
                return compilation.failure + "\n" + compiled.stderr.decode(errors="replace")
            passed.parent.mkdir(parents=True, exist_ok=True)
            passed.touch()
        self.remember(direct, dependencies)
        return None


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in CHECKS:
        sys.exit(__doc__)
    which, build = sys.argv[1], Path(sys.argv[2]).resolve()
    jobs = int(sys.argv[3]) if len(sys.argv) == 4 else os.cpu_count()
    top = Path(__file__).resolve().parent.parent
    compilations = (alone_compilations if which == "alone" else together_compilations)(build, top)
    if not compilations:
        sys.exit(f"Nothing to check in {build}: build the targets first (scripts/build).")
    compiler = compilations[0].arguments[0]
    compiler_identity = subprocess.run([compiler, "--version"], capture_output=True).stdout
    checker = Checker(compiler_identity, cache_folder(), top, build)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        failures = [failure for failure in pool.map(checker.check, compilations) if failure]
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(compilations) - len(failures)} of {len(compilations)} compilations pass "
          f"({which}; passes remembered in {cache_folder()})")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
