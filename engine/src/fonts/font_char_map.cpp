/*
 * Holds a font's code-to-glyph pairs in the order added and answers lookups by scanning them from
 * the front. When a code repeats, a lookup returns its first pair, while FillTable leaves the last
 * one in the slot.
 */
#include "fonts/font_char_map.h"

#include <algorithm>
#include <new>

namespace engine {

bool PDFFontCharMap::AddPair(int code, int glyph) {
  try {
    // Room grows by 64 pairs at a time; if that allocation throws, the list is unchanged and the
    // caller gets false.
    if (pairs_.size() == pairs_.capacity()) pairs_.reserve(pairs_.size() + 64);
    pairs_.push_back(Pair{code, glyph});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int PDFFontCharMap::GlyphForCode(int code) const {
  for (const Pair& p : pairs_) {
    if (p.code == code) return p.glyph;
  }
  return -1;
}

int PDFFontCharMap::CodeForGlyph(int glyph) const {
  for (const Pair& p : pairs_) {
    if (p.glyph == glyph) return p.code;
  }
  // A miss is -2 here but -1 in GlyphForCode.
  return -2;
}

int PDFFontCharMap::MaxCode() const {
  int max = -1;
  for (const Pair& p : pairs_) max = std::max(max, p.code);
  return max;
}

int PDFFontCharMap::MaxGlyph() const {
  int max = -1;
  for (const Pair& p : pairs_) max = std::max(max, p.glyph);
  return max;
}

bool PDFFontCharMap::IsUnicode() const {
  constexpr int kUnic = ('u' << 24) | ('n' << 16) | ('i' << 8) | 'c';
  return (platform_ == 0 && encoding_ >= 0 && encoding_ <= 3) || (platform_ == 2 && encoding_ == 1) ||
         (platform_ == 3 && (encoding_ == 0 || encoding_ == 1)) || encodingTag_ == kUnic;
}

bool PDFFontCharMap::IsSymbolPrivateUse() const {
  if (platform_ != 3 || encoding_ != 0) return false;
  // An empty map passes.
  for (const Pair& p : pairs_) {
    if (p.code < 0xF000 || p.code > 0xF0FF) return false;
  }
  return true;
}

bool PDFFontCharMap::IsStandardOrderSymbol() const {
  int counted = 0;
  for (const Pair& p : pairs_) {
    int expected = -1;
    // Digits, capitals and small letters must sit at consecutive glyphs: 0xF043 needs 36 + 2 = 38.
    // Other codes are ignored, but one mismatch rejects the map.
    if (p.code >= 0xF030 && p.code <= 0xF039)
      expected = 19 + (p.code - 0xF030);
    else if (p.code >= 0xF041 && p.code <= 0xF05A)
      expected = 36 + (p.code - 0xF041);
    else if (p.code >= 0xF061 && p.code <= 0xF07A)
      expected = 68 + (p.code - 0xF061);
    if (expected < 0) continue;
    if (p.glyph != expected) return false;
    ++counted;
  }
  return counted > 6;
}

int PDFFontCharMap::FillTable(int* out, bool lowByte) const {
  for (const Pair& p : pairs_) {
    if (p.code < 0) continue;  // a negative code has no slot
    // The caller sizes the table: 256 entries with lowByte (0xF041 goes to slot 0x41), otherwise
    // MaxCode() + 1. Slots without a pair keep their old values.
    out[lowByte ? (p.code & 0xFF) : p.code] = p.glyph;
  }
  return static_cast<int>(pairs_.size());
}

}  // namespace engine
