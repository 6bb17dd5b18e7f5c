// The monospace test of a text block, on lines laid out with the advance
// widths of installed faces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/monospace.h"
#include "ocr/model/text_metrics.h"

namespace {

using ocr_test::BlockKit;

constexpr double kSize = 30;  // pixels per em

// Lays `text` out as the face of `family` sets it at kSize: one element per
// glyph, its ink the middle 80 % of its advance; ' ' is a space element.
void AddSetLine(BlockKit& kit, const std::string& text, int32_t family) {
  ocr::OWinTextMetricsCalc metrics;
  ocr::TextStyle style;
  style.family = family;
  style.size = kSize;
  kit.region().lines.emplace_back();
  double x = 0;
  for (char c : text) {
    ocr::OSize extent;
    metrics.GetTextExtent(extent, std::u16string(1, static_cast<char16_t>(c)), style);
    const double advance = extent.width / 20.0;  // twips to points, one point a pixel
    ASSERT_GT(advance, 0) << "face of family " << family << " not installed";
    if (c == ' ') {
      kit.region().lines.back().characters.emplace_back(ocr::kCharSpace);
    } else {
      kit.Add({&kit.Model(0, c), ocr::ORectD{0, x + 0.1 * advance, x + 0.9 * advance, 20}});
    }
    x += advance;
  }
}

void AddSetText(BlockKit& kit, int32_t family) {
  AddSetLine(kit, "The quick brown fox jumps over the lazy dog", family);
  AddSetLine(kit, "while(count < limit) { total += step[count]; }", family);
}

TEST(Monospace, MonospacedFaceAgainstProportionalFaces) {
  const struct {
    int32_t family;
    uint8_t expected;
  } cases[] = {{3, 255}, {1, 0}, {2, 0}};  // Courier New, Times New Roman, Arial (or their stand-ins)
  for (const auto& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    kit.region().fontSize = kSize;
    kit.region().glyphScale = 1.0;
    AddSetText(kit, c.family);
    EXPECT_EQ(ocr::IsMonospacedBlock(kit.region()), c.expected) << "family " << c.family;
  }
}

// A code listing whose names are joined by underscores: the advance across
// an underscore spans its cell too, so it does not stretch the pitch.
TEST(Monospace, UnderscoresAndDashesKeepTheirCellsInACodeListing) {
  BlockKit kit;
  kit.AddModelFonts();
  kit.region().fontSize = kSize;
  kit.region().glyphScale = 1.0;
  AddSetLine(kit, "glp_set_row_bnds(lp, 1, GLP_UP, 0.0, 100.0);", 3);
  AddSetLine(kit, "glp_set_obj_dir(lp, GLP_MAX);", 3);
  AddSetLine(kit, "ia[1] = 1, ja[1] = 1, ar[1] = 1.0; /* a-1-1 */", 3);
  AddSetLine(kit, "glp_set_col_name(lp, 3, x_3);", 3);
  EXPECT_EQ(ocr::IsMonospacedBlock(kit.region()), 255);
}

// One line of n + 1 glyphs at a pitch of 18 px; every other glyph `jitter`
// px to the right.
void AddGrid(BlockKit& kit, int n, double pitch = 18, double jitter = 0) {
  kit.region().lines.emplace_back();
  const char* letters = "abcdefghijklmnop";
  for (int i = 0; i <= n; ++i) {
    const double x = i * pitch + (i % 2 ? jitter : 0);
    kit.Add({&kit.Model(0, letters[i]), ocr::ORectD{0, x + 2, x + 14, 20}});
  }
}

TEST(Monospace, SampleCountPitchCapAndBlocksWithNothingToMeasure) {
  {  // five advances are not enough, six are
    BlockKit five, six;
    five.AddModelFonts();
    six.AddModelFonts();
    AddGrid(five, 5);
    AddGrid(six, 6);
    EXPECT_EQ(ocr::IsMonospacedBlock(five.region()), 0);
    EXPECT_EQ(ocr::IsMonospacedBlock(six.region()), 255);
  }
  {  // a pitch far above the size's monospaced advance is capped: the stray no longer fits
    BlockKit kit;
    kit.AddModelFonts();
    AddGrid(kit, 8, 18, 1);      // advances 19, 17, ...: a stray of 1 px
    kit.region().fontSize = 10;  // cap 6 px against a pitch of 18
    kit.region().glyphScale = 1.0;
    EXPECT_EQ(ocr::IsMonospacedBlock(kit.region()), 0);
    kit.region().fontSize = 30;  // cap 18
    EXPECT_EQ(ocr::IsMonospacedBlock(kit.region()), 255);
  }
  {  // one-element lines repeating one glyph, empty lines, glyphs that do not advance
    BlockKit kit;
    kit.AddModelFonts();
    for (int i = 0; i < 8; ++i) {
      ocr::CharRecord& r = kit.Add({&kit.Model(0, '='), ocr::ORectD{0, 0, 10, 2}}, true);
      ocr::GlyphMatch g = r.hypotheses[0].glyphMatches[0];
      g.box.left += 12;
      g.box.right += 12;
      r.hypotheses[0].glyphMatches.push_back(g);
    }
    kit.region().lines.emplace_back();
    EXPECT_EQ(ocr::IsMonospacedBlock(kit.region()), 0);
    BlockKit still;
    still.AddModelFonts();
    AddGrid(still, 8, 0);
    EXPECT_EQ(ocr::IsMonospacedBlock(still.region()), 0);
  }
}

TEST(Monospace, StripKeepsRecognisedElementsAndUnderlinedSpaces) {
  BlockKit kit;
  kit.AddModelFonts();
  kit.Add({&kit.Model(0, 'a'), ocr::ORectD{0, 0, 8, 10}});
  auto& chars = kit.region().lines[0].characters;
  for (int32_t kind : {ocr::kCharSpace, ocr::kCharTab, ocr::kCharLineBreak, ocr::kCharExtraSpace,
                       ocr::kCharUnrecognised, ocr::kCharUnresolved})
    chars.emplace_back(kind);
  chars.emplace_back(ocr::kCharSpace).flagA = 255;
  kit.Add({&kit.Model(0, 'b'), ocr::ORectD{0, 20, 28, 10}});
  EXPECT_EQ(ocr::StripNonCharacterElements(kit.region()), 0);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].code, u'a');
  EXPECT_EQ(chars[1].kind, ocr::kCharSpace);
  EXPECT_EQ(chars[1].flagA, 255);
  EXPECT_EQ(chars[2].code, u'b');
}

}  // namespace

