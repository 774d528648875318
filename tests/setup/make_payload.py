#!/usr/bin/env python3
"""Builds a setup program with a payload, written from the format alone
(setup/PayloadFormat.h), so that the reader is checked against an
independent writer.

make_payload.py --exe PROGRAM --out OUTPUT
                [--entry NAME PATH DAYCOUNT]... [--resource TYPE NAME PATH]...

Entries are stored in the order given (duplicates allowed); NAME is stored
in the Western ANSI code page with '\\' separators; DAYCOUNT is the date as a
day count since 1899-12-30.
"""
import argparse
import hashlib
import struct
import zlib


def records(entries):
    out = bytearray()
    for name, path, date in entries:
        raw = name.replace('/', '\\').encode('cp1252')
        with open(path, 'rb') as f:
            data = f.read()
        out += bytes([len(raw)]) + raw + struct.pack('<dI', float(date), len(data)) + data
    return bytes(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--exe', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--entry', nargs=3, action='append', default=[])
    ap.add_argument('--resource', nargs=3, action='append', default=[])
    a = ap.parse_args()

    resources = [('FILES', 'FILES', zlib.compress(records(a.entry), 9))]
    for rtype, rname, path in a.resource:
        with open(path, 'rb') as f:
            resources.append((rtype, rname, f.read()))

    block = bytearray()
    directory = bytearray(struct.pack('<I', len(resources)))
    for rtype, rname, data in resources:
        t, n = rtype.encode(), rname.encode()
        directory += bytes([len(t)]) + t + bytes([len(n)]) + n
        directory += struct.pack('<QQ', len(block), len(data)) + hashlib.sha256(data).digest()
        block += data
    dir_offset = len(block)
    block += directory
    trailer = b'ZRVSETUP' + struct.pack('<IIQQ', 1, len(directory), len(block), dir_offset)
    trailer += hashlib.sha256(bytes(directory)).digest()
    assert len(trailer) == 64

    with open(a.exe, 'rb') as f:
        program = f.read()
    with open(a.out, 'wb') as f:
        f.write(program + bytes(block) + trailer)


if __name__ == '__main__':
    main()
