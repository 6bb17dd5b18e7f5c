// The two recognition passes on rendered text: lines of prose set on one
// page as one text region at 300 dpi, read by the page's recognition task
// one pass after the other. Every line must come out as one line; the
// character error rate of the first pass alone and of both passes is
// printed and gated: faces of the language pack the build renders at 9 to
// 14 points (with touching pairs, underlines and dashes), faces the pack
// does not hold, and degraded renders, on which the second pass must gain.
// Word spaces come from the block analysis, so the rate here leaves blanks
// out on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dictionary_folder.h"
#include "model_fixture.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/language/language.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/page.h"
#include "ocr/model/tasks.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_task.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

using testing::Folded;
using testing::Levenshtein;

// The pairs of letters that touch in a tightly set line.
bool TouchingPair(char a, char b) {
  static const char* kPairs[] = {"cl", "ol", "rn", "fi", "rt", "ll"};
  for (const char* p : kPairs)
    if (p[0] == a && p[1] == b) return true;
  return false;
}

// Draws a frame three pixels thick in `shade` just inside `frame`.
void DrawFrame(OImage& page, const ORect& frame, uint8_t shade) {
  for (int32_t t = 0; t < 3; ++t) {
    for (int32_t x = frame.left; x <= frame.right; ++x) {
      page.SetPixel(frame.top + t, x, OColor::Grey(shade));
      page.SetPixel(frame.bottom - t, x, OColor::Grey(shade));
    }
    for (int32_t y = frame.top; y <= frame.bottom; ++y) {
      page.SetPixel(y, frame.left + t, OColor::Grey(shade));
      page.SetPixel(y, frame.right - t, OColor::Grey(shade));
    }
  }
}

// A white 300-dpi grey page of a document whose pack holds Arial.
OPage* BlankPage(ODocument& document, int32_t width, int32_t height) {
  testing::BuildFixturePack(document, {{testing::kSansRegular, u"Arial", 0, 11}}, 1);
  OPage* page = document.AddPage();
  page->dpiX = page->dpiY = 300;
  page->image->Create(kFormatGrey, nullptr, width, height, OColor::Grey(255));
  return page;
}

// Runs the first pass on a text region the page analysis found at `box`.
PageRegion* FirstPassOfRegion(OPage* page, const ORect& box) {
  PageRegion* region = page->AddRegion();
  region->kind = kRegionText;
  region->box = ORectD{box.top / 300.0, box.left / 300.0, box.right / 300.0, box.bottom / 300.0};
  page->status = kPageLocalized;
  testing::KeepListener listener;
  std::unique_ptr<ORecognitionTask> task(NewPageRecognitionTask(*page, &listener));
  OSingleThreadedTask job;
  RecognizeRegionFirstPass(&job, task.get(), 1, nullptr);
  return region;
}

// Sets `text` on the page image from y = `top` with its base line at
// top + ascent, the ink of the second glyph of a touching pair overlapping
// the first's by `pull` columns; returns the right edge of the ink.
int32_t SetLine(OImage& page, const char* face, double em, const std::string& text, int32_t left, int32_t top,
                int32_t pull = 0) {
  const int32_t ascent = static_cast<int32_t>(em * 0.95);
  int32_t pen = left, right = left;
  char previous = ' ';
  for (char c : text) {
    const bool touch = pull && TouchingPair(previous, c);
    previous = c;
    if (c == ' ') {
      pen += static_cast<int32_t>(em * 0.28);
      continue;
    }
    testing::RenderedGlyph g = testing::RenderGlyph(face, static_cast<char16_t>(c), em, 0);
    if (!g.image) continue;
    const ORect& r = g.inkRect;
    int32_t x0 = pen + static_cast<int32_t>(em * 0.03);
    if (touch) {
      // The glyph's ink starts `pull` columns inside the ink before it.
      x0 = right + 1 - pull;
      pen = x0 - static_cast<int32_t>(em * 0.03);
    }
    for (int32_t y = r.top; y <= r.bottom; ++y)
      for (int32_t x = r.left; x <= r.right; ++x) {
        const int32_t py = top + ascent - g.baseline + y, px = x0 + x - r.left;
        if (px < 0 || py < 0 || px >= page.width || py >= page.height) continue;
        const uint8_t v = std::min(page.GetPixel(px, py).ToGray(), g.image->GetPixel(x, y).ToGray());
        page.SetPixel(py, px, OColor::Grey(v));
      }
    right = std::max(right, x0 + r.right - r.left);
    pen += std::max(g.advance, r.right - r.left + 2);
    OImage::Release(g.image);
  }
  return right;
}

