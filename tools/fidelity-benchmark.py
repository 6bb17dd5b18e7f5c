#!/usr/bin/env python3
"""How much of each development-corpus PDF every output format keeps.

For each PDF of tools/make-dev-corpus.sh: the share of pdftotext's letters and
digits that each output holds in the same order (EPUB; Mobi read by calibre;
.doc and .rtf as LibreOffice shows them and as its text export gives them;
.txt; .html; the .xls's cell text as LibreOffice reads it), the
share of the book's table text that the .xls's cells hold, the
tables the book holds against those counted on the pages by eye
(tools/dev-corpus/tables.tsv), the cells found right in the tables whose cell
texts were written down by eye (tools/dev-corpus/cells/), and epubcheck's
verdict. Every third file of the list is kept out of tuning and reported
apart. Normally run through tools/fidelity-benchmark.sh.

A last column, txt-rows, is a diagnostic of the judge: pdftotext reads a
table's cells column by column, a card's descriptions apart from their
code. It takes the .txt page by page against whichever of pdftotext and
pdftotext -layout (which reads a table row by row) holds more of it in
order. It is blind to a page read across its columns, which -layout reads
across too; the txt column stays the measure.

  tools/fidelity-benchmark.py --tool PDFMODEL-TOOL --corpus DIR [--jobs N] [NAME...]
"""
import argparse
import concurrent.futures
import glob
import html
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("text_share", os.path.join(HERE, "text-share.py"))
text_share = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(text_share)
letters, shared_in_order, book_text = text_share.letters, text_share.shared_in_order, text_share.book_text

FORMATS = ("epub", "mobi", "doc", "rtf", "txt", "html", "xls")
# The columns: .doc and .rtf as LibreOffice shows them (its PDF of them, read
# by pdftotext) and as its plain-text export gives them, which leaves out
# frames and page-positioned tables.
COLUMNS = ("epub", "mobi", "doc", "rtf", "doc-t", "rtf-t", "txt", "html", "xls")
HELD_OUT_EVERY = 3  # the 3rd, 6th, 9th ... file of the list is never looked at while tuning


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace", **kw)


def share(reference, text):
    return shared_in_order(reference, letters(text)) / max(1, len(reference))


def pages(text):
    """A text's pages, cut at its form feeds (pdftotext ends every page with one)."""
    parts = text.split("\f")
    while len(parts) > 1 and not parts[-1].strip():
        parts.pop()
    return parts


def rows_share(raw, layout, text):
    """The share of pdftotext's letters that the text holds in order, each page
    judged against pdftotext or pdftotext -layout, whichever holds more of it;
    None when the pages do not pair up."""
    raw_pages, layout_pages, text_pages = pages(raw), pages(layout), pages(text)
    if not len(raw_pages) == len(layout_pages) == len(text_pages):
        return None
    total = lost = 0
    for r, l, t in zip(raw_pages, layout_pages, text_pages):
        r, l, t = letters(r), letters(l), letters(t)
        total += len(r)
        lost += min(len(r) - shared_in_order(r, t), len(l) - shared_in_order(l, t))
    return 1 - lost / total if total else None


def html_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        body = f.read().split("<body", 1)[-1]
    body = re.sub(r"<(script|style)\b.*?</\1>", " ", body, flags=re.S | re.I)
    return html.unescape(re.sub(r"<[^>]*>", " ", body))


# The EPUB writer sets a line with a dot leader (a contents entry and its page
# number) as a borderless one-row table; it is no table of the page.
LEADER_TABLE = '<table border="0" width="100%" cellpadding="0" cellspacing="0">'


# Tags inside a line of text: a change of font or a link between two letters
# parts no words, so they leave no space behind (a paragraph or a break does).
INLINE_TAG = re.compile(r"</?(span|a|b|i|u|s|em|strong|sub|sup|small|big|font|code|tt)\b[^>]*>", re.I)


