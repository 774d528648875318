#!/usr/bin/env python3
"""Draws the shared glyph strip and the picture-layout sample picture.

SHAREDGLYPHS: 631 x 16, cells 0-24 16 pixels wide at x = 16 * i, cells 25-35
21 pixels wide at x = 21 * i - 125; the key colour (128, 128, 0) is the
background that painting code replaces. CAT: 198 x 225, one bit per pixel,
the set bits form the picture.

Run: python3 make_glyphs.py <output folder>; writes SHAREDGLYPHS.png and CAT.png.
"""
import math
import struct
import sys
import zlib

KEY = (128, 128, 0)
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
WHITE = (255, 255, 255)
BLUE = (0, 84, 166)
YELLOW = (240, 200, 64)
GREEN = (0, 128, 0)
RED = (192, 0, 0)


def png(width, height, rows, bit_depth, colour_type, palette=None):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


class Cell:
    def __init__(self, width):
        self.w = width
        self.px = [[KEY] * width for _ in range(16)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < 16:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive corners, filled
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, c):
        for y in range(16):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)


# Each cell: a short recipe. Small cells (0-24) are list-box, menu and
# status-bar glyphs; wide cells (25-35) are drive and folder glyphs.
def document(c):
    c.rect(3, 1, 12, 14, WHITE); c.frame(3, 1, 12, 14, GREY)
    for y in (4, 6, 8, 10):
        c.line(5, y, 10, y, GREY)

def folder(c, x=1):
    c.rect(x, 4, x + 13, 13, YELLOW); c.frame(x, 4, x + 13, 13, BLACK); c.rect(x, 2, x + 5, 4, YELLOW); c.frame(x, 2, x + 5, 4, BLACK)

def open_folder(c, x=1):
    folder(c, x); c.rect(x + 2, 7, x + 13, 13, (250, 225, 120)); c.line(x + 2, 7, x + 13, 7, BLACK)

def check(c):
    c.line(3, 8, 6, 11, BLACK); c.line(6, 11, 12, 4, BLACK); c.line(3, 9, 6, 12, BLACK); c.line(6, 12, 12, 5, BLACK)

def cross(c):
    c.line(4, 4, 11, 11, RED); c.line(11, 4, 4, 11, RED); c.line(5, 4, 12, 11, RED); c.line(12, 4, 5, 11, RED)

def bullet(c):
    c.disc(7.5, 7.5, 3, BLACK)

def arrow(c, dx, dy):
    cx, cy = 7, 7
    for i in range(5):
        if dx:
            c.line(cx + dx * (2 - i), cy - i, cx + dx * (2 - i), cy + i, BLACK)
        else:
            c.line(cx - i, cy + dy * (2 - i), cx + i, cy + dy * (2 - i), BLACK)

def star(c):
    pts = []
    for k in range(10):
        r = 6 if k % 2 == 0 else 2.5
        a = math.pi / 2 + k * math.pi / 5
        pts.append((7.5 + r * math.cos(a), 7.5 - r * math.sin(a)))
    for y in range(16):
        for x in range(16):
            inside = False
            j = len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            if inside:
                c.dot(x, y, YELLOW)

def lock(c):
    c.frame(5, 2, 10, 8, GREY); c.rect(3, 7, 12, 14, YELLOW); c.frame(3, 7, 12, 14, BLACK); c.dot(7, 10, BLACK); c.dot(7, 11, BLACK)

def bookmark(c):
    c.rect(4, 1, 11, 14, BLUE)
    for i in range(4):
        c.line(4 + i, 14 - i, 11 - i, 14 - i, KEY)

def page_break(c):
    c.rect(3, 1, 12, 5, WHITE); c.frame(3, 1, 12, 5, GREY); c.rect(3, 10, 12, 14, WHITE); c.frame(3, 10, 12, 14, GREY)
    for x in range(1, 15, 2):
        c.dot(x, 7, BLACK)

def pilcrow(c):
    c.disc(6, 5, 3, BLACK); c.line(8, 2, 8, 13, BLACK); c.line(10, 2, 10, 13, BLACK); c.line(8, 2, 11, 2, BLACK)

def speaker(c):
    c.rect(2, 6, 5, 9, BLACK); c.line(5, 6, 9, 2, BLACK); c.line(5, 9, 9, 13, BLACK); c.line(9, 2, 9, 13, BLACK)
    c.line(11, 5, 12, 7, GREY); c.line(12, 8, 11, 10, GREY)

def globe(c):
    c.disc(7.5, 7.5, 6, BLUE); c.line(1, 7, 14, 7, WHITE); c.line(7, 1, 7, 14, WHITE); c.frame(4, 3, 11, 12, WHITE)

def pencil(c):
    c.line(3, 12, 11, 4, YELLOW); c.line(4, 12, 12, 4, YELLOW); c.line(3, 13, 12, 4, BLACK); c.dot(2, 13, BLACK)

