/*
 * Finds the pack's fonts through fontconfig, renders each class with FreeType, measures it as the
 * classifier measures a page glyph, and serialises the result. The calls run in order:
 * FindPackFonts, MeasureFont per font, LinkSharedShapes over the whole vector, then
 * WriteFontRecord per font. Linking has to wait until the fonts are measured, because it compares
 * finished glyph records and stores vector positions as lender numbers. Failures travel as empty
 * values: a font whose face can't be opened becomes an empty MeasuredFont, and that becomes an
 * empty record. A glyph that can't be measured is still written, as an absent one.
 */
#include "pack_builder.h"

#include <cstddef>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ocr/glyphs/language_pack.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/segment/glyph_box_refinement.h"
#include "platform/text_codec.h"

namespace lpck {
namespace {

// Blank pixels around a rendered glyph: room for the box refinement to look
// two pixels beyond the ink.
constexpr int kMargin = 4;

// The order of the style names is also the style number used throughout: bit 0 means italic and 2
// or more means bold. The names must match fontconfig's exactly, since FindFace compares them with
// strcmp.
struct PackFont {
  const char16_t* faceName;  // null: the family name
  const char* family;
  const char* styles[4];  // regular, italic, bold, bold italic
};

// Fonts 0..2 answer for the faces the block analysis asks for by name.
const PackFont kPackFonts[] = {
    {u"Times New Roman", "Liberation Serif", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {u"Arial", "Liberation Sans", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {u"Courier New", "Liberation Mono", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "DejaVu Serif", {"Book", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "DejaVu Sans", {"Book", "Oblique", "Bold", "Bold Oblique"}},
    {nullptr, "DejaVu Sans Mono", {"Book", "Oblique", "Bold", "Bold Oblique"}},
    {nullptr, "Nimbus Roman", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "Nimbus Sans", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "Nimbus Mono PS", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "Nimbus Sans Narrow", {"Regular", "Oblique", "Bold", "Bold Oblique"}},
    {nullptr, "C059", {"Roman", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "P052", {"Roman", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "URW Bookman", {"Light", "Light Italic", "Demi", "Demi Italic"}},
    {nullptr, "URW Gothic", {"Book", "Book Oblique", "Demi", "Demi Oblique"}},
    {nullptr, "TeX Gyre Termes", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "TeX Gyre Heros", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "TeX Gyre Pagella", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "TeX Gyre Schola", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "TeX Gyre Bonum", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "TeX Gyre Cursor", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "FreeSerif", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "FreeSans", {"Regular", "Oblique", "Bold", "Bold Oblique"}},
    {nullptr, "FreeMono", {"Regular", "Oblique", "Bold", "Bold Oblique"}},
    {nullptr, "Carlito", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "Caladea", {"Regular", "Italic", "Bold", "Bold Italic"}},
    {nullptr, "Linux Libertine O", {"Regular", "Italic", "Bold", "Bold Italic"}},
};

// The file of the face whose first family and first style names are exactly
// these (so a condensed or light cut of the family is not taken instead).
std::string FindFace(const char* family, const char* style) {
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // The list of properties ends with a null, and the returned patterns carry just the properties
  // named here, so a property read below has to be listed.
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::vector<std::string> files;
  for (int i = 0; set && i < set->nfont; ++i) {
    // These strings belong to the font set, so a path is copied into a std::string before the set
    // is destroyed.
    FcChar8 *f = nullptr, *fam = nullptr, *sty = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) != FcResultMatch) continue;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) continue;
    if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &sty) != FcResultMatch) continue;
    if (std::strcmp(reinterpret_cast<char*>(fam), family) == 0 && std::strcmp(reinterpret_cast<char*>(sty), style) == 0)
      files.push_back(reinterpret_cast<char*>(f));
  }
  // Several copies (Type 1 and OpenType of one face): the same choice every run.
  std::sort(files.begin(), files.end());
  // The first .ttf or .otf in sorted order wins: of a.otf, a.t1 and a.ttf it is a.otf. The length
  // test keeps size() - 4 from wrapping round on a short path. The suffix test is case-sensitive.
  for (const std::string& f : files) {
    const bool outline = f.size() > 4 && (f.substr(f.size() - 4) == ".ttf" || f.substr(f.size() - 4) == ".otf");
    if (outline && file.empty()) file = f;
  }
  // With no such file, the first path of any other kind serves. An empty result tells
  // FindPackFonts that the style is not installed.
  if (file.empty() && !files.empty()) file = files.front();
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return file;
}

// Copies the object's bytes as they lie in memory, so the pack takes the byte order and struct
// layout of the building machine. T must be trivially copyable: a string or vector would put its
// pointers in the pack.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// The count is in UTF-16 units, not bytes, and stays outside the transform: "Arial" gives a count
// of 5 and then 10 bytes, low byte first, which go through UnscrambleFontName.
void PutName(std::vector<uint8_t>& out, const std::u16string& name) {
  Put(out, static_cast<int32_t>(name.size()));
  std::vector<uint8_t> bytes;
  for (char16_t c : name) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  ocr::UnscrambleFontName(bytes.data(), bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 128. The clamp keeps 1.0, which comes to
// 255.5, at 255, and turns negative input into 0.
uint8_t Nearest255(double v) { return static_cast<uint8_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)); }

bool IsLower(char16_t c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char16_t c) { return c >= 'A' && c <= 'Z'; }
// Folds a lower-case letter to its capital before the look-up, so 'c' and 'C' both match. Other
// characters are looked up unchanged.
bool SameShapeInBothCases(char16_t c) {
  const char16_t u = IsLower(c) ? c - 32 : c;
  return std::u16string_view(u"COSUVWXZ").find(u) != std::u16string_view::npos;
}

// A full model's record: the fixed part, then its profiles and features.
void PutGlyph(std::vector<uint8_t>& out, char16_t code, int style, const GlyphMeasures& m, int emPixels) {
  // Value-initialised, so that fields not set below, such as the metrics of an absent glyph, are
  // zero.
  ocr::GlyphRecordHead h{};
  h.code = code;
  const int narrow = platform::Cp1252ByteFor(code);
  // A code with no Windows-1252 byte gets '?' here; the full code is still kept in the code and
  // character fields.
  h.narrowChar = static_cast<uint8_t>(narrow < 0 ? '?' : narrow);
  h.character = code;
  h.bold = style >= 2 ? 1 : 0;
  h.italic = style & 1 ? 1 : 0;
  h.isDigit = code >= '0' && code <= '9' ? 255 : 0;
  h.isLetter = IsLower(code) || IsUpper(code) ? 255 : 0;
  h.isUpper = IsUpper(code) ? 255 : 0;
  h.isLower = IsLower(code) ? 255 : 0;
  h.shapeFlag = (IsLower(code) || IsUpper(code)) && SameShapeInBothCases(code) ? 255 : 0;
  // Both cases of a letter carry the same pair, capital first: 'a' and 'A' each give 'A' here and
  // 'a' in secondCaseCode. A character without case gives itself twice.
  h.otherCaseCode = IsLower(code) ? code - 32 : code;
  h.secondCaseCode = IsUpper(code) ? code + 32 : code;
  h.extra[0] = 0, h.extra[1] = 0, h.extra[2] = -1.0, h.extra[3] = -1.0;
  // An absent glyph ends after the fixed part. WriteFontRecord relies on this and adds no
  // linked-font list to it.
  if (!m.present) {
    h.kind = ocr::kRecordAbsent;
    Put(out, h);
    return;
  }
  // Features may be dereferenced because Measure sets present only once they are filled in. The
  // proportions are the em over the box size: a box 32 pixels wide at an em of 64 gives 2.0.
  const ocr::GlyphFeatures& f = *m.features;
  const int32_t a = f.width, b = f.height;
  h.scale = f.density;
  h.proportion1 = static_cast<float>(static_cast<double>(emPixels) / a);
  h.proportion2 = static_cast<float>(static_cast<double>(emPixels) / b);
  h.referenceX = f.centreX;
  h.referenceY = f.centreY;
  h.metrics.gmBlackBoxX = static_cast<uint32_t>(a);
  h.metrics.gmBlackBoxY = static_cast<uint32_t>(b);
  h.metrics.gmptGlyphOriginX = m.leftBearing;
  h.metrics.gmptGlyphOriginY = m.baseline;
  h.metrics.gmCellIncX = static_cast<int16_t>(m.advance);
  h.metrics.gmCellIncY = 0;
  h.modelWidth = a;
  h.modelHeight = b;
  h.extentX = f.spreadX;
  h.extentY = f.spreadY;
  h.kind = ocr::kRecordFull;
  Put(out, h);

  // Profile bytes scaled by the largest value of their lane; the normaliser
  // turns a byte back into its share of the ink (see glyph_model.h).
  const double inkArea = static_cast<double>(a) * b * f.density;
  // Each of the four lanes has its own maximum, taken separately over columns and rows, so a faint
  // lane still uses the full byte range.
  float columnMax[4] = {0, 0, 0, 0}, rowMax[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    for (int32_t c = 0; c < a; ++c) columnMax[k] = std::max(columnMax[k], f.columns[c].zoneInk[k]);
    for (int32_t r = 0; r < b; ++r) rowMax[k] = std::max(rowMax[k], f.rows[r].zoneInk[k]);
  }
  // From here the length depends on the box: a columns, then b rows, four lane bytes each, so a 30
  // by 40 glyph writes 120 and then 160 bytes. The order is part of the record format. A lane
  // without ink has a maximum of 0 and is written as zeros, which avoids dividing by zero.
  for (int32_t c = 0; c < a; ++c)
    for (int k = 0; k < 4; ++k)
      out.push_back(columnMax[k] > 0 ? Nearest255(f.columns[c].zoneInk[k] / columnMax[k]) : 0);
  for (int32_t r = 0; r < b; ++r)
    for (int k = 0; k < 4; ++k) out.push_back(rowMax[k] > 0 ? Nearest255(f.rows[r].zoneInk[k] / rowMax[k]) : 0);
  // The factor that undoes the byte scaling, with the ink area included. For a maximum of 0.02 and
  // an ink area of 500 it is 10/255, so byte 255 stands for 10 pixels of ink and byte 128 for
  // about 5.
  for (int k = 0; k < 4; ++k) Put(out, static_cast<float>(columnMax[k] * inkArea / 255.0));
  for (int k = 0; k < 4; ++k) Put(out, static_cast<float>(rowMax[k] * inkArea / 255.0));
  out.insert(out.end(), f.columnRuns, f.columnRuns + a);
  out.insert(out.end(), f.rowRuns, f.rowRuns + b);
  for (int32_t c = 0; c < a; ++c) out.push_back(Nearest255(f.columnCentre[c]));
  for (int32_t r = 0; r < b; ++r) out.push_back(Nearest255(f.rowCentre[r]));
  // Starts at zero, so any slot between the spreads and kFirstZoneFeature that is not assigned is
  // written as 0.
  float features[ocr::kModelFeatureFloats] = {};
  std::copy(f.boxZones, f.boxZones + 16, features);
  features[16] = f.density;
  features[17] = f.centreX;
  features[18] = f.centreY;
  features[19] = f.spreadX;
  features[20] = f.spreadY;
  std::copy(f.centreZones, f.centreZones + 16, features + ocr::kFirstZoneFeature);
  for (float v : features) Put(out, v);
}

}  // namespace

// 94 ASCII codes and one quotation mark make 95 classes, hence 380 glyphs per font over four
// styles. The order fixes each glyph's slot, so it must be the same for every font.
std::vector<char16_t> PackClasses() {
  std::vector<char16_t> classes;
  for (char16_t c = 0x21; c <= 0x7E; ++c) classes.push_back(c);
  classes.push_back(0x2018);
  return classes;
}

// A font's index in the pack is its position in the returned vector, not in kPackFonts: when one
// is left out, those after it move down by one. A caller that needs the first three faces has to
// check their names. A null `missing` is accepted.
std::vector<FontSource> FindPackFonts(std::vector<std::string>* missing) {
  FcInit();
  std::vector<FontSource> fonts;
  for (size_t i = 0; i < std::size(kPackFonts); ++i) {
    const PackFont& p = kPackFonts[i];
    FontSource s;
    s.familyName = platform::Utf8ToUtf16(p.family);
    s.faceName = p.faceName ? std::u16string(p.faceName) : s.familyName;
    bool complete = true;
    for (int style = 0; style < 4; ++style) {
      s.files[style] = FindFace(p.family, p.styles[style]);
      if (s.files[style].empty()) complete = false;
    }
    if (complete)
      fonts.push_back(std::move(s));
    else if (missing)
      missing->push_back(p.family);
  }
  return fonts;
}

// Defined here so that the header needs no FreeType includes. The destructor has to be in this
// file too, since unique_ptr needs the complete type to delete it.
struct FaceRenderer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

FaceRenderer::FaceRenderer() : impl_(std::make_unique<Impl>()) { FT_Init_FreeType(&impl_->library); }

// The face goes first, because FT_Done_FreeType also destroys the faces its library still holds.
FaceRenderer::~FaceRenderer() {
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

// The old face is released and its pointer cleared before the new one is tried, so a failed call
// leaves no face open, and neither Measure nor the destructor can touch a freed one.
bool FaceRenderer::Open(const std::string& file) {
  if (impl_->face) FT_Done_Face(impl_->face);
  impl_->face = nullptr;
  return impl_->library && FT_New_Face(impl_->library, file.c_str(), 0, &impl_->face) == 0;
}

// Each early return hands back present == false. The features may already be allocated by then, so
// callers must test present, not the pointer.
GlyphMeasures FaceRenderer::Measure(char16_t code, int emPixels) {
  GlyphMeasures m;
  FT_Face face = impl_->face;
  if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) != 0) return m;
  // Index 0 is the font's missing-glyph shape; without this test its box would be stored as the
  // character's model. Embedded bitmaps are skipped so that the outline itself is rendered.
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return m;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return m;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return m;

