#!/usr/bin/env python3
"""Fails when a file includes a header of a layer it must not see.

Each code folder may include its own headers and those of the folders it
builds on (the libraries' link order in CMakeLists.txt); tests/<folder>
sees what <folder> sees, plus the test support. Only platform implementation
files and platform/*Internal.h include Qt.

Usage: check_layers.py <source root> [file ...]   (default: every file)
"""
import os
import re
import sys

# Folder -> folders it builds on directly.
BUILDS_ON = {
    "platform": [],
    "resources": ["platform"],
    "foundation": ["platform", "resources", "setup"],
    "document": ["foundation"],
    "layout": ["document"],
    "formats": ["document"],
    "editing": ["formats", "layout"],
    "proofing": ["editing"],
    "dialogs": ["editing"],
    "services/find_clip": ["editing", "services/app"],
    "services/app": ["editing", "dialogs"],
    "commands": ["editing", "dialogs", "services/find_clip", "services/app", "proofing"],
    "shell": ["commands"],
    "setup": ["platform"],
    "tools/rescomp": [],
    "apps": ["shell", "setup"],
}
# Folders that may include anything of the program: benchmarks, fuzzers,
# the tools that look inside documents.
SEES_ALL = ["bench", "fuzz", "tests/tools", "tests/apps", "tests/layering", "tests/support"]
# Test folders whose program links more than their folder builds on
# (tests/CMakeLists.txt).
TESTS_SEE = {"resources": ["resources", "foundation", "tools/rescomp"]}
SOURCE_DIRS = list(BUILDS_ON) + ["tests", "bench", "fuzz", "tools"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*|q[a-z0-9_]+\.h)$")


def visible(folder):
    seen, todo = set(), [folder]
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(BUILDS_ON[f])
    return seen


def folder_of(path):
    """The code folder a path (relative to the root) belongs to, or None."""
    for f in sorted(BUILDS_ON, key=len, reverse=True):
        if path == f or path.startswith(f + "/"):
            return f
    return None


def check(root, rel):
    problems = []
    if rel.startswith("tests/"):
        sub = rel[len("tests/"):]
        own = folder_of(sub)
        if own is None or any(rel.startswith(s + "/") for s in SEES_ALL):
            # tests/<folder> of no code folder (GUI tests, tools) sees the program.
            allowed = None
        else:
            allowed = set()
            for f in TESTS_SEE.get(own, [own] if own else []):
                allowed |= visible(f)
        allowed_tests = True
    elif any(rel.startswith(s + "/") for s in SEES_ALL):
        allowed, allowed_tests = None, True
    else:
        own = folder_of(rel)
        if own is None:
            return problems
        allowed, allowed_tests = visible(own), False
    qt_ok = rel.startswith("platform/") and (rel.endswith(".cpp") or rel.endswith("Internal.h"))
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
        text = fh.read()
    for m in INCLUDE.finditer(text):
        kind, name = m.groups()
        line = text.count("\n", 0, m.start()) + 1
        if kind == "<":
            if QT_HEADER.match(name) and not qt_ok:
                problems.append(f"{rel}:{line}: includes Qt header <{name}>; only platform "
                                "implementation files and platform/*Internal.h may")
            continue
        if name.startswith("tests/"):
            if not allowed_tests:
                problems.append(f"{rel}:{line}: includes test header \"{name}\"")
            continue
        target = folder_of(name)
        if target is None or allowed is None:
            continue
        if target not in allowed:
            problems.append(f"{rel}:{line}: includes \"{name}\" of {target}, which "
                            f"{folder_of(rel) or rel} does not build on")
    return problems


def main():
    root = sys.argv[1]
    files = sys.argv[2:]
    if not files:
        for d in SOURCE_DIRS:
            for dirpath, _, names in os.walk(os.path.join(root, d)):
                for n in names:
                    if n.endswith((".h", ".cpp", ".c", ".cc", ".inc")):
                        files.append(os.path.relpath(os.path.join(dirpath, n), root))
    problems = []
    for rel in sorted(set(files)):
        problems += check(root, rel)
    for p in problems:
        print(p)
    print(f"layering: {len(problems)} wrong include(s) in {len(set(files))} files")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
