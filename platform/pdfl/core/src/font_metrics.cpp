/*
 * Turns a font dictionary into a FontInfo that splits strings into codes and gives their widths
 * and vertical extent. LoadFontInfo is the way in: it looks for an indirect font in a table kept
 * by the document and otherwise has ReadFontInfo build one of the two implementations. Their
 * constructors do the parsing, and the const methods then answer from what was stored. The table
 * is shared, so it is touched only under fontInfoLock.
 */
#include "font_metrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <new>

#include "document_internal.h"

#include "pdfl/resources/cid_vertical_metrics.h"
#include "pdfl/resources/font_dict.h"
#include "pdfl/resources/font_text.h"
#include "pdfl/resources/pdf_object.h"
#include "pdfl/resources/standard_fonts.h"

namespace pdfl::internal {
namespace {

double Number(QPDFObjectHandle obj, double fallback) {
  return obj.isNumber() ? obj.getNumericValue() : fallback;
}

// Ascent and descent from the descriptor, else the font box, else common values.
void VerticalExtent(QPDFObjectHandle font, double* ascent, double* descent) {
  QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (!descriptor.isDictionary() && descendants.isArray() && descendants.getArrayNItems() > 0)
    descriptor = descendants.getArrayItem(0).getKey("/FontDescriptor");
  *ascent = 750;
  *descent = -250;
  // Each source is the fallback of the next: with a box from -200 to 900 and only /Ascent 800
  // present, the result is ascent 800 and descent -200.
  if (descriptor.isDictionary()) {
    QPDFObjectHandle bbox = descriptor.getKey("/FontBBox");
    if (bbox.isArray() && bbox.getArrayNItems() == 4) {
      *descent = Number(bbox.getArrayItem(1), *descent);
      *ascent = Number(bbox.getArrayItem(3), *ascent);
    }
    *ascent = Number(descriptor.getKey("/Ascent"), *ascent);
    *descent = Number(descriptor.getKey("/Descent"), *descent);
  }
  // Callers are promised descent < ascent, so an unusable pair is replaced as a whole; two zeros,
  // for example, become 750 and -250.
  if (!std::isfinite(*ascent) || !std::isfinite(*descent) || *descent >= *ascent) {
    *ascent = 750;
    *descent = -250;
  }
}

class ResourceFontInfo : public FontInfo {
 public:
  explicit ResourceFontInfo(QPDFObjectHandle font) : text_(font) {
    if (text_.multi_byte()) {
      cidWidths_ = resources::CidWidths(resources::FontDescendant(font));
      vertical_ = text_.encoding_cmap() && text_.encoding_cmap()->writing_mode() == 1;
      if (vertical_) verticalMetrics_ = resources::CidVerticalMetrics(font);
    } else {
      simpleWidths_ = resources::SimpleFontWidths(font);
    }
    // General values come first, then the overrides: a standard font's metrics, then a Type 3
    // font's own box. An override applies only when its low end is below its high end, which keeps
    // descent < ascent.
    VerticalExtent(font, &ascent_, &descent_);
    if (!resources::FontDescriptor(font).isDictionary()) {
      // A standard font named without a descriptor: the published metrics.
      const int index = resources::StandardFontIndex(resources::FontBaseName(font));
      const resources::StandardFontHeader* header = index >= 0 ? resources::StandardFontHeaderMetrics(index) : nullptr;
      if (header && header->descent < header->ascent) ascent_ = header->ascent, descent_ = header->descent;
    }
    if (resources::FontTypeOf(font) == resources::FontType::Type3) {
      // A Type 3 glyph's extent is in glyph space: scale it like the widths.
      const std::array<double, 6> m = resources::FontMatrix(font);
      // Converts glyph space to thousandths: a matrix entry of 0.01 gives scale 10, so a box top
      // of 75 becomes 750. The absolute value keeps a flipped matrix from swapping lo and hi.
      const double scale = std::fabs(m[3]) * 1000;
      if (scale > 0 && std::isfinite(scale)) {
        QPDFObjectHandle bbox = font.getKey("/FontBBox");
        if (bbox.isArray() && bbox.getArrayNItems() == 4) {
          const double lo = Number(bbox.getArrayItem(1), 0) * scale, hi = Number(bbox.getArrayItem(3), 0) * scale;
          if (lo < hi) descent_ = lo, ascent_ = hi;
        }
      }
    }
  }
  bool MultiByte() const override { return text_.multi_byte(); }
  std::size_t NextCode(const std::uint8_t* bytes, std::size_t size, std::uint32_t* code) const override {
    const std::size_t n = text_.NextCode(bytes, size, code);
    // Non-empty input always uses up at least one byte, so a loop over a string cannot stall on
    // bytes that do not decode.
    return size > 0 ? std::max<std::size_t>(n, 1) : 0;
  }
  double Width(std::uint32_t code, std::size_t length) const override {
    // The byte length goes along because a CMap can tell a one-byte 0x41 from a two-byte 0x0041.
    if (text_.multi_byte()) return cidWidths_.Width(text_.CidForCode(code, length));
    return code < 256 ? simpleWidths_[code] : 0;
  }
  double Ascent() const override { return ascent_; }
  double Descent() const override { return descent_; }
  bool Vertical() const override { return vertical_; }
  void VerticalMetrics(std::uint32_t code, std::size_t length, double width, double* w1y, double* vx,
                       double* vy) const override {
    const resources::CidVerticalMetrics::Metrics m = verticalMetrics_.For(text_.CidForCode(code, length), width);
    *w1y = m.w1y;
    *vx = m.vx;
    *vy = m.vy;
  }

