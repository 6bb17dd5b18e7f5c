/*
 * Checks that language pack bytes turn into the glyph models, class map and zone index the
 * recogniser works with, and that bad bytes are refused or contained. Packs come from three
 * sources: the one on disk under the build folder, ones measured from installed fonts, and small
 * hand-made ones whose fields can be falsified. In-memory bytes go straight to ReadLanguagePack,
 * while LoadLanguagePack finds its file through the document's libraryFolder. Both fill an
 * ODocument, whose models the tests then inspect slot by slot. FullModels gathers the slots that
 * own a model, and ExpectIndexSound compares the zone index with a plain scan of them.
 */
#include "ocr/glyphs/language_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "ocr/model/document.h"
#include "pack_builder.h"
#include "pack_fixture.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

using packfix::Font;
using packfix::Glyph;

// Reads a pack held in memory into a fresh document.
int32_t Read(ODocument& doc, std::vector<uint8_t> bytes) {
  bytes.push_back(0);  // fmemopen wants a non-empty buffer; the size excludes it
  // The stream reads from this function's own copy of the bytes, which is gone on return. Whatever
  // a test later looks at through the document must therefore be held by the document itself.
  std::FILE* f = fmemopen(bytes.data(), bytes.size() - 1, "rb");
  const int32_t accepted = ReadLanguagePack(doc, f);
  std::fclose(f);
  return accepted;
}

// A document read from in-memory bytes, kept together with the number of fonts accepted. The
// accessors check nothing: models() needs a document that has models, and Slot() needs a font that
// was accepted and a character that has a class, since an unmapped one gives 0xFFFF as the class.
struct Loaded {
  ODocument doc;
  int32_t accepted = 0;
  explicit Loaded(const std::vector<uint8_t>& bytes) { accepted = Read(doc, bytes); }
  GlyphModels& models() { return *GlyphModelsOf(doc); }
  const GlyphModel& Slot(int32_t font, int32_t style, char16_t ch) {
    return models().fonts[font]->Slot(style, doc.classMap[ch]);
  }
};

// Every zone array sorted, and every window query equal to a scan of the
// models placed (ids of the full models, once per zone).
void ExpectIndexSound(const HistogramIndex& index, const std::vector<std::pair<int32_t, const float*>>& placed) {
  // Fatal, like the size check per zone below, because every model must appear once in each zone
  // array. A fatal failure here only leaves this helper, so a caller that loops has to ask for it.
  ASSERT_EQ(index.count(), static_cast<int32_t>(placed.size()));
  for (int32_t z = 0; z < HistogramIndex::kZones; ++z) {
    const auto& arr = index.zone(z);
    ASSERT_EQ(arr.size(), placed.size());
    EXPECT_TRUE(std::is_sorted(arr.begin(), arr.end(),
                               [](const HistogramEntry& a, const HistogramEntry& b) { return a.value < b.value; }));
    // The probes include one below and one above the usual zone values, so that empty and full
    // ranges are covered as well as partial ones.
    for (float x : {-1.0f, 0.0f, 0.0625f, 0.1f, 0.15f, 0.3f, 2.0f}) {
      size_t atLeast = 0, atMost = 0;
      for (const auto& [id, zones] : placed) {
        // Both bounds include equality, so a value equal to x counts on both sides. With zone
        // values 0.1, 0.3, 0.3 and x = 0.3, atLeast is 2 and atMost is 3.
        atLeast += zones[z] >= x;
        atMost += zones[z] <= x;
      }
      EXPECT_EQ(index.FindAtLeast(z, x).size, static_cast<int32_t>(atLeast));
      EXPECT_EQ(index.FindAtMost(z, x).size, static_cast<int32_t>(atMost));
      // The size alone could match with the range starting at the wrong entry, so the entries
      // themselves are checked against the bound too.
      const HistogramRange r = index.FindAtLeast(z, x);
      for (int32_t i = 0; i < r.size; ++i) EXPECT_GE(r.first[i].value, x);
    }
  }
}

// Lists the id and zone values of each slot that owns its model, walking fonts, styles and classes
// in that order. Borrowed and absent slots are left out because the index does not hold them. The
// pointers lead into the document's models, so the list must not outlive them or be used after
// another read into the same document.
std::vector<std::pair<int32_t, const float*>> FullModels(const ODocument& doc) {
  std::vector<std::pair<int32_t, const float*>> placed;
  const GlyphModels& m = *GlyphModelsOf(doc);
  for (int32_t f = 0; f < m.FontCount(); ++f) {
    // Font indexes may have gaps, and a gap is a null entry that still counts in FontCount().
    if (!m.fonts[f]) continue;
    for (int32_t s = 0; s < kStyleBlocks; ++s)
      for (int32_t c = 0; c < doc.classCount; ++c)
        if (m.fonts[f]->Slot(s, c).present == kSlotOwnModel)
          placed.push_back({GlyphModelId(f, s, c), m.fonts[f]->Slot(s, c).zones()});
  }
  return placed;
}

