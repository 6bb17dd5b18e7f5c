#!/usr/bin/python3
# Regenerate with: /usr/bin/python3 make_cff_type1c.py cff_type1c.cff
# A bare CFF program (as a FontFile3 /Type1C stream holds it) whose own
# encoding puts "alpha" at 65, "uni0416" at 66 and "B" at 200.
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
import io, sys

order = [".notdef", "alpha", "uni0416", "B"]
def glyph():
    pen = T2CharStringPen(500, None)
    pen.moveTo((50, 0)); pen.lineTo((50, 500)); pen.lineTo((450, 500)); pen.closePath()
    return pen.getCharString()
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({})
fb.setupCFF("FixtureCFF", {"FullName": "FixtureCFF"}, {n: glyph() for n in order}, {})
cff = fb.font["CFF "].cff
top = cff.topDictIndex[0]
encoding = [".notdef"] * 256
encoding[65], encoding[66], encoding[200] = "alpha", "uni0416", "B"
top.Encoding = encoding
out = io.BytesIO()
cff.compile(out, fb.font)
open(sys.argv[1], "wb").write(out.getvalue())
