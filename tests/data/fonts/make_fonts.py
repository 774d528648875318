#!/usr/bin/python3
# Makes the two fixture fonts of the character map tests (needs python3-fonttools):
# ZrvTwenty.ttf, 20 characters A-T under a Unicode character map (3,1), and
# ZrvSymbolic.ttf, a symbol font whose (3,0) map covers U+F020-U+F0FF.
import os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((500, 700))
    pen.lineTo((500, 0))
    pen.closePath()
    return pen.glyph()


def build(path, family, codes, symbol):
    names = [".notdef"] + ["g%04X" % c for c in codes]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "g%04X" % c for c in codes})
    fb.setupGlyf({n: box() for n in names})
    fb.setupHorizontalMetrics({n: (600, 100) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    if symbol:
        # Only the symbol encoding: platform 3, encoding 0.
        for table in fb.font["cmap"].tables:
            table.platformID, table.platEncID = 3, 0
        fb.font["cmap"].tables = [t for t in fb.font["cmap"].tables if t.format == 4][:1]
    fb.save(path)


here = os.path.dirname(os.path.abspath(__file__))
build(os.path.join(here, "ZrvTwenty.ttf"), "ZrvTwenty", range(0x41, 0x41 + 20), False)
build(os.path.join(here, "ZrvSymbolic.ttf"), "ZrvSymbolic", range(0xF020, 0xF100), True)