// --- The pack the build renders -------------------------------------------

class BuiltPack : public ::testing::Test {
 protected:
  void SetUp() override {
    // The empty u"" literal makes the joined path a UTF-16 string. The closing slash is needed
    // because the loader's relative path is appended to this folder.
    doc_.libraryFolder = u"" ORVANT_BINARY_DIR "/";
    accepted_ = LoadLanguagePack(doc_);
  }
  ODocument doc_;
  int32_t accepted_ = 0;
};

TEST_F(BuiltPack, NamesTheWindowsFacesFirstAndHoldsEveryClassInCodeOrder) {
  // Fatal, because fonts 0 to 2 are dereferenced right after. A failed load returns a code below 3
  // and stops here as well.
  ASSERT_GE(accepted_, 3);
  const GlyphModels& m = *GlyphModelsOf(doc_);
  EXPECT_EQ(m.fonts[0]->faceName, u"Times New Roman");
  EXPECT_EQ(m.fonts[1]->faceName, u"Arial");
  EXPECT_EQ(m.fonts[2]->faceName, u"Courier New");
  // Compares pointers: the lookup by name has to give the very object stored in the list, not an
  // equal one.
  EXPECT_EQ(m.FindFontModel(u"Arial"), m.fonts[1].get());
  EXPECT_TRUE(m.fonts[0]->IsSerif());
  EXPECT_FALSE(m.fonts[1]->IsSerif());
  // The codes '!' (0x21) to '~' (0x7E) make 94 classes numbered from 0, so '~' is 0x7E - 0x21 =
  // 93. The quote 0x2018 follows as number 94, which gives 95 in all.
  ASSERT_EQ(doc_.classCount, 95);
  EXPECT_EQ(doc_.classMap[u'!'], 0);
  EXPECT_EQ(doc_.classMap[u'~'], 93);
  EXPECT_EQ(doc_.classMap[0x2018], 94);
  // 0xFFFF marks a character without a class; a space has no ink to model.
  EXPECT_EQ(doc_.classMap[u' '], 0xFFFF);
  // The scorer's fallback reading.
  EXPECT_EQ(m.fonts[1]->Slot(0, doc_.classMap[u'~']).present, kSlotOwnModel);
  for (int32_t s = 0; s < kStyleBlocks; ++s)
    for (char16_t c : std::u16string(u"AZaz09.,'~")) {
      EXPECT_EQ(m.fonts[0]->Slot(s, doc_.classMap[c]).present, kSlotOwnModel) << char(c) << s;
    }
}

// The class facts the reader derives from the character code.
TEST_F(BuiltPack, DerivesClassFactsFromTheCode) {
  ASSERT_GE(accepted_, 3);
  struct Row {
    char16_t code;
    int32_t pieces;
    float allowance;
    uint8_t quote, body, dotOrDash, vowel, consonant;
  };
  // Flags are 0 or 255, not 0 or 1. They are not exclusive: '.' is both a quote mark and a dot,
  // and '"' is a quote mark that also has a body.
  const Row rows[] = {
      {u'%', 3, 1.0f, 0, 255, 0, 0, 0},   {u'i', 2, 0.68f, 0, 255, 0, 255, 0}, {u'I', 1, 0.35f, 0, 255, 0, 255, 0},
      {u'.', 1, 0.8f, 255, 0, 255, 0, 0}, {u'-', 1, 1.0f, 0, 0, 255, 0, 0},    {u'"', 2, 1.0f, 255, 255, 0, 0, 0},
      {0x2018, 1, 0.8f, 255, 0, 0, 0, 0}, {u'Y', 1, 1.0f, 0, 255, 0, 255, 0},  {u'm', 1, 0.66f, 0, 255, 0, 0, 255},
      {u'_', 1, 1.0f, 0, 0, 255, 0, 0},
  };
  for (const Row& r : rows) {
    // Style 2 is bold upright. The facts depend on the character alone, so one style is enough to
    // check them.
    const GlyphModel& g = GlyphModelsOf(doc_)->fonts[0]->Slot(2, doc_.classMap[r.code]);
    SCOPED_TRACE(int(r.code));
    ASSERT_EQ(g.present, kSlotOwnModel);
    EXPECT_EQ(g.pieceCount, r.pieces);
    // An exact comparison of floats is fine here, since both sides are constants that no
    // arithmetic has touched.
    EXPECT_EQ(g.matchAllowance, r.allowance);
    EXPECT_EQ(g.isQuoteMark, r.quote);
    EXPECT_EQ(g.hasBody, r.body);
    EXPECT_EQ(g.isDotOrDash, r.dotOrDash);
    EXPECT_EQ(g.isVowel, r.vowel);
    EXPECT_EQ(g.isConsonant, r.consonant);
  }
}

