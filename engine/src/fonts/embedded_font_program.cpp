/*
 * Loads a font program embedded in a PDF through FreeType and works out its metrics, its
 * code-to-glyph table and names for its glyphs. LoadEmbeddedFont first copies widths, charmaps and
 * names out of the face, and where these do not tell the characters it renders the glyphs and
 * matches the bitmaps against a glyph database, with a recognition plug-in for shapes the database
 * lacks. A vote over the whole font picks the database font, and the naming pass then uses that
 * choice. The FreeType face exists just during loading, so later lookups work from the copied
 * tables and report a missing glyph with negative values.
 */
#include "fonts/embedded_font_program.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_TYPE1_TABLES_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "fonts/font_program_tables.h"
#include "fonts/glyph_candidates.h"
#include "fonts/glyph_database.h"
#include "fonts/glyph_names.h"
#include "fonts/glyph_recognizer.h"

namespace engine {
namespace {

constexpr int kMaxCandidates = 2048;
// Once this many different fonts have votes, new fonts are ignored while those already listed go
// on counting.
constexpr int kMaxVotes = 256;
// One bit per pixel, which is the form the bitmap matching and the plug-in request expect, and
// unhinted so that the shape follows the outline alone.
constexpr FT_Int32 kRenderFlags = FT_LOAD_NO_HINTING | FT_LOAD_RENDER | FT_LOAD_CROP_BITMAP | FT_LOAD_MONOCHROME;

// Null stays null, so a glyph that could not be identified is stored as an empty entry and
// GetGlyphName falls back to the program's own name.
std::unique_ptr<char[]> Copy(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text);
  auto out = std::make_unique<char[]>(n + 1);
  std::memcpy(out.get(), text, n + 1);
  return out;
}

bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Font units to thousandths of an em, cut toward zero: 1229 at 2048 units gives 600. The product
// is formed in 64 bits so that large values do not overflow before the division.
int Scaled(long value, int unitsPerEm) {
  return unitsPerEm > 0 ? static_cast<int>(static_cast<long long>(value) * 1000 / unitsPerEm) : 0;
}

// At most 127 characters, as the font-information names are kept.
std::string Name127(const char* text) { return text ? std::string(text).substr(0, 127) : std::string(); }

// The glyph names of the monospace test, by class: capitals, small
// letters, digits, symbols.
int NameClass(const char* name) {
  if (name[0] && !name[1]) {
    if (name[0] >= 'A' && name[0] <= 'Z') return 0;
    if (name[0] >= 'a' && name[0] <= 'z') return 1;
  }
  static const char* const kDigits[] = {"zero", "one", "two", "three", "four",
                                        "five", "six", "seven", "eight", "nine"};
  for (const char* d : kDigits) {
    if (std::strcmp(name, d) == 0) return 2;
  }
  static const char* const kSymbols[] = {"space",    "exclam",      "universal",  "numbersign", "existential",
                                         "percent",  "ampersand",   "suchthat",   "parenleft",  "parenright",
                                         "asteriskmath", "plus",    "comma",      "minus",      "period",
                                         "slash",    "colon",       "semicolon",  "less",       "equal",
                                         "greater",  "question"};
  for (const char* sym : kSymbols) {
    if (std::strcmp(name, sym) == 0) return 3;
  }
  // Names outside the four classes, "Aacute" for example, do not count for the monospace test.
  return -1;
}

// The letters drawn with straight lines only in a font without curves.
bool IsStraightLetterName(const char* name) {
  static const char* const kNames[] = {"period", "colon", "A", "E", "F", "H", "I", "K", "L",
                                       "M",      "N",     "T", "V", "W", "X", "Y", "Z"};
  for (const char* n : kNames) {
    if (Same(name, n)) return true;
  }
  return false;
}

// Frees the FreeType objects on every way out of the loader. The face goes first, because closing
// the library destroys its remaining faces and a later FT_Done_Face would touch freed memory.
struct FreeTypeLibrary {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeLibrary() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

// Reads the part of a "G" name before the first dot both as hexadecimal and as decimal, since the
// name alone does not tell which was meant. "G41.alt" gives hex 65 and decimal 41, while "G4F"
// gives hex 79 and leaves decimal at -1. On failure both results are -1, and either pointer may be
// null.
bool ParseGName(const char* name, int* hexValue, int* decimalValue) {
  if (hexValue) *hexValue = -1;
  if (decimalValue) *decimalValue = -1;
  if (!name || name[0] != 'G') return false;
  std::size_t end = std::strcspn(name, ".");
  // At least one digit must follow the "G", so "G" and "G.alt" are refused.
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
    // A single letter digit rules out the decimal reading for the whole name, even if more decimal
    // digits follow.
    decimal &= digit < 10;
    // Long numbers say nothing a code could use; they saturate rather than wrap.
    hex = std::min(hex * 16 + digit, 0x7FFFFFFFL);
    if (decimal) dec = std::min(dec * 10 + digit, 0x7FFFFFFFL);
  }
  if (hexValue) *hexValue = static_cast<int>(hex);
  if (decimalValue && decimal) *decimalValue = static_cast<int>(dec);
  return true;
}

// A databaseFontId of -1 means the database font is not known yet, and loading then tries to find
// it by vote.
PDFFontFile::PDFFontFile(int databaseFontId, bool identify, int encodingKind, const GlyphPlugin* plugins)
    : databaseFontId_(databaseFontId), identify_(identify), encodingKind_(encodingKind), plugins_(plugins) {}

PDFFontFile::~PDFFontFile() = default;

const char* PDFFontFile::ProgramName(int glyph) const {
  if (glyph < 0 || glyph >= static_cast<int>(programNames_.size())) return nullptr;
  return programNames_[glyph].get();
}

// A name found by identification wins over the one the program carries; the latter may be
// arbitrary, as in "G12".
const char* PDFFontFile::GetGlyphName(int glyph) const {
  if (glyph < 0 || glyph >= glyphCount_) return nullptr;
  if (glyph < static_cast<int>(identifiedNames_.size()) && identifiedNames_[glyph]) return identifiedNames_[glyph].get();
  return ProgramName(glyph);
}

// Searches the sorted code pairs when the font has them, else the direct table; -2 means that the
// code is not mapped. BuildCodeToGlyphTable fills one of the two and leaves the other empty.
int PDFFontFile::GetGlyphForCode(int code) const {
  if (!mappedCodes_.empty()) {
    // INT_MIN sorts before any glyph number, so the search stops at the pair of this code if there
    // is one.
    auto it = std::lower_bound(mappedCodes_.begin(), mappedCodes_.end(), std::make_pair(code, INT_MIN));
    return it != mappedCodes_.end() && it->first == code ? it->second : -2;
  }
  if (code < 0 || code >= static_cast<int>(codeToGlyph_.size())) return -2;
  return codeToGlyph_[code];
}

// Stricter than ParseGName: "G41" passes, but "G4F" and "G41.alt" make the answer false. Unnamed
// glyphs are passed over, and glyph 0 is left out because it normally carries the name of the
// missing glyph.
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

// Translates a program name into the identified one. Null means there is nothing better to use:
// the name is unknown, or identification left it as it was.
const char* PDFFontFile::PreferredGlyphName(const char* name) const {
  if (!name || programNames_.empty()) return nullptr;
  for (int g = 0; g < glyphCount_; ++g) {
    if (!Same(ProgramName(g), name)) continue;
    const char* identified = GetGlyphName(g);
    return Same(identified, name) ? nullptr : identified;
  }
  return nullptr;
}

// Windows symbol fonts keep their byte codes in the private use area from 0xF000, so code 0x41 is
// looked up as 0xF041. The result is -2 for a code outside one byte and -3 when the font has no
// such map.
int PDFFontFile::GetGlyphForSymbolCode(int code) const {
  if (code < 0 || code > 255) return -2;
  return symbolMap_ ? symbolMap_->GlyphForCode(0xF000 + code) : -3;
}

// Tells a missing charmap (-3) from a character the charmap lacks (-1). Needs unicodeToGlyph_
// sorted by character, as ReadCharMaps leaves it.
int PDFFontFile::GetGlyphForUnicode(int value) const {
  if (value < 0) return -2;
  if (!hasUnicodeMap_) return -3;
  auto it = std::lower_bound(unicodeToGlyph_.begin(), unicodeToGlyph_.end(), std::make_pair(value, -1));
  return it != unicodeToGlyph_.end() && it->first == value ? it->second : -1;
}

// Walks the pairs in ascending character order, so a glyph reached from several characters gives
// the lowest one.
int PDFFontFile::UnicodeForGlyphName(const char* name) const {
  if (!name) return -2;
  for (const auto& [unicode, glyph] : unicodeToGlyph_) {
    if (Same(GetGlyphName(glyph), name)) return unicode;
  }
  return -2;
}

// Returns 0 for a glyph out of range, where AdvanceForGlyph returns -1; callers that must tell a
// missing glyph from a zero width need the other method. The box is cleared in both cases.
int PDFFontFile::GetWidthForGlyph(int glyph, GlyphBox* box) const {
  if (box) *box = GlyphBox();
  if (glyph < 0 || glyph >= static_cast<int>(advances_.size())) return 0;
  if (box) *box = boxes_[glyph];
  return advances_[glyph];
}

int PDFFontFile::AdvanceForGlyph(int glyph, GlyphBox* box) const {
  if (box) *box = GlyphBox();
  if (glyph < 0 || glyph >= static_cast<int>(advances_.size())) return -1;
  if (box) *box = boxes_[glyph];
  return advances_[glyph];
}

int PDFFontFile::AdvanceForGlyphName(const char* name, GlyphBox* box) const {
  const int glyph = GlyphForName(name);
  return glyph >= 0 ? AdvanceForGlyph(glyph, box) : -1;
}

int PDFFontFile::GlyphForName(const char* name) const {
  if (!name) return -1;
  // The name's character through the Unicode charmap alone: a symbol
  // font's code of the same number is another glyph.
  const int glyph = GetGlyphForUnicode(AglFindByName(name));
  if (glyph >= 0) return glyph;
  const std::size_t n = std::strlen(name);
  for (int g = 0; g < glyphCount_; ++g) {
    const char* own = ProgramName(g);
    // Takes the exact name or a variant with a suffix: "a" finds "a" or "a.sc" but not "ab". The
    // first in glyph order wins, and reading own[n] stays in bounds because the first n characters
    // have just matched.
    if (own && std::strncmp(own, name, n) == 0 && (own[n] == 0 || own[n] == '.')) return g;
  }
  return -1;
}

int PDFFontFile::AdvanceForCode(int code, GlyphBox* box) const {
  if (box) *box = GlyphBox();
  const int glyph = GetGlyphForCode(code);
  return glyph < 0 ? -1 : AdvanceForGlyph(glyph, box);
}

// A symbol font's glyph for the code first, then the Unicode charmap's.
int PDFFontFile::AdvanceForUnicode(char16_t unicode, GlyphBox* box) const {
  if (box) *box = GlyphBox();
  // Characters above 255 always fail the symbol lookup and so go to the Unicode charmap.
  int glyph = GetGlyphForSymbolCode(unicode);
  if (glyph < 0) glyph = GetGlyphForUnicode(unicode);
  return glyph < 0 ? -1 : AdvanceForGlyph(glyph, box);
}

bool PDFFontFile::HasUnicodeGlyph(char16_t unicode) const {
  return GetGlyphForSymbolCode(unicode) >= 0 || GetGlyphForUnicode(unicode) >= 0;
}

int PDFFontFile::GetAverageCharWidth(int scale) const {
  if (averageWidth_ < 0 || unitsPerEm_ <= 0) return -1;
  // Rounded half away from zero, as MulDiv does.
  const long long product = static_cast<long long>(averageWidth_) * scale;
  // Division cuts toward zero, so half the divisor is added in the direction of the sign first.
  // With an average of 1025, 2048 units and a scale of 1, (1025 + 1024) / 2048 gives 1 instead of
  // 0.
  const long long half = unitsPerEm_ / 2;
  return static_cast<int>(product >= 0 ? (product + half) / unitsPerEm_ : (product - half) / unitsPerEm_);
}

// The size must include room for the closing zero. A buffer that is too small is left untouched
// rather than given a cut name.
bool PDFFontFile::GetFullName(char* out, std::size_t size) const {
  if (fullName_.empty() || !out || fullName_.size() + 1 > size) return false;
  std::memcpy(out, fullName_.c_str(), fullName_.size() + 1);
  return true;
}

void PDFFontFile::GetBoundingBox(int* left, int* top, int* right, int* bottom) const {
  *left = boxLeft_;
  *top = boxTop_;
  *right = boxRight_;
  *bottom = boxBottom_;
}

int PDFFontFile::LookupVdmx(int size, int* yMin, int* yMax) const {
  return vdmx_.empty() ? 0 : LookupVdmxTable(vdmx_, size, yMin, yMax);
}

// Weighted mean over the glyphs named "a" to "z" and "space". If one of the 27 is missing the
// answer is -1, since a partial sum would look like a narrower font.
int PDFFontFile::ComputeAverageCharWidth() const {
  if (programNames_.empty() || unitsPerEm_ <= 0) return -1;
  // How often each letter occurs in English text, in thousandths: the
  // weights the OS/2 table's older average width is measured with.
  static const int kLetterWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6,  35, 20,
                                         56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};
  auto width = [this](const char* name) {
    for (int g = 0; g < glyphCount_; ++g) {
      if (Same(ProgramName(g), name)) return g < static_cast<int>(advances_.size()) ? advances_[g] : -1;
    }
    return -1;
  };
  long long sum = 0;
  for (int i = 0; i < 27; ++i) {
    const char letter[2] = {static_cast<char>('a' + i), 0};
    const int w = width(i < 26 ? letter : "space");
    if (w < 0) return -1;
    // The space weighs 166, which brings the sum of all weights to 1000; one of the divisions by
    // 1000 below takes that out again. If each width is 500 in a font of 2048 units, the result is
    // 1024.
    sum += static_cast<long long>(w) * (i < 26 ? kLetterWeights[i] : 166);
  }
  // Widths are thousandths of an em; the result is in font units.
  return static_cast<int>(sum * unitsPerEm_ / 1000 / 1000);
}

