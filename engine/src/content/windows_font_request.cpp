/*
 * Turns a LOGFONTA into a font of the document in three stages. The PDF library's system fonts are
 * collected with their installed faces, then scored by penalty against the request until the
 * closest remain, and a Type0 font is built over a TrueType file and loaded through the document's
 * font source. The first of the closest fonts decides the road: its embedding flag selects either
 * its own file or a second search through the whole collection. Failures on the way, including
 * errors raised by the PDF library inside the guarded blocks, end in a null font.
 */
#include "content/windows_font_request.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "content/page_font_resources.h"
#include "document/pdf_document.h"
#include "fonts/collection_text_font.h"
#include "fonts/embedded_font_program.h"
#include "fonts/font_collection.h"
#include "gdi/font_enumerator.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/fixed.h"
#include "pdfl/font_create.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace engine {
namespace {

constexpr int kFixedPitch = 1;
constexpr int kVariablePitch = 2;
constexpr int kFamilyRoman = 0x10;
constexpr int kFamilyModern = 0x30;

// One byte holds both values: the low two bits are the pitch and the high four the family, so 0x12
// reads as variable pitch and roman.
int Pitch(const LOGFONTA& lf) { return lf.lfPitchAndFamily & 0x03; }
int Family(const LOGFONTA& lf) { return lf.lfPitchAndFamily & 0xF0; }
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }
std::string FaceOf(const LOGFONTA& lf) {
  // A face name may fill the whole array with no closing zero, so the length is bounded by the
  // array's size.
  return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The text must be longer than the suffix, so cutting the suffix off leaves at least one
  // character.
  return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

// The request's face without the style word that the request's own weight
// or slant already says; empty when there is none.
std::string StyleStrippedName(const std::string& face, const LOGFONTA& request) {
  // Bold here means exactly 700; a request of 600 or 800 keeps the word " Bold" in its name.
  const bool bold = request.lfWeight == 700;
  const bool italic = request.lfItalic != 0;
  // With weight 700, "Arial Bold" loses its last 5 characters and gives "Arial".
  if (EndsWith(face, " Bold") && bold) return face.substr(0, face.size() - 5);
  if (EndsWith(face, " Italic") && italic) return face.substr(0, face.size() - 7);
  if (EndsWith(face, " BoldItalic") && bold && italic) return face.substr(0, face.size() - 11);
  return std::string();
}

// Adds up penalties, so 0 is a perfect match. The steps are spaced by importance: a character set
// miss costs 65000, while the other penalties together stay under 43000 for weights up to 1000
// (15000 + 10000 + 17000 and small change). Keep that spacing when changing a number, or a lesser
// trait may outvote a greater one.
std::uint32_t Score(const LOGFONTA& request, const std::string& face, const std::string& stripped, std::uint32_t mask,
                    const SystemFontCandidate& c) {
  const LOGFONTA& l = c.lf;
  std::uint32_t score = 0;
  // Without a known character set, or without a found face to read the signature from, there is
  // nothing to compare and no penalty is given.
  if (mask != 0 && c.faceFound && (c.face.code_page_range[0] & mask) == 0) score += 65000;
  if (Pitch(request) == kFixedPitch && Pitch(l) != Pitch(request)) score += 15000;
  if (!face.empty() && !SameName(face, l.lfFaceName)) {
    score += 10000;
    // Takes back the name penalty: a request for "Arial Bold" at weight 700 accepts a font named
    // "Arial" as the right name, and its weight is judged separately below.
    if (!stripped.empty() && SameName(stripped, l.lfFaceName)) score -= 10000;
  }
  if (Family(request) != 0) {
    if (Family(l) != Family(request)) score += 9000;
    // Comes on top of the 9000 above, so a font that states no family costs 17000, more than one
    // that states a different family.
    if (Family(l) == 0) score += 8000;
  }
  if (Pitch(request) == kVariablePitch && Pitch(l) != Pitch(request)) score += 350;
  if ((request.lfItalic != 0) != (l.lfItalic != 0)) score += 4;
  // The division comes first and drops the remainder: 400 against 700 costs 300 / 10 * 3 = 90, and
  // a difference under 10 costs nothing. A requested weight of 0 leaves weight out of the score.
  if (request.lfWeight != 0) score += static_cast<std::uint32_t>(std::abs(l.lfWeight - request.lfWeight) / 10 * 3);
  if ((request.lfUnderline != 0) != (l.lfUnderline != 0)) score += 3;
  if ((request.lfStrikeOut != 0) != (l.lfStrikeOut != 0)) score += 3;
  return score;
}

struct CollectContext {
  std::vector<SystemFontCandidate>* out;
};

// Callback of the system font enumeration; clientData is the CollectContext set up by
// CollectSystemFontCandidates, and returning true asks for the next font.
ASBool CollectOne(PDSysFont font, void* clientData) {
  auto* out = static_cast<CollectContext*>(clientData)->out;
  SystemFontCandidate c;
  PDSysFontGetAttrs(font, &c.attrs, sizeof c.attrs);
  PDSysFontPlatData* data = PDSysFontAcquirePlatformData(font);
  // The LOGFONTA is copied before the platform data is released, since the pointer belongs to that
  // data. A font without one keeps the zeroed record.
  if (data && data->lf) c.lf = *data->lf;
  PDSysFontReleasePlatformData(font, data);
  bool found = false;
  gdi::InstalledFonts().FindBestFace(FaceOf(c.lf).c_str(), c.lf.lfWeight, 0, c.lf.lfItalic != 0, false, &found,
                                     &c.face);
  c.faceFound = found;
  out->push_back(std::move(c));
  return true;
}

struct FaceFile {
  std::string bytes;
  std::string format;
  PDEFontAttrs attrs{};
  int glyphCount = 0;
};

// Scales font units to the 1000-unit em of PDF font metrics, so 1536 units at an em of 2048 give
// 750. The clamp comes before the cast, so extreme values stop at the 16-bit limits instead of
// wrapping. The em must not be zero; ReadFaceFile checks that first.
ASInt16 Thousandths(long units, int em) {
  return static_cast<ASInt16>(std::clamp(std::lround(units * 1000.0 / em), -32768L, 32767L));
}

// The file's bytes and the metrics a composite font's descriptor takes.
bool ReadFaceFile(const char* path, FaceFile* file) {
  if (!path || !platform::ReadFile(path, file->bytes) || file->bytes.empty()) return false;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> libraryGuard(library, FT_Done_FreeType);
  FT_Face face = nullptr;
  // FreeType reads from this buffer without copying it, so file->bytes must stay unchanged for as
  // long as the face is open.
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file->bytes.data()),
                         static_cast<FT_Long>(file->bytes.size()), 0, &face) != 0) {
    return false;
  }
  // Declared after the library's guard so that it is destroyed first: a face has to be closed
  // before the library that owns it.
  std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> faceGuard(face, FT_Done_Face);
  const int em = face->units_per_EM;
  // A face without outlines can report an em of 0, which the scaling below would divide by; a
  // glyph count of 0 would leave no last glyph number for the font.
  if (em <= 0 || face->num_glyphs <= 0) return false;
  const char* format = FT_Get_Font_Format(face);
  file->format = format ? format : "";
  file->glyphCount = static_cast<int>(face->num_glyphs);
  PDEFontAttrs& a = file->attrs;
  const ASInt16 left = Thousandths(face->bbox.xMin, em), bottom = Thousandths(face->bbox.yMin, em);
  const ASInt16 right = Thousandths(face->bbox.xMax, em), top = Thousandths(face->bbox.yMax, em);
  a.fontBBox = {Int32ToFixed(left), Int32ToFixed(top), Int32ToFixed(right), Int32ToFixed(bottom)};
  // The box says how far the glyphs really reach.
  a.ascent = std::max(Thousandths(face->ascender, em), top);
  // Descent is negative below the baseline, so the smaller value is the one that reaches further
  // down.
  a.descent = std::min(Thousandths(face->descender, em), bottom);
  // Either table may be absent, and then its fields keep the zero they start with;
  // CreateType0FontFromFile replaces cap and x heights below 1.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    a.avgWidth = Thousandths(os2->xAvgCharWidth, em);
    // The cap and x height fields exist in the OS/2 table from version 2 on.
    if (os2->version >= 2) {
      a.capHeight = Thousandths(os2->sCapHeight, em);
      a.xHeight = Thousandths(os2->sxHeight, em);
    }
  }
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
    // The angle is stored as 16.16 fixed point, so dividing by 65536 gives degrees.
    a.italicAngle = static_cast<ASInt16>(std::lround(std::clamp(post->italicAngle / 65536.0, -90.0, 90.0)));
  }
  return true;
}

}  // namespace

