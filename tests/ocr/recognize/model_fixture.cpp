/*
 * Draws characters of real font files with FreeType, measures them with the recogniser's own
 * feature extraction and stores the results as glyph models, so that tests can read print against
 * a small model pack. BuildFixturePack drives the path: for each font and class it renders an
 * image, turns it into a view on white paper, extracts features and copies them into a model slot.
 * The copied arrays live in two static stores that the slots point into. Two text helpers at the
 * end fold look-alike characters and count edits between strings.
 */
#include "model_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "ocr/model/image_view.h"
#include "ocr/segment/glyph_box_refinement.h"

namespace ocr::testing {
namespace {

// Model data lives as long as the test program: the models only point at it.
std::deque<std::vector<uint8_t>>& ByteStore() {
  // A deque keeps references to its elements valid while it grows; BuildFixturePack holds several
  // such references across further emplace_back calls.
  static std::deque<std::vector<uint8_t>> store;
  return store;
}
std::deque<std::vector<float>>& FloatStore() {
  static std::deque<std::vector<float>> store;
  return store;
}

struct FreeType {
  FT_Library library = nullptr;
  FreeType() {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType");
  }
  ~FreeType() { FT_Done_FreeType(library); }
};

// Adding 0.5 before the truncating cast rounds to the nearest step: 0.5 gives 128. The clamp keeps
// 1.0, which comes to 255.5, at 255.
uint8_t Nearest255(double v) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, v * 255.0 + 0.5))); }

bool In(char16_t c, const char16_t* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

void SetClassBytes(GlyphModel& g, char16_t c) {
  g.code = c;
  g.utf16 = c;
  // Of the fixture's classes only U+2018 lies beyond 255 and takes the fixed byte.
  g.narrowChar = c < 256 ? static_cast<uint8_t>(c) : 0x91;
  const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
  g.isDigit = (c >= '0' && c <= '9') ? 255 : 0;
  g.isLetter = (upper || lower) ? 255 : 0;
  g.isUpper = upper ? 255 : 0;
  g.isLower = lower ? 255 : 0;
  // Both cases of a letter end up with the same pair: 'a' and 'A' each get 'A' here and 'a' in the
  // next field. Other characters get themselves twice.
  g.otherCaseCode = lower ? static_cast<uint16_t>(c - 32) : c;
  g.secondCaseCode = upper ? static_cast<uint16_t>(c + 32) : c;
  g.shapeFlag = In(c, u"COSUVWXZcosuvwxz") ? 255 : 0;
  g.isQuoteMark = In(c, u"\"',.`\u2018") ? 255 : 0;
  g.hasBody = In(c, u"',-._`\u2018") ? 0 : 255;
  g.isDotOrDash = In(c, u".-_") ? 255 : 0;
  g.isVowel = In(c, u"AEIOUYaeiouy") ? 255 : 0;
  g.isConsonant = (g.isLetter && !g.isVowel) ? 255 : 0;
}

}  // namespace

// Classes 0 to 93 run from '!' (0x21) to '~' (0x7E); class 94 is the left quote. HandModel holds
// the inverse, so the two must change together.
char16_t ClassCode(int32_t glyphClass) {
  return glyphClass < 94 ? static_cast<char16_t>(0x21 + glyphClass) : u'\u2018';
}

// Returns a result without an image when the character fails to load or has no ink, so callers
// test the image first. Otherwise the result carries one reference, which ViewOnPaper later
// releases.
RenderedGlyph RenderGlyph(const std::string& fontPath, char16_t code, double pixelSize, int32_t margin) {
  static FreeType ft;
  FT_Face face = nullptr;
  if (FT_New_Face(ft.library, fontPath.c_str(), 0, &face) != 0) throw std::runtime_error("font " + fontPath);
  // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is one pixel.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize * 64), 72, 72);
  RenderedGlyph out;
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0 && face->glyph->bitmap.width > 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int32_t w = static_cast<int32_t>(bm.width), h = static_cast<int32_t>(bm.rows);
    out.image = new OImage(nullptr);
    OImage::AddRef(out.image);
    out.image->Create(kFormatGrey, nullptr, w + 2 * margin, h + 2 * margin, OColor::Grey(255));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        out.image->SetPixel(y + margin, x + margin,
                            OColor::Grey(static_cast<uint8_t>(255 - bm.buffer[y * bm.pitch + x])));
    out.inkRect = ORect{margin, margin, margin + w - 1, margin + h - 1};
    // bitmap_top counts the rows from the base line up to the bitmap's top. With a margin of 3 and
    // a top of 20 the base line is 23, the first row below it.
    out.baseline = margin + face->glyph->bitmap_top;
    out.advance = static_cast<int32_t>(face->glyph->advance.x / 64);
  }
  FT_Done_Face(face);
  return out;
}

