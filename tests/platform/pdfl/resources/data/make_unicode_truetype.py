#!/usr/bin/python3
# Regenerate with: /usr/bin/python3 make_unicode_truetype.py unicode_truetype.ttf
# A tiny TrueType with a (3,1) Unicode cmap: glyph 1 "A" (U+0041 and
# U+0391), glyph 2 "heart" (U+2665), glyph 3 "smile" (U+1F600, format 12).
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
import sys

def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, 500)); pen.lineTo((450, 500)); pen.lineTo((450, 0)); pen.closePath()
    return pen.glyph()

order = [".notdef", "A", "heart", "smile"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x41: "A", 0x391: "A", 0x2665: "heart", 0x1F600: "smile"})
fb.setupGlyf({n: box() for n in order})
fb.setupHorizontalMetrics({n: (500, 50) for n in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "FixtureUnicode", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost(keepGlyphNames=False)
fb.save(sys.argv[1])
