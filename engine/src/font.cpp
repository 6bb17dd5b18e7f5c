/*
 * Turns a PDF font dictionary into a table of Unicode values per character code, with widths,
 * style facts and a set of matching Windows faces. Load resets the object, then gathers name
 * words, widths, encoding, font program and metrics in an order where later steps read what
 * earlier ones stored. The code table is built in layers: the base encoding or font program first,
 * then glyph names from Differences, then the ToUnicode map. The query methods read that stored
 * state, so they mean something after a successful Load. Votes collected per code sit on top and
 * take precedence when a code is turned into text.
 */
#include "engine/font.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "gdi/font_enumerator.h"
#include "pdfl/atoms.h"
#include "pdfl/font_dict.h"
#include "engine/font_file_collection.h"
#include "engine/font_names.h"
#include "engine/font_unicode.h"
#include "engine/glyph_names.h"

namespace engine {

namespace res = pdfl::resources;

struct PDFFont::Decoder {
  // Reading the font's text data can throw. Load catches that and leaves decoder_ null, which
  // TranslateToUnicode and TranslateCode test before use.
  explicit Decoder(CosObj font) : text(pdfl::ReadFontText(font)) {}
  std::shared_ptr<const res::FontText> text;
};

namespace {

// Courier's advance, the common pitch of monospaced PDF fonts.
constexpr int kDefaultPitchWidth = 600;

// The advance that most codes of the font share (the smallest on a tie);
// 0 when no code has one.
int MostCommonWidth(const std::array<std::int16_t, 256>& widths) {
  // Sorting a copy puts equal widths in runs, so one pass can count them. The runs come in
  // ascending order and the comparison is strict, which keeps the smallest width on a tie: with
  // 200 zeros, 28 codes at 500 and 28 at 600, the zeros are skipped and the result is 500.
  std::array<std::int16_t, 256> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  int best = 0, bestCount = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (sorted[i] > 0 && static_cast<int>(j - i) > bestCount) {
      best = sorted[i];
      bestCount = static_cast<int>(j - i);
    }
    i = j;
  }
  return best;
}

// compare clamps the length to the string, so a string shorter than the prefix gives false rather
// than an error.
bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Matching the prefix without regard to case also takes in numbered relatives such as "Wingdings
// 2".
bool IsSymbolFamily(const std::string& family) {
  return StartsWithNoCase(family, "Wingdings") || StartsWithNoCase(family, "Webdings");
}

bool IsType(CosObj obj, CosType type) { return CosObjGetType(obj) == type; }

// Any object that is not a name gives an empty string, so callers can compare the result without a
// type check of their own.
std::string NameValue(CosObj obj) { return IsType(obj, CosName) ? ASAtomGetString(CosNameValue(obj)) : std::string(); }

// A key of a dictionary (not of a stream's); the null object for anything else.
CosObj DictGet(CosObj dict, const char* key) {
  // The null object fails every type test made on it here, so lookups can be nested without
  // checking each level.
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

// document_ is kept to be handed to the file collection when an embedded stream is loaded.
PDFFont::PDFFont(PDFDocument* document) : document_(document) { Reset(); }

PDFFont::~PDFFont() = default;

// Brings the object back to the unloaded state. document_, files_ and dict_ are left alone, so a
// file collection set before Load stays in use. Font programs are obtained through files_, and
// their pointers are dropped here without being deleted.
void PDFFont::Reset() {
  widths_.fill(0);
  multi_byte_ = composite_ = false;
  raw_name_.clear();
  clean_name_.clear();
  family_name_.clear();
  descriptor_flags_ = 0;
  flag_fixed_pitch_ = flag_serif_ = flag_symbolic_ = flag_script_ = flag_italic_ = false;
  flag_all_caps_ = flag_small_caps_ = flag_force_bold_ = false;
  style_monospace_ = style_serif_ = style_sans_serif_ = style_script_ = style_italic_ = false;
  style_all_caps_ = style_small_caps_ = style_bold_ = false;
  panose_.fill(0);
  family_class_ = 0;
  // The matrix is in 16.16 fixed point, where 65536 stands for 1.0, so this is the identity.
  font_matrix_ = {65536, 0, 0, 65536, 0, 0};
  font_kind_ = 4;
  // -1 marks a font without an object number of its own; IsSameFont then compares names instead.
  object_number_ = -1;
  space_width_ = -1;
  face_space_width_ = 0;
  pitch_width_ = 0;
  weight_ = width_class_ = 0;
  encoding_kind_ = kEncodingNone;
  encoding_name_.clear();
  glyph_database_index_ = -1;
  program_ = nullptr;
  face_files_.fill(nullptr);
  needs_glyph_identification_ = false;
  ascent_ = descent_ = box_top_ = box_bottom_ = 0;
  for (auto& name : glyph_names_) name.reset();
  glyphs_.fill(PDFGlyphRecord{});
  // The bounds start inside out so that the first real glyph box replaces all four, and
  // GetGlyphBounds can tell that no box was seen.
  bounds_left_ = bounds_bottom_ = INT_MAX;
  bounds_right_ = bounds_top_ = INT_MIN;
  sample_sum_ = 0;
  sample_count_ = 0;
  faces_.fill(gdi::WINDOWS_FONT{});
  face_found_.fill(false);
  embedded_ = false;
  cid_to_gid_.clear();
  identity_h_ = false;
  codes_.clear();
  votes_.clear();
  decoder_.reset();
}

// A wrong object type is refused before Reset, so the previously loaded font stays intact. A
// failure to read the metrics comes after Reset and leaves the object partly filled, so its
// contents should not be used after that false.
bool PDFFont::Load(CosObj fontDict) {
  CosObj font = fontDict;
  if (!IsType(font, CosDict)) return false;
  Reset();
  dict_ = fontDict;
  try {
    // The decoder has to exist before IsToUnicodeUsable and ReadEncoding run, because both reach
    // the ToUnicode map through it.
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
        // A failure halfway through drops all the names, so a partial Differences array has no
        // effect.
        names = res::EncodingArray();
      }
    }
    for (int code = 0; code < 256; ++code) {
      // The pointer stays null for a code without a name, which GlyphNamesToCodes reports as no
      // override.
      if (names[code].empty()) continue;
      glyph_names_[code].reset(new char[names[code].size() + 1]);
      std::memcpy(glyph_names_[code].get(), names[code].c_str(), names[code].size() + 1);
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
    // The position in the list plus one is the width class, from 1 to 9: "Condensed" at index 2
    // gives 3 and "Normal" gives 5. An unknown word leaves 0, which is filled in further down.
    for (int i = 0; i < 9; ++i) {
      if (metrics.font_stretch == kStretch[i]) width_class_ = i + 1;
    }
    weight_ = metrics.font_weight;
  }
  composite_ = strcasecmp(NameValue(DictGet(font, "Subtype")).c_str(), "Type0") == 0;
  // IDs that are not positive are folded into the -1 marker.
  object_number_ = CosObjGetID(font) > 0 ? CosObjGetID(font) : -1;
  multi_byte_ = pdfl::FontIsMultiByte(font);
  // The size chosen here bounds every later loop over codes, and TranslateToUnicode sizes its work
  // from it, so it must be set before the ToUnicode check below.
  codes_.assign(multi_byte_ ? 65536 : 256, kCodeNone);

  // The cut leaves room for a terminator in a buffer of kFontNameSize. IsSameFont cuts the same
  // way, so long names still compare equal.
  raw_name_ = pdfl::FontBaseName(font).substr(0, kFontNameSize - 1);
  // Runs after the descriptor's weight and stretch were stored, so a weight or width stated in the
  // font name replaces them.
  ParseStyleWords();
  if (StartsWith(family_name_, "TT") || StartsWith(family_name_, "MSTT")) needs_glyph_identification_ = true;
  // No font program is loaded at this point, so the blank glyph test inside the check answers
  // false for every code. The flag must be settled before ReadEncoding, which passes it on when
  // loading the embedded stream.
  if (!IsToUnicodeUsable(fontDict)) needs_glyph_identification_ = true;

  embedded_ = pdfl::FontIsEmbedded(font);
  if (!embedded_ && files_) {
    // Installed fonts often carry a suffix that the PDF name lacks, so "Arial" is also tried as
    // "ArialMT", "ArialPS" and "ArialPSMT". A path that is found but does not load moves the
    // search on to the next suffix.
    for (const char* suffix : {"", "MT", "PS", "PSMT"}) {
      int face_index = 0;
      const char* path = gdi::InstalledFonts().FindByPostScriptName((raw_name_ + suffix).c_str(), &face_index);
      if (!path) continue;
      if (FontProgram* program = files_->LoadFile(path, face_index)) {
        program_ = program;
        break;
      }
    }
  }
  // Widths come before the encoding because CodesFromFontProgram, reached through ReadEncoding,
  // may replace them with the program's own advances.
  ReadWidths(fontDict);
  ReadEncoding(fontDict);

  if (IsType(DictGet(font, "CharProcs"), CosDict)) {
    // Type 3 glyph procedures are analysed by the glyph recogniser, which
    // fills the glyph records; blank glyphs read as spaces.
    font_kind_ = 3;
    for (int code = 0; code < 256 && code < static_cast<int>(codes_.size()); ++code) {
      if (glyphs_[code].blank) codes_[code] = 32;
    }
  }
  for (const PDFGlyphRecord& g : glyphs_) {
    // A record with four zeros has no box; counting it would pull the bounds to the origin.
    if (!g.llx && !g.lly && !g.urx && !g.ury) continue;
    bounds_left_ = std::min(bounds_left_, static_cast<int>(g.llx));
    bounds_bottom_ = std::min(bounds_bottom_, static_cast<int>(g.lly));
    bounds_right_ = std::max(bounds_right_, static_cast<int>(g.urx));
    bounds_top_ = std::max(bounds_top_, static_cast<int>(g.ury));
  }
  if (glyph_database_index_ == -1 && program_) glyph_database_index_ = program_->DatabaseFontId();
  // A stated weight of 900 gives way when the font program itself reports a regular 400.
  if (weight_ == 900 && program_ && program_->Weight() == 400) weight_ = 400;

  ascent_ = metrics.ascent;
  descent_ = metrics.descent;
  box_top_ = metrics.bbox[3];
  box_bottom_ = metrics.bbox[1];
  for (int i = 0; i < 4; ++i) {
    if (panose_[i] == 0) panose_[i] = metrics.panose[i];
  }
  descriptor_flags_ = metrics.flags;
  // The flags have to be in place before ComputeFamilyClass and FindWindowsFaces, which consult
  // them through the script, serif, pitch and italic tests.
  flag_fixed_pitch_ = metrics.flags & res::kFontFixedPitch;
  flag_serif_ = metrics.flags & res::kFontSerif;
  flag_symbolic_ = metrics.flags & res::kFontSymbolic;
  flag_script_ = metrics.flags & res::kFontScript;
  flag_italic_ = metrics.flags & res::kFontItalic;
  flag_all_caps_ = metrics.flags & res::kFontAllCap;
  flag_small_caps_ = metrics.flags & res::kFontSmallCap;
  flag_force_bold_ = metrics.flags & res::kFontForceBold;

  // This mark also cancels a serif flag from the descriptor when the family class is computed.
  if (program_ && program_->HasStraightLetters()) style_sans_serif_ = true;
  if (family_name_ == "Clearface") style_serif_ = true;
  // The class must be known before the face search, since it picks the fallback family.
  ComputeFamilyClass();

  if (!StartsWith(family_name_, "Wingdings")) {
    // Lower-case letters as tall as the capitals mean a font of capitals only, for example both
    // heights at 700. An embedded program with a cap height settles the matter alone. Otherwise
    // the descriptor is used, provided its cap height is not above the ascent.
    if (embedded_ && program_ && program_->CapHeight() != 0) {
      if (program_->XHeight() == program_->CapHeight()) style_all_caps_ = true;
    } else if (metrics.cap_height != 0 && metrics.cap_height <= metrics.ascent &&
               metrics.cap_height == metrics.x_height) {
      style_all_caps_ = true;
    }
  }
  // 5 is the class of "Normal" in the stretch list above.
  if (width_class_ == 0) width_class_ = program_ && program_->WidthClass() ? program_->WidthClass() : 5;
  // The program may raise an unknown or heavy weight but not a light or regular one: 600 with a
  // program at 700 becomes 700, while 300 with a program at 400 stays 300.
  if (weight_ == 0 || weight_ > 400) {
    if (program_ && program_->Weight() > weight_) weight_ = program_->Weight();
  }
  // A bold word or flag outranks a stated weight up to 500, while 600 and above is kept. The 400
  // default comes last so that it does not hide an unknown weight from the steps before it.
  if ((style_bold_ || flag_force_bold_) && weight_ <= 500) weight_ = 700;
  if (weight_ == 0) weight_ = 400;

  // Needs the final weight, width class and family class, all of which feed the search.
  FindWindowsFaces();

  // With a symbol face now loaded, ValueOfGlyphName asks that face, so the same glyph names can
  // give other values than in the first pass. The codes are therefore rebuilt. If none ends up
  // with a real value, ReadEncoding runs again to rebuild the table, including its ToUnicode step.
  if (face_found_[kRegular] && IsSymbolFamily(faces_[kRegular].family_name)) {
    encoding_name_.clear();
    int overrides[256];
    GlyphNamesToCodes(overrides);
    BaseEncodingCodes(overrides);
    bool any = false;
    for (int v : codes_) any |= v >= 0;
    if (!any) ReadEncoding(fontDict);
  }

  // An installed face can stand in for the font's own space width when the font is not embedded.
  // An embedded font whose program did not load takes the branch below and tries the PDF widths
  // first.
  if (program_ || (!embedded_ && face_files_[kRegular])) {
    space_width_ = program_ ? program_->SpaceWidth() : face_files_[kRegular]->SpaceWidth();
  } else {
    int found = -1, count = 0;
    for (int code = 0; code < 256 && code < static_cast<int>(codes_.size()); ++code) {
      if (codes_[code] == 32) {
        found = code;
        ++count;
      }
    }
    // The width counts when exactly one code maps to a space; with several, it is unclear which is
    // meant. Testing the count first also keeps found from being used as an index while it is -1.
    space_width_ = count == 1 && widths_[found] > 0 ? widths_[found] : -1;
    if (space_width_ < 0 && face_files_[kRegular]) space_width_ = face_files_[kRegular]->SpaceWidth();
  }
  face_space_width_ = face_files_[kRegular] ? std::max(0, face_files_[kRegular]->SpaceWidth()) : 0;
  // Taken after ReadEncoding, so that advances copied from the font program are the ones counted.
  pitch_width_ = MostCommonWidth(widths_);

  if (font_kind_ == 3) {
    try {
      CosObj matrix = DictGet(font, "FontMatrix");
      if (IsType(matrix, CosArray) && CosArrayLength(matrix) == 6) {
        for (int i = 0; i < 6; ++i) {
          CosObj item = CosArrayGet(matrix, i);
          if (IsType(item, CosInteger) || IsType(item, CosFixed)) {
            // Converts to 16.16 and drops the fraction: 0.001 becomes 65.536 and is stored as 65.
            // An entry that is not a number keeps its identity value.
            font_matrix_[i] = static_cast<std::int32_t>(CosFloatValue(item) * 65536.0);
          }
        }
      }
    } catch (const std::exception&) {
      // An error partway puts the whole identity back instead of leaving a mixed matrix.
      font_matrix_ = {65536, 0, 0, 65536, 0, 0};
    }
  }
  return true;
}

// The style marks are overwritten outright, but weight and width class change just when the name
// states them, so values from the descriptor survive a plain name.
void PDFFont::ParseStyleWords() {
  const FontNameStyle style = ParseFontNameStyle(raw_name_);
  clean_name_ = style.clean_name;
  family_name_ = style.family_name;
  style_monospace_ = style.monospace;
  style_serif_ = style.serif;
  style_sans_serif_ = style.sans_serif;
  style_script_ = style.script;
  style_italic_ = style.italic;
  style_small_caps_ = style.small_caps;
  style_bold_ = style.bold;
  if (style.weight > 0) weight_ = style.weight;
  if (style.width_class > 0) width_class_ = style.width_class;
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
    // The limit of 256 keeps a huge FirstChar inside the table, and a negative one clears nothing.
    // A FirstChar of 32 zeroes codes 0 to 31.
    const long long below = std::min<long long>(CosIntegerValue(first), 256);
    for (long long code = 0; code < below; ++code) widths_[code] = 0;
  }
}