  // Dark ink on white, as a scanned page shows it.
  const int32_t w = static_cast<int32_t>(bitmap.width) + 2 * kMargin;
  const int32_t h = static_cast<int32_t>(bitmap.rows) + 2 * kMargin;
  auto* image = new ocr::OImage();
  image->Create(ocr::kFormatGrey, nullptr, w, h, ocr::OColor::Grey(255));
  // Rows are stepped by pitch, which can differ from the width. FreeType gives coverage, so it is
  // inverted: full coverage 255 becomes black 0. SetPixel takes the row first.
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
    for (unsigned c = 0; c < bitmap.width; ++c)
      image->SetPixel(static_cast<int32_t>(r) + kMargin, static_cast<int32_t>(c) + kMargin,
                      ocr::OColor::Grey(static_cast<uint8_t>(255 - row[c])));
  }
  ocr::ImageView view;
  ocr::ImageView::InitFromRect(ocr::ORect{0, 0, w - 1, h - 1}, image, view);  // the view owns the image
  view.background = ocr::OColor::Grey(255);
  view.threshold = ocr::kMinInkContrast * 255;

  // The page path of the classifier.
  ocr::ImageView::MeasureContrast(view);
  ocr::ORect ink;
  float cx = 0, cy = 0;
  ocr::ImageView::FindInkBounds(view, ink, cx, cy);
  if (!ocr::ORect::IsValid(ink)) return m;
  ocr::RefineGlyphBox(view, ink, cx, cy);
  // Box edges are inclusive, so left 4 and right 33 span 30 pixels. A box over the limit in either
  // direction makes the glyph absent.
  if (ink.right - ink.left + 1 > ocr::kMaxFeatureSpan || ink.bottom - ink.top + 1 > ocr::kMaxFeatureSpan) return m;
  // Extraction works from the view's rectangle, so it is narrowed to the refined box first;
  // otherwise the blank margin would count as part of the glyph.
  view.rectangle = ink;
  m.features = std::make_unique<ocr::GlyphFeatures>();
  m.features->centreX = cx;
  m.features->centreY = cy;
  ocr::ExtractGlyphFeatures(*m.features, view);
  // Written as !(x > 0) so that a NaN is rejected along with zero.
  if (!(m.features->density > 0) || !(m.features->spreadX > 0) || !(m.features->spreadY > 0)) return m;

  // Pen column and base line in image coordinates, from which the refined box is measured. With
  // bitmap_left 3 the pen is at column 1, so ink starting at column 4 has a bearing of 3. With
  // bitmap_top 45 the base line is at row 49, so a box top at row 4 gives a baseline of 45.
  const int32_t penX = kMargin - face->glyph->bitmap_left;
  const int32_t baseY = kMargin + face->glyph->bitmap_top;
  m.leftBearing = ink.left - penX;
  m.baseline = baseY - ink.top;
  // FreeType's advance is in 1/64 pixel: 2368 gives 37.
  m.advance = static_cast<int32_t>(std::lround(face->glyph->advance.x / 64.0));
  m.present = true;
  return m;
}

