/*
 * Turns a PDF font dictionary into a record that answers what text a character code stands for,
 * how wide its glyph is, which style the font has and which installed Windows faces match it. Load
 * runs the steps in a fixed order: name and metrics, widths, the font program with the code table
 * codes_, then style and weight, and last the face search, which depends on that style. Code
 * values are layered: the base encoding, over it the names from Differences, over those the
 * ToUnicode map. Votes added later win over the table when a code is looked up. Font programs are
 * raw pointers obtained through files_ and never deleted here, so they must stay valid as long as
 * the font uses them.
 */
#include "fonts/font.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/document_support.h"
#include "common/text_prefix.h"
#include "fonts/font_file_collection.h"
#include "fonts/font_names.h"
#include "fonts/font_unicode.h"
#include "fonts/glyph_database.h"
#include "fonts/glyph_names.h"
#include "fonts/glyph_recognizer.h"
#include "gdi/font_enumerator.h"
#include "pdfl/atoms.h"
#include "pdfl/font_dict.h"

namespace engine {

namespace res = pdfl::resources;

// Holds the font's text-decoding data for TranslateToUnicode and TranslateCode. Reading it may
// throw; Load then leaves decoder_ empty, and both methods treat that as a font without
// translations.
struct PDFFont::Decoder {
  explicit Decoder(CosObj font) : text(pdfl::ReadFontText(font)) {}
  std::shared_ptr<const res::FontText> text;
};

namespace {

// Courier's advance, the common pitch of monospaced PDF fonts.
constexpr int kDefaultPitchWidth = 600;

// The advance that most codes of the font share (the smallest on a tie);
// 0 when no code has one.
int MostCommonWidth(const std::array<std::int16_t, 256>& widths) {
  // Sorting a copy puts equal widths side by side, so each run from i to j counts the codes that
  // share one width.
  std::array<std::int16_t, 256> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  int best = 0, bestCount = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    // Zero means a code without an advance and is passed over. The strict comparison on ascending
    // values settles ties: with 500 and 600 on two codes each, the run of 500 comes first and
    // stays.
    if (sorted[i] > 0 && static_cast<int>(j - i) > bestCount) {
      best = sorted[i];
      bestCount = static_cast<int>(j - i);
    }
    i = j;
  }
  return best;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  // Comparing just the prefix's length lets any suffix follow. A shorter string fails because its
  // terminator differs from the prefix's next letter.
  return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool IsSymbolFamily(const std::string& family) {
  return StartsWithNoCase(family, "Wingdings") || StartsWithNoCase(family, "Webdings");
}

bool IsType(CosObj obj, CosType type) { return CosObjGetType(obj) == type; }

std::string NameValue(CosObj obj) { return IsType(obj, CosName) ? ASAtomGetString(CosNameValue(obj)) : std::string(); }

// A key of a dictionary (not of a stream's); the null object for anything else.
CosObj DictGet(CosObj dict, const char* key) {
  return IsType(dict, CosDict) ? CosDictGetKeyString(dict, key) : CosNewNull();
}

std::string WithoutSpaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

}  // namespace

// Initial values come from Reset, so a new font and a reloaded one start from the same state.
PDFFont::PDFFont(const GlyphPlugin* plugins) : plugins_(plugins) { Reset(); }

PDFFont::~PDFFont() = default;

// Load calls this before reading anything, so one object can be loaded repeatedly. A field that
// Load fills only under some condition must be cleared here, or the previous font's value would
// show through.
void PDFFont::Reset() {
  widths_.fill(0);
  multiByte_ = composite_ = false;
  rawName_.clear();
  cleanName_.clear();
  familyName_.clear();
  descriptorFlags_ = 0;
  flagFixedPitch_ = flagSerif_ = flagSymbolic_ = flagScript_ = flagItalic_ = false;
  flagAllCaps_ = flagSmallCaps_ = flagForceBold_ = false;
  styleMonospace_ = styleSerif_ = styleSansSerif_ = styleScript_ = styleItalic_ = false;
  styleAllCaps_ = styleSmallCaps_ = styleBold_ = false;
  panose_.fill(0);
  familyClass_ = 0;
  // The identity matrix in 16.16 fixed point, where 65536 is 1.0.
  fontMatrix_ = {65536, 0, 0, 65536, 0, 0};
  fontKind_ = 4;
  objectNumber_ = -1;
  spaceWidth_ = -1;
  faceSpaceWidth_ = 0;
  pitchWidth_ = 0;
  weight_ = widthClass_ = 0;
  encodingKind_ = kEncodingNone;
  encodingName_.clear();
  glyphDatabaseIndex_ = -1;
  program_ = nullptr;
  // Forgetting the owner is what invalidates the cached glyph numbers in namedGlyphs_. Without it,
  // a reload that gets the same program with other glyph names would measure the wrong glyphs.
  namedGlyphsOf_ = nullptr;
  faceFiles_.fill(nullptr);
  needsGlyphIdentification_ = false;
  ascent_ = descent_ = boxTop_ = boxBottom_ = 0;
  for (auto& name : glyphNames_) name.reset();
  glyphs_.fill(PDFGlyphRecord{});
  // The bounds start inverted, so the first real glyph box replaces all four. If none arrives they
  // stay inverted, which GetGlyphBounds reports as having no bounds.
  boundsLeft_ = boundsBottom_ = INT_MAX;
  boundsRight_ = boundsTop_ = INT_MIN;
  sampleSum_ = 0;
  sampleCount_ = 0;
  faces_.fill(gdi::WINDOWS_FONT{});
  faceFound_.fill(false);
  embedded_ = false;
  cidToGid_.clear();
  identityH_ = false;
  codes_.clear();
  votes_.clear();
  decoder_.reset();
}

// Fills the whole record from a font dictionary. Returns false for an object that is not a
// dictionary, which leaves the old contents alone, or for unreadable metrics, which leaves the
// record partly filled after Reset. Other failures while reading degrade to defaults.
bool PDFFont::Load(CosObj fontDict) {
  CosObj font = fontDict;
  if (!IsType(font, CosDict)) return false;
  Reset();
  dict_ = fontDict;
  try {
    decoder_ = std::make_shared<Decoder>(font);
  } catch (const std::exception&) {
    decoder_.reset();
  }
  // Glyph names: those the encoding's Differences give; codes that keep
  // their base encoding's glyph have none (the encoding kind covers them).
  {
    res::EncodingArray names;
    CosObj encoding = DictGet(font, "Encoding");
    if (IsType(encoding, CosDict) && IsType(DictGet(encoding, "Differences"), CosArray)) {
      try {
        pdfl::ApplyDifferences(DictGet(encoding, "Differences"), &names);
      } catch (const std::exception&) {
        // Drops the names applied before the failure, so a broken Differences array counts as none
        // at all.
        names = res::EncodingArray();
      }
    }
    for (int code = 0; code < 256; ++code) {
      // The entry stays null, which GlyphNamesToCodes turns into kCodeNoOverride, so the base
      // encoding keeps this code.
      if (names[code].empty()) continue;
      glyphNames_[code].reset(new char[names[code].size() + 1]);
      std::memcpy(glyphNames_[code].get(), names[code].c_str(), names[code].size() + 1);
    }
  }

  res::FontMetrics metrics;
  try {
    metrics = pdfl::ReadFontMetrics(font);
  } catch (const std::exception&) {
    return false;  // a font without readable metrics is no font
  }
  if (metrics.from_descriptor) {
    static const char* const kStretch[] = {"UltraCondensed", "ExtraCondensed", "Condensed",
                                           "SemiCondensed",  "Normal",         "SemiExpanded",
                                           "Expanded",       "ExtraExpanded",  "UltraExpanded"};
    for (int i = 0; i < 9; ++i) {
      // The PDF stretch names stand in order of width, so the index gives the class 1 to 9:
      // "Normal" at index 4 becomes 5. An unknown name leaves 0, which is filled in further down.
      if (metrics.font_stretch == kStretch[i]) widthClass_ = i + 1;
    }
    weight_ = metrics.font_weight;
  }
  composite_ = strcasecmp(NameValue(DictGet(font, "Subtype")).c_str(), "Type0") == 0;
  // A font without a positive object number gets -1, and IsSameFont then compares such fonts by
  // name.
  objectNumber_ = CosObjGetID(font) > 0 ? CosObjGetID(font) : -1;
  multiByte_ = pdfl::FontIsMultiByte(font);
  // The size fixed here is the code range that the later loops rely on: two-byte fonts need all
  // 65536 codes, others 256.
  codes_.assign(multiByte_ ? 65536 : 256, kCodeNone);

  // Cut so that the name and its terminator fit in kFontNameSize bytes. The style words parsed
  // next may replace the descriptor's weight and width class, so they must come after it.
  rawName_ = pdfl::FontBaseName(font).substr(0, kFontNameSize - 1);
  ParseStyleWords();
  // Both tests must come before ReadEncoding, because LoadEmbeddedProgram hands this flag to the
  // program reader. No program is loaded yet, so the ToUnicode check here works without glyph
  // boxes.
  if (StartsWith(familyName_, "TT") || StartsWith(familyName_, "MSTT")) needsGlyphIdentification_ = true;
  if (!IsToUnicodeUsable(fontDict)) needsGlyphIdentification_ = true;

  embedded_ = pdfl::FontIsEmbedded(font);
  if (!embedded_ && files_) {
    // Installed PostScript names often carry a suffix that the PDF leaves out: "Arial" is found as
    // "ArialMT", "TimesNewRoman" as "TimesNewRomanPSMT". The first suffix whose file also loads
    // wins, and a program_ set here keeps LoadEmbeddedProgram from looking further.
    for (const char* suffix : {"", "MT", "PS", "PSMT"}) {
      int face_index = 0;
      const char* path = gdi::InstalledFonts().FindByPostScriptName((rawName_ + suffix).c_str(), &face_index);
      if (!path) continue;
      if (FontProgram* program = files_->LoadFile(path, face_index)) {
        program_ = program;
        break;
      }
    }
  }
  ReadWidths(fontDict);
  ReadEncoding(fontDict);

  if (IsType(DictGet(font, "CharProcs"), CosDict)) {
    // Type 3 glyph procedures are analysed by the glyph recogniser, which
    // fills the glyph records; blank glyphs read as spaces.
    fontKind_ = 3;
    AnalyzeCharProcs(font, DictGet(font, "CharProcs"));
    for (int code = 0; code < 256 && code < static_cast<int>(codes_.size()); ++code) {
      if (glyphs_[code].blank) codes_[code] = 32;
    }
  }
  for (const PDFGlyphRecord& g : glyphs_) {
    // An all-zero box means that nothing was recorded for the code; counting it would pull the
    // bounds to the origin.
    if (!g.llx && !g.lly && !g.urx && !g.ury) continue;
    boundsLeft_ = std::min(boundsLeft_, static_cast<int>(g.llx));
    boundsBottom_ = std::min(boundsBottom_, static_cast<int>(g.lly));
    boundsRight_ = std::max(boundsRight_, static_cast<int>(g.urx));
    boundsTop_ = std::max(boundsTop_, static_cast<int>(g.ury));
  }
  // The database record overwrites weight and italic style, so it is applied before the weight
  // corrections below and before the faces are searched.
  if (glyphDatabaseIndex_ == -1 && program_) glyphDatabaseIndex_ = program_->DatabaseFontId();
  if (glyphDatabaseIndex_ >= 0) ApplyGlyphDatabaseFont(GetDatabaseFontRecord(glyphDatabaseIndex_));
  if (weight_ == 900 && program_ && program_->Weight() == 400) weight_ = 400;

  ascent_ = metrics.ascent;
  descent_ = metrics.descent;
  boxTop_ = metrics.bbox[3];
  boxBottom_ = metrics.bbox[1];
  for (int i = 0; i < 4; ++i) {
    // The descriptor supplies only the first four PANOSE digits, and only where the database
    // record left a zero.
    if (panose_[i] == 0) panose_[i] = metrics.panose[i];
  }
  descriptorFlags_ = metrics.flags;
  flagFixedPitch_ = metrics.flags & res::kFontFixedPitch;
  flagSerif_ = metrics.flags & res::kFontSerif;
  flagSymbolic_ = metrics.flags & res::kFontSymbolic;
  flagScript_ = metrics.flags & res::kFontScript;
  flagItalic_ = metrics.flags & res::kFontItalic;
  flagAllCaps_ = metrics.flags & res::kFontAllCap;
  flagSmallCaps_ = metrics.flags & res::kFontSmallCap;
  flagForceBold_ = metrics.flags & res::kFontForceBold;

  // Has to precede ComputeFamilyClass, where a sans-serif style cancels the descriptor's serif
  // flag.
  if (program_ && program_->HasStraightLetters()) styleSansSerif_ = true;
  if (familyName_ == "Clearface") styleSerif_ = true;
  ComputeFamilyClass();

  if (!StartsWith(familyName_, "Wingdings")) {
    if (embedded_ && program_ && program_->CapHeight() != 0) {
      // Lower-case letters as tall as the capitals mean that the font draws capitals for both. An
      // embedded program's own heights are preferred; the descriptor's are used when there are
      // none, and only if the cap height does not exceed the ascent.
      if (program_->XHeight() == program_->CapHeight()) styleAllCaps_ = true;
    } else if (metrics.cap_height != 0 && metrics.cap_height <= metrics.ascent &&
               metrics.cap_height == metrics.x_height) {
      styleAllCaps_ = true;
    }
  }
  // Class 5 is the normal width, used when neither name, descriptor nor program gives one.
  if (widthClass_ == 0) widthClass_ = program_ && program_->WidthClass() ? program_->WidthClass() : 5;
  // The program may supply a missing weight or raise one above 400. A weight from 1 to 400 is left
  // as it is.
  if (weight_ == 0 || weight_ > 400) {
    if (program_ && program_->Weight() > weight_) weight_ = program_->Weight();
  }
  // A bold name or flag outranks a light number: bold with weight 400 becomes 700, while 600
  // stays. The default of 400 comes last so that a missing weight can still become 700 here.
  if ((styleBold_ || flagForceBold_) && weight_ <= 500) weight_ = 700;
  if (weight_ == 0) weight_ = 400;

  // Uses the final weight_, widthClass_, familyClass_ and italic state, so nothing that changes
  // those may move below this call.
  FindWindowsFaces();

  // Now that the regular face is known, ValueOfGlyphName asks that face, so the codes of a symbol
  // font are worked out again. If no code gets a real character (0 or above), ReadEncoding
  // rebuilds the table from the dictionary.
  if (faceFound_[kRegular] && IsSymbolFamily(faces_[kRegular].family_name)) {
    encodingName_.clear();
    int overrides[256];
    GlyphNamesToCodes(overrides);
    BaseEncodingCodes(overrides);
    bool any = false;
    for (int v : codes_) any |= v >= 0;
    if (!any) ReadEncoding(fontDict);
  }

  // A program without a blank space glyph (TeX's fonts) knows no space
  // width: the font's own space code, then the face, decide as without one.
  const int programSpace = program_ ? program_->SpaceWidth() : -1;
  if (programSpace > 0 || (!program_ && !embedded_ && faceFiles_[kRegular])) {
    spaceWidth_ = program_ ? programSpace : faceFiles_[kRegular]->SpaceWidth();
  } else {
    int found = -1, count = 0;
    for (int code = 0; code < 256 && code < static_cast<int>(codes_.size()); ++code) {
      if (codes_[code] == 32) {
        found = code;
        ++count;
      }
    }
    // The font's own space counts only when exactly one code maps to 32 and has a width; with
    // several candidates none can be preferred.
    spaceWidth_ = count == 1 && widths_[found] > 0 ? widths_[found] : -1;
    if (spaceWidth_ < 0 && faceFiles_[kRegular]) spaceWidth_ = faceFiles_[kRegular]->SpaceWidth();
  }
  faceSpaceWidth_ = faceFiles_[kRegular] ? std::max(0, faceFiles_[kRegular]->SpaceWidth()) : 0;
  // Taken after ReadEncoding because CodesFromFontProgram may have replaced widths_ with the
  // program's advances.
  pitchWidth_ = MostCommonWidth(widths_);

  if (fontKind_ == 3) {
    try {
      CosObj matrix = DictGet(font, "FontMatrix");
      if (IsType(matrix, CosArray) && CosArrayLength(matrix) == 6) {
        for (int i = 0; i < 6; ++i) {
          CosObj item = CosArrayGet(matrix, i);
          if (IsType(item, CosInteger) || IsType(item, CosFixed)) {
            // Converts to 16.16 fixed point, cutting off the fraction: the usual 0.001 gives
            // 65.536 and is stored as 65. Elements that are not numbers keep their identity value.
            fontMatrix_[i] = static_cast<std::int32_t>(CosFloatValue(item) * 65536.0);
          }
        }
      }
    } catch (const std::exception&) {
      // Restores the whole identity matrix, so a failure halfway leaves no mix of old and new
      // elements.
      fontMatrix_ = {65536, 0, 0, 65536, 0, 0};
    }
  }
  return true;
}

// Lets a database font correct what the PDF says. Weight and italic are replaced outright, PANOSE
// only if the record's first digit is set, and the family only for names beginning with "MSTT" or
// "TT". A null record changes nothing.
void PDFFont::ApplyGlyphDatabaseFont(const DatabaseFont* record) {
  if (!record) return;
  weight_ = record->weight;
  styleItalic_ = record->italicAngle != 0;
  if (record->panose[0] != 0) std::copy(record->panose, record->panose + 10, panose_.begin());
  if (record->familyName && record->familyName[0] &&
      (StartsWith(familyName_, "MSTT") || StartsWith(familyName_, "TT")))
    familyName_ = std::string(record->familyName).substr(0, kFontNameSize - 1);
}

// Sets the names and style flags from the words in rawName_. Weight and width class are taken only
// when the name states them, so that the descriptor's values survive a plain name.
void PDFFont::ParseStyleWords() {
  const FontNameStyle style = ParseFontNameStyle(rawName_);
  cleanName_ = style.clean_name;
  familyName_ = style.family_name;
  styleMonospace_ = style.monospace;
  styleSerif_ = style.serif;
  styleSansSerif_ = style.sans_serif;
  styleScript_ = style.script;
  styleItalic_ = style.italic;
  styleSmallCaps_ = style.small_caps;
  styleBold_ = style.bold;
  if (style.weight > 0) weight_ = style.weight;
  if (style.width_class > 0) widthClass_ = style.width_class;
}

void PDFFont::ReadWidths(CosObj fontDict) {
  CosObj font = fontDict;
  try {
    widths_ = pdfl::SimpleFontWidths(font);
  } catch (const std::exception&) {
    widths_.fill(0);
  }
  CosObj first = DictGet(font, "FirstChar");
  if (IsType(first, CosInteger)) {
    // Codes before FirstChar have no width of their own. With FirstChar 32, codes 0 to 31 are
    // cleared; a value above 256 is capped to stay inside the array, and a negative one clears
    // nothing.
    const long long below = std::min<long long>(CosIntegerValue(first), 256);
    for (long long code = 0; code < below; ++code) widths_[code] = 0;
  }
}

const char* PDFFont::glyph_name(int code) const { return code >= 0 && code < 256 ? glyphNames_[code].get() : nullptr; }

// The value of a glyph name: through the regular installed face when there
// is one, else the glyph list and the naming conventions.
int PDFFont::ValueOfGlyphName(const char* name) const {
  // The faces are loaded late in Load, so the first ReadEncoding pass takes the other branch; a
  // pass for a symbol font after the face search goes through the face.
  if (faceFiles_[kRegular]) return faceFiles_[kRegular]->UnicodeForGlyphName(name);
  return UnicodeForGlyphName(name);
}

// Swaps in the program's preferred name when it has one, then looks up the value. A null name
// gives kCodeNone.
int PDFFont::UnicodeForGlyphName(const char* name) const {
  if (!name) return kCodeNone;
  if (program_) {
    if (const char* other = program_->PreferredGlyphName(name)) name = other;
  }
  return UnicodeValueForGlyphName(name);
}

// Builds codes_ from the dictionary: encoding kind, embedded program, glyph names, base table and
// finally ToUnicode. Load may run it a second time for symbol fonts; a program already loaded is
// kept.
void PDFFont::ReadEncoding(CosObj fontDict) {
  CosObj encoding = DictGet(fontDict, "Encoding");
  if (IsType(encoding, CosName))
    encodingName_ = NameValue(encoding);
  else if (IsType(encoding, CosDict))
    encodingName_ = NameValue(DictGet(encoding, "BaseEncoding"));
  else
    encodingName_.clear();
  encodingName_ = encodingName_.substr(0, kFontNameSize - 1);

  // The position in this list is the EncodingKind value, as with "WinAnsiEncoding" at 2, so the
  // order must follow the enumeration.
  static const char* const kKinds[] = {"StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding",
                                       "MacExpertEncoding"};
  encodingKind_ = kEncodingNone;
  for (int i = 0; i < 5; ++i) {
    if (encodingName_ == kKinds[i]) encodingKind_ = i;
  }
  if (encodingName_ == "Identity-H") identityH_ = true;
  // A font that is not embedded and names no known encoding is judged by its name. An embedded one
  // keeps kEncodingNone, which makes BaseEncodingCodes read its program.
  if (encodingKind_ == kEncodingNone && !embedded_) {
    static const char* const kLatinStandard[] = {
        "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
        "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};
    bool latin = familyName_ == "Times" || familyName_ == "Helvetica" || familyName_ == "Courier";
    for (const char* name : kLatinStandard) latin |= rawName_ == name;
    if (latin)
      encodingKind_ = kEncodingPDFDoc;
    else if (rawName_ == "Symbol")
      encodingKind_ = kEncodingSymbol;
    else if (rawName_ == "ZapfDingbats")
      encodingKind_ = kEncodingZapfDingbats;
  }
  // Comes after the encoding kind, which the reader is given, and before the glyph names, which
  // may be replaced by the program's preferred ones.
  LoadEmbeddedProgram(fontDict);

  int overrides[256];
  GlyphNamesToCodes(overrides);
  BaseEncodingCodes(overrides);
  ApplyToUnicode(fontDict);

  for (const char* family : {"CyrillicII", "CyrillicIISans", "BalticaBold", "BalticaPlain", "BalticaItalic"}) {
    if (familyName_ != family) continue;
    for (int& v : codes_) {
      // Negative entries are markers, not characters, and must pass through unchanged.
      if (v >= 0) v = RemapCyrillicLatin(v);
    }
  }
  bool any = false;
  // kCodeSpace counts as mapped here, so a table filled from a Latin or Symbol encoding does not
  // fall back to the program.
  for (int v : codes_) any |= v != kCodeNone;
  if (!any) {
    CodesFromFontProgram();
    return;
  }
  if (!composite_ && codes_.size() >= 256) {
    // Capitals that an encoding put on lower-case letters come back.
    bool upper_ok = true, some_lowered = false, lower_ok = true;
    for (int c = 65; c <= 90; ++c) {
      const int v = codes_[c];
      // Each capital must be unmapped, itself or its own lower-case letter: code 65 may give 65 or
      // 97. One stray value, such as 'x' on code 66, marks a real re-encoding and stops the
      // repair.
      upper_ok &= v < 0 || v == c || v == c + 32;
      some_lowered |= v == c + 32;
    }
    for (int c = 97; c <= 122; ++c) {
      const int v = codes_[c];
      lower_ok &= v < 0 || v == c || v == c - 32;
    }
    if (upper_ok && some_lowered && lower_ok) {
      for (int c = 65; c <= 90; ++c) {
        // Only positive values are put back, so codes that were unmapped stay so.
        if (codes_[c] > 0) codes_[c] = c;
      }
    }
  }
}

// Writes one value per one-byte code. A code without a name gets kCodeNoOverride, which keeps it
// apart from a named glyph whose value is negative: that value still replaces the base encoding's.
// The result is always true.
bool PDFFont::GlyphNamesToCodes(int overrides[256]) const {
  for (int code = 0; code < 256; ++code) {
    const char* name = glyphNames_[code].get();
    if (!name) {
      overrides[code] = kCodeNoOverride;
      continue;
    }
    if (program_) {
      // ValueOfGlyphName may ask the installed face, which does not know program_, so the
      // preferred name has to be put in first.
      if (const char* preferred = program_->PreferredGlyphName(name)) name = preferred;
    }
    overrides[code] = ValueOfGlyphName(name);
  }
  return true;
}

// Fills codes_ for encodingKind_ and then lays the overrides on top; null means no overrides.
// Kinds without a table here are read from the font program, and without a program codes_ keeps
// its earlier contents.
void PDFFont::BaseEncodingCodes(const int* overrides) {
  const int size = static_cast<int>(codes_.size());
  if (encodingKind_ < 0 || encodingKind_ == kEncodingMacExpert || encodingKind_ == kEncodingZapfDingbats ||
      encodingKind_ == kEncodingNone) {
    CodesFromFontProgram();
  } else if (encodingKind_ == kEncodingSymbol) {
    // Codes that the encoding leaves out read as spaces instead of unmapped.
    std::fill(codes_.begin(), codes_.end(), kCodeSpace);
    for (int code = 0; code < 256 && code < size; ++code) {
      const char* name = res::BaseEncodingGlyphName(res::BaseEncoding::Symbol, static_cast<unsigned char>(code));
      // The shared Symbol table leaves out the Euro that the published
      // encoding puts on 160 (its 189th name).
      if (code == 160 && (!name || !*name)) name = "Euro";
      if (name && *name) codes_[code] = ValueOfGlyphName(name);
    }
  } else {
    std::fill(codes_.begin(), codes_.end(), kCodeSpace);
    if (IsSymbolFamily(familyName_)) {
      // Symbol fonts keep their characters in the private range from 0xF000: code 65 becomes
      // 0xF041.
      for (int code = 32; code < size; ++code) codes_[code] = 0xF000 + code;
    } else {
      for (const LatinCharsetRow& row : LatinCharsetTable) {
        // The branches above leave only kinds 0 to 3, the four columns of a row. Any new kind must
        // be caught before this index.
        const int code = row.codes[encodingKind_];
        if (code >= 0 && code < size) codes_[code] = ValueOfGlyphName(row.name);
      }
    }
  }
  if (!overrides) return;
  for (int code = 0; code < 256 && code < size; ++code) {
    if (overrides[code] != kCodeNoOverride) codes_[code] = overrides[code];
  }
}

// Replaces codes_ and the one-byte widths by what the program says about its glyphs. Codes whose
// glyph has no name become kCodeNone, so this must run before other sources add their values.
void PDFFont::CodesFromFontProgram() {
  if (!program_) return;
  const int size = static_cast<int>(codes_.size());
  if (identityH_) {
    for (int code = 0; code < size; ++code) {
      codes_[code] = kCodeNone;
      // With Identity-H the code is the CID. The CIDToGIDMap turns it into a glyph number; without
      // a map, or past its end, the CID itself is the glyph number.
      const int glyph =
          !cidToGid_.empty() && code < static_cast<int>(cidToGid_.size()) ? static_cast<int>(cidToGid_[code]) : code;
      if (const char* name = program_->GlyphNameForGlyph(glyph)) codes_[code] = ValueOfGlyphName(name);
      // widths_ has 256 entries, so higher codes get no stored width; GetGlyphWidth asks the
      // program for them. Negative advances, which mean unknown, are stored as 0.
      if (code < 256) widths_[code] = static_cast<std::int16_t>(std::max(0, program_->AdvanceForGlyph(glyph, nullptr)));
    }
    return;
  }
  for (int code = 0; code < 256 && code < size; ++code) {
    codes_[code] = kCodeNone;
    if (const char* name = program_->GlyphNameForCode(code)) codes_[code] = ValueOfGlyphName(name);
    widths_[code] = static_cast<std::int16_t>(std::max(0, program_->AdvanceForCode(code, nullptr)));
  }
}

void PDFFont::LoadEmbeddedProgram(CosObj fontDict) {
  // A program is already set when an installed file matched the name or when ReadEncoding runs
  // again.
  if (program_ || !files_) return;
  CosObj font = fontDict;
  CosObj descendants = DictGet(font, "DescendantFonts");
  // A composite font keeps its descriptor and glyph map in its first descendant, so the search
  // moves there.
  if (IsType(descendants, CosArray)) {
    CosObj first = CosArrayGet(descendants, 0);
    if (!IsType(first, CosDict)) return;
    font = first;
  }
  try {
    cidToGid_ = pdfl::CidToGidMap(font);
  } catch (const std::exception&) {
    cidToGid_.clear();
  }
  std::string name = NormalizeBaseFontName(rawName_, false);
  for (char& c : name) {
    // Reduces the name to ASCII letters, digits and underscores: "Times-Bold" becomes
    // "Times_Bold".
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = '_';
  }
  CosObj descriptor = DictGet(font, "FontDescriptor");
  if (!IsType(descriptor, CosDict)) return;
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
    CosObj stream = DictGet(descriptor, key);
    if (!IsType(stream, CosStream)) continue;
    program_ = files_->LoadStream(stream, glyphDatabaseIndex_, needsGlyphIdentification_, encodingKind_, name.c_str(),
                                  plugins_);
  }
}

// Looks up every code in the ToUnicode map and lets JudgeToUnicode decide whether the map can be
// used; its verdict is the return value and the values go to out. Changes nothing in the font, so
// IsToUnicodeUsable can call it just for the verdict.
bool PDFFont::TranslateToUnicode(CosObj fontDict, std::vector<int>* out) const {
  (void)fontDict;
  if (!decoder_) return false;
  const int size = static_cast<int>(codes_.size());
  std::vector<std::u16string> translations(size);
  for (int code = 0; code < size; ++code) {
    const res::CMap* map = decoder_->text->to_unicode();
    if (!map) break;
    try {
      const auto c = static_cast<std::uint32_t>(code);
      // Some maps of two-byte fonts list low codes with one byte. These are tried second, so a
      // proper two-byte entry wins.
      if (!map->LookupUnicode(c, multiByte_ ? 2 : 1, &translations[code]) && multiByte_ && code < 256) {
        map->LookupUnicode(c, 1, &translations[code]);
      }
    } catch (const std::exception&) {
      // A translation that may be half written is not judged.
      translations[code].clear();
    }
    // Limits one code to 8 UTF-16 units, however long its entry in the map is.
    if (translations[code].size() > 8) translations[code].resize(8);
  }
  auto blank_dot = [this](int code) {
    if (!program_) return false;
    GlyphBox box;
    const int advance = GetGlyphWidth(code, &box);
    // True for a glyph that advances and has a width but no height. Without a program there is no
    // ink box to look at, so the answer is false.
    return advance > 0 && box.top == box.bottom && box.right > box.left;
  };
  return JudgeToUnicode(translations, IsSymbolFamily(familyName_), blank_dot, out);
}

// Lays the ToUnicode values over codes_. Returns false with codes_ untouched when there is no map
// or it is judged unusable.
bool PDFFont::ApplyToUnicode(CosObj fontDict) {
  if (codes_.empty() || !IsType(DictGet(fontDict, "ToUnicode"), CosStream)) return false;
  std::vector<int> translated;
  if (!TranslateToUnicode(fontDict, &translated)) return false;
  const int size = static_cast<int>(codes_.size());
  for (int code = 0; code < size; ++code) {
    int v = translated[code];
    // The encoding's capital wins over a lower-case letter in the map.
    if (v >= 'a' && v <= 'z' && codes_[code] >= 0 && v == codes_[code] + 32) v = codes_[code];
    // Control characters and negative markers from the map never replace the encoding's value.
    if (v < 32) continue;
    // Keeps small capitals apart from plain letters. Their private values start at 0xF761 for A,
    // which both tests reach: 0xF700 + 0x61 for 'a' and 0xF720 + 0x41 for 'A'.
    if (v >= 'a' && v <= 'z' && codes_[code] == 0xF700 + v) continue;
    if (v >= 'A' && v <= 'Z' && codes_[code] == 0xF720 + v) continue;
    codes_[code] = v;
  }
  return true;
}

// A font without a ToUnicode stream passes, since there is nothing to distrust.
bool PDFFont::IsToUnicodeUsable(CosObj fontDict) {
  if (!IsType(DictGet(fontDict, "ToUnicode"), CosStream)) return true;
  std::vector<int> translated;
  return TranslateToUnicode(fontDict, &translated);
}

// The first match wins: script (4), fixed pitch (3), serif (1), otherwise sans (2); Symbol fonts
// then become 6 whatever came before. The serif flag counts only if the name or the letter shapes
// do not say sans serif. FindWindowsFaces picks its fallback family from the result.
void PDFFont::ComputeFamilyClass() {
  if (styleScript_ || flagScript_)
    familyClass_ = 4;
  else if (IsFixedPitch())
    familyClass_ = 3;
  else if (styleSerif_ || (flagSerif_ && !styleSansSerif_))
    familyClass_ = 1;
  else
    familyClass_ = 2;
  if (encodingKind_ == kEncodingSymbol || familyName_ == "Symbol") familyClass_ = 6;
}

void PDFFont::FindWindowsFaces() {
  // The bold faces must be heavier than a normal text weight: 400 asks for 700, while a font
  // already at 900 asks for 900.
  const int bold_weight = weight_ <= 500 ? 700 : weight_;
  const struct {
    int style, weight;
    bool italic;
  } kStyles[] = {{kRegular, weight_, IsItalic()},
                 {kBold, bold_weight, false},
                 {kItalic, weight_, true},
                 {kBoldItalic, bold_weight, true}};
  for (const auto& s : kStyles) {
    FindWindowsFace(s.style, s.weight, s.italic);
    if (!faceFound_[s.style]) {
      // The family falls back to a face every system has, and the search
      // runs once more under it.
      familyName_ = familyClass_ == 1 || familyClass_ == 6 ? "TimesNewRoman"
                    : familyClass_ == 3                    ? "CourierNew"
                                                           : "Arial";
      FindWindowsFace(s.style, s.weight, s.italic);
    }
    if (faceFound_[s.style] && files_) {
      faceFiles_[s.style] = files_->LoadFile(faces_[s.style].file_path.c_str(), faces_[s.style].face_index);
    }
  }
}

// Searches the installed fonts for one style, following substitute families until a face is found
// or the chain ends. Does nothing if the style is already found, or if a style other than regular
// is asked for before the regular face exists.
void PDFFont::FindWindowsFace(int style, int weight, bool italic) {
  if (faceFound_[style] || (style != kRegular && !faceFound_[kRegular])) return;
  std::string name = WithoutSpaces(style == kRegular ? familyName_ : faces_[kRegular].family_name);
  for (int step = 0; step < 64; ++step) {  // the substitution chains end long before
    name = WindowsFaceSearchName(name, weight, widthClass_);
    bool found = false;
    gdi::WINDOWS_FONT face;
    gdi::InstalledFonts().FindBestFace(name.c_str(), weight, widthClass_, italic, style != kRegular, &found, &face);
    if (found) {
      // The family takes the name of the face that was found, which may be a substitute's; the
      // other styles leave it alone.
      if (style == kRegular) familyName_ = face.family_name.substr(0, kFontNameSize - 1);
      faces_[style] = face;
      faceFound_[style] = true;
      return;
    }
    const char* next = FontFamilySubstitute(name);
    if (!next) return;
    name = next;
  }
}

// Indirect fonts are compared by object number alone. If both are -1, the base names decide, cut
// to the same length as rawName_.
bool PDFFont::IsSameFont(CosObj fontDict, int objectNumber) const {
  if (objectNumber != objectNumber_) return false;
  if (objectNumber != -1) return true;
  return HasBaseFontName(pdfl::FontBaseName(fontDict).substr(0, kFontNameSize - 1).c_str());
}

// The caller's buffer must hold the name and its terminator. The count returned includes the
// terminator: "Arial" gives 6.
int PDFFont::CopyFamilyName(char* out) const {
  std::memcpy(out, familyName_.c_str(), familyName_.size() + 1);
  return static_cast<int>(familyName_.size() + 1);
}

// Once a regular face is found, it alone decides; the name, flags and weight count only without
// one.
bool PDFFont::IsBold() const {
  if (faceFound_[kRegular]) return faces_[kRegular].bold_by_style_name;
  return styleBold_ || flagForceBold_ || weight_ >= 600;
}

// False only when a bold face was found and loaded but its style name is not bold. A missing bold
// face counts as agreement.
bool PDFFont::BoldFaceAgrees() const {
  return !(faceFound_[kBold] && faceFiles_[kBold] && !faces_[kBold].bold_by_style_name);
}

// Unlike IsBold, any single sign of italic is enough, even if the found face is upright.
bool PDFFont::IsItalic() const {
  return (faceFound_[kRegular] && faces_[kRegular].italic_by_style_name) || (program_ && program_->IsItalic()) ||
         styleItalic_ || flagItalic_;
}

bool PDFFont::IsFixedPitch() const {
  return styleMonospace_ || flagFixedPitch_ || (program_ && program_->IsFixedPitch());
}

void PDFFont::GetPanose(std::uint8_t out[10]) const {
  std::array<std::uint8_t, 10> p{};
  if (faceFound_[kRegular]) {
    p = faces_[kRegular].panose;
  } else if (!faceFiles_[kRegular]) {
    p = program_ ? program_->Panose() : panose_;
    // In PANOSE, the fourth digit of a Latin text font is its proportion, where 9 is monospaced.
    if (p[3] == 0 && IsFixedPitch()) p[3] = 9;
  }
  std::memcpy(out, p.data(), 10);
}

bool PDFFont::GetFontSignature(std::uint8_t out[24]) const {
  std::memset(out, 0, 24);
  if (!faceFound_[kRegular]) return false;
  const gdi::WINDOWS_FONT& f = faces_[kRegular];
  // Four Unicode range words followed by two code page words, the layout of the Windows
  // FONTSIGNATURE: 6 times 4 bytes fill the 24. Without a regular face the caller gets zeros and
  // false.
  std::uint32_t words[6] = {f.unicode_range[0], f.unicode_range[1],   f.unicode_range[2],
                            f.unicode_range[3], f.code_page_range[0], f.code_page_range[1]};
  std::memcpy(out, words, 24);
  return true;
}

// Gives the line metrics as fractions of an em: an ascent of 1854 in a 2048-unit font is about
// 0.905. On false the outputs are not written.
bool PDFFont::GetFaceLineMetrics(double* ascent, double* descent, double* leading) const {
  if (!faceFound_[kRegular]) return false;
  const gdi::WINDOWS_FONT& f = faces_[kRegular];
  if (f.win_ascent == 0 || f.win_descent == 0 || f.units_per_em <= 0) return false;
  *ascent = static_cast<double>(f.win_ascent) / f.units_per_em;
  *descent = static_cast<double>(f.win_descent) / f.units_per_em;
  *leading = static_cast<double>(f.external_leading) / f.units_per_em;
  return true;
}

// Sums the advances in ems: 667 and 556 thousandths give 1.223. One character without an advance
// makes the whole result -1, so a partial width is never returned.
double PDFFont::MeasureText(const char16_t* text, bool bold, bool italic) const {
  const bool self_bold = IsBold(), self_italic = IsItalic();
  const FontProgram* face = nullptr;
  // The regular slot already holds the font's own style, so another face is needed only for a
  // style the font lacks. If that face is missing, the regular one is measured instead.
  if (bold && !self_bold) {
    if (italic && !self_italic)
      face = faceFiles_[kBoldItalic] ? faceFiles_[kBoldItalic] : faceFiles_[kRegular];
    else
      face = faceFiles_[kBold] ? faceFiles_[kBold] : faceFiles_[kRegular];
  } else if (italic && !self_italic) {
    face = faceFiles_[kItalic] ? faceFiles_[kItalic] : faceFiles_[kRegular];
  } else {
    face = faceFiles_[kRegular];
  }
  if (!face || !text) return -1;
  double sum = 0;
  for (const char16_t* c = text; *c; ++c) {
    // Each UTF-16 unit is looked up by itself, so a surrogate pair is not joined into one
    // character.
    const int advance = face->AdvanceForUnicode(*c, nullptr);
    if (advance < 0) return -1;
    sum += advance / 1000.0;
  }
  return sum;
}

int PDFFont::GetSubscriptScale() const {
  const int size = faceFiles_[kRegular] ? faceFiles_[kRegular]->SubscriptSize() : 0;
  // A missing or zero size falls back to 700, as for superscripts below.
  return size > 0 ? size : 700;
}

int PDFFont::GetSuperscriptScale() const {
  const int size = faceFiles_[kRegular] ? faceFiles_[kRegular]->SuperscriptSize() : 0;
  return size > 0 ? size : 700;
}

int PDFFont::GetSpaceWidth() const {
  if (spaceWidth_ > 0) return spaceWidth_;
  if (!IsFixedPitch()) return 250;
  // A monospaced space is as wide as every other glyph of the font. A full
  // em would be nearly twice that, and word gaps of one space would then
  // read as letters touching.
  return pitchWidth_ > 0 ? pitchWidth_ : kDefaultPitchWidth;
}

void PDFFont::GetFontMatrix(std::int32_t out[6]) const {
  std::memcpy(out, fontMatrix_.data(), sizeof(std::int32_t) * 6);
}

const PDFGlyphRecord* PDFFont::GetGlyphRecord(int code) const {
  return code >= 0 && code < 256 ? &glyphs_[code] : nullptr;
}

// On false, when no glyph had a box, the outputs are left as they were.
bool PDFFont::GetGlyphBounds(int* left, int* bottom, int* right, int* top) const {
  if (boundsRight_ < boundsLeft_ || boundsTop_ < boundsBottom_) return false;
  *left = boundsLeft_;
  *bottom = boundsBottom_;
  *right = boundsRight_;
  *top = boundsTop_;
  return true;
}

// Returns the advance and, if asked, the ink box. The sources go from exact to general: glyph
// number through the CID map, the code as glyph number, the glyph's name, the program's code
// table, and last the dictionary's widths, which leave the box empty.
int PDFFont::GetGlyphWidth(int code, GlyphBox* box) const {
  if (box) *box = GlyphBox{};
  if (code < 0) return 0;
  if (program_) {
    if (!cidToGid_.empty() && code < static_cast<int>(cidToGid_.size())) {
      return std::max(0, program_->AdvanceForGlyph(static_cast<int>(cidToGid_[code]), box));
    }
    if (identityH_ || composite_) return std::max(0, program_->AdvanceForGlyph(code, box));
  }
  // The arrays below have 256 entries, and codes of a two-byte font are not valid indexes into
  // them.
  if (multiByte_ || code >= 256) return 0;
  if (program_) {
    if (glyphNames_[code]) {
      // Every glyph drawn is measured, often many times: the name is looked
      // up in the glyph list once per code and program.
      if (namedGlyphsOf_ != program_) {
        namedGlyphs_.fill(kNameNotLookedUp);
        namedGlyphsOf_ = program_;
      }
      int& glyph = namedGlyphs_[static_cast<std::size_t>(code)];
      if (glyph == kNameNotLookedUp) glyph = program_->GlyphForName(glyphNames_[code].get());
      // A negative advance means that the program lacks the name and sends the search on to the
      // code table. Zero is a real answer and ends it.
      const int advance = glyph >= 0 ? program_->AdvanceForGlyph(glyph, box) : -1;
      if (advance >= 0) return advance;
    }
    const int advance = program_->AdvanceForCode(code, box);
    if (advance >= 0) return advance;
  }
  return widths_[code];
}

bool PDFFont::FaceHasGlyph(char16_t unicode) const {
  return faceFiles_[kRegular] && faceFiles_[kRegular]->HasUnicodeGlyph(unicode);
}

void PDFFont::AddSample(double value) {
  sampleSum_ += value;
  ++sampleCount_;
}

bool PDFFont::GetMeanSample(double* out) const {
  // Without samples there is no mean; the early return also avoids dividing by zero.
  if (sampleCount_ == 0) return false;
  *out = sampleSum_ / sampleCount_;
  return true;
}

// Finds the code's record or appends an empty one. The pointer leads into votes_, so it is valid
// only until another call appends a record.
PDFFont::VoteRecord* PDFFont::FindVoteRecord(int code) {
  for (VoteRecord& record : votes_) {
    if (record.code == code) return &record;
  }
  votes_.push_back(VoteRecord{});
  votes_.back().code = code;
  return &votes_.back();
}

void PDFFont::ElectVote(VoteRecord* record) {
  // With no candidates this marker stays, and GetUnicodeForCode falls back to codes_.
  record->chosen = kCodeNoOverride;
  int best = 0;
  for (const auto& candidate : record->candidates) {
    // The strict comparison gives a tie to the candidate entered first: two votes for 'A' and then
    // two for 'B' keep 'A'.
    if (candidate.second > best) {
      best = candidate.second;
      record->chosen = candidate.first;
    }
  }
}

// Adds one vote and returns the current winner, which may differ from the value just given: one
// vote for '0' against three for 'O' still returns 'O'.
int PDFFont::AddVote(int code, int value) {
  VoteRecord* record = FindVoteRecord(code);
  bool known = false;
  for (auto& candidate : record->candidates) {
    if (candidate.first == value) {
      ++candidate.second;
      known = true;
    }
  }
  if (!known) record->candidates.emplace_back(value, 1);
  ElectVote(record);
  return record->chosen;
}

// Counts an occurrence of the code without voting for a value, so total can exceed the sum of the
// candidates' votes. The returned pointer has the same short life as FindVoteRecord's.
PDFFont::VoteRecord* PDFFont::CountVote(int code) {
  VoteRecord* record = FindVoteRecord(code);
  ++record->total;
  ElectVote(record);
  return record;
}

std::u16string PDFFont::GetUnicodeForCode(int code, bool* unmapped) const {
  *unmapped = true;
  int value = kCodeNoOverride;
  for (const VoteRecord& record : votes_) {
    // A voted value takes precedence over codes_, even for codes beyond the table.
    if (record.code == code) value = record.chosen;
  }
  if (value == kCodeNoOverride) {
    // The text is empty here and unmapped stays true, as set on entry.
    if (code < 0 || code >= static_cast<int>(codes_.size())) return std::u16string();
    value = codes_[code];
  }
  bool real_blank = false;
  if (value < 0 && value != kCodeSpace && value != kCodeNone && value != kCodeLigatureTh && value != kCodeLigatureFj &&
      value != kCodeLigatureFt) {
    // Judged by the advance, not the ink: a glyph the text extraction cannot
    // name still holds its place in the line as a blank.
    real_blank = GetGlyphWidth(code, nullptr) > 0;
  }
  return TextForCodeValue(value, real_blank, unmapped);
}

std::u16string PDFFont::NormalizeUnicodeText(const std::u16string& text, bool* smallCaps) const {
  // The namespace prefix is needed: without it, the name would resolve to this member, which hides
  // the free function.
  return engine::NormalizeUnicodeText(text, smallCaps, [this](char16_t c) { return FaceHasGlyph(c); });
}

// Asks the PDF's own decoding data directly, bypassing codes_, its corrections and the votes. A
// failure reads the same as no translation: an empty string.
std::u16string PDFFont::TranslateCode(std::uint32_t code, std::size_t length) const {
  if (!decoder_) return std::u16string();
  try {
    return decoder_->text->ToUnicode(code, length);
  } catch (const std::exception&) {
    return std::u16string();
  }
}

}  // namespace engine
