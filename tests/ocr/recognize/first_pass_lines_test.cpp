// The first pass alone on rendered text: lines of prose in the pack's faces
// at 9 to 14 points and 300 dpi, set on one page as one text region and
// read by the page's recognition task. Every line must come out as one
// line; the character error rate is printed and gated loosely (the second
// pass and the language steps take it further). Word spaces come from the
// block analysis, so the rate here leaves blanks out on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr/api/document.h"
#include "ocr/page/image.h"
#include "ocr/page/page.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_task.h"

namespace ocr {
namespace {

using testing::Folded;

class QuietListener : public OProgressHandler {
 public:
  void OnStarted(OTask*) override {}
  void OnProgress(double, OTask*) override {}
  int32_t OnFinished(int32_t, OTask*) override { return kKeepState; }
};

class TwoCores : public OSystemAnalyzer {
 public:
  TwoCores() { processorCount = 2; }
};

// Sets `text` on the page image from y = `top` with its base line at
// top + ascent; returns the line's height.
int32_t SetLine(OImage& page, const char* face, double em, const std::string& text, int32_t left, int32_t top) {
  const int32_t ascent = static_cast<int32_t>(em * 0.95);
  int32_t pen = left;
  for (char c : text) {
    if (c == ' ') {
      pen += static_cast<int32_t>(em * 0.28);
      continue;
    }
    testing::RenderedGlyph g = testing::RenderGlyph(face, static_cast<char16_t>(c), em, 0);
    if (!g.image) continue;
    const ORect& r = g.inkRect;
    const int32_t x0 = pen + static_cast<int32_t>(em * 0.03);
    for (int32_t y = r.top; y <= r.bottom; ++y)
      for (int32_t x = r.left; x <= r.right; ++x) {
        const int32_t py = top + ascent - g.baseline + y, px = x0 + x - r.left;
        if (px < 0 || py < 0 || px >= page.width || py >= page.height) continue;
        const uint8_t v = std::min(page.GetPixel(px, py).ToGray(), g.image->GetPixel(x, y).ToGray());
        page.SetPixel(py, px, OColor::Grey(v));
      }
    pen += std::max(g.advance, r.right - r.left + 2);
    OImage::Release(g.image);
  }
  return static_cast<int32_t>(em * 1.25);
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

size_t Levenshtein(const std::u16string& a, const std::u16string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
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

TEST(FirstPassLines, ReadsRenderedProseLineByLine) {
  ODocument document(std::make_unique<TwoCores>());
  const char* mono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  testing::BuildFixturePack(document,
                            {{testing::kSerifRegular, u"Times New Roman", 0, 2},
                             {testing::kSansRegular, u"Arial", 0, 11},
                             {mono, u"Courier New", 0, 2}},
                            3);
  const std::vector<std::string> prose = {
      "The quick brown fox jumps over the lazy dog.",
      "Pack my box with five dozen liquor jugs, 1984.",
      "Sphinx of black quartz, judge my vow: 42 times!",
      "How vexingly quick daft zebras jump (said Ann).",
  };
  struct Setting {
    const char* face;
    double points;
  };
  const std::vector<Setting> settings = {{testing::kSerifRegular, 9},
                                         {testing::kSansRegular, 10},
                                         {testing::kSerifRegular, 12},
                                         {testing::kSansRegular, 14},
                                         {mono, 11},
                                         {testing::kSerifRegular, 14}};
  size_t distance = 0, foldedDistance = 0, length = 0;
  for (const Setting& setting : settings) {
    OPage* page = document.AddPage();
    page->dpiX = page->dpiY = 300;
    const double em = setting.points * 300 / 72;
    const int32_t width = 2550, height = static_cast<int32_t>(em * 1.25 * prose.size()) + 300;
    page->image->Create(kFormatGrey, nullptr, width, height, OColor::Grey(255));
    int32_t y = 150;
    for (const std::string& text : prose) y += SetLine(*page->image, setting.face, em, text, 150, y);
    PageRegion* region = page->AddRegion();
    region->kind = kRegionText;
    region->box = ORectD{100.0 / 300, 100.0 / 300, (width - 100.0) / 300, (y + 50.0) / 300};
    page->status = kPageLocalized;

    QuietListener listener;
    std::unique_ptr<ORecognitionTask> task(NewPageRecognitionTask(*page, &listener));
    task->Start();
    task->Wait(-1);

    ASSERT_EQ(region->kind, kRegionText) << setting.points << " pt";
    ASSERT_EQ(region->lines.size(), prose.size()) << setting.points << " pt";
    for (size_t i = 0; i < prose.size(); ++i) {
      const std::u16string truth = WithoutBlanks(std::u16string(prose[i].begin(), prose[i].end()));
      const std::u16string got = WithoutBlanks(LineText(region->lines[i]));
      distance += Levenshtein(got, truth);
      foldedDistance += Levenshtein(Fold(got), Fold(truth));
      length += truth.size();
      if (got != truth) {
        std::printf("%4.1f pt: %s\n", setting.points, std::string(got.begin(), got.end()).c_str());
      }
    }
  }
  const double cer = 100.0 * distance / length, folded = 100.0 * foldedDistance / length;
  std::printf("first pass alone: CER %.2f %% (%.2f %% with indistinguishable readings folded) over %zu characters\n",
              cer, folded, length);
  EXPECT_LE(cer, 3.5);
}

TEST(FirstPassLines, CleansASpeckledRegionOnAnImageOfItsOwn) {
  ODocument document(std::make_unique<TwoCores>());
  testing::BuildFixturePack(document, {{testing::kSansRegular, u"Arial", 0, 11}}, 1);
  OPage* page = document.AddPage();
  page->dpiX = page->dpiY = 300;
  page->image->Create(kFormatGrey, nullptr, 900, 300, OColor::Grey(255));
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
  QuietListener listener;
  std::unique_ptr<ORecognitionTask> task(NewPageRecognitionTask(*page, &listener));
  task->Start();
  task->Wait(-1);
  EXPECT_TRUE(page->image->pixels == pixels);
  ASSERT_EQ(region->kind, kRegionText);
  ASSERT_FALSE(region->lines.empty());
}

}  // namespace
}  // namespace ocr
