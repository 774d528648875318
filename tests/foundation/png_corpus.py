#!/usr/bin/env python3
"""Writes a corpus of PNG files and, beside each, the pixels a reader must
show: every colour type and bit depth, Adam7 interlacing, image data split
over several IDAT chunks, tRNS, gAMA and ancillary chunks.

The expected pixels come straight from the samples the encoder was given,
composited over white and passed through the gamma table, so they do not
depend on any decoder.

Usage: png_corpus.py OUTDIR   (writes OUTDIR/*.png, *.rgb, manifest.txt)
Each .rgb file: width and height as 32-bit little-endian, then R, G, B per
pixel, rows top to bottom. manifest.txt: one line per case,
"name bitsPerPixel" (the bitmap depth the reader should choose).
"""
import math
import os
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4),
         (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]  # row0, col0, rowstep, colstep
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


class Rng:
    def __init__(self, seed):
        self.s = seed

    def next(self, n):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.s >> 8) % n


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per = 8 // depth
    for i in range(0, len(samples), per):
        byte = 0
        for k in range(per):
            v = samples[i + k] if i + k < len(samples) else 0
            byte |= v << (8 - depth * (k + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    if pb <= pc:
        return b
    return c


def filter_row(ftype, raw, prev, bpp):
    out = bytearray([ftype])
    for i, x in enumerate(raw):
        a = raw[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if ftype == 0:
            p = 0
        elif ftype == 1:
            p = a
        elif ftype == 2:
            p = b
        elif ftype == 3:
            p = (a + b) >> 1
        else:
            p = paeth(a, b, c)
        out.append((x - p) & 0xFF)
    return bytes(out)


def encode_image(pix, w, h, ct, depth, interlace, first_filter):
    """pix[y][x] is a tuple of samples. Rows cycle through all five filters."""
    ch = CHANNELS[ct]
    bpp = max(1, ch * depth // 8)
    data = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    ftype = first_filter
    for (r0, c0, rs, cs) in passes:
        cols = list(range(c0, w, cs))
        rows = list(range(r0, h, rs))
        if not cols or not rows:
            continue
        prev = bytes(len(pack_row([0] * (len(cols) * ch), depth)))
        for y in rows:
            samples = []
            for x in cols:
                samples.extend(pix[y][x])
            raw = pack_row(samples, depth)
            data += filter_row(ftype, raw, prev, bpp)
            ftype = (ftype + 1) % 5
            prev = raw
    return bytes(data)


def comp(c, a):
    return (a * c + 255 * (255 - a)) // 255


def gamma_table(g):
    if g is None:
        return list(range(256))
    e = 1.0 / (g * 0.00001 * 2.2)
    return [int(round(255 * math.pow(i / 255.0, e))) for i in range(256)]


def make_case(name, w, h, ct, depth, interlace=0, split=0, trns=None, gama=None,
              extra=b"", seed=1, palette_size=None, first_filter=0):
    rng = Rng(seed)
    maxv = (1 << depth) - 1
    ch = CHANNELS[ct]
    pal = []
    if ct == 3:
        n = palette_size or (1 << depth)
        pal = [(rng.next(256), rng.next(256), rng.next(256)) for _ in range(n)]
        maxv = n - 1
    pix = []
    for y in range(h):
        row = []
        for x in range(w):
            s = []
            for c in range(ch):
                if ct in (4, 6) and c == ch - 1:
                    # alpha: opaque, transparent, half and random values
                    v = [maxv, 0, maxv // 2 + 1, rng.next(maxv + 1)][(x + y) % 4]
                else:
                    v = rng.next(maxv + 1)
                s.append(v)
            row.append(tuple(s))
        pix.append(row)

    gt = gamma_table(gama)
    hi = (lambda v: v >> 8) if depth == 16 else (lambda v: v)
    expected = bytearray(struct.pack("<II", w, h))
    for y in range(h):
        for x in range(w):
            s = pix[y][x]
            if ct == 0:
                if depth >= 8:
                    g = gt[hi(s[0])]
                else:
                    n = 1 << depth
                    k = s[0]
                    # MulDiv(k, 255, n - 1), halves away from zero
                    g = gt[(k * 255 * 2 + (n - 1)) // (2 * (n - 1))]
                expected += bytes((g, g, g))
            elif ct == 4:
                g = gt[comp(hi(s[0]), hi(s[1]))]
                expected += bytes((g, g, g))
            elif ct == 3:
                r, g, b = (gt[v] for v in pal[s[0]])
                if trns is not None and s[0] < len(trns):
                    a = trns[s[0]]
                    r, g, b = comp(r, a), comp(g, a), comp(b, a)
                expected += bytes((r, g, b))
            else:
                r, g, b = gt[hi(s[0])], gt[hi(s[1])], gt[hi(s[2])]
                if ct == 6:
                    a = hi(s[3])
                    r, g, b = comp(r, a), comp(g, a), comp(b, a)
                expected += bytes((r, g, b))

    raw = encode_image(pix, w, h, ct, depth, interlace, first_filter)
    z = zlib.compress(raw, 9)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ct, 0, 0, interlace))
    if gama is not None:
        png += chunk(b"gAMA", struct.pack(">I", gama))
    png += extra
    if ct == 3:
        png += chunk(b"PLTE", b"".join(bytes(c) for c in pal))
    if trns is not None:
        png += chunk(b"tRNS", bytes(trns))
    if split:
        for i in range(0, len(z), split):
            png += chunk(b"IDAT", z[i:i + split])
    else:
        png += chunk(b"IDAT", z)
    png += chunk(b"IEND", b"")
    bits = 24 if ct in (2, 6) else (1 if depth == 1 else 4 if depth <= 4 else 8)
    return name, png, bytes(expected), bits


def cases():
    out = []
    depths = {0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16]}
    seed = 7
    for ct, ds in depths.items():
        for d in ds:
            for inter in (0, 1):
                for (w, h) in ((13, 11), (1, 1), (3, 9)):
                    seed += 1
                    out.append(make_case(f"ct{ct}_d{d}_i{inter}_{w}x{h}", w, h, ct, d,
                                         interlace=inter, seed=seed, first_filter=seed % 5))
    # Split image data, ancillary chunks, gamma, transparency
    anc = (chunk(b"pHYs", struct.pack(">IIB", 3780, 3780, 1)) + chunk(b"tEXt", b"Comment\0corpus")
           + chunk(b"sRGB", b"\0") + chunk(b"iCCP", b"x\0\0" + zlib.compress(b"profile")))
    out.append(make_case("split_rgb", 17, 9, 2, 8, split=7, seed=101))
    out.append(make_case("split_pal_interlaced", 20, 20, 3, 4, interlace=1, split=1, seed=102))
    out.append(make_case("ancillary", 9, 5, 6, 8, extra=anc, seed=103))
    out.append(make_case("gamma_rgb", 8, 8, 2, 8, gama=45455, seed=104))
    out.append(make_case("gamma_grey4", 8, 3, 0, 4, gama=100000, seed=105))
    out.append(make_case("gamma_pal", 8, 3, 3, 8, gama=70000, seed=106))
    out.append(make_case("trns_pal", 16, 4, 3, 4, trns=[0, 128, 255, 17, 90], seed=107))
    out.append(make_case("trns_pal_long", 8, 4, 3, 2, palette_size=4, trns=[10, 20, 30, 40, 50, 60], seed=108))
    out.append(make_case("pal2_four", 11, 3, 3, 2, palette_size=4, seed=109))
    out.append(make_case("pal2_three", 11, 3, 3, 2, palette_size=3, seed=110))
    out.append(make_case("pal8_small", 11, 3, 3, 8, palette_size=5, seed=111))
    # tRNS of grey and RGB pictures is ignored
    name, png, exp, bits = make_case("trns_rgb_ignored", 5, 5, 2, 8, seed=112)
    png = png.replace(b"IDAT", b"IDAT", 1)
    t = chunk(b"tRNS", struct.pack(">HHH", 1, 2, 3))
    png = png[:33] + t + png[33:]
    out.append((name, png, exp, bits))
    name, png, exp, bits = make_case("trns_grey_ignored", 5, 5, 0, 8, seed=113)
    png = png[:33] + chunk(b"tRNS", struct.pack(">H", 7)) + png[33:]
    out.append((name, png, exp, bits))
    for f in range(5):
        out.append(make_case(f"interlaced_first_filter{f}", 10, 10, 2, 8, interlace=1, seed=120 + f,
                             first_filter=f))
        out.append(make_case(f"plain_first_filter{f}", 10, 10, 2, 8, interlace=0, seed=120 + f,
                             first_filter=f))
    return out


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    lines = []
    for name, png, exp, bits in cases():
        with open(os.path.join(outdir, name + ".png"), "wb") as f:
            f.write(png)
        with open(os.path.join(outdir, name + ".rgb"), "wb") as f:
            f.write(exp)
        lines.append(f"{name} {bits}\n")
    with open(os.path.join(outdir, "manifest.txt"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
