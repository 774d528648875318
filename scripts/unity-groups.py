#!/usr/bin/env python3
"""Prints the unity groups of a folder's files for cmake/UnityGroups.cmake.

Usage: scripts/unity-groups.py <dev build dir> <key> <folder>
  e.g. scripts/unity-groups.py build/dev shell shell
       scripts/unity-groups.py build/dev tests_layout tests/layout

Files that define the same file-local name, or that include headers whose
names clash (the form headers' bsNone against the document's), go into
different groups; each group is then compiled once with -fsyntax-only to
confirm it. Needs a compiled dev build (for its compile commands and the
headers each file includes). Groups hold at most 16 files.
"""
import collections
import glob
import json
import os
import re
import shlex
import subprocess
import sys

BATCH = 16


def main():
    build, key, folder = sys.argv[1:4]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(build)
    files = sorted(os.path.relpath(f, root) for f in glob.glob(f"{root}/{folder}/**/*.cpp", recursive=True))
    commands = {e["file"]: e for e in json.load(open(f"{build}/compile_commands.json"))}
    includes = headers_of(build, root, files)

    def probe(group):
        """Clashing pairs (file or header, file or header) of one translation unit of the group."""
        entry = next(commands[f"{root}/{f}"] for f in group if f"{root}/{f}" in commands)
        args, skip = [], False
        for a in shlex.split(entry["command"])[1:]:
            if skip:
                skip = False
            elif a in ("-o", "-c", "-MF", "-MT"):
                skip = True
            elif a not in ("-MD", "-Winvalid-pch") and not a.endswith((".cpp", ".cxx")):
                args.append(a)
        unit = "".join(f'#include "{root}/{f}"\n' for f in group)
        r = subprocess.run(["c++", *args, "-fsyntax-only", "-fmax-errors=0", "-x", "c++", "-"],
                           input=unit, cwd=entry["directory"], capture_output=True, text=True)
        pairs, errors, current, broken = set(), 0, None, set()
        for line in r.stderr.splitlines():
            m = re.match(r"^(/[^:]+):\d+:\d+: (error|note|warning): (.*)", line)
            if not m:
                continue
            where = os.path.relpath(m.group(1), root)
            if m.group(2) == "error" or (m.group(2) == "warning" and m.group(3).endswith("redefined")):
                current, errors = where, errors + 1
                broken.add(where)
            elif m.group(2) == "note" and current and where != current and not where.startswith(".."):
                pairs.add((current, where))
        # An error that names no earlier definition (a name used as a type
        # in one file and as a value in another) parts its file from the rest.
        if errors and not pairs:
            pairs = {(b, f) for b in broken if b in group for f in group if f != b}
        return pairs, errors

    clash = collections.defaultdict(set)

    def learn(pairs):
        for a, b in pairs:
            left = [f for f in files if f == a or a in includes[f]]
            right = [f for f in files if f == b or b in includes[f]]
            for x in left:
                for y in right:
                    if x != y:
                        clash[x].add(y)
                        clash[y].add(x)

    learn(probe(files)[0])
    for _ in range(12):
        colour = {}
        for f in sorted(files, key=lambda f: (-len(clash[f]), f)):
            taken = {colour[g] for g in clash[f] if g in colour}
            colour[f] = next(c for c in range(len(files) + 1) if c not in taken)
        groups = []
        for c in sorted(set(colour.values())):
            members = [f for f in files if colour[f] == c]
            n = (len(members) + BATCH - 1) // BATCH
            groups += [members[i::n] for i in range(n)]
        groups = [g for g in groups if len(g) > 1]
        failed = False
        for g in groups:
            pairs, errors = probe(g)
            if errors:
                if not pairs:
                    sys.exit(f"{key}: a group does not compile and names no clash: {' '.join(g)}")
                failed = True
                learn(pairs)
        if not failed:
            for i, g in enumerate(groups, 1):
                print(f"set(ZRV_UNITY_GROUP_{key}_{i}\n  " + "\n  ".join(g) + ")")
            return
    sys.exit(f"{key}: no clash-free grouping found")


def headers_of(build, root, files):
    """The project headers each file includes, from the build's dependency log."""
    deps, current = collections.defaultdict(set), None
    log = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True).stdout
    for line in log.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
        elif current and line.strip():
            deps[current].add(os.path.relpath(os.path.join(build, line.strip()), root))
    out = {}
    for f in files:
        tail = f[len("tests/"):] if f.startswith("tests/") else f
        objects = [o for o in deps if o.endswith(".dir/" + tail + ".o")]
        out[f] = deps[objects[0]] if objects else set()
    return out


if __name__ == "__main__":
    main()
