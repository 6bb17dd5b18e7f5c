// System fonts over the installed-face list. The face list gives names,
// style and the OS/2 signature; the few PDF metrics it does not keep (box,
// cap and x heights, average width, licence bits) are read from the face
// with FreeType when the font's attributes are asked for.
#include "pdfl/sys_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "gdi/font_enumerator.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

// Borrows a face from the installed-face list and owns nothing.
struct PDSysFontRec {
  const gdi::WINDOWS_FONT* face;
};

namespace {

constexpr ASUns8 kOutStrokePrecision = 3;
constexpr ASUns8 kFixedPitch = 1, kVariablePitch = 2;
constexpr ASUns8 kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40, kDecorative = 0x50;
constexpr ASUns32 kFlagFixedPitch = 1, kFlagSerif = 2, kFlagSymbolic = 4, kFlagScript = 8, kFlagNonsymbolic = 32,
                  kFlagItalic = 64;
constexpr int kSymbolCharset = 2;

const gdi::WINDOWS_FONT& FaceOf(PDSysFont font) {
  if (!font || !font->face) ASRaise(genErrBadParm);
  return *font->face;
}

// Panose family kind and serif style give the Windows family bits.
ASUns8 PitchAndFamily(const gdi::WINDOWS_FONT& face) {
  const auto& p = face.panose;
  // In Panose, family kind 2 is Latin text, and proportion 9 within it means monospaced.
  const bool fixed = p[0] == 2 && p[3] == 9;
  ASUns8 family = 0;
  if (fixed) {
    family = kModern;
  } else if (p[0] == 2) {
    // Serif styles 11 to 13 are sans serif, the others from 2 up count as roman, and 0 and 1 leave
    // the family open. A proportional face with style 11 ends as 0x20 | 2 = 0x22.
    family = p[1] >= 11 && p[1] <= 13 ? kSwiss : p[1] >= 2 ? kRoman : 0;
  } else if (p[0] == 3) {
    family = kScript;
  } else if (p[0] == 4) {
    family = kDecorative;
  }
  return static_cast<ASUns8>(family | (fixed ? kFixedPitch : kVariablePitch));
}

// The whole 16-bit range fits: -32768 * 65536 is exactly the lowest 32-bit value.
ASFixed Int16ToFixed(ASInt16 v) { return static_cast<ASFixed>(v) * fixedOne; }

// Scales font units to a 1000-unit em: 1434 units of 2048 give 700. The clamp keeps the cast in
// range, and a face without an em size gives 0.
ASInt16 Thousandths(double units, int unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  const double v = std::round(units * 1000.0 / unitsPerEm);
  return static_cast<ASInt16>(std::clamp(v, -32768.0, 32767.0));
}

std::string Lower(std::string s) {
  // The unsigned cast is needed because tolower is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The top of a letter's outline, for faces whose OS/2 table keeps no cap
// or x height.
ASInt16 LetterTop(FT_Face ft, FT_ULong letter) {
  const FT_UInt glyph = FT_Get_Char_Index(ft, letter);
  // Glyph 0 stands for a missing character. Unscaled loading gives font units, so no size has to
  // be set first.
  if (glyph == 0 || FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE) != 0) return 0;
  return Thousandths(ft->glyph->metrics.horiBearingY, ft->units_per_EM);
}

// What FreeType tells of the face beyond the installed-face record.
void ReadFaceMetrics(const gdi::WINDOWS_FONT& face, PDEFontAttrs* a) {
  FT_Library library = nullptr;
  // On failure the attributes stay as AttrsOf filled them.
  if (FT_Init_FreeType(&library) != 0) return;
  FT_Face ft = nullptr;
  if (FT_New_Face(library, face.file_path.c_str(), face.face_index, &ft) == 0) {
    const int em = ft->units_per_EM;
    a->fontBBox = {Int16ToFixed(Thousandths(ft->bbox.xMin, em)), Int16ToFixed(Thousandths(ft->bbox.yMax, em)),
                   Int16ToFixed(Thousandths(ft->bbox.xMax, em)), Int16ToFixed(Thousandths(ft->bbox.yMin, em))};
    a->maxWidth = Thousandths(ft->max_advance_width, em);
    // Adds to the flag Panose may already have set; either source is enough.
    if (FT_IS_FIXED_WIDTH(ft)) a->flags |= kFlagFixedPitch;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
      a->avgWidth = Thousandths(os2->xAvgCharWidth, em);
      // The OS/2 table has cap and x heights only from version 2 on. For older tables the zeros
      // remain, and the letters are measured below.
      if (os2->version >= 2) {
        a->capHeight = Thousandths(os2->sCapHeight, em);
        a->xHeight = Thousandths(os2->sxHeight, em);
      }
      // An fsType of 0x0002 sets cantEmbed, while 0x0006 does not, because a second permission bit
      // is present.
      a->protection = os2->fsType;
      // Restricted licence: only bit 1 of the embedding permissions set.
      a->cantEmbed = (os2->fsType & 0x000F) == 0x0002 ? 1 : 0;
    }
    if (a->capHeight <= 0) a->capHeight = LetterTop(ft, 'H');
    if (a->xHeight <= 0) a->xHeight = LetterTop(ft, 'x');
    // The angle is 16.16 and loses its fraction: -12.5 becomes -12.
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)))
      a->italicAngle = static_cast<ASInt16>(std::clamp(post->italicAngle / 65536.0, -90.0, 90.0));
    // The face goes before its library, since FT_Done_FreeType would destroy the faces still open.
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
}

