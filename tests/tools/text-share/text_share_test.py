"""Tests of tools/text-share.py's letter count: texts Unicode holds equal
count alike, so a right text is not scored down for how the reference
happens to spell it."""

import importlib.machinery
import importlib.util
import os
import sys
import unittest

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../tools/text-share.py")
_loader = importlib.machinery.SourceFileLoader("text_share", TOOL)
_spec = importlib.util.spec_from_loader("text_share", _loader)
share = importlib.util.module_from_spec(_spec)
_loader.exec_module(share)


class Letters(unittest.TestCase):
    def test_equal_spellings_count_alike(self):
        cases = [
            # an accent composed or given after its letter
            ("w\u0101w", "wa\u0304w"),
            # shadda and fatha in either order (the canonical one puts fatha first)
            ("\u0631\u064e\u0651", "\u0631\u0651\u064e"),
            # contextual presentation forms and the plain letters: beh, kasra, seen, meem
            ("\u0628\u0650\u0633\u0645", "\ufe91\u0650\ufeb4\ufee2"),
            # the lam-alef ligature is lam then alef
            ("\u0644\u0627", "\ufefb"),
            # the fi ligature
            ("fi", "\ufb01"),
        ]
        for plain, other in cases:
            self.assertEqual(share.letters(plain), share.letters(other), (plain, other))

    def test_what_is_not_counted(self):
        # punctuation, spaces, and the ornate parentheses around a verse
        # number stay what they were (the parentheses count as before)
        self.assertEqual(share.letters("a, b-c (1)"), "abc1")
        self.assertEqual(share.letters("\ufd3f\u0661\ufd3e"), "\ufd3f\u0661\ufd3e")


if __name__ == "__main__":
    unittest.main()
