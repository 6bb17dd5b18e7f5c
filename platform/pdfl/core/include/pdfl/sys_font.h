// The installed fonts as the PDF library's system fonts: an enumeration,
// each font's attributes in PDF terms and its Windows-style description.
// The fonts come from the process's installed-face list (gdi), read once.
#pragma once

#include "pdfl/fixed.h"
#include "pdfl/types.h"

#ifndef ORVANT_LOGFONTA_DEFINED
#define ORVANT_LOGFONTA_DEFINED
// A Windows font description, narrow face name.
struct LOGFONTA {
  ASInt32 lfHeight;
  ASInt32 lfWidth;
  ASInt32 lfEscapement;
  ASInt32 lfOrientation;
  ASInt32 lfWeight;
  ASUns8 lfItalic;
  ASUns8 lfUnderline;
  ASUns8 lfStrikeOut;
  ASUns8 lfCharSet;
  ASUns8 lfOutPrecision;
  ASUns8 lfClipPrecision;
  ASUns8 lfQuality;
  ASUns8 lfPitchAndFamily;
  char lfFaceName[32];
};
#endif

// A font's attributes in PDF terms. Metrics are in thousandths of the em,
// atoms are ASAtomNull where a font gives none.
struct PDEFontAttrs {
  ASAtom name;          // PostScript name
  ASAtom type;          // "TrueType" or "Type1"
  ASInt32 charSet;      // Windows character set
  ASAtom encoding;
  ASUns32 flags;        // font descriptor /Flags
  ASFixedRect fontBBox;
  ASInt16 missingWidth;
  ASInt16 stemV;
  ASInt16 stemH;
  ASInt16 capHeight;
  ASInt16 xHeight;
  ASInt16 ascent;
  ASInt16 descent;
  ASInt16 leading;
  ASInt16 maxWidth;
  ASInt16 avgWidth;
  ASInt16 italicAngle;
  ASAtom cidFontType;
  ASInt16 wMode;
  ASAtom psName;
  ASAtom platformName;  // the Windows face name
  ASInt32 lang;
  ASAtom registry;
  ASAtom ordering;
  ASInt32 supplement;
  ASInt32 cantEmbed;    // the licence forbids embedding
  ASAtom deltaEncoding;
  ASInt32 protection;   // the OS/2 fsType bits
  ASInt32 packageType;  // 1 Type 1, 2 TrueType, 6 CFF
};

// Valid only inside the enumeration callback that received it.
struct PDSysFontRec;
using PDSysFont = PDSysFontRec*;
using PDSysFontEnumProc = ASBool (*)(PDSysFont sysFont, void* clientData);

struct PDSysFontPlatData {
  ASUns32 size;       // of this record
  LOGFONTA* lf;
};

// Calls proc for each installed face until it returns false.
void PDEnumSysFonts(PDSysFontEnumProc proc, void* clientData);
// Copies at most attrsSize bytes of the attributes.
void PDSysFontGetAttrs(PDSysFont sysFont, PDEFontAttrs* attrs, ASUns32 attrsSize);
// The font's LOGFONTA; release it with PDSysFontReleasePlatformData.
PDSysFontPlatData* PDSysFontAcquirePlatformData(PDSysFont sysFont);
void PDSysFontReleasePlatformData(PDSysFont sysFont, PDSysFontPlatData* data);