// The database's width is a fallback for when the program gave none, and needs a known database
// font. If that has no positive width either, -1 is returned.
int PDFFontFile::SpaceWidth() const {
  if (spaceWidth_ == -1 && databaseFontId_ >= 0) {
    const int width = GetDatabaseSpaceWidth(databaseFontId_);
    if (width > 0) return width;
  }
  return spaceWidth_;
}

// Kept before the OS/2 table is read: its weight word is asked first.
void PDFFontFile::ReadFontInfo(FT_Face face) {
  PS_FontInfoRec info;
  // FreeType reports an error for faces without PostScript font information; the values set from
  // the face before this call then stand.
  if (FT_Get_PS_Font_Info(face, &info) != 0) return;
  italicAngle_ = static_cast<int>(info.italic_angle);
  italic_ = italicAngle_ != 0;
  fixedPitch_ = info.is_fixed_pitch != 0;
  if (info.full_name && *info.full_name) fullName_ = Name127(info.full_name);
  if (info.family_name && *info.family_name) familyName_ = Name127(info.family_name);
  if (weight_ == 0) weight_ = WeightForName(info.weight);
}

// Later sources override earlier ones: first the face's general fields, then the PostScript
// information, then the OS/2 and post tables. It must run before the other readers, which size
// their tables by glyphCount_ and scale by unitsPerEm_.
void PDFFontFile::ReadMetrics(FT_Face face) {
  if (const char* format = FT_Get_Font_Format(face)) formatName_ = format;
  if (const char* postscript = FT_Get_Postscript_Name(face)) postscriptName_ = postscript;
  glyphCount_ = static_cast<int>(std::max<FT_Long>(0, std::min<FT_Long>(face->num_glyphs, 65536)));
  unitsPerEm_ = face->units_per_EM;
  ascender_ = face->ascender;
  descender_ = face->descender;
  italicAngle_ = 0;
  if (unitsPerEm_ > 0) {
    // Rounds to the nearest thousandth, unlike Scaled, which cuts.
    auto round = [this](long v) { return static_cast<int>(std::lround(static_cast<double>(v) * 1000 / unitsPerEm_)); };
    boxLeft_ = round(face->bbox.xMin);
    boxTop_ = round(face->bbox.yMax);
    boxRight_ = round(face->bbox.xMax);
    boxBottom_ = round(face->bbox.yMin);
  }
  if (face->family_name) familyName_ = Name127(face->family_name);
  ReadFontInfo(face);

  FT_ULong length = 0;
  // A call without a buffer asks for the table's length, and the second call fills it. If that one
  // fails the bytes are dropped, so that LookupVdmx sees no table instead of zeros.
  if (FT_Load_Sfnt_Table(face, TTAG_VDMX, 0, nullptr, &length) == 0 && length > 0) {
    vdmx_.resize(length);
    if (FT_Load_Sfnt_Table(face, TTAG_VDMX, 0, reinterpret_cast<FT_Byte*>(&vdmx_[0]), &length) != 0) vdmx_.clear();
  }

  // The table belongs to the face and must be neither freed nor kept beyond loading.
  const auto* os2 = FT_IS_SFNT(face) ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
  // Without an OS/2 table the post table is not read either, so the italic angle stays as the font
  // information left it.
  if (!os2) return;
  averageWidth_ = os2->xAvgCharWidth;
  if (weight_ == 0 && os2->usWeightClass) weight_ = os2->usWeightClass;
  // Ten zero bytes classify nothing, so panose_ then keeps its earlier content.
  if (std::any_of(os2->panose, os2->panose + 10, [](FT_Byte b) { return b != 0; })) {
    std::copy(os2->panose, os2->panose + 10, panose_.begin());
  }
  widthClass_ = os2->usWidthClass;
  // The x-height and capital height fields exist from version 2 of the table on.
  if (os2->version >= 2) {
    xHeight_ = Scaled(os2->sxHeight, unitsPerEm_);
    capHeight_ = Scaled(os2->sCapHeight, unitsPerEm_);
  }
  if (os2->ySubscriptXSize > 0) subscriptSize_ = Scaled(os2->ySubscriptXSize, unitsPerEm_);
  if (os2->ySuperscriptXSize > 0) superscriptSize_ = Scaled(os2->ySuperscriptXSize, unitsPerEm_);
  winAscent_ = os2->usWinAscent;
  // The table stores the descent as a positive distance below the baseline; it is negated to have
  // the sign of descender_, so 434 becomes -434.
  winDescent_ = -static_cast<int>(os2->usWinDescent);
  ascender_ = os2->sTypoAscender;
  descender_ = os2->sTypoDescender;
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
    // The angle is a 16.16 fixed-point number: -786432 / 65536 is -12 degrees.
    italicAngle_ = static_cast<int>(std::lround(post->italicAngle / 65536.0));
  }
}

