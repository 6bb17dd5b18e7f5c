/*
 * Reads a font program embedded in a PDF through FreeType and gives its glyphs usable names, by
 * its own names, by their numbers or by their shapes. Loading runs in a fixed order: metrics
 * first, since they set the glyph count and em size that the rest relies on, then glyph tables,
 * the code table and the identification. Shapes are rendered and matched against the glyph
 * database, with the recognizer as a second resort, and the matches also vote for the database
 * font the program most resembles. The FreeType face lives only while loading; later questions are
 * answered from the copied tables.
 */
#include "engine/embedded_font_program.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/glyph_candidates.h"
#include "engine/glyph_database.h"
#include "engine/glyph_names.h"
#include "engine/glyph_recognizer.h"

namespace engine {
namespace {

constexpr int kMaxCandidates = 2048;
// Caps the fonts that can gather votes; fonts already listed go on counting when the list is full.
constexpr int kMaxVotes = 256;
// Unhinted, so the outline alone decides the shape, and monochrome, giving the one bit per pixel
// that the recognizer request declares.
constexpr FT_Int32 kRenderFlags = FT_LOAD_NO_HINTING | FT_LOAD_RENDER | FT_LOAD_CROP_BITMAP | FT_LOAD_MONOCHROME;

std::unique_ptr<char[]> Copy(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text);
  auto out = std::make_unique<char[]>(n + 1);
  std::memcpy(out.get(), text, n + 1);
  return out;
}

// Null equals nothing, not even another null, so a missing name never counts as a match.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The face goes before the library: closing the library frees its remaining faces, and the face
// would then be released twice.
struct FreeTypeLibrary {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeLibrary() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

// Reads the number after "G" both ways, up to the first dot. "G41.alt" gives hex 65 and decimal
// 41; "G4A" gives hex 74 and leaves decimal at -1. A bare "G" or any other character fails, with
// both outputs at -1.
bool ParseGName(const char* name, int* hexValue, int* decimalValue) {
  if (hexValue) *hexValue = -1;
  if (decimalValue) *decimalValue = -1;
  if (!name || name[0] != 'G') return false;
  std::size_t end = std::strcspn(name, ".");
  if (end < 2) return false;
  bool decimal = true;
  long hex = 0, dec = 0;
  for (std::size_t i = 1; i < end; ++i) {
    const char c = name[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    // One letter digit rules the decimal reading out for good, even when decimal digits follow.
    decimal &= digit < 10;
    // Long numbers say nothing a code could use; they saturate rather than wrap.
    hex = std::min(hex * 16 + digit, 0x7FFFFFFFL);
    if (decimal) dec = std::min(dec * 10 + digit, 0x7FFFFFFFL);
  }
  if (hexValue) *hexValue = static_cast<int>(hex);
  if (decimalValue && decimal) *decimalValue = static_cast<int>(dec);
  return true;
}

PDFFontFile::PDFFontFile(int databaseFontId, bool identify, int encodingKind, PDFDocument* document)
    : databaseFontId_(databaseFontId), identify_(identify), encodingKind_(encodingKind), document_(document) {}

PDFFontFile::~PDFFontFile() = default;

const char* PDFFontFile::ProgramName(int glyph) const {
  if (glyph < 0 || glyph >= static_cast<int>(programNames_.size())) return nullptr;
  return programNames_[glyph].get();
}

// An identified name wins over the program's own; glyphs that were not identified fall back on it.
// Null when neither exists.
const char* PDFFontFile::GetGlyphName(int glyph) const {
  if (glyph < 0 || glyph >= glyphCount_) return nullptr;
  if (glyph < static_cast<int>(identifiedNames_.size()) && identifiedNames_[glyph]) return identifiedNames_[glyph].get();
  return ProgramName(glyph);
}

// Answers -2 both for a code outside the table and for one inside it that has no glyph, so callers
// test for a negative value.
int PDFFontFile::GetGlyphForCode(int code) const {
  if (code < 0 || code >= static_cast<int>(codeToGlyph_.size())) return -2;
  return codeToGlyph_[code];
}

// Glyph 0 is not looked at and unnamed glyphs are passed over. A suffix fails the test: "G12"
// passes, "G12.alt" does not.
bool PDFFontFile::HasOnlyDecimalGNames() const {
  if (programNames_.empty()) return false;
  for (int g = 1; g < glyphCount_; ++g) {
    const char* name = ProgramName(g);
    if (!name) continue;
    if (name[0] != 'G') return false;
    for (const char* p = name + 1; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
    }
  }
  return true;
}

// Translates a name of the program into the identified one. Null means keep the given name: it is
// unknown here, or identification agrees with it. The first glyph bearing the name decides.
const char* PDFFontFile::PreferredGlyphName(const char* name) const {
  if (!name || programNames_.empty()) return nullptr;
  for (int g = 0; g < glyphCount_; ++g) {
    if (!Same(ProgramName(g), name)) continue;
    const char* identified = GetGlyphName(g);
    return Same(identified, name) ? nullptr : identified;
  }
  return nullptr;
}

// Goes through the table in Unicode order, so when several characters lead to glyphs of this name,
// the lowest one is returned.
int PDFFontFile::UnicodeForGlyphName(const char* name) const {
  if (!name) return -2;
  for (const auto& [unicode, glyph] : unicodeToGlyph_) {
    if (Same(GetGlyphName(glyph), name)) return unicode;
  }
  return -2;
}

int PDFFontFile::AdvanceForGlyph(int glyph, GlyphBox* box) const {
  if (box) *box = GlyphBox();
  // The program names and identifies glyphs; it does not measure them yet:
  // its advances and boxes changed how the text of fonts with good widths
  // was measured and joined (a hyphenated line end of a TeX book no longer
  // ran on), so the font dictionary and the installed faces still measure.
  if (!measures_) return -1;
  if (glyph < 0 || glyph >= static_cast<int>(advances_.size())) return -1;
  if (box) *box = boxes_[glyph];
  return advances_[glyph];
}

// Tries the character the name stands for first, then the program's own names.
int PDFFontFile::AdvanceForGlyphName(const char* name, GlyphBox* box) const {
  if (!name) return -1;
  const int unicode = AglFindByName(name);
  if (unicode >= 0 && unicode <= 0xFFFF && HasUnicodeGlyph(static_cast<char16_t>(unicode))) {
    return AdvanceForUnicode(static_cast<char16_t>(unicode), box);
  }
  const std::size_t n = std::strlen(name);
  for (int g = 0; g < glyphCount_; ++g) {
    const char* own = ProgramName(g);
    // Accepts the name itself or the name with a suffix: "a" finds "a" and "a.sc" but not "ab".
    if (own && std::strncmp(own, name, n) == 0 && (own[n] == 0 || own[n] == '.')) return AdvanceForGlyph(g, box);
  }
  return -1;
}

int PDFFontFile::AdvanceForCode(int code, GlyphBox* box) const {
  if (box) *box = GlyphBox();
  const int glyph = GetGlyphForCode(code);
  return glyph < 0 ? -1 : AdvanceForGlyph(glyph, box);
}

int PDFFontFile::AdvanceForUnicode(char16_t unicode, GlyphBox* box) const {
  if (box) *box = GlyphBox();
  // No glyph index is as low as -1, so the search lands on the first entry of this character. It
  // depends on ReadGlyphs having sorted the table.
  auto it = std::lower_bound(unicodeToGlyph_.begin(), unicodeToGlyph_.end(), std::make_pair(unicode, -1));
  if (it == unicodeToGlyph_.end() || it->first != unicode) return -1;
  return AdvanceForGlyph(it->second, box);
}

bool PDFFontFile::HasUnicodeGlyph(char16_t unicode) const {
  auto it = std::lower_bound(unicodeToGlyph_.begin(), unicodeToGlyph_.end(), std::make_pair(unicode, -1));
  return it != unicodeToGlyph_.end() && it->first == unicode;
}

int PDFFontFile::SpaceWidth() const {
  // The database font's space is used only while the program has given no width of its own, and
  // only when it is positive.
  if (spaceWidth_ == -1 && databaseFontId_ >= 0) {
    const int width = GetDatabaseSpaceWidth(databaseFontId_);
    if (width > 0) return width;
  }
  return spaceWidth_;
}

void PDFFontFile::ReadMetrics(FT_Face face) {
  // Bounds the count to 0..65536, since it sizes each of the per-glyph tables.
  glyphCount_ = static_cast<int>(std::max<FT_Long>(0, std::min<FT_Long>(face->num_glyphs, 65536)));
  unitsPerEm_ = face->units_per_EM;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    // A zero weight, like an all-zero PANOSE below, says nothing, so the earlier value stays.
    if (os2->usWeightClass) weight_ = os2->usWeightClass;
    if (std::any_of(os2->panose, os2->panose + 10, [](FT_Byte b) { return b != 0; })) {
      std::copy(os2->panose, os2->panose + 10, panose_.begin());
    }
    widthClass_ = os2->usWidthClass;
    // The x-height and cap height exist in the OS/2 table from version 2 on. They are kept in
    // thousandths of the em: 1024 of 2048 units gives 500.
    if (os2->version >= 2 && unitsPerEm_ > 0) {
      xHeight_ = os2->sxHeight * 1000 / unitsPerEm_;
      capHeight_ = os2->sCapHeight * 1000 / unitsPerEm_;
    }
  }
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
    // The angle is 16.16 fixed point, rounded to whole degrees: -12 counts as italic, a slant of
    // 0.3 does not.
    italic_ = std::lround(post->italicAngle / 65536.0) != 0;
  }
}

// Fills the per-glyph tables in thousandths of the em; an advance of 1229 in an em of 2048 becomes
// 600. The early return keeps the divisions from meeting a zero em size.
void PDFFontFile::ReadGlyphs(FT_Face face) {
  if (glyphCount_ <= 0 || unitsPerEm_ <= 0) return;
  advances_.assign(glyphCount_, 0);
  boxes_.assign(glyphCount_, GlyphBox());
  for (int g = 0; g < glyphCount_; ++g) {
    // Unscaled loading gives font units. A glyph that fails to load keeps its zero advance and
    // empty box, and the others are still read.
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE) != 0) continue;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    advances_[g] = static_cast<int>(static_cast<long long>(m.horiAdvance) * 1000 / unitsPerEm_);
    long left = m.horiBearingX, right = m.horiBearingX + m.width;
    // A glyph without ink width, such as a space, gets a box as wide as its advance.
    if (left == right) left = 0, right = m.horiAdvance;
    boxes_[g] = GlyphBox{static_cast<int>(left * 1000 / unitsPerEm_),
                         static_cast<int>((m.horiBearingY - m.height) * 1000 / unitsPerEm_),
                         static_cast<int>(right * 1000 / unitsPerEm_),
                         static_cast<int>(m.horiBearingY * 1000 / unitsPerEm_)};
  }
  if (FT_HAS_GLYPH_NAMES(face)) {
    programNames_.resize(glyphCount_);
    char buffer[256];
    for (int g = 0; g < glyphCount_; ++g) {
      if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(g), buffer, sizeof buffer) == 0 && buffer[0]) {
        buffer[sizeof buffer - 1] = 0;
        programNames_[g] = Copy(buffer);
      }
    }
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    FT_UInt gid = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0; c = FT_Get_Next_Char(face, c, &gid)) {
      // Characters beyond 0xFFFF are left out because the table's key is a single 16-bit unit.
      if (c <= 0xFFFF) unicodeToGlyph_.emplace_back(static_cast<char16_t>(c), static_cast<int>(gid));
    }
    std::sort(unicodeToGlyph_.begin(), unicodeToGlyph_.end());
  }
  // The space width: the glyph named "space", else the Unicode space,
  // when it is blank.
  int space = -1;
  if (!programNames_.empty()) {
    for (int g = 0; g < glyphCount_ && space < 0; ++g) {
      if (Same(ProgramName(g), "space")) space = g;
    }
  } else {
    // Reached only when the program has no names at all; a named program without a "space" leaves
    // spaceWidth_ unchanged.
    space = static_cast<int>(FT_Get_Char_Index(face, 32));
  }
  if (space >= 0 && FT_Load_Glyph(face, static_cast<FT_UInt>(space), FT_LOAD_NO_SCALE) == 0 &&
      face->glyph->outline.n_contours == 0) {
    spaceWidth_ = static_cast<int>(face->glyph->metrics.horiAdvance * 1000 / unitsPerEm_);
  }
}