// The pointer belongs to this object and stays valid until the next Reset or Load. Null means the
// code is out of range or has no name from Differences.
const char* PDFFont::glyph_name(int code) const {
  return code >= 0 && code < 256 ? glyph_names_[code].get() : nullptr;
}

// The value of a glyph name: through the regular installed face when there
// is one, else the glyph list and the naming conventions.
int PDFFont::ValueOfGlyphName(const char* name) const {
  // face_files_ is filled late in Load, so values worked out during the first ReadEncoding come
  // from the naming rules and later ones from the face.
  if (face_files_[kRegular]) return face_files_[kRegular]->UnicodeForGlyphName(name);
  return UnicodeForGlyphName(name);
}

int PDFFont::UnicodeForGlyphName(const char* name) const {
  if (!name) return kCodeNone;
  // The program may offer another name for the glyph, and that one is then looked up instead.
  if (program_) {
    if (const char* other = program_->PreferredGlyphName(name)) name = other;
  }
  return UnicodeValueForGlyphName(name);
}

// Settles the encoding name and kind, loads the embedded program, then fills codes_ layer by
// layer. Load may call it a second time; a program that is already loaded is then kept.
void PDFFont::ReadEncoding(CosObj fontDict) {
  CosObj encoding = DictGet(fontDict, "Encoding");
  if (IsType(encoding, CosName)) encoding_name_ = NameValue(encoding);
  else if (IsType(encoding, CosDict)) encoding_name_ = NameValue(DictGet(encoding, "BaseEncoding"));
  else encoding_name_.clear();
  encoding_name_ = encoding_name_.substr(0, kFontNameSize - 1);

  static const char* const kKinds[] = {"StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding",
                                       "PDFDocEncoding", "MacExpertEncoding"};
  encoding_kind_ = kEncodingNone;
  // The position in kKinds becomes the encoding kind, and BaseEncodingCodes uses that number as a
  // column of LatinCharsetTable. The order of this list must therefore match both the kEncoding
  // constants and the table.
  for (int i = 0; i < 5; ++i) {
    if (encoding_name_ == kKinds[i]) encoding_kind_ = i;
  }
  if (encoding_name_ == "Identity-H") identity_h_ = true;
  // Standard fonts are usually not embedded and may name no encoding, so one is chosen by font
  // name: "Helvetica-Bold" without an encoding is read as PDFDocEncoding.
  if (encoding_kind_ == kEncodingNone && !embedded_) {
    static const char* const kLatinStandard[] = {
        "Times-Roman",    "Times-Bold",        "Times-Italic",         "Times-BoldItalic",
        "Helvetica",      "Helvetica-Bold",    "Helvetica-Oblique",    "Helvetica-BoldOblique",
        "Courier",        "Courier-Bold",      "Courier-Oblique",      "Courier-BoldOblique"};
    bool latin = family_name_ == "Times" || family_name_ == "Helvetica" || family_name_ == "Courier";
    for (const char* name : kLatinStandard) latin |= raw_name_ == name;
    if (latin) encoding_kind_ = kEncodingPDFDoc;
    else if (raw_name_ == "Symbol") encoding_kind_ = kEncodingSymbol;
    else if (raw_name_ == "ZapfDingbats") encoding_kind_ = kEncodingZapfDingbats;
  }
  // Comes after the encoding kind, which the loader receives, and before the glyph names, whose
  // lookup consults the program.
  LoadEmbeddedProgram(fontDict);

  int overrides[256];
  // The order decides which source wins: Differences override the base encoding, and ToUnicode is
  // applied last because it weighs its letters against the values already there.
  GlyphNamesToCodes(overrides);
  BaseEncodingCodes(overrides);
  ApplyToUnicode(fontDict);

  for (const char* family : {"CyrillicII", "CyrillicIISans", "BalticaBold", "BalticaPlain", "BalticaItalic"}) {
    if (family_name_ != family) continue;
    for (int& v : codes_) {
      // Negative entries are markers rather than characters, so they are not remapped.
      if (v >= 0) v = RemapCyrillicLatin(v);
    }
  }
  bool any = false;
  // With no value from any source, the program's own glyph names are the last resort. The return
  // skips the letter repair below.
  for (int v : codes_) any |= v != kCodeNone;
  if (!any) {
    CodesFromFontProgram();
    return;
  }
  // The repair needs all 52 letter codes to fit the pattern. If code 65 holds 97 and every other
  // letter code holds its own letter, in either case, or a negative marker, then 65 goes back to
  // 65. One letter code with a foreign value, such as a Cyrillic letter, blocks the repair for the
  // whole font.
  if (!composite_ && codes_.size() >= 256) {
    // Capitals that an encoding put on lower-case letters come back.
    bool upper_ok = true, some_lowered = false, lower_ok = true;
    for (int c = 65; c <= 90; ++c) {
      const int v = codes_[c];
      upper_ok &= v < 0 || v == c || v == c + 32;
      some_lowered |= v == c + 32;
    }
    for (int c = 97; c <= 122; ++c) {
      const int v = codes_[c];
      lower_ok &= v < 0 || v == c || v == c - 32;
    }
    if (upper_ok && some_lowered && lower_ok) {
      for (int c = 65; c <= 90; ++c) {
        if (codes_[c] > 0) codes_[c] = c;
      }
    }
  }
}

