#!/usr/bin/env python3
"""Writes the PNG fixtures of the setup tests into tests/data/setup.

The pixels follow formulas that the tests repeat:
  indexed 8-bit 120x260: index (x*7 + y*3) % 256, palette i -> (i, 255-i, i*3 % 256)
  indexed 1/2/4-bit 9x3: index (x + 2*y) % 2**depth, same palette formula
  RGB 8-bit 16x8: (x*16, y*32, x+y)
  RGBA 16-bit 8x4: samples 0x1234*... high bytes (x*30, y*60, 200, 100+x)
  grey 8-bit 5x5: level x*50 + y
Rows use the filters 0 to 4 in turn (row y uses y % 5).
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'data', 'setup')


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(ftype, row, prior, bpp):
    out = bytearray()
    for x in range(len(row)):
        a = row[x - bpp] if x >= bpp else 0
        b = prior[x]
        c = prior[x - bpp] if x >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][ftype]
        out.append((row[x] - pred) & 0xff)
    return bytes([ftype]) + bytes(out)


def encode(rows, bpp):
    prior = bytes(len(rows[0]))
    data = bytearray()
    for y, row in enumerate(rows):
        data += filter_row(y % 5, row, prior, bpp)
        prior = row
    return zlib.compress(bytes(data), 9)


def pack_bits(values, depth):
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc = (acc << depth) | v
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def palette(count):
    return b''.join(bytes([i, 255 - i, i * 3 % 256]) for i in range(count))


def png(width, height, depth, ctype, idat, plte=None, extra=b'', split=None):
    s = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, ctype, 0, 0, 0))
    s += extra
    if plte is not None:
        s += chunk(b'PLTE', plte)
    if split:
        for i in range(0, len(idat), split):
            s += chunk(b'IDAT', idat[i:i + split])
    else:
        s += chunk(b'IDAT', idat)
    return s + chunk(b'IEND', b'')


def write(name, data):
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    w, h = 120, 260
    rows = [bytes((x * 7 + y * 3) % 256 for x in range(w)) for y in range(h)]
    idat = encode(rows, 1)
    text = chunk(b'tEXt', b'Comment\x00setup logo')
    write('logo_indexed.png', png(w, h, 8, 3, idat, palette(256), extra=text))
    write('logo_split.png', png(w, h, 8, 3, idat, palette(256), split=97))

    for depth in (1, 2, 4):
        rows = [pack_bits([(x + 2 * y) % (1 << depth) for x in range(9)], depth) for y in range(3)]
        write('indexed%d.png' % depth, png(9, 3, depth, 3, encode(rows, 1), palette(1 << depth)))

    rows = [b''.join(bytes([x * 16, y * 32, x + y]) for x in range(16)) for y in range(8)]
    write('rgb8.png', png(16, 8, 8, 2, encode(rows, 3)))

    rows = [b''.join(struct.pack('>HHHH', x * 30 * 256 + 0x12, y * 60 * 256 + 0x34, 200 * 256 + 0x56,
                                 (100 + x) * 256 + 0x78) for x in range(8)) for y in range(4)]
    write('rgba16.png', png(8, 4, 16, 6, encode(rows, 8)))

    rows = [bytes(x * 50 + y for x in range(5)) for y in range(5)]
    write('grey8.png', png(5, 5, 8, 0, encode(rows, 1)))


if __name__ == '__main__':
    main()