def cell_text(cell):
    return norm(html.unescape(re.sub(r"<[^>]*>", " ", INLINE_TAG.sub("", cell))))


def book_tables(epub):
    """The book's tables, each a list of rows of cell texts, in spine order;
    dot-leader lines are left out."""
    tables = []
    with zipfile.ZipFile(epub) as z:
        for name in sorted(n for n in z.namelist() if n.endswith((".xhtml", ".html"))):
            xhtml = z.read(name).decode("utf-8", "replace")
            for table in re.findall(r"<table\b.*?</table>", xhtml, flags=re.S):
                if table.startswith(LEADER_TABLE):
                    continue
                rows = []
                for row in re.findall(r"<tr\b.*?</tr>", table, flags=re.S):
                    cells = re.findall(r"<t[dh]\b[^>]*>(.*?)</t[dh]>", row, flags=re.S)
                    rows.append([cell_text(c) for c in cells])
                tables.append(rows)
    return tables


def norm(text):
    return " ".join(text.split())


def table_share(tables, text):
    """The share of the letters of the book's tables that a text holds, each
    table in order on its own (tables side by side share a sheet's rows);
    None for a book without tables."""
    held = letters(text)
    parts = [letters(" ".join(c for row in t for c in row)) for t in tables]
    total = sum(len(p) for p in parts)
    return sum(shared_in_order(p, held) for p in parts if p) / total if total else None


def cells_right(truth_path, tables):
    """Cells of a table written down by eye found in the same row of one book
    table, for the book table that matches best: (right, total)."""
    with open(truth_path, encoding="utf-8") as f:
        truth = [[norm(c) for c in line.rstrip("\n").split("\t")] for line in f if line.strip() and not line.startswith("#")]
    total = sum(1 for row in truth for c in row if c)
    best = 0
    for table in tables:
        rows = [set(r) for r in table]
        right = 0
        for want in truth:
            # the book row holding most of this row's cells
            right += max((sum(1 for c in want if c and c in r) for r in rows), default=0)
        best = max(best, right)
    return best, total


def load_tables(path):
    counts = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    name, ruled, unruled = line.split("\t")[:3]
                    counts[name] = (int(ruled), int(unruled))
    return counts


def convert_all(tool, pdf, work):
    """Every format of one PDF, and the text each gives back (but .doc/.rtf)."""
    stem = os.path.join(work, os.path.basename(pdf)[:-4])
    result = {"failed": [], "without_scan_text": []}
    for fmt in FORMATS:
        out = f"{stem}.{fmt}"
        status = run([tool, "convert", pdf, out, "--threads", "1"]).returncode
        # 6: written, but the scanned pages are pictures without their text.
        if status not in (0, 6) or not os.path.exists(out):
            result["failed"].append(fmt)
        elif status == 6:
            result["without_scan_text"].append(fmt)
    if os.path.exists(f"{stem}.epub"):
        result["epub"] = book_text(f"{stem}.epub")
        check = run(["java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-jar", "/usr/share/java/epubcheck.jar", "-q", f"{stem}.epub"])
        result["epubcheck"] = "clean" if check.returncode == 0 else \
            f"{len(re.findall(r'^(ERROR|FATAL)', check.stdout + check.stderr, flags=re.M))} errors"
        result["tables"] = book_tables(f"{stem}.epub")
    if os.path.exists(f"{stem}.mobi"):
        run(["ebook-convert", f"{stem}.mobi", f"{stem}.mobi.txt"])
        result["mobi"] = read(f"{stem}.mobi.txt")
    if os.path.exists(f"{stem}.txt"):
        result["txt"] = read(f"{stem}.txt")
    if os.path.exists(f"{stem}.html"):
        result["html"] = html_text(f"{stem}.html")
    return result


def read(path):
    """A text file as UTF-8, or as UTF-16 when it starts with a byte-order
    mark (the converter's .txt is UTF-16)."""
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16", errors="replace")
    return data.decode("utf-8", errors="replace")


