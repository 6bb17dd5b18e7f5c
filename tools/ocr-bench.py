#!/usr/bin/env python3
"""The pieces of tools/ocr-benchmark.sh that are not running programs.

    ocr-bench.py pages WORK ARG...      page images and truths of a set
    ocr-bench.py split RAW WORK         our text output, one file a page
    ocr-bench.py book EPUB WORK ID      the book's text, and its pictures' places
    ocr-bench.py report WORK            the tables

An ARG is a development set folder (tools/make-dev-scans.sh: index.tsv and
pages/) or a scanned PDF with its truth beside it (SCAN.txt, pages ending in
form feeds, as tools/make-scans.sh writes), whose pages then have no face or
degradation. `pages` writes WORK/pages.tsv (the index's columns, the image
and its resolution) and WORK/img/ID.png, WORK/truth/ID.txt; a one-page scan's PDF is named
in pages.tsv too, for the converter.
"""
import csv
import glob
import importlib.machinery
import os
import re
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ocr_cer = importlib.machinery.SourceFileLoader("ocr_cer", os.path.join(HERE, "ocr-cer")).load_module()
# The longest common subsequence, bit-parallel, as tools/text-share.py counts it.
lcs = importlib.machinery.SourceFileLoader("text_share", os.path.join(HERE, "text-share.py")).load_module().shared_in_order

COLUMNS = ["id", "source", "producer", "face", "page", "degradation", "dpi", "angle", "quality", "held_out"]


def set_png_resolution(path, x_ppi, y_ppi):
    """pdfimages writes 72 dpi into every PNG; a reader that believes it
    misjudges the size of the print."""
    with open(path, "rb") as f:
        data = f.read()
    chunks, at = [], 8
    while at < len(data):
        n = struct.unpack(">I", data[at:at + 4])[0]
        chunks.append(data[at:at + 12 + n])
        at += 12 + n
    body = struct.pack(">IIB", round(x_ppi / 0.0254), round(y_ppi / 0.0254), 1)
    phys = struct.pack(">I", 9) + b"pHYs" + body + struct.pack(">I", zlib.crc32(b"pHYs" + body))
    chunks = [c for c in chunks if c[4:8] != b"pHYs"]
    with open(path, "wb") as f:
        f.write(data[:8] + chunks[0] + phys + b"".join(chunks[1:]))


def extract_images(scan, folder, prefix):
    """One image a page, as the scans are made: [(png, ppi)] in page order."""
    subprocess.run(["pdfimages", "-png", scan, os.path.join(folder, prefix)], check=True)
    listing = subprocess.run(["pdfimages", "-list", scan], check=True, capture_output=True, text=True).stdout
    ppi = [(float(f[12]), float(f[13])) for f in (line.split() for line in listing.splitlines()[2:]) if len(f) > 13]
    images = sorted(glob.glob(os.path.join(folder, prefix + "-*.png")))
    if len(images) != len(ppi):
        sys.exit(f"ocr-benchmark: {scan} has {len(images)} images but lists {len(ppi)}")
    for path, (x, y) in zip(images, ppi):
        set_png_resolution(path, x, y)
    return [(path, round(x)) for path, (x, y) in zip(images, ppi)]


def pages(work, args):
    img, truth = os.path.join(work, "img"), os.path.join(work, "truth")
    os.makedirs(img, exist_ok=True)
    os.makedirs(truth, exist_ok=True)
    rows = []
    for arg in args:
        if os.path.isdir(arg):
            with open(os.path.join(arg, "index.tsv"), encoding="utf-8") as f:
                for row in csv.DictReader(f, delimiter="\t"):
                    scan = os.path.join(arg, "pages", row["id"] + ".pdf")
                    truths = ocr_cer.read_pages(os.path.join(arg, "pages", row["id"] + ".txt"))
                    rows.append((row, scan, truths))
        else:
            name = os.path.splitext(os.path.basename(arg))[0]
            truths = ocr_cer.read_pages(os.path.splitext(arg)[0] + ".txt")
            rows.append(({"id": name, "source": name}, arg, truths))
    out = []
    for row, scan, truths in rows:
        images = extract_images(scan, img, row["id"])
        if len(images) != len(truths):
            sys.exit(f"ocr-benchmark: {scan} has {len(images)} pages and {len(truths)} pages of truth")
        for n, ((path, ppi), text) in enumerate(zip(images, truths), 1):
            page = dict(row)
            if len(images) > 1:
                page["id"] = f"{row['id']}-p{n}"
                page["page"] = str(n)
            final = os.path.join(img, page["id"] + ".png")
            os.replace(path, final)
            with open(os.path.join(truth, page["id"] + ".txt"), "w", encoding="utf-8") as f:
                f.write(text)
            # A one-page scan goes to the converter as it is; a page of a longer
            # one is wrapped anew from its image.
            page.update(image=final, ppi=str(ppi), scan=os.path.abspath(scan) if len(images) == 1 else "-")
            out.append(page)
    with open(os.path.join(work, "pages.tsv"), "w", encoding="utf-8", newline="") as f:
        writer = csv.DictWriter(f, COLUMNS + ["image", "ppi", "scan"], delimiter="\t", restval="-", lineterminator="\n")
        writer.writeheader()
        writer.writerows(out)


