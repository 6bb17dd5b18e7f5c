// A numbered paragraph's leading "1." read as "I.", told by the numbered
// paragraphs of the page's other blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/list_markers.h"
#include "ocr/blocks/page_label_ones.h"
#include "ocr/language/language.h"

namespace {

class PageKit : public ocr_test::BlockKit {
 public:
  PageKit() {
    AddModelFonts();
    for (int c = 33; c < 127; ++c) document().classMap[c] = static_cast<uint16_t>(c - 33);
    for (char c = 33; c < 127; ++c) Model(0, c).narrowChar = static_cast<uint8_t>(c);
    ocr::AddEnglishLanguage(document());
  }
  // One text region per entry, one line per string of it, numbered as the
  // block analysis numbers them. An 'I' or 'l' also reads as '1' unless the
  // line marks it with '!' instead.
  void AddRegions(const std::vector<std::vector<std::string>>& regions) {
    for (size_t i = 0; i < regions.size(); ++i) {
      ocr::PageRegion& r = i == 0 ? region() : *region().page->AddRegion();
      r.kind = ocr::kRegionText;
      r.fontModel = &Font(0);
      for (const std::string& text : regions[i]) AddLine(r, text);
      ocr::DetectListMarkers(r);
    }
  }
  // The codes of the first line of region `i`.
  std::string Read(size_t i) {
    std::string out;
    for (const ocr::CharRecord& r : region().page->regions[i]->lines[0].characters)
      out += r.kind == ocr::kCharSpace ? ' ' : static_cast<char>(r.code);
    return out;
  }

 private:
  void AddLine(ocr::PageRegion& r, const std::string& text) {
    r.lines.emplace_back();
    double x = 0;
    for (char c : text) {
      x += 10;
      if (c == ' ') {
        r.lines.back().characters.emplace_back(ocr::kCharSpace);
        continue;
      }
      ocr::CharRecord record(ocr::kCharRecognised);
      ocr::CharHypothesis h;
      ocr::GlyphMatch g;
      g.model = &Model(0, c == '!' ? 'I' : c);
      g.box = ocr::ORectD{80, x, x + 8, 100};
      h.glyphMatches.push_back(g);
      record.hypotheses.push_back(h);
      if (c == 'I' || c == 'l') {
        h.glyphMatches[0].model = &Model(0, '1');
        record.hypotheses.push_back(h);
      }
      record.code = static_cast<char16_t>(g.model->code);
      r.lines.back().characters.push_back(record);
    }
  }
};

TEST(PageLabelOnes, TheNumbersOfThePageTellALeadingOne) {
  const struct {
    std::vector<std::vector<std::string>> regions;  // each paragraph its own block
    size_t at;                                      // the region in doubt
    const char* expected;                           // its first line afterwards
  } cases[] = {
      {{{"0. This License"}, {"I. You may copy"}, {"2. You may modify"}}, 1, "1. You may copy"},
      {{{"10. If you wish"}, {"II. BECAUSE THE"}, {"12. IN NO EVENT"}}, 1, "11. BECAUSE THE"},
      {{{"I. Source Code."}, {"2. Basic Permissions."}}, 0, "1. Source Code."},
      {{{"0. Definitions"}, {"l. Scope"}, {"2. Terms"}}, 1, "1. Scope"},
      {{{"I. Definitions"}, {"1.1. Terms"}}, 0, "1. Definitions"},  // a first sub-item follows
      // Roman numerals and letters stay.
      {{{"I. Introduction"}, {"II. Scope"}, {"III. Terms"}}, 0, "I. Introduction"},
      {{{"I. Introduction"}, {"II. Scope"}, {"III. Terms"}}, 1, "II. Scope"},
      {{{"I. Introduction"}, {"1. First", "2. Second"}, {"II. Methods"}}, 0, "I. Introduction"},
      {{{"I. Introduction"}, {"5. Other"}}, 0, "I. Introduction"},  // no number next to it
      {{{"H. Eighth"}, {"I. Ninth"}, {"2. Two"}}, 1, "I. Ninth"},
      {{{"I. Introduction"}, {"2. Scope"}, {"IV. Terms"}}, 0, "I. Introduction"},
      // Only an I that also reads as '1' moves.
      {{{"0. This License"}, {"!. You may copy"}, {"2. You may modify"}}, 1, "I. You may copy"},
  };
  for (const auto& c : cases) {
    PageKit kit;
    kit.AddRegions(c.regions);
    EXPECT_EQ(ocr::ResolvePageLabelOnes(*kit.region().page), 0);
    EXPECT_EQ(kit.Read(c.at), c.expected) << c.regions[c.at][0];
  }
}

TEST(PageLabelOnes, TheMendedLabelIsNumberedAsADigit) {
  PageKit kit;
  kit.AddRegions({{"0. This License"}, {"I. You may copy"}, {"2. You may modify"}});
  ocr::ResolvePageLabelOnes(*kit.region().page);
  const ocr::TextLine& line = kit.region().page->regions[1]->lines[0];
  EXPECT_EQ(line.numbering.kind, 2);  // arabic
  EXPECT_EQ(line.numbering.numbers, std::vector<int32_t>{1});
  EXPECT_EQ(line.numberingValue, 3);  // "1." and the space after it
}

}  // namespace
