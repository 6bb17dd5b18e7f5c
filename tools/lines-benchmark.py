#!/usr/bin/env python3
"""How the converter's lines hold up where line building goes wrong most often.

Per PDF, in the EPUB the converter makes of it:
  - operator superscripts: <sup> elements that start with an operator glyph
    ("*", "∗", "^", "°", "~") or follow one, whose text the PDF draws only at
    its line's size (pdftohtml's fragments of a smaller font are the real
    scripts: footnote marks, exponents);
  - listing lines: the lines pdftotext finds (its -bbox-layout lines, those
    -layout prints) that are set in a monospace font (by pdftohtml's font
    names), against the book's lines: kept one for one, merged with the next
    listing line, split over several, or not found as they stand;
  - combining marks: marks that do not follow a letter or another mark (first
    on a line, after a space or a sign: apart from their letter, or before it)
    and lines made only of marks.
Every third file of the development corpus is held out of tuning and
reported apart; other PDFs (PATH or PATH:FIRST-LAST) are reported on their own.

  tools/lines-benchmark.py --tool PDFMODEL-TOOL [--corpus DIR] [--jobs N] [PDF[:A-B]...]
"""
import argparse
import concurrent.futures
import glob
import html
import os
import re
import subprocess
import sys
import tempfile
import importlib.util
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("text_share", os.path.join(HERE, "text-share.py"))
text_share = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(text_share)

HELD_OUT_EVERY = 3
OPERATORS = "*∗^°~ˆ˜⋆"
MONOSPACE = re.compile(r"mono|monl|courier|cour|tt\d|tt$|typewriter|consol|inconsolata|code|lmtt|fixed|menlo|"
                       r"andale|txtt|pcrr|ectt|cmtt|sfmt|lucidasanstypewriter|freemono|nimbusmono", re.I)
NORMALISE = str.maketrans({"∗": "*", "−": "-", "‘": "'", "’": "'", "“": '"', "”": '"', "–": "-", "—": "-",
                           "ˆ": "^", "˜": "~", "\u00a0": " ", "\u200b": None, "\u200c": None, "\u200d": None,
                           "\u200e": None, "\u200f": None, "\u202a": None, "\u202b": None, "\u202c": None})


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace", **kw)


def squeeze(text):
    """Text compared without its white space, with look-alike signs made one."""
    text = unicodedata.normalize("NFKC", text.translate(NORMALISE))
    return re.sub(r"\s+", "", text.translate(NORMALISE))


def is_mark(ch):
    # The Quran's pause signs (U+06D6-06DC) stand between words, after a space.
    return unicodedata.category(ch) == "Mn" and not "\u06d6" <= ch <= "\u06dc"


# --- the PDF as pdftohtml and pdftotext see it --------------------------------------------------------------

def fragments(pdf):
    """pdftohtml's text fragments per page: (top, left, width, height, size, monospace, text), in points."""
    xml = run(["pdftohtml", "-xml", "-i", "-zoom", "1", "-stdout", "-q", pdf]).stdout
    fonts = {m.group(1): (float(m.group(2)), bool(MONOSPACE.search(m.group(3))))
             for m in re.finditer(r'<fontspec id="(\d+)" size="([-\d.]+)" family="([^"]*)"', xml)}
    pages = []
    for page in re.split(r"<page ", xml)[1:]:
        frags = []
        for m in re.finditer(r'<text top="([-\d.]+)" left="([-\d.]+)" width="([-\d.]+)" height="([-\d.]+)" '
                             r'font="(\d+)"[^>]*>(.*?)</text>', page, re.S):
            size, mono = fonts.get(m.group(5), (0.0, False))
            text = html.unescape(re.sub(r"<[^>]*>", "", m.group(6)))
            frags.append(tuple(float(m.group(i)) for i in range(1, 5)) + (size, mono, text))
        pages.append(frags)
    return pages


def small_texts(pages):
    """The squeezed texts drawn smaller than their line's largest text: the PDF's real scripts."""
    small = []
    for frags in pages:
        for f in frags:
            top, _, _, height, size, _, text = f
            line = [g[4] for g in frags if g[0] < top + height and g[0] + g[3] > top]
            if size < 0.9 * max(line):
                small.append(squeeze(text))
    return [s for s in small if s]