void PDFFontFile::ReadWidths(FT_Face face) {
  if (glyphCount_ <= 0 || unitsPerEm_ <= 0) return;
  // Both tables get an entry for each glyph before loading starts. A glyph that fails to load
  // keeps width 0 and an empty box, and the indexes of the others do not shift.
  advances_.assign(glyphCount_, 0);
  boxes_.assign(glyphCount_, GlyphBox());
  for (int g = 0; g < glyphCount_; ++g) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE) != 0) continue;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    advances_[g] = Scaled(m.horiAdvance, unitsPerEm_);
    long left = m.horiBearingX, right = m.horiBearingX + m.width;
    // A glyph without ink, such as the space, gets a box as wide as its advance instead of an
    // empty one.
    if (left == right) left = 0, right = m.horiAdvance;
    boxes_[g] = GlyphBox{Scaled(left, unitsPerEm_), Scaled(m.horiBearingY - m.height, unitsPerEm_),
                         Scaled(right, unitsPerEm_), Scaled(m.horiBearingY, unitsPerEm_)};
  }
}

// Copies the face's charmaps and picks out the first Unicode map and the first symbol map.
// symbolMap_ points at a map owned by charMaps_; it stays valid when the vector grows, because the
// vector moves the owning pointers and not the maps.
void PDFFontFile::ReadCharMaps(FT_Face face) {
  const FT_CharMap selected = face->charmap;
  const PDFFontCharMap* firstUnicode = nullptr;
  for (int i = 0; i < face->num_charmaps; ++i) {
    const FT_CharMap source = face->charmaps[i];
    auto map = std::make_unique<PDFFontCharMap>();
    map->SetEncodingTag(static_cast<int>(source->encoding));
    map->SetPlatform(source->platform_id, source->encoding_id);
    if (source == selected || face->num_charmaps == 1) map->SetFlag(1);
    // A charmap that cannot be selected is still stored, with no pairs, so charMaps_ has as many
    // entries as the face has charmaps.
    if (FT_Set_Charmap(face, source) == 0) {
      FT_UInt glyph = 0;
      // FreeType signals the end of a charmap with glyph 0, not with a special code.
      for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph)) {
        if (!map->AddPair(static_cast<int>(c), static_cast<int>(glyph))) break;
      }
    }
    if (!firstUnicode && map->IsUnicode()) firstUnicode = map.get();
    if (!symbolMap_ && map->IsSymbolPrivateUse()) symbolMap_ = map.get();
    charMaps_.push_back(std::move(map));
  }
  hasUnicodeMap_ = firstUnicode != nullptr;
  // The loop has switched the face's active charmap, so the original choice is put back.
  if (selected) FT_Set_Charmap(face, selected);
  if (!firstUnicode) return;
  for (int i = 0; i < firstUnicode->GetPairCount(); ++i) {
    unicodeToGlyph_.emplace_back(firstUnicode->CodeAt(i), firstUnicode->GlyphAt(i));
  }
  // Sorted for the binary search in GetGlyphForUnicode. The stable sort keeps duplicates in
  // charmap order, and the search returns the first of them.
  std::stable_sort(unicodeToGlyph_.begin(), unicodeToGlyph_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void PDFFontFile::ReadGlyphNames(FT_Face face) {
  if (!FT_HAS_GLYPH_NAMES(face) || glyphCount_ <= 0) return;
  // From here on a non-empty programNames_ means that the program names its glyphs, which other
  // methods test. Single glyphs may still be null.
  programNames_.resize(glyphCount_);
  char buffer[256];
  for (int g = 0; g < glyphCount_; ++g) {
    if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(g), buffer, sizeof buffer) == 0 && buffer[0]) {
      buffer[sizeof buffer - 1] = 0;
      programNames_[g] = Copy(buffer);
    }
  }
}

