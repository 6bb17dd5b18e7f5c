// Small language packs written byte by byte, for the reader's edge cases.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ocr/glyphs/language_pack.h"

namespace packfix {

// Turns plain descriptions of fonts and glyphs into pack bytes held in memory. Pack joins the
// FontRecord of each font, and a record is a byte length followed by names, codes, a metrics block
// and the PutGlyph records. The defaults describe consistent data, while a few fields let a test
// write counts or sizes that disagree with what follows them.
struct Glyph {
  Glyph(char16_t c = u'a') : ch(c) {}
  char16_t ch;
  int style = 0;
  uint8_t kind = ocr::kRecordFull;
  int32_t a = 3, b = 4;
  float scale = 0.5f, extentX = 1.0f, extentY = 1.0f;
  float zone0 = 0.1f;  // zones are zone0, zone0 + 0.01, ...
  int32_t lender = 0;  // borrowed slots
  std::vector<int32_t> linked;
  float proportion = 2.0f;
  bool headOnly = false;  // claims its sizes but writes no model data
};

// Copies the object's memory as it stands, padding and host byte order included, so T must be
// trivially copyable.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// The count is in UTF-16 units, not bytes. A declared count of zero or more replaces only the
// number written; the name's own units still follow.
inline void PutName(std::vector<uint8_t>& out, const std::u16string& name, int32_t declared = -1) {
  Put(out, declared >= 0 ? declared : static_cast<int32_t>(name.size()));
  std::vector<uint8_t> bytes;
  for (char16_t c : name) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  // Unscrambling plain bytes yields the stored form only if the transform is its own inverse.
  ocr::UnscrambleFontName(bytes.data(), bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void PutGlyph(std::vector<uint8_t>& out, const Glyph& g) {
  ocr::GlyphRecordHead h{};
  h.code = g.ch;
  h.narrowChar = static_cast<uint8_t>(g.ch);
  h.character = g.ch;
  // Styles 0 to 3 are plain, italic, bold and bold italic: 3 is at least 2 and has its low bit
  // set.
  h.bold = g.style >= 2;
  h.italic = g.style & 1;
  h.isLower = g.ch >= 'a' && g.ch <= 'z' ? 255 : 0;
  h.otherCaseCode = h.isLower ? g.ch - 32 : g.ch;
  h.secondCaseCode = g.ch >= 'A' && g.ch <= 'Z' ? g.ch + 32 : g.ch;
  h.scale = g.scale;
  h.proportion1 = h.proportion2 = g.proportion;
  h.referenceX = 1.5f;
  h.referenceY = 2.0f;
  h.metrics.gmBlackBoxX = static_cast<uint32_t>(g.a);
  h.metrics.gmBlackBoxY = static_cast<uint32_t>(g.b);
  h.modelWidth = g.a;
  h.modelHeight = g.b;
  h.extra[2] = h.extra[3] = -1.0;
  h.extentX = g.extentX;
  h.extentY = g.extentY;
  h.kind = g.kind;
  Put(out, h);
  if (g.headOnly) return;
  if (g.kind == ocr::kRecordBorrowed) {
    Put(out, g.lender);
    Put(out, 0.0f);
  } else if (g.kind == ocr::kRecordFull) {
    // The default 3 by 4 sizes give 28 bytes here and 14 in the later byte loop.
    for (int32_t i = 0; i < 4 * (g.a + g.b); ++i) out.push_back(static_cast<uint8_t>(i * 7));
    for (int i = 0; i < 8; ++i) Put(out, 0.25f * i);
    for (int32_t i = 0; i < 2 * (g.a + g.b); ++i) out.push_back(static_cast<uint8_t>(i));
    for (int i = 0; i < 48; ++i) Put(out, 0.0f);
    for (int i = 0; i < 16; ++i) Put(out, g.zone0 + 0.01f * i);
    Put(out, static_cast<int32_t>(g.linked.size()));
    for (int32_t f : g.linked) Put(out, f);
  }
}

struct Font {
  std::u16string face = u"Arial";
  int32_t index = 0;
  std::u16string codes = u"ABCabc";
  std::vector<Glyph> glyphs;
  int32_t declaredCodes = -1;  // K as written, -1: the real count
  int32_t declaredFaceUnits = -1;
};

inline std::vector<uint8_t> FontRecord(const Font& f) {
  std::vector<uint8_t> body;
  PutName(body, u"Family of " + f.face);
  Put(body, f.index);
  PutName(body, f.face, f.declaredFaceUnits);
  // Only -1 means the real count; other negatives, such as -2, are written as they are.
  Put(body, f.declaredCodes >= 0 || f.declaredCodes < -1 ? f.declaredCodes : static_cast<int32_t>(f.codes.size()));
  for (char16_t c : f.codes) Put(body, static_cast<uint16_t>(c));
  Put(body, int32_t{212});
  std::vector<uint8_t> metrics(212, 0);
  metrics[62] = 2;  // PANOSE serif style: a serif face
  body.insert(body.end(), metrics.begin(), metrics.end());
  for (const Glyph& g : f.glyphs) PutGlyph(body, g);
  std::vector<uint8_t> record;
  // The length leaves out its own four bytes, so the body has to be complete first.
  Put(record, static_cast<int32_t>(body.size()));
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

inline std::vector<uint8_t> Pack(const std::vector<Font>& fonts) {
  std::vector<uint8_t> out;
  for (const Font& f : fonts) {
    const std::vector<uint8_t> r = FontRecord(f);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Glyphs for every code of `codes` in every style.
inline std::vector<Glyph> AllGlyphs(const std::u16string& codes) {
  std::vector<Glyph> glyphs;
  for (int style = 0; style < 4; ++style)
    for (char16_t c : codes) {
      Glyph g{c};
      g.style = style;
      // Codes 13 apart share zones within a style: 'a' (97) and 'n' (110) both leave 6, giving
      // 0.12 in style 0 and 0.17 in style 1.
      g.zone0 = 0.02f * (c % 13) + 0.05f * style;
      glyphs.push_back(g);
    }
  return glyphs;
}

}  // namespace packfix