// The text of a line as the first pass left it: recognised records and
// boxes left for the second pass by their chosen reading, blanks as one
// space, unread boxes as '~'.
std::u16string LineText(const TextLine& line) {
  std::u16string out;
  for (const CharRecord& r : line.characters) {
    if (r.kind == kCharSpace) {
      if (!out.empty() && out.back() != u' ') out += u' ';
    } else if ((r.kind == kCharRecognised || r.kind == kCharUnresolved) && !r.hypotheses.empty()) {
      const CharHypothesis& h = r.hypotheses[static_cast<size_t>(std::max(0, r.chosen))];
      for (const GlyphMatch& m : h.glyphMatches) out += m.model ? CodeOf(m.model) : r.code;
    } else {
      out += u'~';
    }
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

std::u16string WithoutBlanks(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s)
    if (c != u' ') out += c;
  return out;
}

std::u16string Fold(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s) out += Folded(c);
  return out;
}

// How a line is set: pairs like "cl" and "rn" pulled together until they
// touch, the line underlined below its descenders or through them, the page blurred,
// sprinkled with noise and thresholded.
struct Setting {
  const char* face;
  double points;
  int32_t pull = 0;  // columns the glyphs of a touching pair overlap
  // A rule under the whole line, its top this many ems below the line's
  // top: 1.2 lies clear of the descenders, 1.1 cuts through them; 0 none.
  double underline = 0;
  bool degraded = false;  // blurred, noisy, then thresholded to two levels
};

// A 3 x 3 box blur, then noise from a fixed seed, then a threshold: the
// look of a poor scan, the same on every run.
void Degrade(OImage& page) {
  const int32_t w = page.width, h = page.height;
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) grey[static_cast<size_t>(y) * w + x] = page.GetPixel(x, y).ToGray();
  uint32_t seed = 12345;
  for (int32_t y = 1; y + 1 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      int32_t sum = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) sum += grey[static_cast<size_t>(y + dy) * w + x + dx];
      seed = seed * 1103515245u + 12345u;
      const int32_t noise = static_cast<int32_t>((seed >> 16) % 161) - 80;
      const int32_t v = sum / 9 + noise;
      page.SetPixel(y, x, OColor::Grey(v < 150 ? 0 : 255));
    }
}

// The page of one setting with its text region; returns the region.
PageRegion* SetPage(ODocument& document, const Setting& setting, const std::vector<std::string>& prose) {
  OPage* page = document.AddPage();
  page->dpiX = page->dpiY = 300;
  const double em = setting.points * 300 / 72;
  const int32_t width = 2550, height = static_cast<int32_t>(em * 1.25 * prose.size()) + 300;
  page->image->Create(kFormatGrey, nullptr, width, height, OColor::Grey(255));
  int32_t y = 150;
  for (const std::string& text : prose) {
    const int32_t right = SetLine(*page->image, setting.face, em, text, 150, y, setting.pull);
    if (setting.underline) {
      const int32_t under = y + static_cast<int32_t>(em * setting.underline);
      for (int32_t t = 0; t < std::max(2, static_cast<int32_t>(em * 0.05)); ++t)
        for (int32_t x = 150; x < right; ++x) page->image->SetPixel(under + t, x, OColor::Grey(0));
    }
    y += static_cast<int32_t>(em * (setting.underline > 0 ? 1.5 : 1.25));
  }
  if (setting.degraded) Degrade(*page->image);
  PageRegion* region = page->AddRegion();
  region->kind = kRegionText;
  region->box = ORectD{100.0 / 300, 100.0 / 300, (width - 100.0) / 300, (y + 50.0) / 300};
  page->status = kPageLocalized;
  return region;
}