// A code without a name gets kCodeNoOverride and keeps its base encoding value. A code with a name
// gets whatever value the name yields, even one that says nothing was found.
bool PDFFont::GlyphNamesToCodes(int overrides[256]) const {
  for (int code = 0; code < 256; ++code) {
    const char* name = glyph_names_[code].get();
    if (!name) {
      overrides[code] = kCodeNoOverride;
      continue;
    }
    if (program_) {
      if (const char* preferred = program_->PreferredGlyphName(name)) name = preferred;
    }
    overrides[code] = ValueOfGlyphName(name);
  }
  return true;
}

// Fills codes_ from the base encoding and then lays the overrides on top; a null overrides pointer
// skips that second step. Kinds without a table here take their codes from the font program, and
// without a program the existing codes stay as they are.
void PDFFont::BaseEncodingCodes(const int* overrides) {
  const int size = static_cast<int>(codes_.size());
  if (encoding_kind_ < 0 || encoding_kind_ == kEncodingMacExpert || encoding_kind_ == kEncodingZapfDingbats ||
      encoding_kind_ == kEncodingNone) {
    CodesFromFontProgram();
  } else if (encoding_kind_ == kEncodingSymbol) {
    std::fill(codes_.begin(), codes_.end(), kCodeSpace);
    for (int code = 0; code < 256 && code < size; ++code) {
      const char* name = res::BaseEncodingGlyphName(res::BaseEncoding::Symbol, static_cast<unsigned char>(code));
      // The shared Symbol table leaves out the Euro that the published
      // encoding puts on 160 (its 189th name).
      if (code == 160 && (!name || !*name)) name = "Euro";
      if (name && *name) codes_[code] = ValueOfGlyphName(name);
    }
  } else {
    // Codes that the encoding does not mention keep this marker.
    std::fill(codes_.begin(), codes_.end(), kCodeSpace);
    if (IsSymbolFamily(family_name_)) {
      // Symbol fonts place their glyphs in the private use range from 0xF000, so code 65 becomes
      // 0xF041.
      for (int code = 32; code < size; ++code) codes_[code] = 0xF000 + code;
    } else {
      for (const LatinCharsetRow& row : LatinCharsetTable) {
        const int code = row.codes[encoding_kind_];
        if (code >= 0 && code < size) codes_[code] = ValueOfGlyphName(row.name);
      }
    }
  }
  if (!overrides) return;
  for (int code = 0; code < 256 && code < size; ++code) {
    if (overrides[code] != kCodeNoOverride) codes_[code] = overrides[code];
  }
}

