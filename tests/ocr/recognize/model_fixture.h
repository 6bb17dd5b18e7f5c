// Small language packs built in the test: glyph models measured from
// FreeType renders through the page path (contrast, ink bounds, box
// refinement, features), and glyph images rendered the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/glyphs/glyph_features.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/tasks.h"
#include "ocr/model/threading.h"
#include "ocr/recognize/models.h"

namespace ocr::testing {

// Keeps a finished task's state for the test to read.
class KeepListener : public OProgressHandler {
 public:
  void OnStarted(OTask*) override {}
  void OnProgress(double, OTask*) override {}
  int32_t OnFinished(int32_t, OTask*) override { return kKeepState; }
};

// A fixed processor count, so job lists do not depend on the machine.
class TwoCores : public OSystemAnalyzer {
 public:
  TwoCores() { processorCount = 2; }
};

// The 95 classes: U+0021..U+007E, then U+2018.
char16_t ClassCode(int32_t glyphClass);

// Readings that no classifier can tell apart in a single glyph fold to
// one: {l I 1 |}, {0 O o}, {' ` U+2018}.
char16_t Folded(char16_t c);

// Edit distance between a reading and its truth, for character error rates.
size_t Levenshtein(const std::u16string& a, const std::u16string& b);

struct FixtureFont {
  std::string path;         // a TrueType file
  std::u16string faceName;  // the name look-ups compare
  int32_t style = 0;        // bold x 2 + italic
  uint8_t serifStyle = 2;   // PANOSE serif style of the metrics
};

// A glyph rendered into a grey image of its own (black ink on white) with
// a margin; `inkRect` is the rendered bitmap's rectangle.
struct RenderedGlyph {
  OImage* image = nullptr;  // one reference, the caller's
  ORect inkRect;
  int32_t baseline = 0;  // image row of the base line
  int32_t advance = 0;
};
RenderedGlyph RenderGlyph(const std::string& fontPath, char16_t code, double pixelSize, int32_t margin = 3);

// Makes `view` a view of `rect` of `image` on white paper, at the ink
// threshold the classifier reads with, its contrast measured. The view takes
// over the caller's reference, and `image` is cleared.
void ViewOnPaper(OImage*& image, const ORect& rect, ImageView& view);

// Reads a rendered glyph as a page's glyph is read: a view of it on white
// whose rectangle is the refined ink box, and the features of that ink.
// False when the glyph has no ink. The glyph's image reference passes to
// the view.
bool ReadRenderedGlyph(RenderedGlyph& glyph, ImageView& view, GlyphFeatures& features);

// Fills the document's class map and glyph models: font i of `fonts` at
// font index i (several entries may share an index with other styles),
// every class of each at `emPixels`, then builds the zone index.
void BuildFixturePack(ODocument& document, const std::vector<FixtureFont>& fonts, int32_t fontCount,
                      double emPixels = 64.0);

// A model slot filled by hand (no pixels): for the record tests.
GlyphModel& HandModel(FontModel& font, int32_t style, char16_t code);

constexpr const char* kSerifRegular = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
constexpr const char* kSansRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kSerifBold = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";

}  // namespace ocr::testing