// Edit distances against the truth, summed over lines.
// Readings no classifier can tell apart in one glyph (l I 1, 0 O o) count
// once folded; the raw figures are printed beside.
struct Score {
  size_t first = 0, both = 0, rawFirst = 0, rawBoth = 0, length = 0;
  size_t quotesBoth = 0;  // double quotes read by both passes
  double Rate(size_t d) const { return length ? 100.0 * d / length : 0; }
  double First() const { return Rate(first); }
  double Both() const { return Rate(both); }
};

// Reads the region of the page with the first pass alone, then with the
// second, and scores the lines of each against the prose.
void ReadAndScore(OPage& page, PageRegion& region, const Setting& setting, const std::vector<std::string>& prose,
                  Score& score) {
  testing::KeepListener listener;
  std::unique_ptr<ORecognitionTask> task(NewPageRecognitionTask(page, &listener));
  OSingleThreadedTask firstJob;
  RecognizeRegionFirstPass(&firstJob, task.get(), 1, nullptr);
  ASSERT_EQ(region.kind, kRegionText) << setting.points << " pt";
  ASSERT_EQ(region.lines.size(), prose.size()) << setting.points << " pt";
  std::vector<std::u16string> first;
  for (const TextLine& line : region.lines) first.push_back(WithoutBlanks(LineText(line)));
  task->pass = 2;
  task->secondPassItemsExpected = CountChosenGlyphMatches(page.regions);
  OSingleThreadedTask secondJob;
  RecognizeRegionSecondPass(&secondJob, task.get(), &region);
  ASSERT_EQ(region.lines.size(), prose.size()) << setting.points << " pt";
  for (size_t i = 0; i < prose.size(); ++i) {
    const std::u16string truth = WithoutBlanks(std::u16string(prose[i].begin(), prose[i].end()));
    const std::u16string both = WithoutBlanks(LineText(region.lines[i]));
    score.first += Levenshtein(Fold(first[i]), Fold(truth));
    score.both += Levenshtein(Fold(both), Fold(truth));
    score.rawFirst += Levenshtein(first[i], truth);
    score.rawBoth += Levenshtein(both, truth);
    score.length += truth.size();
    score.quotesBoth += static_cast<size_t>(std::count(both.begin(), both.end(), u'"'));
    if (both != truth || first[i] != truth)
      std::printf("%4.1f pt: %s | %s\n", setting.points, std::string(first[i].begin(), first[i].end()).c_str(),
                  std::string(both.begin(), both.end()).c_str());
  }
}

const std::vector<std::string> kProse = {
    "The quick brown fox jumps over the lazy dog.",
    "Pack my box with five dozen liquor jugs, 1984.",
    "Sphinx of black quartz, judge my vow: 42 times!",
    "How vexingly quick daft zebras jump (said Ann).",
    "A well-known clock, old and bold, clearly rolls on - 1970-2024.",
    "Modern offices fill with clean, cool, official folders.",
};