// The code must have a class: 0x21 to 0x7E, or U+2018. Styles run as 0 plain, 1 italic, 2 bold, 3
// both.
GlyphModel& HandModel(FontModel& font, int32_t style, char16_t code) {
  int32_t cls = code == u'\u2018' ? 94 : code - 0x21;
  GlyphModel& g = font.Slot(style, cls);
  SetClassBytes(g, code);
  g.bold = style >= 2 ? 255 : 0;
  g.italic = (style & 1) ? 255 : 0;
  g.present = kSlotOwnModel;
  g.fontIndex = font.fontIndex;
  g.glyphClass = cls;
  return g;
}

// Takes over the caller's reference: the view is set up before the release, and the pointer is
// nulled so that the image is reached only through the view afterwards.
void ViewOnPaper(OImage*& image, const ORect& rect, ImageView& view) {
  ImageView::InitFromRect(rect, image, view);
  OImage::Release(image);
  image = nullptr;
  view.background = OColor::Grey(255);
  view.threshold = kMinInkContrast * 255;
  ImageView::MeasureContrast(view);
}

// Needs a glyph with an image, and uses it up even when it returns false for a view without ink.
// The view is narrowed to the ink before the features are taken, so the margin does not count in
// them.
bool ReadRenderedGlyph(RenderedGlyph& glyph, ImageView& view, GlyphFeatures& features) {
  ViewOnPaper(glyph.image, ORect{0, 0, glyph.image->width - 1, glyph.image->height - 1}, view);
  ORect ink;
  float cx = 0, cy = 0;
  ImageView::FindInkBounds(view, ink, cx, cy);
  if (!ORect::IsValid(ink)) return false;
  RefineGlyphBox(view, ink, cx, cy);
  view.rectangle = ink;
  features.centreX = cx;
  features.centreY = cy;
  ExtractGlyphFeatures(features, view);
  return true;
}