std::vector<SystemFontCandidate> CollectSystemFontCandidates() {
  std::vector<SystemFontCandidate> candidates;
  CollectContext context{&candidates};
  PDEnumSysFonts(CollectOne, &context);
  return candidates;
}

std::string RequestFaceName(const LOGFONTA& request) {
  const std::string face = FaceOf(request);
  // These comparisons are exact and respect case: "Helvetica" becomes "Arial", while "helvetica"
  // or "Helvetica Bold" pass through unchanged.
  if (face == "Courier") return "Courier New";
  if (face == "Times") return "Times New Roman";
  if (face == "Helvetica") return "Arial";
  return face;
}

// The bits follow the first code-page word of a font's OS/2 signature, which Score tests them
// against: set 204 gives bit 2, the value 4. A result of 0 switches that test off.
std::uint32_t CharsetCodePageMask(int charset) {
  switch (charset) {
    case 0:
      return 1u << 0;  // Western
    case 238:
      return 1u << 1;  // Central European
    case 204:
      return 1u << 2;  // Cyrillic
    case 161:
      return 1u << 3;  // Greek
    case 162:
      return 1u << 4;  // Turkish
    case 177:
      return 1u << 5;  // Hebrew
    case 178:
      return 1u << 6;  // Arabic
    case 186:
      return 1u << 7;  // Baltic
    case 163:
      return 1u << 8;  // Vietnamese
    case 222:
      return 1u << 16;  // Thai
    case 128:
      return 1u << 17;  // Japanese
    case 134:
      return 1u << 18;  // Simplified Chinese
    case 129:
      return 1u << 19;  // Korean
    case 136:
      return 1u << 20;  // Traditional Chinese
    case 130:
      return 1u << 21;  // Korean (Johab)
    case 2:
      return 1u << 31;  // Symbol
    default:
      return 0;
  }
}