namespace {

// Lays `text` out as AddSetLine does, then puts a space element between
// every two glyphs of a word, as the pens of a wider-bodied face would.
void AddSpacedOutLine(BlockKit& kit, const std::string& text, int32_t family) {
  AddSetLine(kit, text, family);
  auto& chars = kit.region().lines.back().characters;
  std::vector<ocr::CharRecord> spaced;
  for (const ocr::CharRecord& r : chars) {
    if (!spaced.empty() && r.kind == ocr::kCharRecognised && spaced.back().kind == ocr::kCharRecognised)
      spaced.emplace_back(ocr::kCharSpace);
    spaced.push_back(r);
  }
  chars = spaced;
}

std::string LineText(const ocr::TextLine& line) {
  std::string text;
  for (const ocr::CharRecord& r : line.characters)
    text += r.kind == ocr::kCharSpace ? ' ' : static_cast<char>(r.hypotheses[0].glyphMatches[0].model->code);
  return text;
}

}  // namespace

// Typewriter words spaced out letter by letter are joined again, their own
// spaces kept; words of a proportional face keep every space, since their
// narrow letters advance less than their wide ones.
TEST(Monospace, FixedPitchRunsLoseTheSpacesInsideTheirWords) {
  const struct {
    int32_t family;
    const char* text;
    const char* expected;
  } cases[] = {
      {3, "In type StartMessage, the field", "In type StartMessage, the field"},
      {3, "exit 2;; esac", "exit 2;; esac"},
      {3, "printf '%s\\n' \"$0: missing operand\"", "printf '%s\\n' \"$0: missing operand\""},
      {1, "little title", "l i t t l e t i t l e"},
      {1, "The quick brown fox jumps", "T h e q u i c k b r o w n f o x j u m p s"},
      {2, "The quick brown fox jumps", "T h e q u i c k b r o w n f o x j u m p s"},
      {2, "minimum interval", "m i n i m u m i n t e r v a l"},
  };
  for (const auto& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    AddSpacedOutLine(kit, c.text, c.family);
    ocr::JoinFixedPitchRuns(kit.region());
    EXPECT_EQ(LineText(kit.region().lines[0]), c.expected) << "family " << c.family << ": " << c.text;
  }
}