def read_pages_tsv(work):
    with open(os.path.join(work, "pages.tsv"), encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def split(raw, work):
    """The text creator writes Windows-1252, lines ending in CR LF, and pages
    joined by a bare blank line (a page it could not read is empty)."""
    with open(raw, encoding="cp1252", errors="replace", newline="") as f:
        text = f.read()
    texts = [p.replace("\0", "\r\n") for p in text.replace("\r\n", "\0").split("\n\n")]
    ids = [p["id"] for p in read_pages_tsv(work)]
    if len(texts) != len(ids):
        sys.exit(f"ocr-benchmark: our output has {len(texts)} pages for {len(ids)} images")
    os.makedirs(os.path.join(work, "ours"), exist_ok=True)
    for page_id, page_text in zip(ids, texts):
        with open(os.path.join(work, "ours", page_id + ".txt"), "w", encoding="utf-8") as f:
            f.write(page_text)


class _BookText(ocr_cer._ChapterText):
    """A chapter's text with a marker where each picture stands."""

    def __init__(self, chapter):
        super().__init__()
        self.chapter = chapter
        self.pictures = []

    def handle_starttag(self, tag, attrs):
        if tag == "img" and not self.skipping:
            src = dict(attrs).get("src", "")
            self.pictures.append(os.path.normpath(os.path.join(os.path.dirname(self.chapter), src)))
            self.parts.append("\n\x00\n")
        super().handle_starttag(tag, attrs)

    handle_startendtag = handle_starttag


def book(epub, work, page_id):
    """Writes WORK/book/ID.txt (the book's text) and WORK/book/ID.pict/N.png,
    the pictures in reading order, with ID.places: the text with a NUL where
    each picture stands."""
    import xml.etree.ElementTree as ET
    import zipfile
    import posixpath
    folder = os.path.join(work, "book")
    pictures = os.path.join(folder, page_id + ".pict")
    os.makedirs(pictures, exist_ok=True)
    parts = []
    with zipfile.ZipFile(epub) as z:
        container = ET.fromstring(z.read("META-INF/container.xml"))
        rootfile = next(e for e in container.iter() if e.tag.endswith("rootfile")).get("full-path")
        package = ET.fromstring(z.read(rootfile))
        base = posixpath.dirname(rootfile)
        manifest = {i.get("id"): i.get("href") for i in package.iter() if i.tag.endswith("}item")}
        count = 0
        for ref in package.iter():
            if not ref.tag.endswith("}itemref") or ref.get("idref") not in manifest:
                continue
            name = posixpath.normpath(posixpath.join(base, manifest[ref.get("idref")].split("#")[0]))
            parser = _BookText(name)
            parser.feed(z.read(name).decode("utf-8", errors="replace"))
            parser.close()
            parts.append("".join(parser.parts))
            for picture in parser.pictures:
                count += 1
                ext = os.path.splitext(picture)[1]
                with open(os.path.join(pictures, f"{count:03d}{ext}"), "wb") as f:
                    f.write(z.read(picture))
    places = "\n".join(parts)
    with open(os.path.join(folder, page_id + ".places"), "w", encoding="utf-8") as f:
        f.write(places)
    with open(os.path.join(folder, page_id + ".txt"), "w", encoding="utf-8") as f:
        f.write(places.replace("\x00", ""))


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return None


def page_figures(work, page):
    """Distances and shares of one page; None where that road did not run."""
    ref = ocr_cer.normalise(read_text(os.path.join(work, "truth", page["id"] + ".txt")))
    result = {"chars": len(ref)}
    for road in ("ours", "tess", "book"):
        text = read_text(os.path.join(work, road, page["id"] + ".txt"))
        result[road] = None if text is None else ocr_cer.levenshtein(ref, ocr_cer.normalise(text))
    places = read_text(os.path.join(work, "book", page["id"] + ".places"))
    result["text_share"] = result["pict_share"] = None
    result["pictures"] = 0
    if places is not None and ref:
        readings = sorted(glob.glob(os.path.join(work, "book", page["id"] + ".pict", "*.txt")))
        result["pictures"] = places.count("\x00")
        pieces = places.split("\x00")
        filled = pieces[0]
        for n, piece in enumerate(pieces[1:]):
            filled += (read_text(readings[n]) if n < len(readings) else "") + piece
        as_text = lcs(ref, ocr_cer.normalise(places.replace("\x00", " ")))
        with_pictures = lcs(ref, ocr_cer.normalise(filled))
        result["text_share"] = as_text / len(ref)
        result["pict_share"] = max(0, with_pictures - as_text) / len(ref)
    return result


def times(work):
    """WORK/times.tsv: rows of name, wall seconds, processor seconds, pages."""
    out = {}
    path = os.path.join(work, "times.tsv")
    if os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            name, wall, cpu, n = line.split("\t")
            out[name] = (float(wall), float(cpu), int(n))
    return out


def cer(dist, chars):
    return "-" if dist is None else f"{ocr_cer.rate(dist, chars):6.2f}"


def group_line(label, rows):
    chars = sum(r["chars"] for r in rows)
    cells = [f"{label:<22}", f"{len(rows):3d}", f"{chars:7d}"]
    for road in ("ours", "tess", "book"):
        have = [r for r in rows if r[road] is not None]
        cells.append(cer(sum(r[road] for r in have), sum(r["chars"] for r in have)) if have else "     -")
    shared = [r for r in rows if r["pict_share"] is not None and r["chars"]]
    if shared:
        total = sum(r["chars"] for r in shared)
        cells.append(f"{100 * sum(r['text_share'] * r['chars'] for r in shared) / total:6.2f}")
        cells.append(f"{100 * sum(r['pict_share'] * r['chars'] for r in shared) / total:6.2f}")
    else:
        cells += ["     -", "     -"]
    return "  ".join(cells)


HEADER = f"{'':<22}  {'pp':>3}  {'chars':>7}  {'ours%':>6}  {'tess%':>6}  {'book%':>6}  {'text%':>6}  {'pict%':>6}"


def report(work):
    page_rows = read_pages_tsv(work)
    figures = []
    for page in page_rows:
        f = page_figures(work, page)
        f.update(page)
        figures.append(f)
    tuning = [f for f in figures if f.get("held_out") != "yes"]
    held = [f for f in figures if f.get("held_out") == "yes"]

    print("CER in % (tools/ocr-cer's): ours = the plug-in's text, tess = tesseract, book = the EPUB's text;")
    print("text% = share of the truth's characters the book holds as text (longest common subsequence),")
    print("pict% = the further share found when the book's pictures are read by tesseract in their places.")
    print()
    print("Pages of the tuning set (held-out pages are only counted in the totals):")
    print(f"{'id':<26} {'face':<15} {'degradation':<8} {'dpi':>3} {'angle':>5}  {'chars':>5}  "
          f"{'ours%':>6}  {'tess%':>6}  {'book%':>6}  {'text%':>6}  {'pict%':>6}  pictures")
    for f in tuning:
        share = lambda v: "     -" if v is None else f"{100 * v:6.2f}"
        print(f"{f['id']:<26} {f.get('face', '-'):<15} {f.get('degradation', '-'):<8} {f.get('dpi', '-'):>3} "
              f"{f.get('angle', '-'):>5}  {f['chars']:5d}  {cer(f['ours'], f['chars'])}  {cer(f['tess'], f['chars'])}  "
              f"{cer(f['book'], f['chars'])}  {share(f['text_share'])}  {share(f['pict_share'])}  {f['pictures']}")
    print()
    for title, rows in (("Tuning set", tuning), ("Held-out set", held)):
        if not rows:
            continue
        print(f"{title}:")
        print(HEADER)
        print(group_line("all", rows))
        for key in ("degradation", "face", "dpi", "source"):
            values = sorted({r.get(key, "-") for r in rows}, key=lambda v: (len(v), v) if key == "dpi" else v)
            if len(values) < 2:
                continue
            for value in values:
                print(group_line(f"{key} {value}", [r for r in rows if r.get(key, "-") == value]))
        print()
    print("Whole set:")
    print(HEADER)
    print(group_line("all", figures))
    print()

    t = times(work)
    if t:
        print("Speed (wall clock; processor time = user + system of every process of the run):")
        print(f"{'run':<30} {'pages':>5} {'wall s':>8} {'pages/s':>8} {'cpu s/page':>10}")
        for name, (wall, cpu, n) in t.items():
            print(f"{name:<30} {n:5d} {wall:8.1f} {n / wall if wall else 0:8.3f} {cpu / n if n else 0:10.2f}")
        for cores in ("all", "2"):
            ours, tess = t.get(f"ours, {cores} cores"), t.get(f"tesseract, {cores} cores")
            if ours and tess and ours[0] and tess[0]:
                print(f"ours / tesseract pages per second on {cores} cores: {tess[0] / ours[0]:.2f}; "
                      f"processor time per page: {ours[1] / tess[1]:.2f}")
    stages = os.path.join(work, "stages.txt")
    if os.path.exists(stages):
        print(open(stages, encoding="utf-8").read().rstrip())


def main(argv):
    if len(argv) >= 4 and argv[1] == "pages":
        pages(argv[2], argv[3:])
    elif len(argv) == 4 and argv[1] == "split":
        split(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "book":
        book(argv[2], argv[3], argv[4])
    elif len(argv) == 3 and argv[1] == "report":
        report(argv[2])
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