// The reader gives back every field the builder wrote, and a model's glyph
// rendered and measured again gives its zone values to the bit.
TEST_F(BuiltPack, RecordsReadBackEqualAndReRenderingGivesTheSameZones) {
  ASSERT_GE(accepted_, 3);
  const GlyphModels& m = *GlyphModelsOf(doc_);
  // The sources must come in the order the pack was built in, because position f is used below
  // both for the source and for the font index in the pack.
  const std::vector<lpck::FontSource> sources = lpck::FindPackFonts(nullptr);
  ASSERT_GE(sources.size(), 3u);
  int32_t compared = 0;
  for (int32_t f = 0; f < 3; ++f) {
    for (int32_t s = 0; s < kStyleBlocks; ++s) {
      lpck::FaceRenderer renderer;
      // Each style has its own font file, hence a fresh renderer for every style.
      ASSERT_TRUE(renderer.Open(sources[f].files[s]));
      for (char16_t c : lpck::PackClasses()) {
        const GlyphModel& g = m.fonts[f]->Slot(s, doc_.classMap[c]);
        const lpck::GlyphMeasures again = renderer.Measure(c);
        SCOPED_TRACE(testing::Message() << "font " << f << " style " << s << " code " << int(c));
        EXPECT_EQ(g.code, c);
        EXPECT_EQ(g.utf16, c);
        // The style number is two bits: 2 for bold and 1 for italic. Style 3 is therefore bold
        // italic, and style 1 is italic only.
        EXPECT_EQ(g.bold, s >= 2 ? 255 : 0);
        EXPECT_EQ(g.italic, s & 1 ? 255 : 0);
        EXPECT_EQ(g.fontIndex, f);
        EXPECT_EQ(g.glyphClass, doc_.classMap[c]);
        EXPECT_EQ(g.isDigit, c >= '0' && c <= '9' ? 255 : 0);
        EXPECT_EQ(g.isLower, c >= 'a' && c <= 'z' ? 255 : 0);
        EXPECT_EQ(g.isUpper, c >= 'A' && c <= 'Z' ? 255 : 0);
        EXPECT_EQ(g.shapeFlag, std::u16string_view(u"COSUVWXZcosuvwxz").find(c) != std::u16string_view::npos ? 255 : 0);
        // This field leads to the capital and the next one to the small letter; a character that
        // has no such partner keeps its own code. For 'a' (97) the pair is 65 and 97, for 'A' (65)
        // it is 65 and 97 too.
        EXPECT_EQ(g.otherCaseCode, c >= 'a' && c <= 'z' ? c - 32 : c);
        EXPECT_EQ(g.secondCaseCode, c >= 'A' && c <= 'Z' ? c + 32 : c);
        // 0x91 is the place of the left single quote U+2018 in Windows code page 1252. The other
        // classes are ASCII and keep their value.
        EXPECT_EQ(g.narrowChar, c == 0x2018 ? 0x91 : c);
        ASSERT_EQ(g.present, again.present ? kSlotOwnModel : kSlotAbsent);
        // An absent glyph has no measures to compare, so only the fields above apply to it.
        if (!again.present) continue;
        const GlyphFeatures& r = *again.features;
        EXPECT_EQ(g.referenceX, r.centreX);
        EXPECT_EQ(g.referenceY, r.centreY);
        EXPECT_EQ(g.modelFigure, r.density);
        EXPECT_EQ(g.extentFigure, r.spreadX);
        EXPECT_EQ(g.auxFigure, r.spreadY);
        ASSERT_EQ(g.modelWidth, static_cast<uint32_t>(r.width));
        ASSERT_EQ(g.modelHeight, static_cast<uint32_t>(r.height));
        EXPECT_EQ(g.inkWidth, g.modelWidth);
        EXPECT_EQ(g.inkHeight, g.modelHeight);
        // The division is done in double and then narrowed, and the exact comparison relies on
        // both sides doing so. A glyph 20 pixels wide gives 64 / 20 = 3.2.
        EXPECT_EQ(g.widthSizeFactor, static_cast<float>(64.0 / r.width));
        EXPECT_EQ(g.sizeFactor, static_cast<float>(64.0 / r.height));
        EXPECT_EQ(g.modelLeftBearing, again.leftBearing);
        EXPECT_EQ(g.modelBaseline, again.baseline);
        EXPECT_EQ(g.modelAdvance, again.advance);
        // Two sets of zones are stored: zones() holds those laid around the ink centre, while
        // features begins with those laid over the bounding box. Mixing them up would still give
        // plausible numbers.
        for (int z = 0; z < kZoneCount; ++z) EXPECT_EQ(g.zones()[z], r.centreZones[z]) << z;
        for (int z = 0; z < kZoneCount; ++z) EXPECT_EQ(g.features[z], r.boxZones[z]) << z;
        for (uint32_t col = 0; col < g.modelWidth; ++col) {
          EXPECT_EQ(g.columnInkCounts[col], r.columnRuns[col]);
          // The centre is a fraction from 0 to 1, stored as a rounded byte: 0.5 becomes 0.5 * 255
          // + 0.5 = 128.
          EXPECT_EQ(g.columnCentroids[col], static_cast<uint8_t>(r.columnCentre[col] * 255.0 + 0.5));
          // A profile byte weighted by its normaliser is the column's share of the ink.
          for (int k = 0; k < 4; ++k) {
            // Width times height times density is the glyph's total ink in pixels, which turns the
            // column's restored ink into a share of the whole.
            const double share =
                g.ColumnProfile(col, k) * g.columnNormalisers[k] / (double(g.inkWidth) * g.inkHeight * g.modelFigure);
            // Rounding to a byte loses at most half a step, and one step is the normaliser. The
            // allowance of 0.51 steps adds a little for float error, and 1e-6 keeps it above zero
            // when the normaliser is 0.
            EXPECT_NEAR(share, r.columns[col].zoneInk[k],
                        g.columnNormalisers[k] / (double(g.inkWidth) * g.inkHeight * g.modelFigure) * 0.51 + 1e-6);
          }
        }
        for (uint32_t row = 0; row < g.modelHeight; ++row) {
          EXPECT_EQ(g.rowInkCounts[row], r.rowRuns[row]);
          EXPECT_EQ(g.rowCentroids[row], static_cast<uint8_t>(r.rowCentre[row] * 255.0 + 0.5));
        }
        ++compared;
      }
    }
  }
  // Absent glyphs are skipped above, so without this floor of 1080 comparisons a nearly empty pack
  // would pass.
  EXPECT_GT(compared, 3 * 4 * 90);
}

