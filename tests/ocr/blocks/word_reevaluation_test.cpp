// Words read again as wholes: which runs the search is asked about, what
// it chose is written back, and elements left without a glyph go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/word_reevaluation.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"

namespace {

using ocr_test::BlockKit;

// An element's first reading: ' ' for none, '?' for one without a glyph.
char Code(const ocr::CharRecord& r) {
  if (r.hypotheses.empty()) return ' ';
  const auto& matches = r.hypotheses[0].glyphMatches;
  return matches.empty() ? '?' : static_cast<char>(matches[0].model->code);
}

// Every element reads its letter first and 'x' second.
class WordsKit : public BlockKit {
 public:
  WordsKit() { AddModelFonts(); }
  void AddLine(const std::string& text) {
    region().lines.emplace_back();
    double x = 0;
    for (char c : text) {
      if (c == ' ') {
        region().lines.back().characters.emplace_back(ocr::kCharSpace);
      } else {
        ocr::CharRecord& r = Add({&Model(0, c), ocr::ORectD{80, x, x + 8, 100}});
        r.hypotheses.push_back(r.hypotheses[0]);
        r.hypotheses[1].glyphMatches[0].model = &Model(0, 'x');
      }
      x += 10;
    }
  }
  // The first reading of every element, lines separated by '|'.
  std::string Text() {
    std::string out;
    for (const ocr::TextLine& line : region().lines) {
      if (!out.empty()) out += '|';
      for (const ocr::CharRecord& r : line.characters) out += Code(r);
    }
    return out;
  }
};

// A search that records each run and reads the runs in `words` (their
// first readings), putting the second reading first in runs in `swap`.
struct Search {
  std::vector<std::string> words, swap, asked;
  ocr::WordSearch Get() {
    return [this](ocr::CharRecord* first, ocr::CharRecord* last, bool) {
      std::string run;
      for (ocr::CharRecord* r = first; r != last; ++r) run += Code(*r);
      asked.push_back(run);
      for (const std::string& s : swap)
        if (s == run)
          for (ocr::CharRecord* r = first; r != last; ++r) std::swap(r->hypotheses[0], r->hypotheses[1]);
      for (const std::string& w : words)
        if (w == run) return true;
      return false;
    };
  }
};

TEST(WordReevaluation, WordsAreSearchedAndTheChoiceWrittenBack) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> words, swap;
    std::vector<std::string> asked;
    const char* text;
  } cases[] = {
      {{"ab cd"}, {}, {"cd"}, {"ab", "cd"}, "ab xx"},
      // A hyphenated word is one run over both lines and written back to both.
      {{"ab-", "cd e"}, {}, {"ab-cd"}, {"ab-cd", "cd", "e"}, "xxx|xx e"},
      // When the whole does not read but its last line does, that part is kept.
      {{"ab-", "cd"}, {"cd"}, {"cd"}, {"ab-cd", "cd"}, "ab-|xx"},
      // On the block's last line a final hyphen ends the word.
      {{"ab-"}, {}, {}, {"ab-"}, "ab-"},
  };
  for (const auto& c : cases) {
    WordsKit kit;
    for (const std::string& line : c.lines) kit.AddLine(line);
    Search search{c.words, c.swap, {}};
    EXPECT_EQ(ocr::ReevaluateWords(kit.region(), search.Get()), 0);
    EXPECT_EQ(search.asked, c.asked) << c.lines[0];
    EXPECT_EQ(kit.Text(), c.text) << c.lines[0];
  }
}

// The initial glyph stands first on its line; when the word only reads
// without it, a space goes between them.
TEST(WordReevaluation, LargeInitialGlyphIsSetApartWhenTheRestReads) {
  for (const bool rest : {true, false}) {
    WordsKit kit;
    kit.AddLine("Tne");
    kit.region().firstLineIndex = 0;
    kit.region().dropCapFlag = 1;
    Search search{rest ? std::vector<std::string>{"ne"} : std::vector<std::string>{}, {}, {}};
    ocr::ReevaluateWords(kit.region(), search.Get());
    EXPECT_EQ(kit.Text(), rest ? "T ne" : "Tne");
  }
}