std::vector<uint8_t> FaceRenderer::MetricsBlock() {
  ocr::OutlineTextMetricsA t{};
  FT_Face face = impl_->face;
  if (!face) return {};
  FT_Set_Pixel_Sizes(face, 0, kModelEm);
  const double units = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  // Font units to pixels at the model em: with 2048 units per em, 1024 becomes 32.
  auto px = [&](double v) { return static_cast<int32_t>(std::lround(v * kModelEm / units)); };
  // Either table can be null, as in a Type 1 font. The fields that need it then keep a fallback or
  // zero.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  t.otmSize = sizeof(t);
  auto& tm = t.otmTextMetrics;
  tm.tmAscent = px(face->ascender);
  // FreeType's descender is negative below the base line while tmDescent is positive. At 2048
  // units, ascender 1825 and descender -442 give 57 and 14, so the height is 71 and the internal
  // leading 7. The height is the sum of the rounded parts, so they always agree.
  tm.tmDescent = px(-face->descender);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - kModelEm;
  tm.tmExternalLeading = std::max(0, px(face->height) - tm.tmHeight);
  tm.tmMaxCharWidth = px(face->max_advance_width);
  tm.tmAveCharWidth = os2 ? px(os2->xAvgCharWidth) : tm.tmMaxCharWidth / 2;
  tm.tmWeight = os2 ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 255 : 0;
  // TMPF_VECTOR | TMPF_TRUETYPE, and "not fixed pitch" as the low bit says.
  tm.tmPitchAndFamily = static_cast<uint8_t>(0x06 | (FT_IS_FIXED_WIDTH(face) ? 0 : 0x01));
  if (os2) {
    std::memcpy(&t.otmPanoseNumber, os2->panose, sizeof(t.otmPanoseNumber));
    t.otmfsSelection = os2->fsSelection;
    t.otmfsType = os2->fsType;
    // Clamped before the cast, since a negative value would turn into a huge unsigned one.
    t.otmLineGap = static_cast<uint32_t>(std::max(0, px(os2->sTypoLineGap)));
    t.otmsXHeight = static_cast<uint32_t>(std::max(0, px(os2->sxHeight)));
    t.otmsCapEmHeight = static_cast<uint32_t>(std::max(0, px(os2->sCapHeight)));
    t.otmsStrikeoutSize = static_cast<uint32_t>(std::max(0, px(os2->yStrikeoutSize)));
    t.otmsStrikeoutPosition = px(os2->yStrikeoutPosition);
    t.otmptSubscriptSize[0] = px(os2->ySubscriptXSize), t.otmptSubscriptSize[1] = px(os2->ySubscriptYSize);
    t.otmptSubscriptOffset[0] = px(os2->ySubscriptXOffset), t.otmptSubscriptOffset[1] = px(os2->ySubscriptYOffset);
    t.otmptSuperscriptSize[0] = px(os2->ySuperscriptXSize), t.otmptSuperscriptSize[1] = px(os2->ySuperscriptYSize);
    t.otmptSuperscriptOffset[0] = px(os2->ySuperscriptXOffset),
    t.otmptSuperscriptOffset[1] = px(os2->ySuperscriptYOffset);
  }
  // From 16.16 fixed-point degrees to tenths of a degree: -12 degrees is stored as -786432 and
  // becomes -120.
  if (post) t.otmItalicAngle = static_cast<int32_t>(std::lround(post->italicAngle / 65536.0 * 10));
  t.otmsCharSlopeRise = 1;
  t.otmEMSquare = static_cast<uint32_t>(units);
  t.otmAscent = tm.tmAscent;
  // Negated back: the otm descents are signed, unlike tmDescent.
  t.otmDescent = -tm.tmDescent;
  t.otmrcFontBox[0] = px(face->bbox.xMin), t.otmrcFontBox[1] = px(face->bbox.yMax);
  t.otmrcFontBox[2] = px(face->bbox.xMax), t.otmrcFontBox[3] = px(face->bbox.yMin);
  t.otmMacAscent = tm.tmAscent;
  t.otmMacDescent = -tm.tmDescent;
  t.otmusMinimumPPEM = 9;
  t.otmsUnderscoreSize = px(face->underline_thickness);
  t.otmsUnderscorePosition = px(face->underline_position);
  std::vector<uint8_t> block(sizeof(t));
  std::memcpy(block.data(), &t, sizeof(t));
  return block;
}