// Replaces both codes and widths with what the font program says. Negative advances are stored as
// 0.
void PDFFont::CodesFromFontProgram() {
  if (!program_) return;
  const int size = static_cast<int>(codes_.size());
  if (identity_h_) {
    for (int code = 0; code < size; ++code) {
      codes_[code] = kCodeNone;
      // A code beyond the end of the CID map is taken as the glyph number itself: with a map of
      // 100 entries, code 120 means glyph 120.
      const int glyph = !cid_to_gid_.empty() && code < static_cast<int>(cid_to_gid_.size())
                            ? static_cast<int>(cid_to_gid_[code])
                            : code;
      if (const char* name = program_->GlyphNameForGlyph(glyph)) codes_[code] = ValueOfGlyphName(name);
      // widths_ has 256 entries, so wider codes get a value in codes_ but no stored width.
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
  // A program found among the installed fonts, or loaded by an earlier call, is kept. cid_to_gid_
  // is not read in that case.
  if (program_ || !files_) return;
  CosObj font = fontDict;
  CosObj descendants = DictGet(font, "DescendantFonts");
  // A composite font keeps its descriptor and CID map in its descendant, so the rest of the method
  // works on that dictionary.
  if (IsType(descendants, CosArray)) {
    CosObj first = CosArrayGet(descendants, 0);
    if (!IsType(first, CosDict)) return;
    font = first;
  }
  try {
    cid_to_gid_ = pdfl::CidToGidMap(font);
  } catch (const std::exception&) {
    cid_to_gid_.clear();
  }
  std::string name = NormalizeBaseFontName(raw_name_, false);
  for (char& c : name) {
    // The loader gets a name made of ASCII letters, digits and underscores, so a hyphen becomes an
    // underscore.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = '_';
  }
  CosObj descriptor = DictGet(font, "FontDescriptor");
  if (!IsType(descriptor, CosDict)) return;
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
    CosObj stream = DictGet(descriptor, key);
    if (!IsType(stream, CosStream)) continue;
    program_ = files_->LoadStream(stream, glyph_database_index_, needs_glyph_identification_,
                                  encoding_kind_, name.c_str(), document_);
  }
}

// Collects the ToUnicode text of each code and lets JudgeToUnicode decide whether the map can be
// believed. The result is that verdict, with the values in out; a font without a decoder gives
// false.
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
      // Some maps for two-byte fonts list low codes with one byte, so codes under 256 get a second
      // lookup at that length.
      if (!map->LookupUnicode(c, multi_byte_ ? 2 : 1, &translations[code]) && multi_byte_ && code < 256) {
        map->LookupUnicode(c, 1, &translations[code]);
      }
    } catch (const std::exception&) {
      // Clears text that a failed lookup may have left behind, so that the code counts as
      // untranslated.
      translations[code].clear();
    }
    if (translations[code].size() > 8) translations[code].resize(8);
  }
  // Recognises a glyph that has an advance and a horizontal extent but no height.
  auto blank_dot = [this](int code) {
    if (!program_) return false;
    GlyphBox box;
    const int advance = GetGlyphWidth(code, &box);
    return advance > 0 && box.top == box.bottom && box.right > box.left;
  };
  return JudgeToUnicode(translations, IsSymbolFamily(family_name_), blank_dot, out);
}

