// One character map of a font program: code-to-glyph pairs with the
// platform and encoding they were read under.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class PDFFontCharMap {
 public:
  PDFFontCharMap() = default;
  virtual ~PDFFontCharMap() = default;

  void SetEncodingTag(int tag) { encodingTag_ = tag; }
  void SetPlatform(int platform, int encoding) {
    platform_ = static_cast<std::int16_t>(platform);
    encoding_ = static_cast<std::int16_t>(encoding);
  }
  bool AddPair(int code, int glyph);
  // The glyph of the first pair with the code, -1 when none.
  int GlyphForCode(int code) const;
  // The code of the first pair with the glyph, -2 when none.
  int CodeForGlyph(int glyph) const;
  int MaxCode() const;   // -1 when empty
  int MaxGlyph() const;  // -1 when empty
  bool IsAdobeCustom() const { return platform_ == 7 && encoding_ == 2; }
  bool IsUnicode() const;
  // A Windows symbol map whose codes all lie in U+F000..U+F0FF (an empty
  // map counts).
  bool IsSymbolPrivateUse() const;
  // More than 6 pairs among the digits and letters of the symbol area, all
  // on the glyphs of the standard Macintosh glyph order.
  bool IsStandardOrderSymbol() const;
  // out[code] = glyph for every pair (by the code's low byte when asked);
  // returns the pair count. `out` must hold every index written.
  int FillTable(int* out, bool lowByte) const;
  void SetFlag(std::uint8_t flag) { flag_ = flag; }
  std::uint8_t GetFlag() const { return flag_; }
  int GetEncodingTag() const { return encodingTag_; }
  int GetPairCount() const { return static_cast<int>(pairs_.size()); }
  // The i-th pair in the order added.
  int CodeAt(int i) const { return pairs_[static_cast<std::size_t>(i)].code; }
  int GlyphAt(int i) const { return pairs_[static_cast<std::size_t>(i)].glyph; }

 private:
  struct Pair {
    int code, glyph;
  };
  int encodingTag_ = 0;
  std::int16_t platform_ = -1;
  std::int16_t encoding_ = -1;
  std::vector<Pair> pairs_;
  std::uint8_t flag_ = 0;
};

}  // namespace engine
