#!/usr/bin/python3
# Regenerate with: /usr/bin/python3 make_symbol_truetype.py symbol_truetype.ttf
# Builds the tiny symbolic TrueType fixture: glyphs named "alpha", "Gamma",
# "uni2665" reached through a (3,0) cmap at U+F041..U+F043.
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
import sys

def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, 500)); pen.lineTo((450, 500)); pen.lineTo((450, 0)); pen.closePath()
    return pen.glyph()

order = [".notdef", "alpha", "Gamma", "uni2665"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0xF041: "alpha", 0xF042: "Gamma", 0xF043: "uni2665"})
fb.setupGlyf({n: box() for n in order})
fb.setupHorizontalMetrics({n: (500, 50) for n in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "FixtureSymbol", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
# Make the cmap subtable (3,0), the symbol encoding.
cmap = fb.font["cmap"]
for t in cmap.tables:
    t.platformID, t.platEncID = 3, 0
cmap.tables = [t for t in cmap.tables if t.format == 4][:1]
for t in cmap.tables:
    t.platformID, t.platEncID = 3, 0
fb.save(sys.argv[1])