// Lays the ToUnicode values over codes_. When the map is absent or rejected, codes_ is left
// untouched and the result is false.
bool PDFFont::ApplyToUnicode(CosObj fontDict) {
  if (codes_.empty() || !IsType(DictGet(fontDict, "ToUnicode"), CosStream)) return false;
  std::vector<int> translated;
  if (!TranslateToUnicode(fontDict, &translated)) return false;
  const int size = static_cast<int>(codes_.size());
  for (int code = 0; code < size; ++code) {
    int v = translated[code];
    // The encoding's capital wins over a lower-case letter in the map.
    if (v >= 'a' && v <= 'z' && codes_[code] >= 0 && v == codes_[code] + 32) v = codes_[code];
    // Markers and control characters from the map do not displace a value from the encoding.
    if (v < 32) continue;
    // Small capitals sit in the private use area at 0xF761 for A, which is 0xF700 plus 'a' and
    // also 0xF720 plus 'A'. Keeping that value preserves the small capital, which a plain letter
    // from the map would lose.
    if (v >= 'a' && v <= 'z' && codes_[code] == 0xF700 + v) continue;
    if (v >= 'A' && v <= 'Z' && codes_[code] == 0xF720 + v) continue;
    codes_[code] = v;
  }
  return true;
}

bool PDFFont::IsToUnicodeUsable(CosObj fontDict) {
  // A font without a ToUnicode stream passes, since there is no map to distrust.
  if (!IsType(DictGet(fontDict, "ToUnicode"), CosStream)) return true;
  std::vector<int> translated;
  return TranslateToUnicode(fontDict, &translated);
}