 private:
  resources::FontText text_;
  bool vertical_ = false;
  resources::CidVerticalMetrics verticalMetrics_;
  resources::CidWidths cidWidths_;
  std::array<std::int16_t, 256> simpleWidths_{};
  double ascent_ = 750, descent_ = -250;
};

// Used when the resource library is not built: /Widths, or two-byte codes
// with /W and /DW for Type0 fonts.
class PlainFontInfo : public FontInfo {
 public:
  // Simple widths are copied into a table here, while for Type0 only the /W handle is kept and
  // Width searches it on each call.
  explicit PlainFontInfo(QPDFObjectHandle font) {
    VerticalExtent(font, &ascent_, &descent_);
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    multiByte_ = subtype.isName() && subtype.getName() == "/Type0";
    if (multiByte_) {
      QPDFObjectHandle encoding = font.getKey("/Encoding");
      vertical_ = encoding.isName() && encoding.getName() == "/Identity-V";
      QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
      QPDFObjectHandle cid = descendants.isArray() ? descendants.getArrayItem(0) : QPDFObjectHandle::newNull();
      defaultWidth_ = cid.isDictionary() ? Number(cid.getKey("/DW"), 1000) : 1000;
      if (cid.isDictionary()) w_ = cid.getKey("/W");
      return;
    }
    const double first = Number(font.getKey("/FirstChar"), 0);
    QPDFObjectHandle widths = font.getKey("/Widths");
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    const double missing = descriptor.isDictionary() ? Number(descriptor.getKey("/MissingWidth"), 0) : 0;
    // Codes that /Widths does not cover keep the missing width. With /FirstChar 250 and ten
    // widths, codes 250 to 255 are filled and the last four widths are dropped.
    widths_.fill(missing);
    if (widths.isArray() && first >= 0 && first < 256) {
      const int n = widths.getArrayNItems();
      for (int i = 0; i < n && first + i < 256; ++i)
        widths_[static_cast<std::size_t>(first) + i] = Number(widths.getArrayItem(i), missing);
    }
  }
  bool MultiByte() const override { return multiByte_; }
  bool Vertical() const override { return vertical_; }
  std::size_t NextCode(const std::uint8_t* bytes, std::size_t size, std::uint32_t* code) const override {
    if (size == 0) return 0;
    // An odd last byte becomes a code of its own: 01 02 03 splits into 0x0102 and 0x03.
    if (multiByte_ && size >= 2) {
      *code = static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]);
      return 2;
    }
    *code = bytes[0];
    return 1;
  }
  double Width(std::uint32_t code, std::size_t) const override {
    if (!multiByte_) return code < 256 ? widths_[code] : 0;
    // /W mixes two forms: a start with a list, and a start, an end and one shared width. In [3
    // [500 600] 10 20 700] code 4 gives 600, code 15 gives 700 and code 9 falls to the default.
    // The code itself is taken as the CID.
    if (w_.isArray()) {
      const int n = w_.getArrayNItems();
      for (int i = 0; i + 1 < n;) {
        const double first = Number(w_.getArrayItem(i), -1);
        QPDFObjectHandle next = w_.getArrayItem(i + 1);
        if (next.isArray()) {
          const int count = next.getArrayNItems();
          if (code >= first && code < first + count) return Number(next.getArrayItem(static_cast<int>(code - first)), 0);
          i += 2;
        } else {
          const double last = Number(next, -1);
          if (i + 2 < n && code >= first && code <= last) return Number(w_.getArrayItem(i + 2), 0);
          i += 3;
        }
      }
    }
    return defaultWidth_;
  }
  double Ascent() const override { return ascent_; }
  double Descent() const override { return descent_; }

 private:
  bool multiByte_ = false;
  bool vertical_ = false;
  std::array<double, 256> widths_{};
  mutable QPDFObjectHandle w_;  // qpdf reads objects through non-const handles
  double defaultWidth_ = 1000;
  double ascent_ = 750, descent_ = -250;
};

}  // namespace

namespace {

// An exception in the resource library leads to the plain reader, and one there to a plain reader
// of an empty dictionary, so a damaged font still gets an info.
std::shared_ptr<const FontInfo> ReadFontInfo(QPDFObjectHandle font) {
  if (!font.isDictionary()) font = QPDFObjectHandle::newDictionary();
  try {
    return std::make_shared<ResourceFontInfo>(font);
  } catch (...) {
    // Fall through to the plain reading of the dictionary.
  }
  try {
    return std::make_shared<PlainFontInfo>(font);
  } catch (...) {
    return std::make_shared<PlainFontInfo>(QPDFObjectHandle::newDictionary());
  }
}

}  // namespace

std::shared_ptr<const FontInfo> LoadFontInfo(QPDFObjectHandle font) {
  // Every page that uses a font reads it again; the metrics of a font object
  // are the same each time, so the document keeps them.
  DocCore* core = font.isIndirect() ? DocumentOf(font) : nullptr;
  // A direct object has no number to key the table with, so it is read afresh on each call.
  if (!core) return ReadFontInfo(font);
  const QPDFObjGen id = font.getObjGen();
  {
    // The lock is dropped before the font is read, so parsing does not hold up other threads. Two
    // threads may then read the same font; emplace keeps the first entry and the other caller uses
    // its own copy.
    std::lock_guard<std::mutex> guard(core->fontInfoLock);
    auto it = core->fontInfos.find(id);
    if (it != core->fontInfos.end()) return it->second;
  }
  std::shared_ptr<const FontInfo> info = ReadFontInfo(font);
  std::lock_guard<std::mutex> guard(core->fontInfoLock);
  try {
    core->fontInfos.emplace(id, info);
  } catch (const std::bad_alloc&) {
    // Not kept: read again next time.
  }
  return info;
}

}  // namespace pdfl::internal