TEST_F(BuiltPack, ZoneIndexHoldsEveryFullModelSorted) {
  ASSERT_GE(accepted_, 3);
  const HistogramIndex& index = *GlyphModelsOf(doc_)->zoneIndex;
  ExpectIndexSound(index, FullModels(doc_));
  // Each entry names a full model whose zone value it carries.
  const GlyphModels& m = *GlyphModelsOf(doc_);
  // One zone stands for the rest here, since ExpectIndexSound has already checked the order and
  // counts in each of them.
  for (const HistogramEntry& e : index.zone(5)) {
    // Undoes GlyphModelId, which is (font * 4 + style) * kClassStride + class. With a stride of
    // 95, id 1047 is 11 * 95 + 2, so class 2 of font 2 in style 3.
    const int32_t c = e.modelId % kClassStride, fs = e.modelId / kClassStride;
    const GlyphModel& g = m.fonts[fs / 4]->Slot(fs % 4, c);
    ASSERT_EQ(g.present, kSlotOwnModel);
    EXPECT_EQ(g.zones()[5], e.value);
  }
}

// A face measured twice under two font indexes renders every slot alike:
// the second font borrows each shape, the first lists it as linked, and the
// reader gives both back that way.
TEST(PackGenerator, IdenticalShapesAreWrittenOnceAndLinked) {
  const std::vector<lpck::FontSource> sources = lpck::FindPackFonts(nullptr);
  ASSERT_GE(sources.size(), 3u);
  // Fonts 0 and 2 are measured from the same source, with a different face between them that must
  // not be linked to either.
  std::vector<lpck::MeasuredFont> fonts = {lpck::MeasureFont(sources[2], 0), lpck::MeasureFont(sources[0], 1),
                                           lpck::MeasureFont(sources[2], 2)};
  // Linking has to come before the records are written, since each record carries the borrowing
  // and the links found here.
  lpck::LinkSharedShapes(fonts);
  std::vector<uint8_t> pack;
  for (const auto& f : fonts) {
    const std::vector<uint8_t> record = lpck::WriteFontRecord(f);
    pack.insert(pack.end(), record.begin(), record.end());
  }
  Loaded l(pack);
  ASSERT_EQ(l.accepted, 3);
  int32_t borrowed = 0;
  for (int32_t s = 0; s < kStyleBlocks; ++s)
    for (char16_t c : lpck::PackClasses()) {
      const GlyphModel& lender = l.Slot(0, s, c);
      const GlyphModel& other = l.Slot(1, s, c);
      const GlyphModel& twin = l.Slot(2, s, c);
      // A glyph the face lacks has nothing to lend, so its twin is not checked.
      if (lender.present != kSlotOwnModel) continue;
      ASSERT_EQ(twin.present, kSlotBorrowed) << int(c);
      EXPECT_EQ(twin.lenderFont, 0);
      EXPECT_EQ(twin.code, c);
      EXPECT_EQ(twin.italic, s & 1 ? 255 : 0);
      EXPECT_EQ(lender.linkedFonts, std::vector<int32_t>{2});
      EXPECT_NE(other.present, kSlotBorrowed);  // another face keeps its own
      ++borrowed;
    }
  // Of the 4 x 95 = 380 slots a face can fill, most must really have been shared, or the loop has
  // proved little.
  EXPECT_GT(borrowed, 300);
  EXPECT_EQ(l.models().zoneIndex->count(), static_cast<int32_t>(FullModels(l.doc).size()));
}

