#include "layout/combining_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

std::vector<std::u16string> Texts(const PDFObjectDomain& d) {
  std::vector<std::u16string> out;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (o && !o->deleted && o->GetType() == kTypeTextRun) out.push_back(static_cast<const PDFTextRun*>(o)->text);
  }
  return out;
}

// Two letters side by side on baseline 2000, each 120 wide at 240 twips:
// the left one from 1000, the right one from 1120. A mark is drawn at x on
// baseline y, in the content stream's order given by `at` (0 before both
// letters, 1 between them, 2 after both).
TEST(AttachCombiningMarks, AMarkJoinsTheLetterItIsDrawnOn) {
  const char16_t kBa = 0x0628, kRa = 0x0631, kFatha = 0x064E, kShadda = 0x0651;
  const struct {
    const char* name;
    std::u16string left, right, marks;
    int x, y, at;
    std::vector<std::u16string> texts;
  } cases[] = {
      // A right-to-left shaper writes a letter's marks before it, whose
      // origin may lie a little short of that letter's ink.
      {"before its letter, in the shaper's order", {kBa}, {kRa}, {kFatha}, 1117, 1900, 1, {{kBa}, {kRa, kFatha}}},
      {"two marks before one letter keep their order", {kBa}, {kRa}, {kShadda, kFatha}, 1117, 1900, 1,
       {{kBa}, {kRa, kShadda, kFatha}}},
      // A left-to-right shaper writes them after their letter.
      {"after its letter, left to right", u"e", u"x", u"\u0301", 1030, 1950, 1, {u"e\u0301", u"x"}},
      {"drawn apart, by its place over the ink", {kBa}, {kRa}, {kFatha}, 1030, 1900, 2, {{kBa, kFatha}, {kRa}}},
      {"more than an em above any letter", {kBa}, {kRa}, {kFatha}, 1030, 1700, 2, {{kBa}, {kRa}, {kFatha}}},
      {"beside the letters, over no ink", {kBa}, {kRa}, {kFatha}, 1500, 1900, 2, {{kBa}, {kRa}, {kFatha}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    auto mark = [&] {
      for (char16_t m : c.marks) b.AddRun(std::u16string(1, m), c.x, c.y);
    };
    if (c.at == 0) mark();
    b.AddRun(c.left, 1000, 2000);
    if (c.at == 1) mark();
    b.AddRun(c.right, 1120, 2000);
    if (c.at == 2) mark();
    const int moved = layout::AttachCombiningMarks(b.Page());
    EXPECT_EQ(Texts(b.Page()), c.texts);
    EXPECT_EQ(moved, c.texts.size() == 2 ? static_cast<int>(c.marks.size()) : 0);
  }
}

// A shaper that writes right-to-left text in reading order draws each mark
// after its letter, the letters from right to left. Neither the mark that
// only its own letter could carry nor the one between two letters that both
// could, nor one linked to its letter in the stream, goes to the next letter.
TEST(AttachCombiningMarks, MarksDrawnAfterTheirLettersStayWithThem) {
  const char16_t kBa = 0x0628, kRa = 0x0631, kTatweel = 0x0640, kFatha = 0x064E, kKasra = 0x0650,
                 kDamma = 0x064F;
  PageBuilder b;
  PDFTextRun* ra = b.AddRun({kRa}, 1120, 2000);
  b.AddRun({kFatha}, 1100, 1900);  // between the two letters, over both
  PDFTextRun* ba = b.AddRun({kBa}, 1000, 2000);
  b.AddRun({kKasra}, 990, 2100);  // the word's last mark: no letter after it
  PDFTextRun* tatweel = b.AddRun({kTatweel}, 3000, 2000);
  PDFTextRun* damma = b.AddRun({kDamma}, 2990, 1900);
  tatweel->LinkNext(damma);  // a parenthesis after it, on the line
  PDFTextRun* close = b.AddRun(u")", 3120, 2000);
  damma->LinkNext(close);
  EXPECT_EQ(layout::AttachCombiningMarks(b.Page()), 3);
  EXPECT_EQ(ra->text, (std::u16string{kRa, kFatha}));
  EXPECT_EQ(ba->text, (std::u16string{kBa, kKasra}));
  EXPECT_EQ(tatweel->text, (std::u16string{kTatweel, kDamma}));
  EXPECT_EQ(tatweel->NextRun(), close);
}

// A run of several letters takes the mark after the letter it lies over,
// and after the marks that letter already has.
TEST(AttachCombiningMarks, AMarkGoesAfterItsLetterInsideALongerRun) {
  PageBuilder b;
  PDFTextRun* word = b.AddRun(u"ab\u0301c", 1000, 2000);
  b.AddRun(u"\u0300", 1130, 1950);  // over the b, which spans 1120 to 1240
  EXPECT_EQ(layout::AttachCombiningMarks(b.Page()), 1);
  EXPECT_EQ(word->text, u"ab\u0301\u0300c");
}

}  // namespace