// The font index must be the font's position in the vector later given to LinkSharedShapes,
// because lenders and borrowers are named by position. The order of the writes to head is the
// record format.
MeasuredFont MeasureFont(const FontSource& font, int32_t fontIndex) {
  MeasuredFont m;
  const std::vector<char16_t> classes = PackClasses();
  PutName(m.head, font.familyName);
  Put(m.head, fontIndex);
  PutName(m.head, font.faceName);
  Put(m.head, static_cast<int32_t>(classes.size()));
  for (char16_t c : classes) Put(m.head, static_cast<uint16_t>(c));
  // The renderer and its FreeType library are local to the call, so calls running on several
  // threads share no FreeType state.
  FaceRenderer renderer;
  if (!renderer.Open(font.files[0])) return {};
  // The metrics block comes from the regular face alone and stands once in the record for all four
  // styles.
  const std::vector<uint8_t> metrics = renderer.MetricsBlock();
  Put(m.head, static_cast<int32_t>(metrics.size()));
  m.head.insert(m.head.end(), metrics.begin(), metrics.end());
  // A glyph's slot is style * 95 + class: bold 'A' is 2 * 95 + 32 = 222. An absent glyph is pushed
  // as well, so the slots line up between fonts.
  for (int style = 0; style < 4; ++style) {
    if (!renderer.Open(font.files[style])) return {};
    for (char16_t c : classes) {
      MeasuredGlyph g;
      const GlyphMeasures measures = renderer.Measure(c);
      g.full = measures.present;
      PutGlyph(g.record, c, style, measures, kModelEm);
      m.glyphs.push_back(std::move(g));
    }
  }
  return m;
}