// Every glyph as wide as every other and names of more than one kind
// (letters and digits, say): a monospaced font whose dictionary may not
// say so. Fonts of capitals alone, as some title fonts, are not.
void PDFFontFile::DetectFixedPitch() {
  if (programNames_.empty() || advances_.empty() || fixedPitch_) return;
  for (int w : advances_) {
    // One differing width settles it, glyph 0 and glyphs that failed to load (width 0) included.
    if (w != advances_[0]) return;
  }
  bool seen[4] = {};
  for (int g = 0; g < glyphCount_; ++g) {
    const char* name = ProgramName(g);
    const int kind = name ? NameClass(name) : -1;
    if (kind >= 0) seen[kind] = true;
  }
  // Counts the classes seen: "A" and "seven" make two and the font is fixed pitch, while capitals
  // alone make one and it is not.
  fixedPitch_ = seen[0] + seen[1] + seen[2] + seen[3] > 1;
}

// Finds out whether the letters that are normally straight are drawn without a single curve. One
// off-curve point or a glyph that fails to load ends the test with straightLetters_ unchanged, and
// at least one of the letters must have an outline.
void PDFFontFile::DetectStraightLetters(FT_Face face) {
  bool drawn = false;
  for (int g = 0; g < glyphCount_; ++g) {
    if (!IsStraightLetterName(GetGlyphName(g))) continue;
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return;
    const FT_Outline& outline = face->glyph->outline;
    // An empty outline proves nothing either way, so it neither fails the test nor counts as
    // drawn.
    if (outline.n_contours <= 0) continue;
    for (int p = 0; p < outline.n_points; ++p) {
      if (FT_CURVE_TAG(outline.tags[p]) != FT_CURVE_TAG_ON) return;
    }
    drawn = true;
  }
  straightLetters_ = drawn;
}