// Capitals of a proportional face advance alike, and a narrow glyph after a
// word gap ("THE I", ", T") falls on their pitch with the gap: the space is
// on one side of it only, where a typewriter cell would put its blank on
// both sides. Such words keep their spaces; typewriter capitals spaced out
// letter by letter are still joined.
TEST(Monospace, CapitalsBesideANarrowGlyphKeepTheirWordGaps) {
  const struct {
    int32_t family;
    const char* text;
    bool spacedOut;
    const char* expected;
  } cases[] = {
      {1, "LIMITATION, THE IMPLIED WARRANTIES", false, "LIMITATION, THE IMPLIED WARRANTIES"},
      {2, "LIMITATION, THE IMPLIED WARRANTIES", false, "LIMITATION, THE IMPLIED WARRANTIES"},
      {1, "TO, THE IMPLIED WARRANTIES OF", false, "TO, THE IMPLIED WARRANTIES OF"},
      {2, "TO, THE IMPLIED WARRANTIES OF", false, "TO, THE IMPLIED WARRANTIES OF"},
      {3, "TO, THE IMPLIED WARRANTIES OF", true, "TO, THE IMPLIED WARRANTIES OF"},
  };
  for (const auto& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    if (c.spacedOut)
      AddSpacedOutLine(kit, c.text, c.family);
    else
      AddSetLine(kit, c.text, c.family);
    ocr::JoinFixedPitchRuns(kit.region());
    EXPECT_EQ(LineText(kit.region().lines[0]), c.expected) << "family " << c.family;
  }
}

// A typewriter word of narrow letters, or of wide ones only, has too few
// glyphs of the other kind to compare its advances by; its letters
// advancing by a typewriter cell of the block's size prove the pitch, which
// a proportional face's narrow letters never reach. The block's size may be
// measured high: a TeX page's typewriter cell, 0.525 of the size, then
// comes out near 0.47 of it.
TEST(Monospace, TypewriterWordsOfOneKindAreJoinedByTheirCells) {
  const struct {
    int32_t family;
    const char* text;
    const char* expected;
    double measured = 1.0;  // the block's size as measured, of the true one
  } cases[] = {
      {3, "(groff)", "(groff)"},
      {3, "-lglpk", "-lglpk"},
      {3, "glpk.h", "glpk.h", 0.6 / 0.47},
      {1, "little title", "l i t t l e t i t l e"},
      {2, "fill it (till)", "f i l l i t ( t i l l )"},
      {3, ". . . . . . . .", ". . . . . . . ."},  // a leader is no word
      {3, "&Message", "&Message"},
      {3, "Bits2", "Bits2"},  // one wide advance among narrow ones
      {1, "Bits2", "B i t s 2"},
      {1, "message", "m e s s a g e"},
      {1, "MESSAGE", "M E S S A G E"},
  };
  for (const auto& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    kit.region().fontSize = kSize * c.measured;
    kit.region().glyphScale = 1.0;
    AddSpacedOutLine(kit, c.text, c.family);
    ocr::JoinFixedPitchRuns(kit.region());
    EXPECT_EQ(LineText(kit.region().lines[0]), c.expected) << "family " << c.family << ": " << c.text;
  }
}