# Every worksheet to a CSV file of its own, in UTF-8, cells as shown. The
# workbook's cells are read by LibreOffice rather than by xls2csv: catdoc's
# 0.95 reader loses the character U+0101 (a-macron, frequent in transliterated
# Arabic) and from there on pairs the cells with the wrong shared strings, so a
# workbook holding one such letter read back with most of its cells empty or
# shifted (LibreOffice's own .xls of "hamza on w\u0101w" too).
XLS_TO_CSV = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def libreoffice_read(files, work, fmt):
    """One LibreOffice run per batch of .doc or .rtf files (to plain text,
    then to PDF) or of .xls files (every sheet to CSV)."""
    if not files:
        return
    profile = os.path.join(work, "lo-" + fmt)
    targets = ((XLS_TO_CSV, fmt + ".csv"),) if fmt == "xls" else \
        (("txt:Text (encoded):UTF8", fmt + ".txt"), ("pdf", fmt + ".pdf"))
    for target, folder in targets:
        run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", target,
             "--outdir", os.path.join(work, folder)] + files, timeout=3600)


def sheets_text(folder, base):
    """The cells of a workbook's sheets in sheet order, from LibreOffice's
    CSV files (BASE-SHEET.csv, or BASE.csv for a workbook of one sheet)."""
    def sheet_order(path):
        number = re.search(r"(\d+)\.csv$", path)
        return (int(number.group(1)) if number else 0, path)
    paths = glob.glob(os.path.join(folder, glob.escape(base) + "-*.csv"))
    paths += [p for p in [os.path.join(folder, base + ".csv")] if os.path.exists(p)]
    return "".join(read(p) for p in sorted(paths, key=sheet_order))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--jobs", type=int, default=max(1, min(6, os.cpu_count() or 1)))
    parser.add_argument("names", nargs="*", help="only these files (by name, without number)")
    options = parser.parse_args()
    for program in ("pdftotext", "ebook-convert", "soffice", "java"):
        if not shutil.which(program):
            sys.exit(f"fidelity-benchmark: {program} is missing")
    pdfs = sorted(glob.glob(os.path.join(options.corpus, "[0-9][0-9]-*.pdf")))
    if options.names:
        pdfs = [p for p in pdfs if os.path.basename(p)[3:-4] in options.names]
    if not pdfs:
        sys.exit(f"fidelity-benchmark: no corpus in {options.corpus} (run tools/make-dev-corpus.sh)")
    counts = load_tables(os.path.join(HERE, "dev-corpus", "tables.tsv"))
    with tempfile.TemporaryDirectory(prefix="fidelity-") as work:
        for sub in ("doc", "rtf", "xls", "doc.txt", "rtf.txt", "doc.pdf", "rtf.pdf", "xls.csv"):
            os.makedirs(os.path.join(work, sub))
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            raw = dict(zip(pdfs, pool.map(lambda p: run(["pdftotext", "-q", p, "-"]).stdout, pdfs)))
            laid_out = dict(zip(pdfs, pool.map(lambda p: run(["pdftotext", "-q", "-layout", p, "-"]).stdout, pdfs)))
            references = {p: letters(raw[p]) for p in pdfs}
            results = dict(zip(pdfs, pool.map(lambda p: convert_all(options.tool, p, work), pdfs)))
            for fmt in ("doc", "rtf", "xls"):
                for pdf in pdfs:
                    made = os.path.join(work, os.path.basename(pdf)[:-4] + "." + fmt)
                    if os.path.exists(made):
                        shutil.move(made, os.path.join(work, fmt))
            batches = [pool.submit(libreoffice_read, sorted(glob.glob(os.path.join(work, fmt, "*." + fmt))), work, fmt)
                       for fmt in ("doc", "rtf", "xls")]
            for b in batches:
                b.result()
        rows = []
        for pdf in pdfs:
            base = os.path.basename(pdf)[:-4]
            result = results[pdf]
            for fmt in ("doc", "rtf"):
                result[fmt + "-t"] = read(os.path.join(work, fmt + ".txt", base + ".txt"))
                shown = os.path.join(work, fmt + ".pdf", base + ".pdf")
                result[fmt] = run(["pdftotext", "-q", shown, "-"]).stdout if os.path.exists(shown) else ""
            if os.path.exists(os.path.join(work, "xls", base + ".xls")):
                result["xls"] = sheets_text(os.path.join(work, "xls.csv"), base)
            ref = references[pdf]
            shares = {column: share(ref, result.get(column, "")) for column in COLUMNS}
            name = base[3:]
            ruled, unruled = counts.get(name, (None, None))
            found = len(result.get("tables", []))
            cells = [cells_right(t, result.get("tables", []))
                     for t in sorted(glob.glob(os.path.join(HERE, "dev-corpus", "cells", name + "-*.tsv")))]
            in_cells = table_share(result.get("tables", []), result.get("xls", ""))
            by_rows = rows_share(raw[pdf], laid_out[pdf], result.get("txt", ""))
            rows.append((base, int(base[:2]) % HELD_OUT_EVERY == 0, len(ref), shares, found, ruled, unruled, cells,
                         result.get("epubcheck", "no book"), result["failed"], result["without_scan_text"], in_cells,
                         by_rows))
    report(rows)