// The glyph named "space" when the program names its glyphs, else the
// Unicode space; only a blank one tells the width.
void PDFFontFile::ReadSpaceWidth(FT_Face face) {
  int space = -1;
  if (!programNames_.empty()) {
    for (int g = 0; g < glyphCount_ && space < 0; ++g) {
      if (Same(ProgramName(g), "space")) space = g;
    }
  } else {
    space = GetGlyphForUnicode(32);
  }
  if (space >= 0 && unitsPerEm_ > 0 && FT_Load_Glyph(face, static_cast<FT_UInt>(space), FT_LOAD_NO_SCALE) == 0 &&
      face->glyph->outline.n_contours == 0) {
    spaceWidth_ = Scaled(face->glyph->metrics.horiAdvance, unitsPerEm_);
  }
}

// The program's own codes: a Windows symbol map by the codes' low byte, a
// Type 1 program's built-in encoding, else the face's chosen map.
bool PDFFontFile::BuildCodeToGlyphTable() {
  codeToGlyph_.clear();
  mappedCodes_.clear();
  // Without any charmap a code is taken as the glyph number itself.
  if (charMaps_.empty()) {
    codeToGlyph_.resize(glyphCount_);
    for (int g = 0; g < glyphCount_; ++g) codeToGlyph_[g] = g;
    return true;
  }
  const PDFFontCharMap* source = symbolMap_;
  bool singleByte = false;
  if (source) {
    // Symbol codes do not tell which characters the glyphs show, so the shapes are to be
    // identified. This must be set before LoadEmbeddedFont comes to the identification step.
    identify_ = true;
    macintoshOrder_ = source->IsStandardOrderSymbol();
    singleByte = true;
  }
  for (const auto& map : charMaps_) {
    if (!source && map->IsAdobeCustom()) source = map.get();
  }
  for (const auto& map : charMaps_) {
    if (!source && map->GetFlag()) source = map.get();
  }
  // No usable map leaves both tables empty, and GetGlyphForCode then answers -2 for every code.
  if (!source || source->MaxCode() < 0) return false;
  if (singleByte) {
    codeToGlyph_.assign(256, -2);
    source->FillTable(codeToGlyph_.data(), true);
    return true;
  }
  // A code the charmap lists twice maps to its last glyph.
  for (int i = 0; i < source->GetPairCount(); ++i)
    if (source->CodeAt(i) >= 0) mappedCodes_.emplace_back(source->CodeAt(i), source->GlyphAt(i));
  // Must be stable: pairs of equal code stay in charmap order, which lets the loop below keep the
  // last one.
  std::stable_sort(mappedCodes_.begin(), mappedCodes_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Compacts in place: (65,3), (65,9), (66,4) becomes (65,9), (66,4). GetGlyphForCode relies on
  // one pair for each code.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mappedCodes_.size(); ++i) {
    if (kept > 0 && mappedCodes_[kept - 1].first == mappedCodes_[i].first)
      mappedCodes_[kept - 1] = mappedCodes_[i];
    else
      mappedCodes_[kept++] = mappedCodes_[i];
  }
  mappedCodes_.resize(kept);
  mappedCodes_.shrink_to_fit();
  return true;
}