// --- Hand-made packs ------------------------------------------------------

TEST(LanguagePackReader, MissingPackIsMinusSix) {
  ODocument doc;
  doc.libraryFolder = u"/nonexistent-folder/";
  // The result is a font count when the load succeeds, so a missing file needs a negative code to
  // differ from a pack with no usable font.
  EXPECT_EQ(LoadLanguagePack(doc), -6);
}

TEST(LanguagePackReader, ClassMapComesFromTheFirstAcceptedRecord) {
  // The symbol font comes first and uses the same index 0 as Arial. Being refused, it must neither
  // set the classes nor occupy the index.
  Font symbol{u"Wingdings", 0, u"XYZ", packfix::AllGlyphs(u"XYZ")};
  Font arial{u"Arial", 0, u"abc", packfix::AllGlyphs(u"abc")};
  Loaded l(packfix::Pack({symbol, arial}));
  EXPECT_EQ(l.accepted, 1);
  EXPECT_EQ(l.doc.classCount, 3);
  EXPECT_EQ(l.doc.classMap[u'a'], 0);
  EXPECT_EQ(l.doc.classMap[u'c'], 2);
  EXPECT_EQ(l.doc.classMap[u'X'], 0xFFFF);
  EXPECT_EQ(l.models().fonts[0]->faceName, u"Arial");
}

TEST(LanguagePackReader, DuplicateIndexIsSkippedAndReadingGoesOn) {
  Font a{u"Arial", 0, u"abc", packfix::AllGlyphs(u"abc")};
  Font dup{u"Other", 0, u"abc", packfix::AllGlyphs(u"abc")};
  Font b{u"Third", 1, u"abc", packfix::AllGlyphs(u"abc")};
  Loaded l(packfix::Pack({a, dup, b}));
  EXPECT_EQ(l.accepted, 2);
  EXPECT_EQ(l.models().fonts[0]->faceName, u"Arial");
  EXPECT_EQ(l.models().fonts[1]->faceName, u"Third");
  // The last slot of the last font is filled only if the reader stepped over the duplicate record
  // by its exact length.
  EXPECT_EQ(l.Slot(1, 3, u'c').present, kSlotOwnModel);
}

