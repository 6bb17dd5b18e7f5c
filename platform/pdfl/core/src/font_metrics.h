// What the interpreter needs of a font to lay out a string: how bytes split
// into codes, each code's width, and the vertical extent of its glyphs.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <memory>

namespace pdfl::internal {

class FontInfo {
 public:
  virtual ~FontInfo() = default;
  virtual bool MultiByte() const = 0;
  // Bytes taken by the next code (at least 1 when size > 0).
  virtual std::size_t NextCode(const std::uint8_t* bytes, std::size_t size, std::uint32_t* code) const = 0;
  // Advance in thousandths of the text size.
  virtual double Width(std::uint32_t code, std::size_t length) const = 0;
  // Glyph extent in thousandths of the text size (descent < ascent).
  virtual double Ascent() const = 0;
  virtual double Descent() const = 0;
  // Writing mode 1 (a CID font with a vertical CMap): glyphs advance along y.
  virtual bool Vertical() const { return false; }
  // Vertical advance w1y and the position vector (vx, vy) from the
  // horizontal origin to the vertical one, in thousandths; width is the
  // code's horizontal width.
  virtual void VerticalMetrics(std::uint32_t, std::size_t, double width, double* w1y, double* vx, double* vy) const {
    *w1y = -1000;
    *vx = width / 2;
    *vy = 880;
  }
};

// Never fails: a broken font dictionary gives one-byte codes of width 0.
std::shared_ptr<const FontInfo> LoadFontInfo(QPDFObjectHandle font);

}  // namespace pdfl::internal