void BuildFixturePack(ODocument& doc, const std::vector<FixtureFont>& fonts, int32_t fontCount, double em) {
  doc.classMap.assign(65536, 0xFFFF);
  for (int32_t k = 0; k < kGlyphClasses; ++k) doc.classMap[ClassCode(k)] = static_cast<uint16_t>(k);
  doc.classCount = kGlyphClasses;
  doc.classMapBuilt = 255;
  if (!doc.glyphModels) doc.glyphModels = std::make_shared<GlyphModels>();
  GlyphModels& models = *doc.glyphModels;
  models.fonts.resize(static_cast<size_t>(fontCount));

  for (size_t fi = 0; fi < fonts.size(); ++fi) {
    const FixtureFont& spec = fonts[fi];
    // Fonts beyond fontCount share the last slot: with three fonts and a count of 2, the third
    // goes to index 1. That slot keeps the face name and metrics of the font that created it, and
    // a repeated style overwrites its glyphs. With any fonts given, fontCount must be at least 1.
    const int32_t index = static_cast<int32_t>(fi) < fontCount ? static_cast<int32_t>(fi) : fontCount - 1;
    auto& font = models.fonts[index];
    if (!font) {
      font = std::make_unique<FontModel>();
      font->faceName = spec.faceName;
      font->fontIndex = index;
      font->classCount = kGlyphClasses;
      font->metrics.assign(212, 0);
      font->metrics[offsetof(OutlineTextMetricsA, otmPanoseNumber) + 1] = spec.serifStyle;
    }
    for (int32_t cls = 0; cls < kGlyphClasses; ++cls) {
      const char16_t c = ClassCode(cls);
      RenderedGlyph r = RenderGlyph(spec.path, c, em);
      if (!r.image) continue;
      ImageView view;
      auto features = std::make_unique<GlyphFeatures>();
      if (!ReadRenderedGlyph(r, view, *features)) continue;
      const ORect& ink = view.rectangle;
      const GlyphFeatures& f = *features;

      GlyphModel& g = HandModel(*font, spec.style, c);
      g.fontIndex = index;
      const uint32_t w = static_cast<uint32_t>(f.width), h = static_cast<uint32_t>(f.height);
      g.referenceX = f.centreX;
      g.referenceY = f.centreY;
      g.modelFigure = f.density;
      // The factors lead from ink size back to em size: an em of 40 and ink 10 wide by 20 high
      // give 2 by height and 4 by width.
      g.sizeFactor = static_cast<float>(em / h);
      g.widthSizeFactor = static_cast<float>(em / w);
      g.minSizeFactor = std::min(g.sizeFactor, g.widthSizeFactor);
      g.maxSizeFactor = std::max(g.sizeFactor, g.widthSizeFactor);
      g.modelWidth = g.inkWidth = w;
      g.modelHeight = g.inkHeight = h;
      g.extentFigure = f.spreadX;
      g.auxFigure = f.spreadY;
      g.modelLeftBearing = r.inkRect.left - 3;
      g.modelBaseline = r.baseline - ink.top;
      g.modelAdvance = static_cast<int16_t>(r.advance);

      const double norm = static_cast<double>(w) * h * g.modelFigure;
      // Packs four zones per line, interleaved, each scaled to its own peak. A byte times its
      // zone's normaliser gives back about zoneInk times norm: with a peak of 0.2, a value of 0.1
      // is stored as 128. A zone without ink gets zeros, which avoids dividing by its peak.
      auto profiles = [&](const ZoneProfile* lines, uint32_t n, float* normalisers) -> const uint8_t* {
        std::vector<uint8_t>& bytes = ByteStore().emplace_back(4 * n, 0);
        for (int k = 0; k < 4; ++k) {
          float top = 0;
          for (uint32_t i = 0; i < n; ++i) top = std::max(top, lines[i].zoneInk[k]);
          normalisers[k] = static_cast<float>(top * norm / 255.0);
          for (uint32_t i = 0; i < n; ++i) bytes[4 * i + k] = top > 0 ? Nearest255(lines[i].zoneInk[k] / top) : 0;
        }
        return bytes.data();
      };
      g.columnProfiles = profiles(f.columns, w, g.columnNormalisers);
      g.rowProfiles = profiles(f.rows, h, g.rowNormalisers);
      // The counts are copied because the features are freed at the end of this pass, while the
      // model keeps its pointers.
      std::vector<uint8_t>& colCounts = ByteStore().emplace_back(f.columnRuns, f.columnRuns + w);
      std::vector<uint8_t>& rowCounts = ByteStore().emplace_back(f.rowRuns, f.rowRuns + h);
      std::vector<uint8_t>& colCentres = ByteStore().emplace_back(w);
      std::vector<uint8_t>& rowCentres = ByteStore().emplace_back(h);
      for (uint32_t i = 0; i < w; ++i) colCentres[i] = Nearest255(f.columnCentre[i]);
      for (uint32_t i = 0; i < h; ++i) rowCentres[i] = Nearest255(f.rowCentre[i]);
      g.columnInkCounts = colCounts.data();
      g.rowInkCounts = rowCounts.data();
      g.columnCentroids = colCentres.data();
      g.rowCentroids = rowCentres.data();
      // Only the 16 centre zones are filled in; the other features stay zero.
      std::vector<float>& feat = FloatStore().emplace_back(kModelFeatureFloats, 0.0f);
      std::copy(f.centreZones, f.centreZones + 16, feat.begin() + kFirstZoneFeature);
      g.features = feat.data();
    }
  }
  models.zoneIndex = std::make_unique<HistogramIndex>();
  BuildZoneIndex(doc);
}

// Maps look-alikes to one character, so that "I0" and "lO" both become "lo" and compare as equal.
char16_t Folded(char16_t c) {
  switch (c) {
    case 'l':
    case 'I':
    case '1':
    case '|':
      return 'l';
    case '0':
    case 'O':
    case 'o':
      return 'o';
    case '\'':
    case '`':
    case u'\u2018':
      return '\'';
    default:
      return c;
  }
}

// Keeps a single row of the distance table. For "ab" against "b" it goes from 0 1 to 1 1 to 2 1,
// so the distance is 1. If either string is empty, the result is the other's length.
size_t Levenshtein(const std::u16string& a, const std::u16string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value must be saved before it is overwritten, as it is the diagonal for the next
      // column.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace ocr::testing