// Picks one charmap and turns it into a table from code to glyph. The Windows symbol map comes
// first, then an Adobe custom one, then the active charmap. If none can be used the table stays
// empty and each code answers -2.
void PDFFontFile::BuildCodeToGlyphTable(FT_Face face) {
  if (face->num_charmaps <= 0) {
    // Without charmaps the code is taken as the glyph index itself.
    codeToGlyph_.resize(glyphCount_);
    for (int g = 0; g < glyphCount_; ++g) codeToGlyph_[g] = g;
    return;
  }
  FT_CharMap source = nullptr;
  bool singleByte = false;
  for (int i = 0; i < face->num_charmaps && !source; ++i) {
    FT_CharMap map = face->charmaps[i];
    if (map->platform_id == 3 && map->encoding_id == 0) source = map, singleByte = true;
  }
  // The codes of a symbol map do not tell which letters the glyphs show, so the shapes have to be
  // asked. LoadEmbeddedFont identifies only after this call for that reason.
  if (source) identify_ = true;
  for (int i = 0; i < face->num_charmaps && !source; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM) source = face->charmaps[i];
  }
  if (!source) source = face->charmap ? face->charmap : (face->num_charmaps == 1 ? face->charmaps[0] : nullptr);
  if (!source || FT_Set_Charmap(face, source) != 0) return;
  std::vector<std::pair<FT_ULong, int>> pairs;
  FT_UInt gid = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0; c = FT_Get_Next_Char(face, c, &gid)) {
    if (c <= 0xFFFF) pairs.emplace_back(c, static_cast<int>(gid));
  }
  if (pairs.empty()) return;
  FT_ULong top = 0;
  for (const auto& p : pairs) top = std::max(top, p.first);
  // A symbol map is folded to its low byte, so 0xF041 fills entry 0x41. Other maps get a table up
  // to their highest code, with -2 in the gaps.
  codeToGlyph_.assign(singleByte ? 256 : top + 1, -2);
  // Codes come in rising order, so when two fold to the same byte the higher one wins: 0xF041
  // replaces 0x41.
  for (const auto& [code, glyph] : pairs) codeToGlyph_[singleByte ? (code & 0xFF) : code] = glyph;
}

