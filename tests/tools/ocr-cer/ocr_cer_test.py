"""Tests of tools/ocr-cer: normalisation, distance, and pages from text and EPUB."""

import importlib.machinery
import importlib.util
import os
import random
import subprocess
import sys
import tempfile
import unittest
import zipfile

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../tools/ocr-cer")
_loader = importlib.machinery.SourceFileLoader("ocr_cer", TOOL)
_spec = importlib.util.spec_from_loader("ocr_cer", _loader)
cer = importlib.util.module_from_spec(_spec)
_loader.exec_module(cer)


def naive_distance(a, b):
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
    return row[-1]


class Normalise(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("\u201cQuoted\u201d \u2018words\u2019", '"Quoted" \'words\''),
            ("en\u2013dash em\u2014dash minus\u2212", "en-dash em-dash minus-"),
            ("\u3008url\u3009 \u27e8arg\u27e9 \u2329x\u232a", "<url> <arg> <x>"),
            ("soft\u00adhyphen", "softhyphen"),
            ("exam-\nple", "example"),  # a word broken at the line end
            ("exam-  \r\n   ple", "example"),
            ("New-\nYork", "New- York"),  # goes on in upper case: kept
            ("1990-\n91", "1990- 91"),  # not a letter before
            ("well-known", "well-known"),
            ("  many \t\n\n spaces  ", "many spaces"),
            ("\ufb01ne \u2460", "fine 1"),  # NFKC: ligature and circled digit
            ("Case Counts", "Case Counts"),
        ]
        for raw, expected in cases:
            with self.subTest(raw=raw):
                self.assertEqual(cer.normalise(raw), expected)


class Distance(unittest.TestCase):
    def test_known_pairs(self):
        for a, b, d in [("", "", 0), ("abc", "", 3), ("", "ab", 2), ("kitten", "sitting", 3),
                        ("flaw", "lawn", 2), ("rn", "m", 2), ("same", "same", 0)]:
            with self.subTest(a=a, b=b):
                self.assertEqual(cer.levenshtein(a, b), d)
                self.assertEqual(cer.levenshtein(b, a), d)

    def test_agrees_with_the_table_on_random_text(self):
        rng = random.Random(7)
        for _ in range(60):
            a = "".join(rng.choice("abc ") for _ in range(rng.randint(0, 90)))
            b = "".join(rng.choice("abcd") for _ in range(rng.randint(0, 90)))
            self.assertEqual(cer.levenshtein(a, b), naive_distance(a, b))


def make_epub(path, chapters):
    """An EPUB whose spine lists the chapters in the order given, under names in the other order."""
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("mimetype", "application/epub+zip")
        z.writestr("META-INF/container.xml",
                   '<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container" '
                   'version="1.0"><rootfiles><rootfile full-path="OEBPS/content.opf" '
                   'media-type="application/oebps-package+xml"/></rootfiles></container>')
        items, refs = [], []
        for n, body in enumerate(chapters):
            name = f"z{len(chapters) - n}.xhtml"
            items.append(f'<item id="c{n}" href="{name}" media-type="application/xhtml+xml"/>')
            refs.append(f'<itemref idref="c{n}"/>')
            z.writestr(f"OEBPS/{name}",
                       '<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml">'
                       f"<head><title>Title text</title><style>p {{}}</style></head><body>{body}</body></html>")
        z.writestr("OEBPS/content.opf",
                   '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0">'
                   f'<manifest>{"".join(items)}</manifest><spine toc="ncx">{"".join(refs)}</spine></package>')


class Pages(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_epub_chapters_are_pages_in_spine_order(self):
        make_epub(self.path("book.epub"), ["<p>First &amp; page</p><p>two</p>", "<h1>Second</h1><p>page<br/>end</p>"])
        pages = [cer.normalise(p) for p in cer.read_pages(self.path("book.epub"))]
        self.assertEqual(pages, ["First & page two", "Second page end"])

    def test_text_pages_split_at_form_feeds(self):
        with open(self.path("a.txt"), "w", encoding="utf-8") as f:
            f.write("one\n\ftwo\n\f")
        self.assertEqual(cer.read_pages(self.path("a.txt")), ["one\n", "two\n"])

    def test_command_prints_each_page_and_the_total(self):
        with open(self.path("truth.txt"), "w", encoding="utf-8") as f:
            f.write("abcdefghij\n\fklmnopqrst\n\f")
        make_epub(self.path("read.epub"), ["<p>abcdefghiX</p>", "<p>klmnopqrst</p>"])
        out = subprocess.run([sys.executable, TOOL, self.path("truth.txt"), self.path("read.epub")],
                             capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual(out, ["page 1: CER 10.00% (1 / 10)", "page 2: CER 0.00% (0 / 10)",
                               "total: CER 5.00% (1 / 20) over 2 pages"])

    def test_a_missing_page_counts_whole_and_bad_input_fails(self):
        rows = cer.compare(["abc", "defg"], ["abc"])
        self.assertEqual(rows, [(1, 0, 3), (2, 4, 4)])
        with open(self.path("broken.epub"), "wb") as f:
            f.write(b"not a zip")
        result = subprocess.run([sys.executable, TOOL, self.path("broken.epub"), self.path("broken.epub")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot read", result.stderr)


if __name__ == "__main__":
    unittest.main()