def listing_lines(pdf, pages):
    """pdftotext's lines set in a monospace font, per page in its order: (squeezed text, top, bottom)."""
    xml = run(["pdftotext", "-bbox-layout", "-q", pdf, "-"]).stdout
    out = []
    for number, page in enumerate(re.split(r"<page ", xml)[1:]):
        frags = [f for f in pages[number] if f[5]] if number < len(pages) else []
        lines = []
        for line in re.findall(r"<line[^>]*>(.*?)</line>", page, re.S):
            words = re.findall(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>',
                               line)
            mono = chars = 0
            for x0, y0, x1, y1, text in words:
                cx, cy = (float(x0) + float(x1)) / 2, (float(y0) + float(y1)) / 2
                n = len(text)
                chars += n
                if any(f[1] <= cx <= f[1] + f[2] and f[0] <= cy <= f[0] + f[3] for f in frags):
                    mono += n
            text = squeeze(" ".join(html.unescape(w[4]) for w in words))
            if chars and mono * 2 > chars and text:
                lines.append((text, min(float(w[1]) for w in words), max(float(w[3]) for w in words)))
            elif lines and lines[-1] is not None:
                lines.append(None)  # a break between listings
        out.append(lines)
    return out


# --- the book ----------------------------------------------------------------------------------------------

BREAKS = re.compile(r"<br\b[^>]*>|</(?:p|div|h\d|li|td|th|tr|pre|table|blockquote|dt|dd)>", re.I)


def book_lines(body):
    """The lines of a body: broken at <br>, at the end of a block, and at new lines inside <pre>."""
    pieces = re.split(r"(<pre\b.*?</pre>)", body, flags=re.S | re.I)
    text = []
    for i, piece in enumerate(pieces):
        if i % 2 == 0:
            piece = piece.replace("\n", " ")
        text.append(BREAKS.sub("\n", piece))
    plain = html.unescape(re.sub(r"<[^>]*>", "", "".join(text)))
    return plain.split("\n")


def superscripts(body):
    """Each <sup>'s text with the character before it."""
    out = []
    for m in re.finditer(r"<sup>(.*?)</sup>", body, re.S):
        before = html.unescape(re.sub(r"<[^>]*>", "", body[max(0, m.start() - 200):m.start()])).rstrip()
        out.append((html.unescape(re.sub(r"<[^>]*>", "", m.group(1))), before[-1:] if before else ""))
    return out


# --- the measures ------------------------------------------------------------------------------------------

def operator_scripts(sups, small):
    """(operator superscripts, those of the line's size in the PDF)."""
    count = wrong = 0
    for text, before in sups:
        body = squeeze(text)
        if not body or not (body[0] in squeeze(OPERATORS) or (before and before.translate(NORMALISE) in OPERATORS)):
            continue
        count += 1
        if not any(body in s or (len(s) >= 2 and s in body) for s in small):
            wrong += 1
    return count, wrong


