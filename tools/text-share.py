#!/usr/bin/env python3
"""How much of pdftotext's text an EPUB made by `pdfmodel-tool convert` keeps.

For each PDF: the share of pdftotext's letters and digits that the book holds
in the same order (longest common subsequence over pdftotext's count), and
the pages that have text in pdftotext but none in a book made of that page
alone. With --doc, the share that LibreOffice and antiword read back from a
Word document made of the PDF instead. Run it before and after a change to
the layout passes:

  tools/text-share.py [--tool PATH] [--no-pages] [--doc] FILE.pdf...

Without files it fetches the two Debian manuals the convert tests use
(`apt-get download glpk-doc ddd-doc`, so it needs the network).
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import zipfile

LIGATURES = {0xFB00: "ff", 0xFB01: "fi", 0xFB02: "fl", 0xFB03: "ffi", 0xFB04: "ffl", 0xFB05: "st", 0xFB06: "st"}


def arabic_presentation_form(c):
    return 0xFB50 <= c <= 0xFDFF or 0xFE70 <= c <= 0xFEFF


def letters(text):
    """The letters and digits of a text, as the convert tests count them.
    Texts that Unicode holds equal are counted alike: both sides are composed
    (NFC), so an accent or vowel sign given apart or in another order than
    its canonical one still matches, and an Arabic letter given in one of its
    contextual presentation forms counts as the letter itself."""
    text = unicodedata.normalize("NFC", "".join(
        unicodedata.normalize("NFKC", ch) if arabic_presentation_form(ord(ch)) else ch for ch in text))
    out = []
    for ch in text:
        c = ord(ch)
        if c < 0x80:
            if ch.isascii() and ch.isalnum():
                out.append(ch)
        elif c in LIGATURES:
            out.append(LIGATURES[c])
        elif c >= 0xC0 and c not in (0xD7, 0xF7, 0xFFFD) and not 0x2000 <= c <= 0x2BFF and not 0xE000 <= c <= 0xF8FF:
            out.append(ch)
    return "".join(out)


def shared_in_order(a, b):
    """Length of the longest common subsequence of a and b (bit-parallel)."""
    if not a:
        return 0
    masks = {}
    for i, ch in enumerate(a):
        masks[ch] = masks.get(ch, 0) | (1 << i)
    full = (1 << len(a)) - 1
    v = full
    for ch in b:
        m = masks.get(ch)
        if m is None:
            continue
        u = v & m
        v = ((v + u) | (v - u)) & full
    return len(a) - bin(v).count("1")


def book_bodies(epub):
    """The xhtml bodies of an EPUB's chapters in spine order."""
    with zipfile.ZipFile(epub) as z:
        container = z.read("META-INF/container.xml").decode("utf-8")
        opf_path = re.search(r'full-path="([^"]+)"', container).group(1)
        opf = z.read(opf_path).decode("utf-8")
        base = os.path.dirname(opf_path)
        items = dict(re.findall(r'<item\b[^>]*\bid="([^"]+)"[^>]*\bhref="([^"]+)"', opf))
        items.update({k: v for v, k in re.findall(r'<item\b[^>]*\bhref="([^"]+)"[^>]*\bid="([^"]+)"', opf)})
        bodies = []
        for idref in re.findall(r'<itemref\b[^>]*\bidref="([^"]+)"', opf):
            name = os.path.join(base, items[idref]) if base else items[idref]
            bodies.append(z.read(name).decode("utf-8").split("<body", 1)[-1])
        return bodies


def book_text(epub):
    """The text of an EPUB's chapters in spine order."""
    return "\n".join(html.unescape(re.sub(r"<[^>]*>", " ", body)) for body in book_bodies(epub))


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def page_count(pdf):
    info = run(["pdfinfo", pdf]).stdout
    m = re.search(r"^Pages:\s+(\d+)", info, re.M)
    return int(m.group(1)) if m else 0


# Status 6: the book was written without the characters no font names (no
# OCR plug-in here); it is measured as it stands.
WRITTEN = (0, 6)