// The tests run from strongest to weakest: script gives 4, fixed pitch 3, serif 1 and everything
// else 2. A serif flag loses to a sans serif style mark. The symbol test comes last so that it
// overrides the others.
void PDFFont::ComputeFamilyClass() {
  if (style_script_ || flag_script_) family_class_ = 4;
  else if (IsFixedPitch()) family_class_ = 3;
  else if (style_serif_ || (flag_serif_ && !style_sans_serif_)) family_class_ = 1;
  else family_class_ = 2;
  if (encoding_kind_ == kEncodingSymbol || family_name_ == "Symbol") family_class_ = 6;
}

void PDFFont::FindWindowsFaces() {
  // The bold faces ask for at least a bold weight: 400 becomes 700, while 800 stays 800.
  const int bold_weight = weight_ <= 500 ? 700 : weight_;
  const struct {
    int style, weight;
    bool italic;
  } kStyles[] = {{kRegular, weight_, IsItalic()}, {kBold, bold_weight, false}, {kItalic, weight_, true},
                 {kBoldItalic, bold_weight, true}};
  // The regular face must come first, because FindWindowsFace looks for the other styles under the
  // family found for it.
  for (const auto& s : kStyles) {
    FindWindowsFace(s.style, s.weight, s.italic);
    if (!face_found_[s.style]) {
      // The family falls back to a face every system has, and the search
      // runs once more under it.
      family_name_ = family_class_ == 1 || family_class_ == 6 ? "TimesNewRoman"
                     : family_class_ == 3                     ? "CourierNew"
                                                              : "Arial";
      FindWindowsFace(s.style, s.weight, s.italic);
    }
    if (face_found_[s.style] && files_) {
      // Loading may give null even though the face was found, so the two arrays are tested
      // separately elsewhere.
      face_files_[s.style] = files_->LoadFile(faces_[s.style].file_path.c_str(), faces_[s.style].face_index);
    }
  }
}

// Searches under the name and then under each substitute until a face turns up or the substitutes
// run out. It does nothing if the style is already filled, or if a style other than regular has no
// regular face to follow.
void PDFFont::FindWindowsFace(int style, int weight, bool italic) {
  if (face_found_[style] || (style != kRegular && !face_found_[kRegular])) return;
  std::string name = WithoutSpaces(style == kRegular ? family_name_ : faces_[kRegular].family_name);
  for (int step = 0; step < 64; ++step) {  // the substitution chains end long before
    name = WindowsFaceSearchName(name, weight, width_class_);
    bool found = false;
    gdi::WINDOWS_FONT face;
    gdi::InstalledFonts().FindBestFace(name.c_str(), weight, width_class_, italic, style != kRegular, &found, &face);
    if (found) {
      // The installed family's name replaces the one from the PDF, so later family tests and
      // CopyFamilyName see the installed name.
      if (style == kRegular) family_name_ = face.family_name.substr(0, kFontNameSize - 1);
      faces_[style] = face;
      face_found_[style] = true;
      return;
    }
    const char* next = FontFamilySubstitute(name);
    if (!next) return;
    name = next;
  }
}

// Equal object numbers settle the question. When both are -1 there is no identity to compare, and
// the base font names decide.
bool PDFFont::IsSameFont(CosObj fontDict, int objectNumber) const {
  if (objectNumber != object_number_) return false;
  if (objectNumber != -1) return true;
  return HasBaseFontName(pdfl::FontBaseName(fontDict).substr(0, kFontNameSize - 1).c_str());
}