def report(rows):
    head = (f"{'file':26} {'letters':>7} " + " ".join(f"{f:>5}" for f in COLUMNS) +
            "  tables(found/ruled+unruled)  cells  xls-tab  epubcheck  txt-rows")
    for held, title in ((False, "Tuning set"), (True, "Held out (never tuned on)")):
        part = [r for r in rows if r[1] == held]
        if not part:
            continue
        print(f"\n{title}\n{head}")
        for base, _, n, shares, found, ruled, unruled, cells, check, failed, no_scan_text, in_cells, by_rows in part:
            present = "?" if ruled is None else f"{ruled}+{unruled}"
            right = sum(c[0] for c in cells)
            total = sum(c[1] for c in cells)
            cell_text = f"{right}/{total}" if total else "-"
            line = f"{base:26} {n:7} " + " ".join(f"{shares[f]:5.3f}" for f in COLUMNS)
            line += f"  {found:>6}/{present:<18} {cell_text:>6}  {'-' if in_cells is None else f'{in_cells:.3f}':>7}  {check:9}"
            line += f"  {'-' if by_rows is None else f'{by_rows:.3f}':>8}"
            if failed:
                line += f"  (failed: {', '.join(failed)})"
            if no_scan_text:
                line += f"  (scanned pages without text: {', '.join(no_scan_text)})"
            print(line)
        means = " ".join(f"{sum(r[3][f] for r in part) / len(part):5.3f}" for f in COLUMNS)
        print(f"{'mean':26} {'':7} {means}")
        judged = [r[12] for r in part if r[12] is not None]
        if judged:
            print(f"  txt-rows (the .txt page by page against pdftotext or pdftotext -layout) mean: "
                  f"{sum(judged) / len(judged):.3f} over {len(judged)} files; below 0.97: "
                  f"{', '.join(r[0][3:] for r in part if r[12] is not None and r[12] < 0.97) or 'none'}")
        tabled = [r for r in part if r[11] is not None]
        if tabled:
            print(f"  xls-tab (the book's table text in the .xls's cells) mean: "
                  f"{sum(r[11] for r in tabled) / len(tabled):.3f} over {len(tabled)} files with tables")
        for f in COLUMNS:
            low = [r[0][3:] for r in part if r[3][f] < 0.97]
            if low:
                print(f"  {f} below 0.97: {', '.join(low)}")


if __name__ == "__main__":
    main()