// A typewriter run whose word gap went unseen gets its space: an advance of
// two pitches leaves an empty cell.
TEST(Monospace, FixedPitchRunPutsASpaceInAnEmptyCell) {
  BlockKit kit;
  kit.AddModelFonts();
  AddSetLine(kit, "case $file1 in", 3);
  auto& chars = kit.region().lines[0].characters;
  for (size_t i = 0; i < chars.size(); ++i)
    if (chars[i].kind == ocr::kCharSpace && i > 6) chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i--));
  ASSERT_EQ(LineText(kit.region().lines[0]), "case $file1in");
  EXPECT_EQ(ocr::JoinFixedPitchRuns(kit.region()), 1);
  EXPECT_EQ(LineText(kit.region().lines[0]), "case $file1 in");
}

// A double quote read as its two ticks stands in one cell: the spaces
// around it inside a typewriter word go, as around any glyph.
TEST(Monospace, DoubleQuoteReadAsTwoTicksKeepsItsCell) {
  BlockKit kit;
  kit.AddModelFonts();
  kit.region().fontSize = kSize;
  kit.region().glyphScale = 1.0;
  kit.region().lines.emplace_back();
  const double cell = 0.6 * kSize;
  double x = 0;
  for (char c : std::string("id=\"home\",")) {
    if (c == '"') {
      // The ticks a sixth of the size apart, each a space element from its neighbours.
      kit.region().lines[0].characters.emplace_back(ocr::kCharSpace);
      for (double at : {-kSize / 12, kSize / 12})
        kit.Add({&kit.Model(0, '\''), ocr::ORectD{0, x + cell / 2 + at - 1, x + cell / 2 + at + 1, 8}});
      kit.region().lines[0].characters.emplace_back(ocr::kCharSpace);
    } else {
      kit.Add({&kit.Model(0, c), ocr::ORectD{0, x + 0.1 * cell, x + 0.9 * cell, 20}});
    }
    x += cell;
  }
  ASSERT_EQ(LineText(kit.region().lines[0]), "id= '' home '' ,");
  ocr::JoinFixedPitchRuns(kit.region());
  EXPECT_EQ(LineText(kit.region().lines[0]), "id=''home'',");
}

// A glyph of another face before a typewriter word, falling near the pitch
// across the word gap, leaves the word to be judged alone.
TEST(Monospace, RunIsJudgedWithoutAStrayFirstGlyph) {
  BlockKit kit;
  kit.AddModelFonts();
  kit.region().fontSize = kSize;
  kit.region().glyphScale = 1.0;
  AddSpacedOutLine(kit, "Message", 3);
  const ocr::ORectD d = kit.region().lines[0].characters[0].hypotheses[0].glyphMatches[0].box;
  const double pitch = (d.right - d.left) / 0.8;
  const double centre = (d.left + d.right) / 2 - 1.1 * pitch;
  kit.region().lines.emplace_back();
  kit.Add({&kit.Model(0, '.'), ocr::ORectD{16, centre - 1, centre + 1, 20}});
  const ocr::CharRecord dot = kit.region().lines[1].characters[0];
  kit.region().lines.pop_back();
  auto& line = kit.region().lines[0].characters;
  line.insert(line.begin(), ocr::CharRecord(ocr::kCharSpace));
  line.insert(line.begin(), dot);
  ASSERT_EQ(LineText(kit.region().lines[0]), ". M e s s a g e");
  ocr::JoinFixedPitchRuns(kit.region());
  EXPECT_EQ(LineText(kit.region().lines[0]), ". Message");
}