def match_listing(ref_pages, ours):
    """(lines, kept, merged, split, not found): each listing line of the PDF looked up in the book's lines."""
    joined = "\n".join(ours)
    starts = [0]
    for line in ours:
        starts.append(starts[-1] + len(line) + 1)
    bare = joined.replace("\n", "")

    def line_of(pos):
        lo, hi = 0, len(ours)
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if starts[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo

    total = kept = merged = split = missing = 0
    cursor = 0
    for lines in ref_pages:
        previous = None  # (book line, end, middle) of the listing line before, in the same listing
        for line in lines:
            if line is None:
                previous = None
                continue
            ref, top, bottom = line
            total += 1
            at = joined.find(ref, cursor)
            if at < 0 or (len(ref) < 4 and at - cursor > 400):
                at = joined.find(ref) if len(ref) >= 4 else -1
            if at >= 0:
                where = line_of(at)
                # Lines pdftotext finds side by side on one baseline (a
                # table's columns) are one line of the book rightly.
                if previous and previous[0] == where and previous[1] <= at and (top + bottom) / 2 - previous[2] > (bottom - top) / 2:
                    merged += 1
                else:
                    kept += 1
                previous = (where, at + len(ref), (top + bottom) / 2)
                cursor = at + len(ref)
            elif len(ref) >= 4 and ref in bare:
                split += 1
                previous = None
            else:
                missing += 1
                previous = None
    return total, kept, merged, split, missing


def loose_marks(lines):
    """(marks, marks apart from a letter, lines made only of marks)."""
    marks = apart = alone = 0
    for line in lines:
        line = line.translate(NORMALISE)
        stripped = line.strip()
        if stripped and all(is_mark(c) or c.isspace() for c in stripped):
            alone += 1
        prev = ""
        for ch in line:
            if is_mark(ch):
                marks += 1
                if not prev or not (prev.isalpha() or is_mark(prev)):
                    apart += 1
            prev = ch
    return marks, apart, alone


def measure(tool, pdf, work):
    name = os.path.basename(pdf)[:-4]
    epub = os.path.join(work, name + ".epub")
    status = run([tool, "convert", pdf, epub, "--threads", "1"]).returncode
    if status not in (0, 6) or not os.path.exists(epub):
        return name, None
    pages = fragments(pdf)
    bodies = text_share.book_bodies(epub)
    lines = [line for body in bodies for line in book_lines(body)]
    sups = [s for body in bodies for s in superscripts(body)]
    ours = [squeeze(line) for line in lines]
    return name, {"sup": len(sups), "ops": operator_scripts(sups, small_texts(pages)),
                  "listing": match_listing(listing_lines(pdf, pages), [o for o in ours if o]),
                  "marks": loose_marks(lines)}


def report(title, rows):
    if not rows:
        return
    print(f"\n{title}")
    print(f"{'file':30} {'sup':>5} {'op-sup':>6} {'wrong':>5}  {'listing':>7} {'kept':>5} {'merged':>6} {'split':>5} "
          f"{'lost':>5}  {'marks':>6} {'apart':>5} {'alone':>5}")
    sums = [0] * 11
    for name, r in rows:
        if r is None:
            print(f"{name:30} conversion failed")
            continue
        values = [r["sup"], *r["ops"], *r["listing"], *r["marks"]]
        sums = [a + b for a, b in zip(sums, values)]
        print(f"{name:30} {values[0]:5} {values[1]:6} {values[2]:5}  {values[3]:7} {values[4]:5} {values[5]:6} "
              f"{values[6]:5} {values[7]:5}  {values[8]:6} {values[9]:5} {values[10]:5}")
    print(f"{'total':30} {sums[0]:5} {sums[1]:6} {sums[2]:5}  {sums[3]:7} {sums[4]:5} {sums[5]:6} "
          f"{sums[6]:5} {sums[7]:5}  {sums[8]:6} {sums[9]:5} {sums[10]:5}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--corpus")
    parser.add_argument("--jobs", type=int, default=max(1, min(4, os.cpu_count() or 1)))
    parser.add_argument("pdfs", nargs="*", help="other PDFs, each PATH or PATH:FIRST-LAST")
    options = parser.parse_args()
    for program in ("pdftotext", "pdftohtml", "qpdf"):
        if not run(["which", program]).stdout:
            sys.exit(f"lines-benchmark: {program} is missing")
    corpus = sorted(glob.glob(os.path.join(options.corpus, "[0-9][0-9]-*.pdf"))) if options.corpus else []
    with tempfile.TemporaryDirectory(prefix="lines-benchmark-") as work:
        others = []
        for spec in options.pdfs:
            path, _, pages = spec.partition(":")
            if not pages:
                others.append(path)
                continue
            cut = os.path.join(work, f"{os.path.basename(path)[:-4]}-{pages}.pdf")
            run(["qpdf", "--empty", "--pages", path, pages, "--", cut])
            others.append(cut)
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            results = list(pool.map(lambda p: measure(options.tool, p, work), corpus + others))
    tuned = results[:len(corpus)]
    report("Tuning set", [r for r in tuned if int(r[0][:2]) % HELD_OUT_EVERY])
    report("Held out (never tuned on)", [r for r in tuned if int(r[0][:2]) % HELD_OUT_EVERY == 0])
    report("Other Debian PDFs", results[len(corpus):])


if __name__ == "__main__":
    main()