void LinkSharedShapes(std::vector<MeasuredFont>& fonts) {
  size_t slots = 0;
  for (const MeasuredFont& f : fonts) slots = std::max(slots, f.glyphs.size());
  for (size_t s = 0; s < slots; ++s) {
    for (size_t lender = 0; lender < fonts.size(); ++lender) {
      if (s >= fonts[lender].glyphs.size()) continue;
      MeasuredGlyph& own = fonts[lender].glyphs[s];
      // A borrower never lends. If fonts 0, 6 and 14 match, font 0 lists 6 and 14, and font 6 is
      // skipped here, so 14 is not listed twice and no chain of lenders arises.
      if (!own.full || own.lender >= 0) continue;
      for (size_t other = lender + 1; other < fonts.size(); ++other) {
        if (s >= fonts[other].glyphs.size()) continue;
        MeasuredGlyph& g = fonts[other].glyphs[s];
        // The whole record is compared, metrics in the fixed part included, so the same ink with a
        // different advance is not shared.
        if (!g.full || g.lender >= 0 || g.record != own.record) continue;
        g.lender = static_cast<int32_t>(lender);
        own.linkedFonts.push_back(static_cast<int32_t>(other));
      }
    }
  }
}

std::vector<uint8_t> WriteFontRecord(const MeasuredFont& font) {
  if (font.head.empty()) return {};
  std::vector<uint8_t> body = font.head;
  for (const MeasuredGlyph& g : font.glyphs) {
    if (g.lender >= 0) {
      // The shape is the lender's: only the fixed part, marked borrowed,
      // and the lender's font index.
      body.insert(body.end(), g.record.begin(), g.record.begin() + ocr::kGlyphRecordFixedBytes);
      // The kind is changed in the copy just appended, counting back from the end of body; the
      // measured record keeps its own.
      body[body.size() - ocr::kGlyphRecordFixedBytes + offsetof(ocr::GlyphRecordHead, kind)] = ocr::kRecordBorrowed;
      Put(body, g.lender);
      Put(body, 0.0f);
      continue;
    }
    body.insert(body.end(), g.record.begin(), g.record.end());
    // Only a full model is followed by the list of its borrowers: a count, which may be 0, and
    // then their font indexes.
    if (!g.full) continue;
    Put(body, static_cast<int32_t>(g.linkedFonts.size()));
    for (int32_t f : g.linkedFonts) Put(body, f);
  }
  std::vector<uint8_t> record;
  // The length word does not count itself: a body of 1000 bytes makes a record of 1004.
  Put(record, static_cast<int32_t>(body.size()));
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

}  // namespace lpck