def clip(c):
    c.frame(5, 2, 10, 13, GREY); c.frame(7, 4, 8, 11, GREY)

def warning(c):
    for y in range(2, 14):
        half = (y - 2) // 2
        c.line(7 - half, y, 8 + half, y, YELLOW)
    c.line(7, 5, 7, 10, BLACK); c.line(8, 5, 8, 10, BLACK); c.dot(7, 12, BLACK); c.dot(8, 12, BLACK)

def info(c):
    c.disc(7.5, 7.5, 6.5, BLUE); c.rect(7, 6, 8, 12, WHITE); c.rect(7, 3, 8, 4, WHITE)

def font_glyph(c):
    c.line(3, 13, 7, 2, BLACK); c.line(8, 2, 12, 13, BLACK); c.line(5, 9, 10, 9, BLACK)

def table(c):
    c.rect(1, 2, 14, 13, WHITE); c.frame(1, 2, 14, 13, BLACK); c.line(1, 6, 14, 6, BLACK); c.line(1, 9, 14, 9, BLACK); c.line(7, 2, 7, 13, BLACK)

def picture(c):
    c.rect(1, 2, 14, 13, (200, 230, 255)); c.frame(1, 2, 14, 13, BLACK); c.disc(10, 5, 1.5, YELLOW)
    for x in range(2, 14):
        c.line(x, 12, x, 12 - min(x - 2, 14 - x) // 2 - 2, GREEN)

def drive(c, light):
    c.rect(1, 5, 19, 12, (200, 200, 200)); c.frame(1, 5, 19, 12, BLACK); c.rect(3, 9, 5, 10, light)

def floppy(c):
    c.rect(4, 1, 16, 14, BLUE); c.rect(7, 1, 13, 5, (200, 200, 200)); c.rect(6, 9, 14, 14, WHITE)

def cdrom(c):
    c.disc(10, 7.5, 6.5, (200, 200, 210)); c.disc(10, 7.5, 1.5, KEY); c.frame(3, 0, 17, 15, KEY)

def network(c):
    drive(c, GREEN); c.line(10, 12, 10, 15, BLACK); c.line(5, 15, 15, 15, BLACK)

def computer(c):
    c.rect(3, 1, 17, 10, BLUE); c.frame(3, 1, 17, 10, BLACK); c.rect(8, 11, 12, 12, GREY); c.rect(5, 13, 15, 14, GREY)

SMALL = [document, folder, open_folder, check, cross, bullet,
         lambda c: arrow(c, 1, 0), lambda c: arrow(c, -1, 0), lambda c: arrow(c, 0, -1), lambda c: arrow(c, 0, 1),
         star, lock, bookmark, page_break, pilcrow, speaker, globe, pencil, clip, warning, info, font_glyph,
         table, picture, lambda c: c.rect(2, 2, 13, 13, BLACK)]
WIDE = [lambda c: drive(c, GREEN), lambda c: drive(c, RED), floppy, cdrom, network, computer,
        lambda c: folder(c, 3), lambda c: open_folder(c, 3), lambda c: (folder(c, 3), c.rect(14, 10, 18, 14, GREEN)),
        lambda c: (folder(c, 3), lock(c)), lambda c: (document(c), c.line(14, 3, 18, 7, BLACK))]
assert len(SMALL) == 25 and len(WIDE) == 11


def strip():
    width = 16 * 25 + 21 * 11
    assert width == 631
    rows = [[KEY] * width for _ in range(16)]
    for i, recipe in enumerate(SMALL + WIDE):
        w = 16 if i < 25 else 21
        x0 = 16 * i if i < 25 else 21 * i - 125
        cell = Cell(w)
        recipe(cell)
        for y in range(16):
            rows[y][x0:x0 + w] = cell.px[y]
    return png(width, 16, [bytes(v for p in r for v in p) for r in rows], 8, 2)


def cat():
    w, h = 198, 225
    def inside(x, y):
        def ell(cx, cy, rx, ry):
            return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1
        body = ell(95, 160, 62, 60)
        head = ell(95, 70, 45, 40)
        ears = any(abs(x - ex) * 2 <= (y - 10) and 10 <= y <= 50 for ex in (65, 125))
        tail = ell(165, 140, 14, 70) and x > 150
        eye = ell(78, 65, 6, 8) or ell(112, 65, 6, 8)
        return (body or head or ears or tail) and not eye
    rows = []
    for y in range(h):
        row = bytearray((w + 7) // 8)
        for x in range(w):
            if inside(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    return png(w, h, rows, 1, 3, [WHITE, BLACK])


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(f"{out}/SHAREDGLYPHS.png", "wb") as f:
        f.write(strip())
    with open(f"{out}/CAT.png", "wb") as f:
        f.write(cat())