// 3072 is 48 points in 26.6 fixed point, and at FreeType's default of 72 dpi that makes 48 pixels
// per em. It has to succeed before GlyphNameFromBitmap renders anything.
bool PDFFontFile::SetIdentificationSize(FT_Face face) { return FT_Set_Char_Size(face, 3072, 0, 0, 0) == 0; }

// A font gets one match per call, with its scores summed; a score of 0 also counts as exact.
void PDFFontFile::AddFontVote(int fontId, int score) {
  for (FontVote& v : votes_) {
    if (v.fontId != fontId) continue;
    ++v.matches;
    v.scoreSum += score;
    v.exact += score == 0;
    return;
  }
  if (static_cast<int>(votes_.size()) < kMaxVotes) votes_.push_back(FontVote{fontId, 1, score, score == 0 ? 1 : 0});
}

// Renders a glyph, gathers names for its shape and lets SelectGlyphName choose among them, with
// the program's own name as a further hint. A fontId of -1 means no database font is settled yet.
// Null when identification is off or the glyph does not render.
const char* PDFFontFile::GlyphNameFromBitmap(FT_Face face, int glyph, int fontId, bool voting) {
  if (!identify_) return nullptr;
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), kRenderFlags) != 0) return nullptr;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  const int width = static_cast<int>(bm.width), rows = static_cast<int>(bm.rows);
  // Rows are padded to whole 16-bit words: a width of 16 takes 2 bytes, a width of 17 takes 4.
  const int stride = (width + 15) / 16 * 2;
  // Rows repacked to the database's 16-bit padding whatever FreeType's pitch.
  std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(rows) * stride, 0);
  const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  for (int y = 0; y < rows && bm.buffer; ++y) {
    // Copies the shorter of the two row lengths, so neither buffer is overrun; what is left of a
    // longer row stays zero.
    std::memcpy(&bitmap[static_cast<std::size_t>(y) * stride], bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch,
                static_cast<std::size_t>(std::min(pitch, stride)));
  }
  // Blank glyphs are not counted, so they do not lower the share of matches a font needs in the
  // vote.
  if (!bitmap.empty()) ++renderedGlyphs_;
  const int divisor = fontId == -1 ? 8 : 5;
  const int advance = static_cast<int>(slot->advance.x);

  std::vector<GlyphCandidate> candidates;
  int cursor = 0;
  // MatchGlyph gives one match per call and moves the cursor; -1 ends the search. A match refused
  // below goes straight on to the next call.
  while (cursor != -1) {
    int matchFont = -1, code = -1, score = 0;
    const char* name = MatchGlyph(bitmap.data(), bitmap.size(), advance, slot->bitmap_left, slot->bitmap_top, width,
                                  rows, &matchFont, &code, &cursor, &score, divisor);
    if (!name) {
      // No pixels but a positive advance is a space, provided the database has offered nothing
      // before.
      if (width == 0 && rows == 0 && advance > 0 && candidates.empty()) return "space";
      break;
    }
    if (!TakesDatabaseMatch(glyph, name)) continue;
    // Glyph 0 has no vote: it is usually the missing-glyph box, which tells little about the font.
    if (voting && glyph > 0) AddFontVote(matchFont, score);
    if (static_cast<int>(candidates.size()) < kMaxCandidates) {
      candidates.push_back(GlyphCandidate{name, matchFont, DatabaseCandidateScore(name, score), code, false});
    }
  }

  // The recognizer is asked only when the database gave nothing, the glyph has ink and its index
  // is below 256.
  if (candidates.empty() && glyph < 256 && rows > 0) {
    // One plug-in load per font, at its first glyph request.
    if (!recognizer_) recognizer_ = std::make_unique<GlyphRecognizer>(document_, 2);
    CharRecognitionRequest request{};
    CharRecognitionParams& p = request.params;
    p.image = bitmap.data();
    p.width = width;
    p.height = rows;
    p.lineSize = stride;
    p.alignment = 2;
    p.bitsPerPixel = 1;
    p.baseLineY = slot->bitmap_top;
    if (recognizer_->Recognize(&request)) {
      for (int i = 0; i < request.result.count && i < 30; ++i) {
        const CharCandidate& c = request.result.candidates[i];
        const char* name = AglFindByCode(c.character);
        if (!name) continue;
        // Counted before the italic filter, so the counts describe what was recognized and not
        // what the filter let through.
        ++pluginCandidates_;
        if (c.italic) ++italicPluginCandidates_;
        // Filter 1 drops italic readings, 2 drops upright ones, and 0 keeps both.
        if ((italicFilter_ == 1 && c.italic) || (italicFilter_ == 2 && !c.italic)) continue;
        if (static_cast<int>(candidates.size()) < kMaxCandidates) {
          // The distance is scaled to a whole-number score, so 0.25 becomes 250. The -1 values
          // mark a candidate that has no database font or code.
          candidates.push_back(GlyphCandidate{name, -1, static_cast<int>(c.distance * 1000), -1, false});
        }
      }
    }
  }

  GNameSchemes schemes;
  schemes.hexIsDatabaseCode = hexIsDatabaseCode_;
  schemes.decimalIsDatabaseCode = decimalIsDatabaseCode_;
  schemes.hexIsWinAnsi = hexIsWinAnsi_;
  schemes.decimalIsWinAnsi = decimalIsWinAnsi_;
  return SelectGlyphName(std::move(candidates), ProgramName(glyph), glyph, fontId, schemes);
}

