#!/usr/bin/env python3
"""Compiles the AutoCorrect lists (UTF-8 text, one item a line, key TAB value)
into the program's TXT resources: lines joined by CR LF, every list except the
ordinals front-coded, the replacement and sentence-exception lists as zlib
streams.

usage: make_lists.py OUTDIR LIST.txt ...   (writes OUTDIR/<name>.bin)
"""
import os
import sys
import zlib


def shared(a, b):
    n = 0
    while n < 18 and n < len(a) and n < len(b) and a[n] == b[n]:
        n += 1
    return n


def front_code(lines):
    out, prev_k, prev_v = [], b"", b""
    for i, line in enumerate(lines):
        key, tab, value = line.partition(b"\t")
        if i == 0:
            out.append(line)
        else:
            fields = []
            for field, prev in ((key, prev_k), (value, prev_v)):
                n = shared(field, prev)
                fields.append(bytes([13 + n]) + field[n:] if n > 0 else field)
            out.append(fields[0] + (b"\t" + fields[1] if tab else b""))
        prev_k, prev_v = key, value
    return out


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for path in sys.argv[2:]:
        name = os.path.splitext(os.path.basename(path))[0]
        with open(path, "rb") as f:
            lines = [l for l in f.read().replace(b"\r", b"").split(b"\n") if l]
        lines.sort()
        if not name.startswith("Ordinals_"):
            lines = front_code(lines)
        data = b"\r\n".join(lines)
        if name.startswith(("RplcTxt_", "CapSentEx_")):
            data = zlib.compress(data, 9)
        with open(os.path.join(outdir, name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
