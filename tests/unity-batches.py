#!/usr/bin/env python3
"""Compiles the files of each unity-built target as if they all shared one batch.

Files in a batch are one translation unit: a name one file declares at file scope (in an anonymous
namespace or static) or brings in with a using-declaration meets every file after it. A later
local of the same name warns (-Wshadow), a second definition does not compile, and a call can
pick the other file's helper. Which files share a batch changes whenever a file is added or
removed, but CMake keeps the order of a target's sources: any two files that can ever meet in a
batch meet in this single one, in the same order.

For each target built in batches (from compile_commands.json), this joins its batches in order
and runs the target's own compile command on them with -fsyntax-only, every target's at once (one
compiler each, so on a busy machine the check takes as long as its largest target). It fails when
the compiler fails or reports anything in a file of the source tree: give one of the two names a
spelling of its own file. Warnings in JUCE's and the system's headers do not count.

usage: unity-batches.py <build folder> <source folder>
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile


def batches_by_target(commands):
    """{target: [compile entry of each batch, in batch order]} for every target built in batches."""
    targets = {}
    for entry in commands:
        match = re.search(r"/CMakeFiles/([^/]+)\.dir/Unity/unity_(\d+)_cxx\.cxx$", entry["file"])
        if match:
            targets.setdefault(match.group(1), []).append((int(match.group(2)), entry))
    return {name: [entry for _, entry in sorted(batches, key=lambda b: b[0])]
            for name, batches in targets.items()}


def syntax_only_command(entry, joined_file):
    """The batch's own command, compiling the joined file instead and writing nothing."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = []
    skip_next = False
    for arg in args:
        if skip_next:
            skip_next = False
        elif arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip_next = True
        elif arg not in ("-MD", "-MMD", entry["file"]):
            kept.append(arg)
    return kept + ["-fsyntax-only"] + collector_settings(kept[0]) + [joined_file]


def collector_settings(compiler):
    """GCC collects its garbage as a joined batch grows past a few hundred megabytes, a tenth of its
    processor time here: a larger heap before the first collection leaves almost nothing to collect
    in one compile (some 450 MB more at its peak). Other compilers are left as they are."""
    try:
        version = subprocess.run([compiler, "--version"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True).stdout
    except OSError:
        return []
    if "Free Software Foundation" not in version:
        return []
    return ["--param", "ggc-min-expand=400", "--param", "ggc-min-heapsize=4194304"]


def project_diagnostics(output, source_dir, build_dir):
    """The compiler's warnings and errors located in the project's own files."""
    source_dir = os.path.realpath(source_dir) + os.sep
    build_dir = os.path.realpath(build_dir) + os.sep
    found = []
    for line in output.splitlines():
        match = re.match(r"^(.+?):\d+:\d+: (warning|error|fatal error):", line)
        if match:
            path = os.path.realpath(match.group(1))
            if path.startswith(source_dir) and not path.startswith(build_dir):
                found.append(line)
    return found


def start_check(name, batches, scratch):
    """Joins one target's batches into one file and starts its compiler on it: (files, process)."""
    joined = os.path.join(scratch, name + "_all_batches.cxx")
    files = 0
    with open(joined, "w", encoding="utf-8") as out:
        for number, entry in enumerate(batches):
            with open(entry["file"], encoding="utf-8") as batch:
                text = batch.read()
            files += len(re.findall(r"^\s*#\s*include\b", text, re.MULTILINE))
            out.write("/* batch %d */\n%s\n" % (number, text))
    process = subprocess.Popen(syntax_only_command(batches[0], joined), cwd=batches[0]["directory"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return files, process


def finish_check(name, batches, files, process, source_dir, build_dir):
    """(failed, report) once the target's compiler has ended."""
    output, _ = process.communicate()
    found = project_diagnostics(output, source_dir, build_dir)
    failed = process.returncode != 0 or bool(found)
    report = "%s: %d files of %d batches compiled as one batch: %s\n" % (
        name, files, len(batches), "FAILED" if failed else "they share no name")
    if failed:
        report += output
        report += "%s: %d warnings and errors in project files, compiler exit status %d\n" % (
            name, len(found), process.returncode)
    return failed, report


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, source_dir = sys.argv[1], sys.argv[2]
    path = os.path.join(build_dir, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            targets = batches_by_target(json.load(f))
    except OSError as error:
        print("unity-batches: cannot read %s (%s); CMAKE_EXPORT_COMPILE_COMMANDS writes it"
              % (path, error), file=sys.stderr)
        return 1
    if not targets:
        print("unity-batches: no target in %s is compiled in unity batches" % path, file=sys.stderr)
        return 1
    failed_any = False
    with tempfile.TemporaryDirectory(prefix="unity-batches-") as scratch:
        started = [(name, batches) + start_check(name, batches, scratch)
                   for name, batches in sorted(targets.items())]
        for name, batches, files, process in started:
            failed, report = finish_check(name, batches, files, process, source_dir, build_dir)
            print(report, end="", flush=True)
            failed_any = failed_any or failed
    return 1 if failed_any else 0


if __name__ == "__main__":
    sys.exit(main())
