"""Tests of tools/ocr-bench.py: the common-subsequence count, the split of our
text into pages, and the share of a page the book holds as pictures."""

import importlib.machinery
import importlib.util
import os
import random
import shutil
import sys
import tempfile
import unittest

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../tools/ocr-bench.py")
_loader = importlib.machinery.SourceFileLoader("ocr_bench", TOOL)
_spec = importlib.util.spec_from_loader("ocr_bench", _loader)
bench = importlib.util.module_from_spec(_spec)
_loader.exec_module(bench)


def naive_lcs(a, b):
    row = [0] * (len(b) + 1)
    for ca in a:
        prev = 0
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], prev + 1 if ca == cb else max(row[j], row[j - 1])
    return row[-1]


class Lcs(unittest.TestCase):
    def test_agrees_with_the_table(self):
        rng = random.Random(7)
        cases = [("", "abc"), ("abc", ""), ("abc", "abc"), ("abcbdab", "bdcaba"), ("aaaa", "aa")]
        cases += [("".join(rng.choice("abc ") for _ in range(rng.randint(0, 120))),
                   "".join(rng.choice("abcd") for _ in range(rng.randint(0, 120)))) for _ in range(200)]
        for a, b in cases:
            self.assertEqual(bench.lcs(a, b), naive_lcs(a, b), (a, b))


class Pages(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        for sub in ("truth", "ours", "book", "book/p1.pict"):
            os.makedirs(os.path.join(self.work, sub))
        with open(os.path.join(self.work, "pages.tsv"), "w", encoding="utf-8") as f:
            f.write("id\theld_out\n" + "p1\tno\n" + "p2\tyes\n")

    def tearDown(self):
        shutil.rmtree(self.work)

    def write(self, path, text, encoding="utf-8"):
        with open(os.path.join(self.work, path), "w", encoding=encoding, newline="") as f:
            f.write(text)

    def test_split_at_bare_blank_lines_only(self):
        # Windows-1252, CR LF lines: a blank line inside a page is CR LF CR LF.
        self.write("ours.raw", "first\r\n\r\npara \x93q\x94\n\nsecond\r\n", encoding="latin-1")
        bench.split(os.path.join(self.work, "ours.raw"), self.work)
        with open(os.path.join(self.work, "ours", "p1.txt"), encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), "first\r\n\r\npara \u201cq\u201d")
        with open(os.path.join(self.work, "ours", "p2.txt"), encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), "second\r\n")

    def test_pictures_read_in_their_places(self):
        truth = "The quick brown fox jumps over the lazy dog."
        self.write("truth/p1.txt", truth)
        # The book holds the middle as a picture, which reads "brown fox jumps".
        self.write("book/p1.places", "The quick\n\x00\nover the lazy dog.")
        self.write("book/p1.pict/001.txt", "brown fox jumps")
        f = bench.page_figures(self.work, {"id": "p1"})
        self.assertEqual(f["pictures"], 1)
        self.assertAlmostEqual(f["pict_share"] + f["text_share"], 1.0)
        self.assertAlmostEqual(f["pict_share"], len(" brown fox jumps") / len(truth), places=2)
        self.assertIsNone(f["tess"])  # no tesseract text: that road is shown as not run


if __name__ == "__main__":
    unittest.main()