// Finds the database font the shapes resemble most, or -1, and learns what the numbers in "G"
// names mean. The first pass matches each glyph without a font and collects votes; the second
// repeats it with the winner to test the numbers against that font's codes too. Number schemes
// found in the first pass stay set even when no font wins.
int PDFFontFile::VoteDatabaseFont(FT_Face face) {
  pluginCandidates_ = italicPluginCandidates_ = 0;
  int named = 0, hexHits = 0, decHits = 0;
  for (int g = 0; g < glyphCount_; ++g) {
    const char* result = GlyphNameFromBitmap(face, g, -1, true);
    const char* own = ProgramName(g);
    // Glyph 0 is still rendered and counted, but its name is no evidence for a numbering.
    if (g == 0 || !result || !own) continue;
    ++named;
    int hex = -1, dec = -1;
    if (!ParseGName(own, &hex, &dec)) continue;
    hexHits += hex >= 0 && Same(result, LatinNameForWinAnsiCode(hex));
    decHits += dec >= 0 && Same(result, LatinNameForWinAnsiCode(dec));
  }
  if (named > 1) {
    // Three quarters must agree, rounded down: of 10 named glyphs, 7 are enough. A single named
    // glyph proves nothing, hence the test above.
    if (hexHits >= named * 3 / 4) hexIsWinAnsi_ = true;
    if (decHits >= named * 3 / 4) decimalIsWinAnsi_ = true;
  }
  if (votes_.empty()) return -1;
  const FontVote* best = &votes_[0];
  for (const FontVote& v : votes_) {
    // More matches win; on a tie the lower score sum does, a score of 0 being an exact match.
    if (v.matches > best->matches || (v.matches == best->matches && v.scoreSum < best->scoreSum)) best = &v;
  }
  // The winner needs at least 3 matches and half of the glyphs with ink: with 40 rendered, 20
  // matches pass and 19 give 47 percent and fail.
  if (best->matches < 3 || renderedGlyphs_ <= 0 || best->matches * 100 / renderedGlyphs_ < 50) return -1;
  const int font = best->fontId;
  if (!programNames_.empty()) {
    int counted = 0, hits[4] = {};
    int g = 1;
    for (; g < glyphCount_; ++g) {
      const char* own = ProgramName(g);
      if (!own) continue;
      int hex = -1, dec = -1;
      // One name that is not a "G" number ends the pass early, and g then stays below glyphCount_,
      // so the test after the loop sets no scheme.
      if (!ParseGName(own, &hex, &dec)) break;
      const char* result = GlyphNameFromBitmap(face, g, font, false);
      if (!result) continue;
      ++counted;
      // The same number is tried four ways: hex and decimal, each as a code of the database font
      // and as a WinAnsiEncoding code.
      hits[0] += hex >= 0 && Same(result, GetDatabaseGlyphName(font, hex));
      hits[1] += dec >= 0 && Same(result, GetDatabaseGlyphName(font, dec));
      hits[2] += hex >= 0 && Same(result, LatinNameForWinAnsiCode(hex));
      hits[3] += dec >= 0 && Same(result, LatinNameForWinAnsiCode(dec));
    }
    if (g >= glyphCount_ && counted > 1) {
      if (hits[0] >= counted * 3 / 4) hexIsDatabaseCode_ = true;
      if (hits[1] >= counted * 3 / 4) decimalIsDatabaseCode_ = true;
      if (hits[2] >= counted * 3 / 4) hexIsWinAnsi_ = true;
      if (hits[3] >= counted * 3 / 4) decimalIsWinAnsi_ = true;
    }
  }
  return font;
}