TEST(LanguagePackReader, SlotsFollowTheirRecordsAndModelIdsCountGapsAndAbsentSlots) {
  Font f0{u"Arial", 0, u"abc", packfix::AllGlyphs(u"abc")};
  Glyph again{u'b'};
  again.zone0 = 0.4f;         // the later record of one character and style wins
  f0.glyphs.back() = again;   // at most four records a class are read
  f0.glyphs[0].scale = 0.0f;  // 'a' regular: unusable, absent
  Font f2{u"Courier New", 2, u"abc", packfix::AllGlyphs(u"abc")};
  Loaded l(packfix::Pack({f0, f2}));
  ASSERT_EQ(l.accepted, 2);
  // The count is the highest index plus one, so it is 3 although two fonts were accepted and font
  // 1 is a null gap.
  ASSERT_EQ(l.models().FontCount(), 3);
  EXPECT_EQ(l.models().fonts[1], nullptr);
  EXPECT_EQ(l.Slot(0, 0, u'a').present, kSlotAbsent);
  EXPECT_FLOAT_EQ(l.Slot(0, 0, u'b').zones()[0], 0.4f);
  EXPECT_EQ(l.Slot(0, 2, u'a').bold, 255);
  EXPECT_EQ(l.Slot(0, 1, u'a').italic, 255);
  const auto placed = FullModels(l.doc);
  // Each font has 3 classes in 4 styles. Font 0 loses 'a' regular, which is unusable, and 'c' bold
  // italic, whose record was overwritten with the second 'b'.
  EXPECT_EQ(placed.size(), 2u * 12 - 2);
  ExpectIndexSound(*l.models().zoneIndex, placed);
  // Ids count the full class stride, not the pack's three classes, so that
  // the candidate selection finds the slot an id names: font 2 starts after
  // the 4 x 95 ids of fonts 0 and 1 each.
  std::vector<int32_t> ids;
  for (const auto& e : l.models().zoneIndex->zone(0)) ids.push_back(e.modelId);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids.front(), 1);        // id 0 ('a' regular of font 0) is not placed
  EXPECT_EQ(ids[2], kClassStride);  // 'a' italic of font 0
  // Font 0 places 2 + 3 + 3 + 2 = 10 models over its four styles, so entry 10 is the first of font
  // 2.
  EXPECT_EQ(ids[10], 2 * 4 * kClassStride);
  EXPECT_EQ(ids.back(), (2 * 4 + 3) * kClassStride + 2);
}

TEST(LanguagePackReader, DropsExcludedAndUnusableModels) {
  Font copperplate{u"Copperplate Gothic Bold", 0, u"Aab", packfix::AllGlyphs(u"Aab")};
  Font twins{u"Small Caps", 1, u"Aab", packfix::AllGlyphs(u"Aab")};
  // Records run A a b per style: 'a' equals its twin 'A' in size and ink
  // (dropped) except in italic; its regular zones are not numbers.
  twins.glyphs[1].zone0 = std::numeric_limits<float>::quiet_NaN();
  // Index 4 is the second record of the second style (1 * 3 + 1), that is 'a' italic.
  twins.glyphs[4].proportion = 2.5f;
  Loaded l(packfix::Pack({copperplate, twins}));
  ASSERT_EQ(l.accepted, 2);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(l.Slot(0, s, u'a').present, kSlotAbsent) << s;
    EXPECT_EQ(l.Slot(0, s, u'A').present, kSlotOwnModel) << s;
  }
  EXPECT_EQ(l.Slot(1, 0, u'a').present, kSlotAbsent);    // not a number
  EXPECT_EQ(l.Slot(1, 1, u'a').present, kSlotOwnModel);  // differs from its twin
  EXPECT_EQ(l.Slot(1, 2, u'a').present, kSlotAbsent);    // same as 'A'
  EXPECT_EQ(l.Slot(1, 2, u'b').present, kSlotOwnModel);
}

TEST(LanguagePackReader, BorrowedSlotsMustNameALoadedLender) {
  Font a{u"Arial", 0, u"ab", packfix::AllGlyphs(u"ab")};
  Font b{u"Borrower", 1, u"ab", {}};
  Glyph good{u'a'};
  good.kind = kRecordBorrowed;
  good.lender = 0;
  Glyph bad{u'b'};
  bad.kind = kRecordBorrowed;
  // No font in the pack has index 7, so this slot has nothing to borrow from and must end up
  // absent.
  bad.lender = 7;
  b.glyphs = {good, bad};
  Loaded l(packfix::Pack({a, b}));
  ASSERT_EQ(l.accepted, 2);
  EXPECT_EQ(l.Slot(1, 0, u'a').present, kSlotBorrowed);
  EXPECT_EQ(l.Slot(1, 0, u'a').lenderFont, 0);
  EXPECT_EQ(l.Slot(1, 0, u'b').present, kSlotAbsent);
  EXPECT_EQ(l.models().zoneIndex->count(), 8);  // borrowed slots are not indexed
}