std::vector<SystemFontCandidate> ChooseSystemFonts(const LOGFONTA& request,
                                                   std::vector<SystemFontCandidate> candidates) {
  const std::string face = RequestFaceName(request);
  const std::string stripped = StyleStrippedName(face, request);
  const std::uint32_t mask = CharsetCodePageMask(request.lfCharSet);
  // Starts at the highest value so the first score replaces it; with no candidates it goes unused
  // and the empty list is returned.
  std::uint32_t best = UINT32_MAX;
  for (auto& c : candidates) {
    c.score = Score(request, face, stripped, mask, c);
    best = std::min(best, c.score);
  }
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [best](const SystemFontCandidate& c) { return c.score != best; }),
                   candidates.end());
  if (candidates.size() <= 1) return candidates;

  // Equals: the face that stands for the request's family, when present.
  const char* preferred = "Arial";
  // Fixed pitch is tested first, so a request that is both fixed and roman prefers Courier New.
  if (Pitch(request) == kFixedPitch || Family(request) == kFamilyModern)
    preferred = "Courier New";
  else if (Family(request) == kFamilyRoman)
    preferred = "Times New Roman";
  bool any = false;
  for (auto& c : candidates) {
    // Overwrites the match score with a mere tie mark, so after a tie the returned scores are 0 or
    // 1 and no longer tell how close the fonts were.
    c.score = SameName(preferred, c.lf.lfFaceName) ? 0 : 1;
    any = any || c.score == 0;
  }
  // Without the preferred face all the equals stay, and GetFontForLogFont takes the one enumerated
  // first.
  if (any) {
    candidates.erase(
        std::remove_if(candidates.begin(), candidates.end(), [](const SystemFontCandidate& c) { return c.score != 0; }),
        candidates.end());
  }
  return candidates;
}

PDEFont CreateType0FontFromFile(PDFDocument* document, const char* path, PDFFontFile* program, const char* name,
                                int cantEmbed) {
  if (!document || !document->GetPDDoc()) return nullptr;
  FaceFile file;
  // The CIDFontType2 descendant named below carries TrueType outlines, so a face FreeType reports
  // as another format, such as CFF, is refused here.
  if (!ReadFaceFile(path, &file) || file.format != "TrueType") return nullptr;
  PDEFontAttrs& a = file.attrs;
  a.name = ASAtomFromString(name && *name ? name : "Font");
  a.type = ASAtomFromString("Type0");
  a.charSet = -1;
  a.encoding = ASAtomFromString("Identity-H");
  a.flags = 4;  // symbolic: the glyphs are addressed by number
  a.missingWidth = 0;
  a.stemV = 136;
  a.stemH = 0;
  // Runs after ReadFaceFile, so the program's heights replace those from the file's OS/2 table;
  // the fallbacks of 700 and 500 come last and cover both sources.
  if (program) {
    a.capHeight = static_cast<ASInt16>(program->CapHeight());
    a.xHeight = static_cast<ASInt16>(program->XHeight());
  }
  if (a.capHeight < 1) a.capHeight = 700;
  if (a.xHeight < 1) a.xHeight = 500;
  a.leading = 0;
  a.maxWidth = 0;
  a.cidFontType = ASAtomFromString("CIDFontType2");
  a.wMode = 0;
  a.psName = ASAtomNull;
  a.platformName = ASAtomNull;
  a.lang = 0;
  a.registry = ASAtomFromString("Adobe");
  a.ordering = ASAtomFromString("Identity");
  a.supplement = 0;
  a.cantEmbed = cantEmbed;
  a.deltaEncoding = ASAtomNull;
  a.protection = 0;
  a.packageType = 2;
  PDEFont font = nullptr;
  // Glyph numbers count from 0, so the last one passed is glyphCount - 1. An error raised by the
  // library becomes a null result instead of leaving this function.
  DURING
  font = PDEFontCreateInCosDoc(PDDocGetCosDoc(document->GetPDDoc()), &a, 0, file.glyphCount - 1, file.bytes);
  HANDLER
  font = nullptr;
  END_HANDLER
  return font;
}

