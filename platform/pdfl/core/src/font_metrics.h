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
};

// Never fails: a broken font dictionary gives one-byte codes of width 0.
std::shared_ptr<const FontInfo> LoadFontInfo(QPDFObjectHandle font);

}  // namespace pdfl::internal