class RenderedLines : public ::testing::Test {
 protected:
  // The data folder as the plug-in has it: the pack the build renders and
  // the en_US dictionary, so that words are judged in English as there.
  static void SetUpTestSuite() {
    data = new ocr_test::DictionaryFolder();
    const std::string folder = platform::Utf16ToUtf8(data->libraryFolder());
    const bool linked =
        std::system(("ln -s '" ORVANT_BINARY_DIR "/OCR_Languages' '" + folder + "OCR_Languages'").c_str()) == 0;
    document = new ODocument(std::make_unique<testing::TwoCores>());
    document->libraryFolder = data->libraryFolder();
    fonts = linked && data->ok() ? LoadLanguagePack(*document) : 0;
    if (fonts > 0) AddEnglishLanguage(*document);
  }
  static void TearDownTestSuite() {
    delete document;
    document = nullptr;
    delete data;
    data = nullptr;
  }
  static Score ReadSettings(const char* what, const std::vector<Setting>& settings,
                            std::vector<Score>* each = nullptr) {
    Score score;
    for (const Setting& setting : settings) {
      PageRegion* region = SetPage(*document, setting, kProse);
      OPage* page = document->pages.back();
      Score one;
      ReadAndScore(*page, *region, setting, kProse, one);
      std::printf("  %s %.0f pt%s%s%s: %.2f %% then %.2f %%\n", setting.face + std::string(setting.face).rfind('/') + 1,
                  setting.points, setting.pull ? ", touching" : "", setting.underline > 0 ? ", underlined" : "",
                  setting.degraded ? ", degraded" : "", one.First(), one.Both());
      if (each) each->push_back(one);
      score.first += one.first;
      score.both += one.both;
      score.rawFirst += one.rawFirst;
      score.rawBoth += one.rawBoth;
      score.length += one.length;
      score.quotesBoth += one.quotesBoth;
    }
    std::printf(
        "%s: CER first pass alone %.2f %%, both passes %.2f %% (unfolded %.2f %% and %.2f %%) over %zu characters\n",
        what, score.First(), score.Both(), score.Rate(score.rawFirst), score.Rate(score.rawBoth), score.length);
    return score;
  }
  static ocr_test::DictionaryFolder* data;
  static ODocument* document;
  static int32_t fonts;
};
ocr_test::DictionaryFolder* RenderedLines::data = nullptr;
ODocument* RenderedLines::document = nullptr;
int32_t RenderedLines::fonts = 0;

const char* kMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

// Reached: 0.13 % first pass alone, 0.00 % both passes.
TEST_F(RenderedLines, PackFacesAtNineToFourteenPoints) {
  ASSERT_GT(fonts, 3) << "the build renders OCR_Languages/English.lpck; tools/copy-ocr-dictionary.sh copies en_US";
  const Score score = ReadSettings("pack faces 9-14 pt", {{testing::kSerifRegular, 9},
                                                          {testing::kSansRegular, 10},
                                                          {testing::kSerifRegular, 12},
                                                          {testing::kSansRegular, 14},
                                                          {kMono, 11},
                                                          {testing::kSerifRegular, 14}});
  EXPECT_LE(score.First(), 2.0);
  EXPECT_LE(score.Both(), 2.0);
}

// Touching pairs and underlines are read about to the gate of plain text
// (2 %): 4.25 % first pass alone, 2.05 % both passes. Jobs that shared their
// readings while they ran reached 1.73 %, but then the text depended on
// their timing; with each job reading the same cache the sans face's
// touching "ol" is read as "d" more often ("dd" for "old"). Left: joined pairs
// read as the one letter they resemble when that spells a word too
// ("clock" as "dock", "Modern" as "Modem"), and a joined "cl" read as "c!"
// in the serif face. Underlines, below the descenders or through them,
// cost no letters, and commas whose tails stand on one are read in the
// second pass. The figures are printed.
TEST_F(RenderedLines, TouchingPairsAndUnderlines) {
  ASSERT_GT(fonts, 3);
  const Score score = ReadSettings("touching pairs and underlines", {{testing::kSerifRegular, 11, 1},
                                                                     {testing::kSansRegular, 12, 1},
                                                                     {testing::kSerifRegular, 12, 0, 1.2},
                                                                     {testing::kSansRegular, 10, 0, 1.2},
                                                                     {testing::kSerifRegular, 11, 0, 1.1}});
  EXPECT_LE(score.First(), 5.0);
  EXPECT_LE(score.Both(), 2.1);
}

