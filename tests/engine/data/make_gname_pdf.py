#!/usr/bin/python3
"""Writes a one-page PDF whose text is shown in a subset of a TrueType font
whose glyphs are renamed "G" and a number, with no /Encoding and no
/ToUnicode: only the glyph shapes (or the numbering) tell the text.

    make_gname_pdf.py FONT.ttf TEXT SCHEME OUT.pdf|OUT.ttf (the font alone) [BASEFONT]

SCHEME: "sequence" names the glyphs G1..Gn in glyph order; "decimal" and
"hex" name each glyph by its character's code in decimal or hexadecimal.
BASEFONT names the font in the PDF (a Windows driver's "TT..." or "MSTT..."
name, say); "ABCDEF+Subset" without it. The descriptor says nothing of the
face's weight or slant.
"""
import io
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def subset_font(path, text):
    options = subset.Options()
    options.glyph_names = True
    options.notdef_outline = True
    font = TTFont(path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def rename(data, scheme):
    font = TTFont(io.BytesIO(data))
    order = font.getGlyphOrder()
    cmap = {name: code for code, name in font.getBestCmap().items()}
    names = [order[0]]
    for i, name in enumerate(order[1:], 1):
        code = cmap.get(name)
        if scheme == "sequence" or code is None:
            names.append("G%d" % i)
        elif scheme == "decimal":
            names.append("G%d" % code)
        else:
            names.append("G%X" % code)
    # Only the tables a PDF reader needs; every one read under the old
    # names, then written under the new.
    keep = {"head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "glyf", "loca", "post", "name", "cvt ", "fpgm", "prep"}
    for tag in list(font.keys()):
        if tag == "GlyphOrder":
            continue
        if tag not in keep:
            del font[tag]
        else:
            font[tag]
    mapping = dict(zip(order, names))
    for table in font["cmap"].tables:
        table.cmap = {code: mapping[name] for code, name in table.cmap.items()}
    glyf, hmtx = font["glyf"], font["hmtx"]
    glyf.glyphs = {mapping[n]: g for n, g in glyf.glyphs.items()}
    glyf.glyphOrder = names
    hmtx.metrics = {mapping[n]: m for n, m in hmtx.metrics.items()}
    font["post"].extraNames = []
    font["post"].mapping = {}
    font.setGlyphOrder(names)
    font.glyphOrder = names
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def pdf(program, text, advances, base):
    objects = []
    escaped = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    content = ("BT /F1 24 Tf 36 100 Td (%s) Tj ET" % escaped).encode("latin-1")
    widths = " ".join(str(advances.get(c, 0)) for c in range(32, 127))
    objects.append(b"<< /Type /Catalog /Pages 2 0 R >>")
    objects.append(b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] "
                   b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>")
    objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    objects.append(("<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 "
                    "/Widths [%s] /FontDescriptor 6 0 R >>" % (base, widths)).encode())
    objects.append(("<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [0 -250 1000 900] "
                    "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>" %
                    base).encode())
    objects.append(b"<< /Length %d /Length1 %d >>\nstream\n" % (len(program), len(program)) + program +
                   b"\nendstream")
    out = b"%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def main():
    path, text, scheme, out = sys.argv[1:5]
    base = sys.argv[5] if len(sys.argv) > 5 else "ABCDEF+Subset"
    program = rename(subset_font(path, text), scheme)
    if out.endswith(".ttf"):
        with open(out, "wb") as f:
            f.write(program)
        return
    font = TTFont(io.BytesIO(program))
    scale = 1000.0 / font["head"].unitsPerEm
    cmap = font.getBestCmap()
    advances = {code: int(font["hmtx"][name][0] * scale) for code, name in cmap.items()}
    with open(out, "wb") as f:
        f.write(pdf(program, text, advances, base))


main()