// The caller must provide room for the name and its terminator, as no size is checked. The
// returned count includes the terminator: "Arial" gives 6.
int PDFFont::CopyFamilyName(char* out) const {
  std::memcpy(out, family_name_.c_str(), family_name_.size() + 1);
  return static_cast<int>(family_name_.size() + 1);
}

// Once a regular face is found, its style name alone decides, and the PDF's flags and weight no
// longer count.
bool PDFFont::IsBold() const {
  if (face_found_[kRegular]) return faces_[kRegular].bold_by_style_name;
  return style_bold_ || flag_force_bold_ || weight_ >= 600;
}

// False requires a bold face that was both found and loaded but is not bold by its style name; a
// missing bold face counts as agreement.
bool PDFFont::BoldFaceAgrees() const {
  return !(face_found_[kBold] && face_files_[kBold] && !faces_[kBold].bold_by_style_name);
}

// Unlike IsBold, any one source is enough, and a face that is not italic does not overrule the
// others. FindWindowsFaces calls this before the regular face is known, so the program and the PDF
// decide there.
bool PDFFont::IsItalic() const {
  return (face_found_[kRegular] && faces_[kRegular].italic_by_style_name) || (program_ && program_->IsItalic()) ||
         style_italic_ || flag_italic_;
}

bool PDFFont::IsFixedPitch() const {
  return style_monospace_ || flag_fixed_pitch_ || (program_ && program_->IsFixedPitch());
}

void PDFFont::GetPanose(std::uint8_t out[10]) const {
  std::array<std::uint8_t, 10> p{};
  if (face_found_[kRegular]) {
    p = faces_[kRegular].panose;
  } else if (!face_files_[kRegular]) {
    p = program_ ? program_->Panose() : panose_;
    // In a Latin text Panose the fourth digit is the proportion, and 9 means monospaced.
    if (p[3] == 0 && IsFixedPitch()) p[3] = 9;
  }
  std::memcpy(out, p.data(), 10);
}

bool PDFFont::GetFontSignature(std::uint8_t out[24]) const {
  std::memset(out, 0, 24);
  if (!face_found_[kRegular]) return false;
  const gdi::WINDOWS_FONT& f = faces_[kRegular];
  // The layout is four Unicode range words followed by two code page words, 6 times 4 bytes, in
  // the machine's byte order. Without a regular face the caller gets 24 zero bytes and false.
  std::uint32_t words[6] = {f.unicode_range[0], f.unicode_range[1], f.unicode_range[2],
                            f.unicode_range[3], f.code_page_range[0], f.code_page_range[1]};
  std::memcpy(out, words, 24);
  return true;
}

bool PDFFont::GetFaceLineMetrics(double* ascent, double* descent, double* leading) const {
  if (!face_found_[kRegular]) return false;
  const gdi::WINDOWS_FONT& f = faces_[kRegular];
  // Zero metrics count as missing, and the check on the em size also prevents a division by zero.
  // The outputs are not written on failure; on success they are fractions of an em, so 1854 units
  // of 2048 give about 0.905.
  if (f.win_ascent == 0 || f.win_descent == 0 || f.units_per_em <= 0) return false;
  *ascent = static_cast<double>(f.win_ascent) / f.units_per_em;
  *descent = static_cast<double>(f.win_descent) / f.units_per_em;
  *leading = static_cast<double>(f.external_leading) / f.units_per_em;
  return true;
}

// Gives the width of the text in ems, or -1 when there is no usable face or a character has no
// advance. Advances are in thousandths, so 500 and 250 add up to 0.75. An empty text measures 0.
double PDFFont::MeasureText(const char16_t* text, bool bold, bool italic) const {
  const bool self_bold = IsBold(), self_italic = IsItalic();
  const FontProgram* face = nullptr;
  // A style that the font already has is not asked for again, since the regular face carries it.
  // If the wanted style has no loaded face, the regular one is measured instead.
  if (bold && !self_bold) {
    if (italic && !self_italic) face = face_files_[kBoldItalic] ? face_files_[kBoldItalic] : face_files_[kRegular];
    else face = face_files_[kBold] ? face_files_[kBold] : face_files_[kRegular];
  } else if (italic && !self_italic) {
    face = face_files_[kItalic] ? face_files_[kItalic] : face_files_[kRegular];
  } else {
    face = face_files_[kRegular];
  }
  if (!face || !text) return -1;
  double sum = 0;
  for (const char16_t* c = text; *c; ++c) {
    const int advance = face->AdvanceForUnicode(*c, nullptr);
    if (advance < 0) return -1;
    sum += advance / 1000.0;
  }
  return sum;
}

int PDFFont::GetSubscriptScale() const {
  const int size = face_files_[kRegular] ? face_files_[kRegular]->SubscriptSize() : 0;
  return size > 0 ? size : 700;
}

int PDFFont::GetSuperscriptScale() const {
  const int size = face_files_[kRegular] ? face_files_[kRegular]->SuperscriptSize() : 0;
  return size > 0 ? size : 700;
}

int PDFFont::GetSpaceWidth() const {
  // Both the -1 marker and a zero width fall through to the estimates below.
  if (space_width_ > 0) return space_width_;
  if (!IsFixedPitch()) return 250;
  // A monospaced space is as wide as every other glyph of the font. A full
  // em would be nearly twice that, and word gaps of one space would then
  // read as letters touching.
  return pitch_width_ > 0 ? pitch_width_ : kDefaultPitchWidth;
}