// The first match in the list's order wins. The result points into `all`, so it is valid only
// while that vector lives and is not changed.
const SystemFontCandidate* FindEmbeddableSystemFont(const std::vector<SystemFontCandidate>& all,
                                                    const std::string& face, int weight, bool italic) {
  for (const SystemFontCandidate& c : all) {
    if (c.attrs.cantEmbed != 0 || !c.faceFound || !SameName(face, c.lf.lfFaceName)) continue;
    // A request of 400 accepts weights from 300 to 500, both ends included.
    if (weight != 0 && std::abs(c.lf.lfWeight - weight) > 100) continue;
    if ((c.lf.lfItalic != 0) != italic) continue;
    return &c;
  }
  return nullptr;
}

const SystemFontCandidate* FindEmbeddableSystemFont(const std::vector<SystemFontCandidate>& all,
                                                    const std::u16string& face, int weight, bool italic) {
  return FindEmbeddableSystemFont(all, platform::Utf16ToUtf8(face), weight, italic);
}

PDFFont* GetFontForLogFont(PDFDocument* document, const LOGFONTA* request) {
  if (!document || !request) return nullptr;
  CollectionTextFontSource* fonts = GetDocumentFonts(document);
  if (!fonts) return nullptr;
  const std::string face = RequestFaceName(*request);
  // Kept whole beside the chosen fonts, because the search for an embeddable font further down may
  // need one that the scoring dropped.
  std::vector<SystemFontCandidate> all;
  DURING
  all = CollectSystemFontCandidates();
  HANDLER
  return nullptr;
  END_HANDLER
  const std::vector<SystemFontCandidate> chosen = ChooseSystemFonts(*request, all);
  if (chosen.empty()) return nullptr;
  const SystemFontCandidate& first = chosen.front();

  bool found = false;
  gdi::WINDOWS_FONT best;
  gdi::InstalledFonts().FindBestFace(FaceOf(first.lf).c_str(), first.lf.lfWeight, 0, first.lf.lfItalic != 0, false,
                                     &found, &best);
  // Stays null when no face was found or its file cannot be read or loaded. The first branch below
  // gives up then; the other goes on, and the heights come from the font file or the fallbacks.
  std::unique_ptr<PDFFontFile> program;
  std::string bytes;
  if (found && platform::ReadFile(best.file_path, bytes)) {
    program = std::make_unique<PDFFontFile>(-1, false, 7, nullptr);
    if (!program->LoadEmbeddedFont(bytes)) program.reset();
  }

  PDEFont created = nullptr;
  if (first.attrs.cantEmbed != 0) {
    if (!found || !program) return nullptr;
    const std::string family = best.family_name.empty() ? face : best.family_name;
    created =
        CreateType0FontFromFile(document, best.file_path.c_str(), program.get(), family.c_str(), first.attrs.cantEmbed);
  } else {
    // The system font of that face, weight and slant whose licence allows
    // embedding; this library makes fonts from system fonts over their
    // installed files.
    if (const SystemFontCandidate* c =
            FindEmbeddableSystemFont(all, face, request->lfWeight, request->lfItalic != 0))
      created = CreateType0FontFromFile(document, c->face.file_path.c_str(), program.get(), face.c_str(), 0);
  }
  if (!created) return nullptr;
  PDFFont* result = nullptr;
  // An error while loading must not skip the release below, so it is caught here and turned into a
  // null result.
  DURING
  result = fonts->LoadFont(PDEFontGetCosObj(created));
  HANDLER
  result = nullptr;
  END_HANDLER
  PDERelease(created);
  return result;
}

}  // namespace engine