// Records that would write outside the slots or read past the record.
TEST(LanguagePackReader, BoundsEveryLengthByTheRecord) {
  // Three codes are declared but only two drawn. As four records a class are read, that leaves
  // room for 12, enough for the eight real glyphs and the two odd ones added below.
  Font good{u"Arial", 0, u"abc", packfix::AllGlyphs(u"ab")};
  Glyph stranger{u'Q'};  // no class: read past, not stored
  stranger.zone0 = 0.3f;
  good.glyphs.insert(good.glyphs.begin(), stranger);
  good.glyphs.push_back(Glyph{u'\xFFFF'});
  // One code more than the 95 classes there is room for.
  Font tooMany{u"Too Many", 1, std::u16string(96, u'a'), {}};
  Font negative{u"Negative", 2, u"ab", packfix::AllGlyphs(u"ab")};
  negative.declaredCodes = -5;
  Font longName{std::u16string(1500, u'n'), 3, u"ab", packfix::AllGlyphs(u"ab")};
  Font lying{u"Lying", 4, u"ab", packfix::AllGlyphs(u"ab")};
  lying.declaredFaceUnits = 1 << 29;
  Glyph huge{u'a'};
  huge.a = 1 << 28;
  huge.headOnly = true;
  Font hugeModel{u"Huge", 5, u"ab", {huge, Glyph{u'b'}}};
  Font after{u"After", 6, u"ab", packfix::AllGlyphs(u"ab")};
  Loaded l(packfix::Pack({good, tooMany, negative, longName, lying, hugeModel, after}));
  // Fonts 0, 3, 5 and 6 are accepted. An overlong name is only cut, and a font with an unreadable
  // model still counts, while a bad code count or face size costs the whole font.
  EXPECT_EQ(l.accepted, 4);
  EXPECT_EQ(l.doc.classMap[u'Q'], 0xFFFF);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(l.Slot(0, s, u'b').present, kSlotOwnModel);
  EXPECT_EQ(l.models().fonts[1], nullptr);
  EXPECT_EQ(l.models().fonts[2], nullptr);
  EXPECT_EQ(l.models().fonts[3]->faceName.size(), static_cast<size_t>(kMaxFontNameUnits));
  EXPECT_EQ(l.models().fonts[4], nullptr);
  EXPECT_EQ(l.Slot(5, 0, u'a').present, kSlotAbsent);  // its model cannot be read, nor what follows
  // Proves that reading goes on at the next record after refused and half-read ones.
  EXPECT_EQ(l.Slot(6, 3, u'b').present, kSlotOwnModel);
}

TEST(LanguagePackReader, CutFileKeepsWhatWasWhole) {
  Font a{u"Arial", 0, u"ab", packfix::AllGlyphs(u"ab")};
  std::vector<uint8_t> bytes = packfix::Pack({a});
  bytes.resize(bytes.size() - 100);  // into the last glyph ('b' bold italic)
  Loaded l(bytes);
  // The damaged record still counts: the font is kept with the glyphs read before the cut.
  EXPECT_EQ(l.accepted, 1);
  EXPECT_EQ(l.Slot(0, 3, u'a').present, kSlotOwnModel);
  EXPECT_EQ(l.Slot(0, 3, u'b').present, kSlotAbsent);
}

// What a pack cut short or changed looks like to the start-up check: the
// reader keeps what it can, the loader keeps nothing and says the pack is
// damaged; a symbol font skipped on purpose is no damage.
TEST(LanguagePackReader, DamagedPacksAreToldFromWholeOnes) {
  Font a{u"Arial", 0, u"ab", packfix::AllGlyphs(u"ab")};
  Font b{u"Times New Roman", 1, u"ab", packfix::AllGlyphs(u"ab")};
  Font symbol{u"Wingdings", 2, u"ab", packfix::AllGlyphs(u"ab")};
  const std::vector<uint8_t> whole = packfix::Pack({a, symbol, b});
  // Works on a copy, so the cases stay independent. Writing 0x40 at offset 3 sets the top byte of
  // the first record's little-endian length, which makes it over a billion bytes.
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = whole;
    bytes[at] = value;
    return bytes;
  };
  auto cut = [&](size_t drop) { return std::vector<uint8_t>(whole.begin(), whole.end() - drop); };
  std::vector<uint8_t> tail = whole;
  tail.insert(tail.end(), {1, 2});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool damaged;
  } kCases[] = {
      {"whole", whole, false},
      {"cut in the last glyph", cut(100), true},
      {"cut in the last record's head", cut(whole.size() / 3), true},
      {"bytes after the last record", tail, true},
      {"a record length of zero", changed(0, 0), true},
      {"a record longer than the file", changed(3, 0x40), true},
  };
  platform::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  ASSERT_TRUE(platform::CreateDirectories(folder.path() + "/OCR_Languages"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ODocument doc;
    std::vector<uint8_t> bytes = c.bytes;
    bytes.push_back(0);
    std::FILE* f = fmemopen(bytes.data(), bytes.size() - 1, "rb");
    // Starts as the opposite of the expected answer, so the test fails if the reader leaves the
    // flag unset.
    bool damaged = !c.damaged;
    ReadLanguagePack(doc, f, &damaged);
    std::fclose(f);
    EXPECT_EQ(damaged, c.damaged);

    ASSERT_TRUE(platform::WriteFileAtomic(folder.path() + "/OCR_Languages/English.lpck",
                                          std::string(c.bytes.begin(), c.bytes.end())));
    ODocument loaded;
    loaded.libraryFolder = platform::Utf8ToUtf16(folder.path() + "/");
    const int32_t result = LoadLanguagePack(loaded);
    if (c.damaged) {
      EXPECT_EQ(result, kPackDamaged);
      // The reader keeps the sound fonts of a damaged pack, but the loader must leave no models
      // behind that a caller could mistake for a usable set.
      EXPECT_EQ(GlyphModelsOf(loaded), nullptr);
    } else {
      // Arial and Times New Roman; the symbol font is left out of the count.
      EXPECT_EQ(result, 2);
    }
  }
}