TEST(WordReevaluation, ElementsWithoutGlyphsDisappear) {
  WordsKit kit;
  kit.AddLine("ab cd ef");
  auto& line = kit.region().lines[0].characters;
  line[3].hypotheses[0].glyphMatches.clear();  // 'c' and 'd' lost their ink
  line[4].hypotheses[0].glyphMatches.clear();
  Search search;
  ocr::ReevaluateWords(kit.region(), search.Get());
  EXPECT_EQ(kit.Text(), "ab  ef");
  EXPECT_EQ(search.asked, (std::vector<std::string>{"ab", "??", "ef"}));

  // With an end of 0 the range ends with the line before: none on one line.
  EXPECT_EQ(ocr::RevalidateElementRange(kit.region(), 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(line.size(), 6u);
}

// The ink check after the search measures a mark against the line's height.
// The region's view has no height of its own then; a hyphen whose ink is a
// little taller than its reading's box (a thresholded scan) stays, while a
// "hyphen" on a stroke taller than a third of the line goes.
TEST(WordReevaluation, HyphenKeepsItsPlaceInTheWord) {
  for (const int32_t strokeHeight : {5, 30}) {
    WordsKit kit;
    auto* image = new ocr::OImage(nullptr);
    image->Create(ocr::kFormatGrey, nullptr, 60, 120, ocr::OColor::Grey(255));
    for (int32_t y = 88; y < 88 + strokeHeight; ++y)
      for (int32_t x = 11; x < 21; ++x) image->SetPixel(y, x, ocr::OColor::Grey(0));
    ocr::ImageView& view = kit.region().view;
    ocr::ImageView::InitFromRect(ocr::ORect{0, 0, 59, 119}, image, view);
    view.background = ocr::OColor::Grey(255);
    ocr::ImageView::MeasureContrast(view);
    ASSERT_LT(view.lineHeight, 0);

    kit.AddLine("a");
    kit.region().lines[0].box = ocr::ORectD{70, 0, 40, 109};  // 40 rows high
    auto& h = kit.region().lines[0].characters[0].hypotheses[0];
    ocr::GlyphMatch hyphen = h.glyphMatches[0], b = h.glyphMatches[0];
    ocr::GlyphModel& dash = kit.Model(0, '-');
    dash.utf16 = '-';  // the ink check knows a dash by its character
    hyphen.model = &dash;
    hyphen.box = ocr::ORectD{89, 11, 20, 92};  // three rows: the ink has five
    b.model = &kit.Model(0, 'b');
    b.box.left += 22;
    b.box.right += 22;
    h.glyphMatches.push_back(hyphen);
    h.glyphMatches.push_back(b);

    Search search;
    ocr::ReevaluateWords(kit.region(), search.Get());
    std::string read;
    for (const ocr::GlyphMatch& m : kit.region().lines[0].characters[0].hypotheses[0].glyphMatches)
      read += static_cast<char>(m.model->code);
    EXPECT_EQ(read, strokeHeight == 5 ? "a-b" : "ab") << strokeHeight;
  }
}

TEST(WordReevaluation, CopyElementRangeSpansLines) {
  WordsKit kit;
  kit.AddLine("abc");
  kit.AddLine("de");
  kit.AddLine("fgh");
  std::vector<ocr::CharRecord> out;
  ocr::CopyElementRange(kit.region(), 0, 1, 2, 2, out);
  std::string text;
  for (const ocr::CharRecord& r : out) text += char(r.code);
  EXPECT_EQ(text, "bcdefg");
  out.clear();
  ocr::CopyElementRange(kit.region(), 1, 1, 1, 0, out);  // one line: to its end
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(char(out[0].code), 'e');
}

}  // namespace