// A symbol font drawn in the standard Macintosh glyph order: its codes are
// WinAnsiEncoding's, whatever its glyphs are called.
void PDFFontFile::NameMacintoshOrderGlyphs() {
  identifiedNames_.resize(glyphCount_);
  for (int code = 0; code < 256; ++code) {
    const char* name = LatinNameForWinAnsiCode(code);
    // Needs the table of BuildCodeToGlyphTable. When two codes share a glyph, the name of the
    // higher code remains.
    const int glyph = GetGlyphForCode(code);
    if (name && glyph >= 0 && glyph < glyphCount_) identifiedNames_[glyph] = Copy(name);
  }
  encodingKind_ = 2;
}

// Sizes are in 1/64 point and a resolution of 0 means 72 dpi, so 3072 renders 48 pixels per em. It
// has to succeed before GlyphNameFromBitmap is used, since bitmaps of another size would not be
// comparable.
bool PDFFontFile::SetIdentificationSize(FT_Face face) { return FT_Set_Char_Size(face, 3072, 0, 0, 0) == 0; }

// Adds one match to a database font's tally. Lower scores are better and 0 is an exact match, so
// the sum can break a tie between fonts with equal matches.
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

// Names one glyph by its shape: render it, gather the database matches, ask the plug-in if there
// are none, and let SelectGlyphName choose. A fontId of -1 means that no database font is known
// yet; with voting set, each accepted match also counts for its font. Returns null at once while
// identify_ is off.
const char* PDFFontFile::GlyphNameFromBitmap(FT_Face face, int glyph, int fontId, bool voting) {
  if (!identify_) return nullptr;
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), kRenderFlags) != 0) return nullptr;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  const int width = static_cast<int>(bm.width), rows = static_cast<int>(bm.rows);
  // Bytes in a row rounded up to whole 16-bit words: a width of 16 takes 2 bytes, a width of 20
  // takes 4.
  const int stride = (width + 15) / 16 * 2;
  // Rows repacked to the database's 16-bit padding whatever FreeType's pitch.
  std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(rows) * stride, 0);
  const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  for (int y = 0; y < rows && bm.buffer; ++y) {
    // Copies no more than the shorter of the two rows; padding beyond it stays zero from the
    // vector's construction.
    std::memcpy(&bitmap[static_cast<std::size_t>(y) * stride], bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch,
                static_cast<std::size_t>(std::min(pitch, stride)));
  }
  // Glyphs without ink are not counted, so spaces do not lower the share of matches that
  // VoteDatabaseFont asks for.
  if (!bitmap.empty()) ++renderedGlyphs_;
  const int divisor = fontId == -1 ? 8 : 5;
  const int advance = static_cast<int>(slot->advance.x);

  std::vector<GlyphCandidate> candidates;
  int cursor = 0;
  // MatchGlyph moves the cursor on and sets it to -1 with its last match. That match is still
  // handled, because the condition is tested after the body.
  while (cursor != -1) {
    int matchFont = -1, code = -1, score = 0;
    const char* name = MatchGlyph(bitmap.data(), bitmap.size(), advance, slot->bitmap_left, slot->bitmap_top, width,
                                  rows, &matchFont, &code, &cursor, &score, divisor);
    if (!name) {
      // An empty bitmap that still advances the pen is a space, which no shape comparison could
      // find.
      if (width == 0 && rows == 0 && advance > 0 && candidates.empty()) return "space";
      break;
    }
    if (!TakesDatabaseMatch(glyph, name)) continue;
    // Glyph 0 gives no vote, as the missing-glyph box says little about which font this is.
    if (voting && glyph > 0) AddFontVote(matchFont, score);
    if (static_cast<int>(candidates.size()) < kMaxCandidates) {
      candidates.push_back(GlyphCandidate{name, matchFont, DatabaseCandidateScore(name, score), code, false});
    }
  }

  if (candidates.empty() && glyph < 256 && rows > 0) {
    // One plug-in load per font, at its first glyph request.
    if (!recognizer_) recognizer_ = std::make_unique<GlyphRecognizer>(plugins_, PluginUse::kFontGlyphs);
    CharRecognitionRequest request{};
    CharRecognitionParams& p = request.params;
    p.image = bitmap.data();
    p.width = width;
    p.height = rows;
    p.lineSize = stride;
    // Rows end on 2-byte boundaries, in agreement with the stride computed above.
    p.alignment = 2;
    p.bitsPerPixel = 1;
    p.baseLineY = slot->bitmap_top;
    if (recognizer_->Recognize(&request)) {
      for (int i = 0; i < request.result.count && i < 30; ++i) {
        const CharCandidate& c = request.result.candidates[i];
        const char* name = AglFindByCode(c.character);
        if (!name) continue;
        // Counted before the italic filter is applied, because IdentifyAllGlyphs derives the
        // filter from these totals.
        ++pluginCandidates_;
        if (c.italic) ++italicPluginCandidates_;
        // Filter 1 drops italic candidates, 2 drops upright ones, and 0 lets both through.
        if ((italicFilter_ == 1 && c.italic) || (italicFilter_ == 2 && !c.italic)) continue;
        if (static_cast<int>(candidates.size()) < kMaxCandidates) {
          // The distance is turned into a whole number so that it can be held like a database
          // score: 0.25 becomes 250. Font and code are -1 because no database font is behind it.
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

// Finds the database font that most glyphs match and learns how the program's "G" names are to be
// read. The first pass takes matches from all fonts. If one font wins clearly, a second pass names
// the glyphs with that font and compares the results with the numbers in their names. Returns -1
// when no font is convincing, though WinAnsi flags found in the first pass stay set.
int PDFFontFile::VoteDatabaseFont(FT_Face face) {
  pluginCandidates_ = italicPluginCandidates_ = 0;
  int named = 0, hexHits = 0, decHits = 0;
  for (int g = 0; g < glyphCount_; ++g) {
    const char* result = GlyphNameFromBitmap(face, g, -1, true);
    const char* own = ProgramName(g);
    if (g == 0 || !result || !own) continue;
    ++named;
    int hex = -1, dec = -1;
    if (!ParseGName(own, &hex, &dec)) continue;
    hexHits += hex >= 0 && Same(result, LatinNameForWinAnsiCode(hex));
    decHits += dec >= 0 && Same(result, LatinNameForWinAnsiCode(dec));
  }
  if (named > 1) {
    // Three quarters must agree, in whole-number division: of 10 named glyphs 7 are enough, since
    // 30 / 4 is 7.
    if (hexHits >= named * 3 / 4) hexIsWinAnsi_ = true;
    if (decHits >= named * 3 / 4) decimalIsWinAnsi_ = true;
  }
  if (votes_.empty()) return -1;
  const FontVote* best = &votes_[0];
  for (const FontVote& v : votes_) {
    // More matches win; with equal matches the smaller score sum, the closer fit, does.
    if (v.matches > best->matches || (v.matches == best->matches && v.scoreSum < best->scoreSum)) best = &v;
  }
  // Needs three matches and half of the rendered glyphs: with 40 rendered, 20 matches give 50
  // percent and pass, while 19 give 47 and fail.
  if (best->matches < 3 || renderedGlyphs_ <= 0 || best->matches * 100 / renderedGlyphs_ < 50) return -1;
  const int font = best->fontId;
  if (!programNames_.empty()) {
    int counted = 0, hits[4] = {};
    int g = 1;
    for (; g < glyphCount_; ++g) {
      const char* own = ProgramName(g);
      if (!own) continue;
      int hex = -1, dec = -1;
      // A single name of another form shows that the font does not follow the scheme. Leaving
      // early keeps g below glyphCount_, and the check after the loop then discards the counts.
      if (!ParseGName(own, &hex, &dec)) break;
      const char* result = GlyphNameFromBitmap(face, g, font, false);
      if (!result) continue;
      ++counted;
      // The two readings of the number are tried against two tables, the font's own database codes
      // and WinAnsiEncoding, and each combination has its own counter.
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
  // More than three plug-in candidates are needed to judge the slant. With 6 italic of 10, 12 > 10
  // keeps italic ones; with 5 the upright ones are kept.
  if (pluginCandidates_ > 3) italicFilter_ = italicPluginCandidates_ * 2 > pluginCandidates_ ? 2 : 1;
  identifiedNames_.clear();
  identifiedNames_.resize(glyphCount_);
  for (int g = 0; g < glyphCount_; ++g) identifiedNames_[g] = Copy(GlyphNameFromBitmap(face, g, databaseFontId_, false));
}

// The order of the steps matters. The readers fill the tables first, then names of the form "G"
// and a number are interpreted, then the code table is built, and last the remaining fonts are
// identified by shape. Returns false just for data that FreeType cannot open; missing tables or
// names are tolerated.
bool PDFFontFile::LoadEmbeddedFont(const std::string& bytes) {
  FreeTypeLibrary ft;
  // FreeType reads from these bytes without copying them, so they must stay unchanged until the
  // face is closed on return.
  if (bytes.empty() || FT_Init_FreeType(&ft.library) != 0 ||
      FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                         0, &ft.face) != 0)
    return false;
  FT_Face face = ft.face;
  // The glyphs the plug-in identifies are asked for together.
  GlyphSession session;
  ReadMetrics(face);
  ReadWidths(face);
  ReadCharMaps(face);
  ReadGlyphNames(face);
  DetectFixedPitch();
  DetectStraightLetters(face);
  if (fullName_ == "Franklin Gothic No. 2 Roman") weight_ = 900;
  if (fullName_ == "Franklin Gothic Extra Condensed") weight_ = 900, widthClass_ = 2;

  // Names "G" and a decimal number: the numbers are most often the
  // WinAnsiEncoding codes of the glyphs, unless the vote finds otherwise.
  if (identifiedNames_.empty() && HasOnlyDecimalGNames() && SetIdentificationSize(face)) {
    identify_ = true;
    if (databaseFontId_ == -1) databaseFontId_ = VoteDatabaseFont(face);
    // Numbers that are not WinAnsiEncoding codes (G1..Gn in glyph order)
    // would give wrong letters here: a font that the shapes identified keeps
    // its glyphs for the shape identification below.
    if (!hexIsDatabaseCode_ && !decimalIsDatabaseCode_ && !hexIsWinAnsi_ &&
        (databaseFontId_ == -1 || decimalIsWinAnsi_)) {
      identifiedNames_.resize(glyphCount_);
      for (int g = 1; g < glyphCount_; ++g) {
        const char* own = ProgramName(g);
        if (!own) continue;
        int hex = -1, dec = -1;
        // "G65" becomes "A", as 65 is its WinAnsiEncoding code. Names whose number exceeds 255 or
        // has no Latin name are kept as they are, so the glyph still has an entry.
        const char* latin = own[0] == 'G' && ParseGName(own, &hex, &dec) && dec >= 0 && dec < 256
                                ? LatinNameForWinAnsiCode(dec)
                                : nullptr;
        identifiedNames_[g] = Copy(latin ? latin : own);
      }
      encodingKind_ = 2;
    }
  }
  // Comes before the next steps because it can set macintoshOrder_ and identify_, which they read.
  BuildCodeToGlyphTable();
  if (identifiedNames_.empty() && macintoshOrder_) NameMacintoshOrderGlyphs();
  if (encodingKind_ == 7 && !programNames_.empty()) {
    for (int i = 0; i < face->num_charmaps; ++i) {
      // Platform 1 with encoding 0 is the Macintosh Roman charmap.
      if (face->charmaps[i]->platform_id == 1 && face->charmaps[i]->encoding_id == 0) encodingKind_ = 1;
    }
  }
  if (face->num_charmaps == 0 || (encodingKind_ == 7 && databaseFontId_ >= 0)) identify_ = true;
  // Passed over when names were already assigned above. With identify_ off the passes yield no
  // names, and the program's own remain in force.
  if (identifiedNames_.empty() && SetIdentificationSize(face)) {
    if (databaseFontId_ == -1) databaseFontId_ = VoteDatabaseFont(face);
    IdentifyAllGlyphs(face);
  }
  if (databaseFontId_ >= 0) encodingKind_ = 7;
  // Relies on both the glyph names and the Unicode map, so it cannot move ahead of the readers.
  ReadSpaceWidth(face);
  return true;
}

std::unique_ptr<FontProgram> ReadEmbeddedFontProgram(const std::string& bytes, int databaseFontId, bool identify,
                                                     int encodingKind, const char* /*name*/, const GlyphPlugin* plugins) {
  auto program = std::make_unique<PDFFontFile>(databaseFontId, identify, encodingKind, plugins);
  // A program that cannot be opened gives null, so callers never get a half-loaded object.
  if (!program->LoadEmbeddedFont(bytes)) return nullptr;
  return program;
}

}  // namespace engine