def convert(tool, pdf, out):
    """pdftotext's letters of the PDF, after converting it to out; None
    (said) when the conversion failed."""
    result = run([tool, "convert", pdf, out])
    if result.returncode not in WRITTEN or not os.path.exists(out):
        print(f"{pdf}: convert failed: {result.stdout}{result.stderr}")
        return None
    return letters(run(["pdftotext", "-q", pdf, "-"]).stdout)


def measure(tool, pdf, work, pages):
    epub = os.path.join(work, "book.epub")
    reference = convert(tool, pdf, epub)
    if reference is None:
        return
    text = letters(book_text(epub))
    share = shared_in_order(reference, text) / max(1, len(reference))
    line = f"{os.path.basename(pdf)}: {len(reference)} letters, {100 * share:.2f} % in order"
    if pages:
        empty = []
        for n in range(1, page_count(pdf) + 1):
            page_ref = letters(run(["pdftotext", "-q", "-f", str(n), "-l", str(n), pdf, "-"]).stdout)
            if not page_ref:
                continue
            one = os.path.join(work, f"page{n}.epub")
            if run([tool, "convert", pdf, one, "--pages", str(n)]).returncode not in WRITTEN or not letters(book_text(one)):
                empty.append(n)
            os.remove(one) if os.path.exists(one) else None
        line += f", pages with text that come out empty: {empty if empty else 'none'}"
    print(line, flush=True)


def measure_doc(tool, pdf, work):
    """The shares of pdftotext's letters that LibreOffice and antiword read
    back, in order, from the Word document made of the PDF."""
    doc = os.path.join(work, "book.doc")
    reference = convert(tool, pdf, doc)
    if reference is None:
        return
    out = os.path.join(work, "lo")
    run(["soffice", f"-env:UserInstallation=file://{work}/lo-profile", "--headless", "--norestore",
         "--convert-to", "txt:Text", "--outdir", out, doc])
    with open(os.path.join(out, "book.txt"), encoding="utf-8", errors="replace") as f:
        libreoffice = letters(f.read())
    antiword = letters(run(["antiword", doc]).stdout)
    shares = [100 * shared_in_order(reference, t) / max(1, len(reference)) for t in (libreoffice, antiword)]
    print(f"{os.path.basename(pdf)}: {len(reference)} letters, LibreOffice {shares[0]:.2f} %, "
          f"antiword {shares[1]:.2f} % in order", flush=True)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default=os.path.join(root, "build/test/tools/pdfmodel-tool/pdfmodel-tool"))
    parser.add_argument("--no-pages", action="store_true", help="skip the page-by-page check")
    parser.add_argument("--doc", action="store_true", help="measure the Word document's read-back instead")
    parser.add_argument("pdfs", nargs="*")
    options = parser.parse_args()
    for program in ("pdftotext", "pdfinfo") + (("soffice", "antiword") if options.doc else ()):
        if not shutil.which(program):
            sys.exit(f"text-share: {program} is missing")
    with tempfile.TemporaryDirectory(prefix="text-share-") as work:
        pdfs = options.pdfs
        if not pdfs:
            for package in ("glpk-doc", "ddd-doc"):
                if run(["apt-get", "download", package], cwd=work).returncode != 0:
                    sys.exit(f"text-share: cannot fetch {package}")
            for deb in os.listdir(work):
                if deb.endswith(".deb"):
                    run(["dpkg-deb", "-x", deb, "tree"], cwd=work)
            run(["gunzip", "-f", os.path.join(work, "tree/usr/share/doc/ddd/ddd-themes.pdf.gz")])
            pdfs = [os.path.join(work, "tree/usr/share/doc/glpk-doc/cnfsat.pdf"),
                    os.path.join(work, "tree/usr/share/doc/ddd/ddd-themes.pdf")]
        for pdf in pdfs:
            if pdf.endswith(".gz"):
                plain = os.path.join(work, os.path.basename(pdf)[:-3])
                with open(plain, "wb") as out:
                    out.write(subprocess.run(["gzip", "-dc", pdf], stdout=subprocess.PIPE, check=True).stdout)
                pdf = plain
            if options.doc:
                measure_doc(options.tool, pdf, work)
            else:
                measure(options.tool, pdf, work, not options.no_pages)


if __name__ == "__main__":
    main()