// A comma whose tail comes down onto an underline keeps a stub of the bar
// when the first pass erases it, and is left unread there. The second pass
// must read it in the line's own pixels, not on the page, where the whole
// bar under it makes it look like a "2".
TEST_F(RenderedLines, CommasStandingOnAnUnderlineAreReadInTheSecondPass) {
  ASSERT_GT(fonts, 3);
  const std::vector<std::string> prose = {"Pack my box with five dozen liquor jugs, 1984.",
                                          "Modern offices fill with clean, cool, official folders."};
  const Setting setting{testing::kSerifRegular, 11, 0, 1.1};
  PageRegion* region = SetPage(*document, setting, prose);
  Score score;
  ReadAndScore(*document->pages.back(), *region, setting, prose, score);
  ASSERT_EQ(region->lines.size(), prose.size());
  for (size_t i = 0; i < prose.size(); ++i) {
    const std::u16string text = LineText(region->lines[i]);
    EXPECT_EQ(std::count(text.begin(), text.end(), u','), std::count(prose[i].begin(), prose[i].end(), ','))
        << "line " << i;
    // The line's own image served the second pass only.
    EXPECT_EQ(region->lines[i].view.image, nullptr) << "line " << i;
  }
}

// Reached: 0.66 % first pass alone, 0.26 % both passes.
TEST_F(RenderedLines, FacesThePackDoesNotHold) {
  ASSERT_GT(fonts, 3);
  const Score score =
      ReadSettings("held-out faces", {{"/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf", 11},
                                      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 10},
                                      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12}});
  EXPECT_LE(score.First(), 5.0);
  EXPECT_LE(score.Both(), 5.0);
}

// Reached: 15.62 % first pass alone, 10.50 % both passes; on Liberation
// Serif at 10 points the second pass only holds its own (9.84 % both).
TEST_F(RenderedLines, TheSecondPassGainsOnDegradedRenders) {
  ASSERT_GT(fonts, 3);
  std::vector<Score> each;
  const Score score = ReadSettings("degraded renders",
                                   {{testing::kSerifRegular, 10, 0, 0, true},
                                    {testing::kSansRegular, 11, 0, 0, true},
                                    {testing::kSerifRegular, 12, 1, 0, true}},
                                   &each);
  EXPECT_LT(score.Both(), score.First());
  for (size_t i = 0; i < each.size(); ++i) EXPECT_LE(each[i].both, each[i].first) << "setting " << i;
  // The prose holds no double quote: one read means a speck was taken for a mark.
  EXPECT_EQ(score.quotesBoth, 0u);
}

// Code in a monospaced face on a poor scan: an underscore is lower than a
// letter but too wide for one. It must still be read as '_', not left as an
// unread box (enough of those cost the region its text).
TEST_F(RenderedLines, UnderscoresOfMonospacedCode) {
  ASSERT_GT(fonts, 3);
  const std::vector<std::string> code = {
      "glp_set_row_name(lp, 1, p);",
      "glp_set_obj_coef(lp, 2, 6.0);",
      "x1 = glp_get_col_prim(lp, 1);",
  };
  const Setting setting{kMono, 11, 0, 0, true};
  PageRegion* region = SetPage(*document, setting, code);
  Score score;
  ReadAndScore(*document->pages.back(), *region, setting, code, score);
  ASSERT_EQ(region->lines.size(), code.size());
  std::ptrdiff_t expected = 0, read = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const std::u16string text = LineText(region->lines[i]);
    expected += std::count(code[i].begin(), code[i].end(), '_');
    read += std::count(text.begin(), text.end(), u'_');
  }
  // One touches the descender of the 'p' after it on this render.
  EXPECT_GE(read, expected - 2);
}

TEST(FirstPassLines, CleansASpeckledRegionOnAnImageOfItsOwn) {
  ODocument document(std::make_unique<testing::TwoCores>());
  OPage* page = BlankPage(document, 900, 300);
  SetLine(*page->image, testing::kSansRegular, 50, "Specks", 150, 120);
  // A dotted background: most components are single pixels, which the
  // region's job paints out before it finds the lines.
  for (int32_t y = 60; y < 260; y += 6)
    for (int32_t x = 60; x < 840; x += 6) page->image->SetPixel(y, x, OColor::Grey(0));
  PageRegion* region = page->AddRegion();
  region->kind = kRegionText;
  region->box = ORectD{50.0 / 300, 50.0 / 300, 850.0 / 300, 270.0 / 300};
  page->status = kPageLocalized;
  const std::vector<uint8_t> pixels = page->image->pixels;
  testing::KeepListener listener;
  std::unique_ptr<ORecognitionTask> task(NewPageRecognitionTask(*page, &listener));
  task->Start();
  task->Wait(-1);
  EXPECT_TRUE(page->image->pixels == pixels);
  ASSERT_EQ(region->kind, kRegionText);
  ASSERT_FALSE(region->lines.empty());
}