void PDFFontFile::IdentifyAllGlyphs(FT_Face face) {
  italicFilter_ = 0;
  // Settled from the counts of the vote, before the loop below adds to them. Of 10 recognized
  // candidates, 6 italic ones keep the italic readings and 5 keep the upright; with 3 or fewer
  // nothing is filtered.
  if (pluginCandidates_ > 3) italicFilter_ = italicPluginCandidates_ * 2 > pluginCandidates_ ? 2 : 1;
  identifiedNames_.clear();
  identifiedNames_.resize(glyphCount_);
  // A glyph without a result stays null, and GetGlyphName then falls back on the program's name.
  for (int g = 0; g < glyphCount_; ++g) identifiedNames_[g] = Copy(GlyphNameFromBitmap(face, g, databaseFontId_, false));
}

// FreeType reads a memory face from the caller's bytes without copying them, so they must stay in
// place until the face is closed, which happens on return. False when the bytes are empty or
// FreeType cannot open them.
bool PDFFontFile::LoadEmbeddedFont(const std::string& bytes) {
  FreeTypeLibrary ft;
  if (bytes.empty() || FT_Init_FreeType(&ft.library) != 0 ||
      FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                         0, &ft.face) != 0)
    return false;
  FT_Face face = ft.face;
  ReadMetrics(face);
  ReadGlyphs(face);

  // Names "G" and a decimal number: the numbers are most often the
  // WinAnsiEncoding codes of the glyphs, unless the vote finds otherwise.
  if (identifiedNames_.empty() && HasOnlyDecimalGNames() && SetIdentificationSize(face)) {
    identify_ = true;
    // A database font given by the caller is kept, and no vote is held.
    if (databaseFontId_ == -1) databaseFontId_ = VoteDatabaseFont(face);
    // Numbers that are not WinAnsiEncoding codes (G1..Gn in glyph order)
    // would give wrong letters here: a font that the shapes identified keeps
    // its glyphs for the shape identification below.
    if (!hexIsDatabaseCode_ && !decimalIsDatabaseCode_ && !hexIsWinAnsi_ &&
        (databaseFontId_ == -1 || decimalIsWinAnsi_)) {
      // Filling the names here also skips the shape identification further down, which runs only
      // while they are empty.
      identifiedNames_.resize(glyphCount_);
      for (int g = 1; g < glyphCount_; ++g) {
        const char* own = ProgramName(g);
        if (!own) continue;
        int hex = -1, dec = -1;
        const char* latin = own[0] == 'G' && ParseGName(own, &hex, &dec) && dec >= 0 && dec < 256
                                ? LatinNameForWinAnsiCode(dec)
                                : nullptr;
        // "G65" becomes the Latin name of code 65, "A". A number of 256 or more, or one without a
        // Latin name, keeps the program's name.
        identifiedNames_[g] = Copy(latin ? latin : own);
      }
      encodingKind_ = 2;
    }
  }
  // Must come before the identification: it can turn identify_ on, and GlyphNameFromBitmap returns
  // null while that is off.
  BuildCodeToGlyphTable(face);
  if (encodingKind_ == 7 && !programNames_.empty()) {
    for (int i = 0; i < face->num_charmaps; ++i) {
      // Platform 1 with encoding 0 is the Macintosh Roman charmap; a named program that has it
      // changes from kind 7 to kind 1.
      if (face->charmaps[i]->platform_id == 1 && face->charmaps[i]->encoding_id == 0) encodingKind_ = 1;
    }
  }
  if (face->num_charmaps == 0 || (encodingKind_ == 7 && databaseFontId_ >= 0)) identify_ = true;
  if (identifiedNames_.empty() && SetIdentificationSize(face)) {
    // With identify_ off this finds no font, and the identified names stay null, so the program's
    // own names remain in use.
    if (databaseFontId_ == -1) databaseFontId_ = VoteDatabaseFont(face);
    IdentifyAllGlyphs(face);
  }
  // Comes last because a settled database font overrides whatever kind was chosen above.
  if (databaseFontId_ >= 0) encodingKind_ = 7;
  return true;
}

// Null when the program cannot be loaded. The document is only borrowed; it is passed on to the
// recognizer.
std::unique_ptr<FontProgram> ReadEmbeddedFontProgram(const std::string& bytes, int databaseFontId, bool identify,
                                                     int encodingKind, const char* /*name*/, PDFDocument* document) {
  auto program = std::make_unique<PDFFontFile>(databaseFontId, identify, encodingKind, document);
  if (!program->LoadEmbeddedFont(bytes)) return nullptr;
  return program;
}

}  // namespace engine