// Mutated packs: the reader neither crashes nor reads outside its data, and
// whatever it accepts is consistent. ORVANT_LPCK_FUZZ_ROUNDS sets the rounds.
TEST(LanguagePackReader, SurvivesMutatedPacks) {
  Font a{u"Arial", 0, u"abcXYZ", packfix::AllGlyphs(u"abcXYZ")};
  Font b{u"Times New Roman", 1, u"abcXYZ", packfix::AllGlyphs(u"abcXYZ")};
  b.glyphs[2].kind = kRecordBorrowed;
  // Index 3 leaves a gap at 2, so the mutations also run against a null font entry.
  Font c{u"Courier New", 3, u"abcXYZ", packfix::AllGlyphs(u"abcXYZ")};
  const std::vector<uint8_t> base = packfix::Pack({a, b, c});
  const char* env = std::getenv("ORVANT_LPCK_FUZZ_ROUNDS");
  const int rounds = env ? std::atoi(env) : 3000;
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(23);
  ODocument doc;
  for (int round = 0; round < rounds; ++round) {
    std::vector<uint8_t> bytes = base;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % bytes.size();
      switch (rng() % 4) {
        case 0:
          bytes[at] = static_cast<uint8_t>(rng());
          break;
        case 1: {  // an extreme word
          const int32_t words[] = {-1, 0, 0x7FFFFFFF, static_cast<int32_t>(0x80000000), 95, 96, 0xFFFF, 1 << 20};
          const int32_t w = words[rng() % 8];
          std::memcpy(bytes.data() + std::min(at, bytes.size() - 4), &w, 4);
          break;
        }
        case 2:
          // Keeps at least one byte, so a later edit of the same round never takes the remainder
          // by a size of zero.
          bytes.resize(at + 1);
          break;
        default:
          // Flips the top bit of a byte, which in the last byte of a little-endian word or float
          // is its sign.
          bytes[at] ^= 0x80;
      }
    }
    // One document for every round, as fresh as the reader needs it.
    doc.classMapBuilt = 0;
    doc.classCount = 0;
    // Even a badly damaged pack must give a count, possibly 0, and not an error code.
    ASSERT_GE(Read(doc, bytes), 0);
    GlyphModels* m = GlyphModelsOf(doc);
    ASSERT_NE(m, nullptr);
    ASSERT_LE(doc.classCount, kGlyphClasses);
    // One past the last byte of the pool that the models' arrays point into. The checks below
    // compare the end of an array with it, so an array may finish exactly there.
    const uint8_t* poolEnd = m->pool.data() + m->pool.size();
    for (const auto& font : m->fonts) {
      if (!font) continue;
      for (const GlyphModel& g : font->slots) {
        if (g.present == kSlotBorrowed) {
          // A borrowed slot is followed to its lender without further checks by its users in these
          // tests' terms of consistency, so the lender has to be a loaded font.
          ASSERT_NE(m->Font(g.lenderFont), nullptr);
        }
        if (g.present != kSlotOwnModel) continue;
        ASSERT_LE(reinterpret_cast<const uint8_t*>(g.features + kModelFeatureFloats), poolEnd);
        ASSERT_LE(g.rowCentroids + g.modelHeight, poolEnd);
      }
    }
    ExpectIndexSound(*m->zoneIndex, FullModels(doc));
    // A fatal failure inside ExpectIndexSound returns only from that helper. Without this line the
    // loop would run on and repeat the failure for the remaining rounds.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace ocr