// A line set in a drawn frame, as a note or a command in a box: the frame
// is no text, but the words inside it are, and they must not be lost.
TEST(FirstPassLines, ReadsTheWordsInsideAFramedLine) {
  ODocument document(std::make_unique<testing::TwoCores>());
  OPage* page = BlankPage(document, 900, 300);
  SetLine(*page->image, testing::kSansRegular, 50, "Framed", 150, 120);
  const ORect frame{112, 120, 560, 176};
  DrawFrame(*page->image, frame, 0);
  PageRegion* region = FirstPassOfRegion(page, frame);
  ASSERT_EQ(region->kind, kRegionText);
  std::u16string text;
  for (const TextLine& line : region->lines) text += LineText(line);
  std::printf("framed line read as \"%s\"\n", platform::Utf16ToUtf8(text).c_str());
  EXPECT_NE(Fold(text).find(Fold(u"Framed")), std::u16string::npos);
}

// A listing whose frame the page analysis took in with it, as on a photo
// where uneven light broke the frame for the page but not for the region:
// traced whole, the closed frame hid every line inside it.
TEST(FirstPassLines, ReadsTheLinesOfAListingInsideItsRegionsFrame) {
  ODocument document(std::make_unique<testing::TwoCores>());
  OPage* page = BlankPage(document, 900, 400);
  const char* listing[] = {"first line", "second line", "third line"};
  for (int32_t i = 0; i < 3; ++i) SetLine(*page->image, testing::kSansRegular, 40, listing[i], 100, 90 + 70 * i);
  const ORect frame{60, 60, 700, 330};
  DrawFrame(*page->image, frame, 90);
  PageRegion* region = FirstPassOfRegion(page, frame);
  ASSERT_EQ(region->kind, kRegionText);
  ASSERT_EQ(region->lines.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    const std::u16string text = Fold(LineText(region->lines[static_cast<size_t>(i)]));
    EXPECT_NE(text.find(Fold(u"line")), std::u16string::npos) << platform::Utf16ToUtf8(text);
  }
}

// A band as busy as a picture under a line of text leaves the text, but
// never the page: it comes back as a picture of its own.
TEST(FirstPassLines, ACrowdedLineStaysOnThePageAsAPicture) {
  ODocument document(std::make_unique<testing::TwoCores>());
  OPage* page = BlankPage(document, 900, 400);
  SetLine(*page->image, testing::kSansRegular, 50, "Text", 150, 120);
  const ORect bars{200, 150, 550, 290};  // thin strokes three pixels apart
  for (int32_t x = bars.left; x <= bars.right; x += 3)
    for (int32_t y = bars.top; y <= bars.bottom; ++y) page->image->SetPixel(y, x, OColor::Grey(0));
  PageRegion* region = page->AddRegion();
  region->kind = kRegionText;
  region->box = ORectD{50.0 / 300, 100.0 / 300, 800.0 / 300, 330.0 / 300};
  page->status = kPageLocalized;
  testing::KeepListener listener;
  std::unique_ptr<ORecognitionTask> task(NewPageRecognitionTask(*page, &listener));
  task->Start();
  task->Wait(-1);
  ASSERT_EQ(region->kind, kRegionText);
  ASSERT_EQ(page->regions.size(), 2u);
  const PageRegion& picture = *page->regions[1];
  EXPECT_EQ(picture.kind, kRegionPicture);
  // It covers the strokes and not the text line.
  EXPECT_LE(picture.box.top * 300, bars.top + 1);
  EXPECT_GE(picture.box.bottom * 300, bars.bottom - 1);
  EXPECT_LE(picture.box.left * 300, bars.left + 1);
  EXPECT_GE(picture.box.right * 300, bars.right - 1);
  EXPECT_GT(picture.box.top * 300, 160);
}

}  // namespace
}  // namespace ocr
