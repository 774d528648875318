#!/usr/bin/env python3
"""Writes the built-in English data of the overused-words tool.

INFLECTEDFORMS_9: one group per stem of Debian's en_US Hunspell dictionary
(hunspell-en-us), expanded by hunspell-tools' unmunch; groups of one word,
numbers and words outside Windows-1252 are left out. HOMOPHONES_9: the
project's own short list (homophones_9.txt beside this script).
Both are zlib streams of Windows-1252 text, one comma-separated group per
line, words front-coded against the word before them (a first byte of
14..31 reuses byte - 13 leading characters).

Run once when the sources change; the outputs are checked in:
    resources/overused/make_overused.py resources/TXT
"""
import os
import subprocess
import sys
import zlib

DIC = "/usr/share/hunspell/en_US.dic"
AFF = "/usr/share/hunspell/en_US.aff"
HERE = os.path.dirname(os.path.abspath(__file__))


def stems():
    with open(DIC, encoding="utf-8") as f:
        next(f)
        for line in f:
            word = line.rstrip("\n").split("/", 1)[0].strip()
            if word:
                yield word


def groups():
    roots = list(stems())
    out = subprocess.run(["unmunch", DIC, AFF], capture_output=True, check=True).stdout.decode("utf-8")
    result, current, next_root = [], None, 0
    for form in out.split("\n"):
        form = form.strip()
        if not form:
            continue
        # unmunch writes each entry's stem before its forms
        for ahead in range(next_root, min(next_root + 3, len(roots))):
            if form == roots[ahead]:
                current = [form]
                result.append(current)
                next_root = ahead + 1
                break
        else:
            if current is not None and form not in current:
                current.append(form)
    for g in result:
        if len(g) < 2 or g[0][0].isdigit():
            continue
        try:
            for w in g:
                w.encode("cp1252")
        except UnicodeEncodeError:
            continue
        if any("," in w for w in g):
            continue
        yield g


def front_code(lines):
    prev = b""
    text = []
    for g in lines:
        words = []
        for w in g:
            b = w.encode("cp1252")
            k = 0
            while k < min(len(b), len(prev), 18) and b[k] == prev[k]:
                k += 1
            words.append(bytes([13 + k]) + b[k:] if k >= 2 else b)
            prev = b
        text.append(b",".join(words))
    return b"\n".join(text) + b"\n"


def main():
    dest = sys.argv[1]
    inflected = list(groups())
    with open(os.path.join(dest, "INFLECTEDFORMS_9.z"), "wb") as f:
        f.write(zlib.compress(front_code(inflected), 9))
    with open(os.path.join(HERE, "homophones_9.txt"), encoding="utf-8") as f:
        homophones = [l.strip().split(",") for l in f if l.strip() and not l.startswith("#")]
    with open(os.path.join(dest, "HOMOPHONES_9.z"), "wb") as f:
        f.write(zlib.compress(front_code(homophones), 9))


if __name__ == "__main__":
    main()
