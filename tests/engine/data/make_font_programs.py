#!/usr/bin/python3
"""Writes small font programs whose tables show one property each, for the
embedded-program tests:

    make_font_programs.py KIND OUT

KIND:
  symbol        a TrueType symbol font: its (3,0) charmap puts U+F020..U+F07E
                on the glyphs of the standard Macintosh glyph order, under
                names that say nothing
  mono-letters  every glyph 600 wide, named A, B, zero
  mono-capitals every glyph 600 wide, named A, B, C
  proportional  A, B, zero of different widths
  straight      A, H, I and period drawn with straight lines only
  curved        A and H straight, I with a curve
  franklin      a CFF program whose full name is "Franklin Gothic Extra
                Condensed", OS/2 weight 400 and width class 5
  type1-info    a CFF program: weight word " Bold ", italic angle -12,
                fixed pitch; OS/2 weight 0; a 'VDMX' table
  space-drawn   a TrueType font whose "space" glyph has a contour
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable


def box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def curve(pen):
    pen.moveTo((100, 0))
    pen.qCurveTo((300, 700), (500, 0))
    pen.closePath()


def truetype(names, widths, cmap, draw, symbol=False, family="Probe"):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    glyphs = {}
    for name in names:
        pen = TTGlyphPen(None)
        draw(name, pen)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({n: (w, getattr(glyf[n], "xMin", 0)) for n, w in zip(names, widths)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=900, usWinDescent=250, sxHeight=500,
                sCapHeight=700, version=2, ySubscriptXSize=650, ySuperscriptXSize=-1, xAvgCharWidth=555)
    fb.setupPost(keepGlyphNames=True)
    if symbol:
        # A lone (3,0) subtable: a Windows symbol font.
        for table in fb.font["cmap"].tables:
            table.platformID, table.platEncID = 3, 0
        fb.font["cmap"].tables = [t for t in fb.font["cmap"].tables if t.platformID == 3][:1]
    return fb


def cff(names, font_info, os2_weight, vdmx=False):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41 + i: n for i, n in enumerate(names[1:])})
    charstrings = {}
    for name in names:
        pen = T2CharStringPen(600, None)
        if name != ".notdef":
            box(pen, 100, 0, 500, 700)
        charstrings[name] = pen.getCharString()
    fb.setupCFF(font_info.get("FontName", "Probe"), font_info, charstrings, {})
    fb.setupHorizontalMetrics({n: (600, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Probe", "styleName": "Regular"})
    fb.setupOS2(usWeightClass=os2_weight, usWidthClass=5)
    fb.setupPost()
    if vdmx:
        table = newTable("VDMX")
        table.version = 1
        table.ratRanges = [
            # A 2:1 ratio first, that the lookup must pass over.
            {"bCharSet": 1, "xRatio": 2, "yStartRatio": 1, "yEndRatio": 1, "groupIndex": 0},
            {"bCharSet": 1, "xRatio": 1, "yStartRatio": 1, "yEndRatio": 1, "groupIndex": 1},
        ]
        table.groups = [
            {99: (99, -99)},
            {10: (9, -3), 11: (10, -3), 12: (11, -4), 14: (13, -4)},
        ]
        table.numRatios = len(table.ratRanges)
        table.numRecs = len(table.groups)
        fb.font["VDMX"] = table
    return fb


def draw_letters(curved_i):
    def draw(name, pen):
        if name == "A":
            pen.moveTo((0, 0))
            pen.lineTo((300, 700))
            pen.lineTo((600, 0))
            pen.closePath()
        elif name == "H":
            box(pen, 50, 0, 150, 700)
            box(pen, 450, 0, 550, 700)
        elif name == "I":
            if curved_i:
                curve(pen)
            else:
                box(pen, 250, 0, 350, 700)
        elif name in ("period", "B", "zero", "C"):
            box(pen, 100, 0, 200, 100)
        elif name == "space":
            box(pen, 0, 0, 10, 10)
    return draw


def main():
    kind, out = sys.argv[1:3]
    if kind == "symbol":
        # The standard Macintosh order: space at 3, zero..nine at 19..28,
        # A..Z at 36..61, a..z at 68..93.
        names = [".notdef"] + ["g%d" % i for i in range(1, 94)]
        cmap = {}
        for code in range(0x20, 0x7F):
            if code == 0x20:
                cmap[0xF000 + code] = names[3]
            elif 0x30 <= code <= 0x39:
                cmap[0xF000 + code] = names[19 + code - 0x30]
            elif 0x41 <= code <= 0x5A:
                cmap[0xF000 + code] = names[36 + code - 0x41]
            elif 0x61 <= code <= 0x7A:
                cmap[0xF000 + code] = names[68 + code - 0x61]
        fb = truetype(names, [500] * len(names), cmap, lambda n, p: box(p, 0, 0, 100, 100), symbol=True)
    elif kind in ("mono-letters", "mono-capitals", "proportional"):
        names = {"mono-letters": [".notdef", "A", "B", "zero"], "mono-capitals": [".notdef", "A", "B", "C"],
                 "proportional": [".notdef", "A", "B", "zero"]}[kind]
        widths = [600, 600, 600, 600] if kind != "proportional" else [600, 600, 500, 600]
        cmap = {0x41: "A", 0x42: "B"}
        fb = truetype(names, widths, cmap, draw_letters(False))
    elif kind in ("straight", "curved"):
        names = [".notdef", "A", "H", "I", "period", "space"]
        cmap = {0x41: "A", 0x48: "H", 0x49: "I", 0x2E: "period", 0x20: "space"}
        fb = truetype(names, [600, 600, 600, 300, 250, 250], cmap, draw_letters(kind == "curved"))
    elif kind == "space-drawn":
        names = [".notdef", "A", "space"]
        fb = truetype(names, [600, 600, 333], {0x41: "A", 0x20: "space"}, draw_letters(False))
    elif kind == "franklin":
        fb = cff([".notdef", "A", "B"], {"FullName": "Franklin Gothic Extra Condensed", "Weight": "Book"}, 400)
    elif kind == "type1-info":
        fb = cff([".notdef", "A", "B"], {"FullName": "Probe Bold Slanted", "FamilyName": "Probe Type",
                                         "Weight": " Bold ", "ItalicAngle": -12, "isFixedPitch": True}, 0,
                 vdmx=True)
    else:
        sys.exit("unknown kind " + kind)
    fb.save(out)


main()