void PDFFont::GetFontMatrix(std::int32_t out[6]) const { std::memcpy(out, font_matrix_.data(), sizeof(std::int32_t) * 6); }

const PDFGlyphRecord* PDFFont::GetGlyphRecord(int code) const {
  return code >= 0 && code < 256 ? &glyphs_[code] : nullptr;
}

bool PDFFont::GetGlyphBounds(int* left, int* bottom, int* right, int* top) const {
  // Still inside out means no glyph had a box; the outputs are then left unwritten.
  if (bounds_right_ < bounds_left_ || bounds_top_ < bounds_bottom_) return false;
  *left = bounds_left_;
  *bottom = bounds_bottom_;
  *right = bounds_right_;
  *top = bounds_top_;
  return true;
}

// Tries the most direct route to the glyph first: the CID map, then the code as glyph number, then
// the glyph name, then the code in the program, and last the PDF widths. The box is cleared at the
// start, so it stays empty for a font without a program.
int PDFFont::GetGlyphWidth(int code, GlyphBox* box) const {
  if (box) *box = GlyphBox{};
  if (code < 0) return 0;
  if (program_) {
    if (!cid_to_gid_.empty() && code < static_cast<int>(cid_to_gid_.size())) {
      return std::max(0, program_->AdvanceForGlyph(static_cast<int>(cid_to_gid_[code]), box));
    }
    if (identity_h_ || composite_) return std::max(0, program_->AdvanceForGlyph(code, box));
  }
  // widths_ and glyph_names_ have 256 entries, so this check must come before both are indexed.
  if (multi_byte_ || code >= 256) return 0;
  if (program_) {
    if (glyph_names_[code]) {
      const int advance = program_->AdvanceForGlyphName(glyph_names_[code].get(), box);
      // A negative advance means the name was not found, and the lookup by code gets its turn.
      if (advance >= 0) return advance;
    }
    const int advance = program_->AdvanceForCode(code, box);
    if (advance >= 0) return advance;
  }
  return widths_[code];
}

bool PDFFont::FaceHasGlyph(char16_t unicode) const {
  return face_files_[kRegular] && face_files_[kRegular]->HasUnicodeGlyph(unicode);
}

void PDFFont::AddSample(double value) {
  sample_sum_ += value;
  ++sample_count_;
}

bool PDFFont::GetMeanSample(double* out) const {
  // Without samples there is no mean, and the division below would be by zero.
  if (sample_count_ == 0) return false;
  *out = sample_sum_ / sample_count_;
  return true;
}

// Finds the record for a code and adds an empty one if there is none. Use the pointer before
// asking for another code, because adding a record may move the existing ones.
PDFFont::VoteRecord* PDFFont::FindVoteRecord(int code) {
  for (VoteRecord& record : votes_) {
    if (record.code == code) return &record;
  }
  votes_.push_back(VoteRecord{});
  votes_.back().code = code;
  return &votes_.back();
}

// The strict comparison lets the earliest candidate win a tie: one vote each for A and B elects A,
// and a second vote for B elects B. Without candidates the choice stays at kCodeNoOverride, and
// GetUnicodeForCode falls back to codes_.
void PDFFont::ElectVote(VoteRecord* record) {
  record->chosen = kCodeNoOverride;
  int best = 0;
  for (const auto& candidate : record->candidates) {
    if (candidate.second > best) {
      best = candidate.second;
      record->chosen = candidate.first;
    }
  }
}

// Adds one vote for a value and returns the winner after the recount, which may differ from the
// value just voted for. The record's total is not changed here; CountVote does that.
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

PDFFont::VoteRecord* PDFFont::CountVote(int code) {
  VoteRecord* record = FindVoteRecord(code);
  ++record->total;
  ElectVote(record);
  return record;
}

std::u16string PDFFont::GetUnicodeForCode(int code, bool* unmapped) const {
  *unmapped = true;
  int value = kCodeNoOverride;
  // An elected value outranks the code table, and it is used even for a code outside that table.
  for (const VoteRecord& record : votes_) {
    if (record.code == code) value = record.chosen;
  }
  if (value == kCodeNoOverride) {
    if (code < 0 || code >= static_cast<int>(codes_.size())) return std::u16string();
    value = codes_[code];
  }
  bool real_blank = false;
  // For the remaining negative values it matters whether the glyph is truly blank: it has an
  // advance, but its box has no area. TextForCodeValue receives that answer.
  if (value < 0 && value != kCodeSpace && value != kCodeNone && value != kCodeLigatureTh &&
      value != kCodeLigatureFj && value != kCodeLigatureFt) {
    GlyphBox box;
    real_blank = GetGlyphWidth(code, &box) > 0 && (box.right <= box.left || box.top <= box.bottom);
  }
  return TextForCodeValue(value, real_blank, unmapped);
}

std::u16string PDFFont::NormalizeUnicodeText(const std::u16string& text, bool* smallCaps) const {
  // Without a loaded regular face, FaceHasGlyph answers false for every character.
  return engine::NormalizeUnicodeText(text, smallCaps, [this](char16_t c) { return FaceHasGlyph(c); });
}

// Asks the PDF's own text data directly, past codes_ and the votes. A missing decoder and a failed
// lookup both give an empty string.
std::u16string PDFFont::TranslateCode(std::uint32_t code, std::size_t length) const {
  if (!decoder_) return std::u16string();
  try {
    return decoder_->text->ToUnicode(code, length);
  } catch (const std::exception&) {
    return std::u16string();
  }
}

}  // namespace engine