PDEFontAttrs AttrsOf(const gdi::WINDOWS_FONT& face) {
  PDEFontAttrs a;
  // Fields that are read from the face file stay zero if it cannot be opened.
  std::memset(&a, 0, sizeof a);
  a.name = ASAtomFromString(face.postscript_name.c_str());
  const std::string path = Lower(face.file_path);
  // The file extension alone decides the type, in any letter case; an .otf file is reported as
  // Type1 with package type 6.
  const bool trueType = path.size() > 4 && (path.compare(path.size() - 4, 4, ".ttf") == 0 ||
                                            path.compare(path.size() - 4, 4, ".ttc") == 0);
  a.type = ASAtomFromString(trueType ? "TrueType" : "Type1");
  a.packageType = trueType ? 2 : path.size() > 4 && path.compare(path.size() - 4, 4, ".otf") == 0 ? 6 : 1;
  a.charSet = face.charset;
  a.encoding = ASAtomNull;
  const ASUns8 pf = PitchAndFamily(face);
  const bool symbol = face.charset == kSymbolCharset;
  a.flags = (symbol ? kFlagSymbolic : kFlagNonsymbolic) | (face.italic ? kFlagItalic : 0) |
            ((pf & 0xF0) == kRoman ? kFlagSerif : 0) | ((pf & 0xF0) == kScript ? kFlagScript : 0) |
            ((pf & 0x0F) == kFixedPitch ? kFlagFixedPitch : 0);
  a.ascent = Thousandths(face.ascender, face.units_per_em);
  a.descent = Thousandths(face.descender, face.units_per_em);
  a.leading = Thousandths(face.external_leading, face.units_per_em);
  // An estimate from the weight, not a measurement: 700 gives 136 and 400 gives 80.
  a.stemV = static_cast<ASInt16>(face.weight >= 600 ? 136 : 80);
  a.cidFontType = ASAtomNull;
  a.psName = ASAtomFromString(face.postscript_name.c_str());
  a.platformName = ASAtomFromString(face.family_name.c_str());
  a.registry = ASAtomNull;
  a.ordering = ASAtomNull;
  a.deltaEncoding = ASAtomNull;
  // Must follow the assignment to flags, which would otherwise wipe the fixed-pitch bit added
  // there.
  ReadFaceMetrics(face, &a);
  return a;
}

}  // namespace

void PDEnumSysFonts(PDSysFontEnumProc proc, void* clientData) {
  if (!proc) ASRaise(genErrBadParm);
  gdi::CFontEnumerator& installed = gdi::InstalledFonts();
  installed.Enumerate();
  for (const gdi::WINDOWS_FONT& face : installed.faces()) {
    // The handle lives on the stack for one callback, so the callback must not keep it.
    PDSysFontRec font{&face};
    if (!proc(&font, clientData)) break;
  }
}

void PDSysFontGetAttrs(PDSysFont sysFont, PDEFontAttrs* attrs, ASUns32 attrsSize) {
  if (!attrs) ASRaise(genErrBadParm);
  const PDEFontAttrs a = AttrsOf(FaceOf(sysFont));
  std::memcpy(attrs, &a, std::min<std::size_t>(attrsSize, sizeof a));
}

// The caller owns both the wrapper and the LOGFONTA, and frees them with
// PDSysFontReleasePlatformData.
PDSysFontPlatData* PDSysFontAcquirePlatformData(PDSysFont sysFont) {
  const gdi::WINDOWS_FONT& face = FaceOf(sysFont);
  auto* lf = new LOGFONTA;
  std::memset(lf, 0, sizeof *lf);
  lf->lfWeight = face.weight > 0 ? face.weight : 400;
  lf->lfItalic = face.italic ? 1 : 0;
  lf->lfCharSet = static_cast<ASUns8>(face.charset);
  lf->lfOutPrecision = kOutStrokePrecision;
  lf->lfPitchAndFamily = PitchAndFamily(face);
  // A long family name is cut, and the last byte, zeroed by the memset, still ends the string.
  std::strncpy(lf->lfFaceName, face.family_name.c_str(), sizeof lf->lfFaceName - 1);
  return new PDSysFontPlatData{sizeof(PDSysFontPlatData), lf};
}

void PDSysFontReleasePlatformData(PDSysFont, PDSysFontPlatData* data) {
  if (!data) return;
  delete data->lf;
  delete data;
}
