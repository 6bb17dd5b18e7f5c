/*
 * Turns PDF font dictionaries, read through qpdf, into plain values: the font's kind, its embedded
 * program, metrics, glyph widths and CID-to-glyph table. For a composite font the descriptor, CID
 * widths and glyph map hang on the descendant font, so those readers go through FontDescendant
 * first and work alike on simple and composite fonts. Absent or mistyped entries become null
 * objects, zeros or defaults, and callers test for those. The only state kept between calls is the
 * range list that a CidWidths object builds once and then searches.
 */
#include "pdfl/resources/font_dict.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "object_access.h"
#include "pdfl/resources/font_encoding.h"
#include "pdfl/resources/standard_fonts.h"

namespace pdfl::resources {

using internal::Get;
using internal::NameOf;
using internal::NumberOr;

// The comparison is exact, and anything that is not a dictionary ends up as Unknown too, because
// Get yields a null object for it.
FontType FontTypeOf(QPDFObjectHandle font) {
  const std::string subtype = NameOf(Get(font, "/Subtype"));
  if (subtype == "Type1") return FontType::Type1;
  if (subtype == "MMType1") return FontType::MMType1;
  if (subtype == "TrueType") return FontType::TrueType;
  if (subtype == "Type3") return FontType::Type3;
  if (subtype == "Type0") return FontType::Type0;
  if (subtype == "CIDFontType0") return FontType::CIDFontType0;
  if (subtype == "CIDFontType2") return FontType::CIDFontType2;
  return FontType::Unknown;
}

std::string FontBaseName(QPDFObjectHandle font) { return NameOf(Get(font, "/BaseFont")); }

// Any font other than Type0 comes back unchanged, so callers need not ask first whether the font
// is composite. Only the first array entry is used. A Type0 font without a usable descendant gives
// null, which the later Get calls turn into further nulls and so into defaults.
QPDFObjectHandle FontDescendant(QPDFObjectHandle font) {
  if (FontTypeOf(font) != FontType::Type0) return font;
  try {
    QPDFObjectHandle descendants = Get(font, "/DescendantFonts");
    if (descendants.isArray() && descendants.getArrayNItems() > 0) {
      QPDFObjectHandle first = descendants.getArrayItem(0);
      if (first.isDictionary()) return first;
    }
  } catch (const std::exception&) {
  }
  return QPDFObjectHandle::newNull();
}

QPDFObjectHandle FontDescriptor(QPDFObjectHandle font) {
  QPDFObjectHandle descriptor = Get(FontDescendant(font), "/FontDescriptor");
  return descriptor.isDictionary() ? descriptor : QPDFObjectHandle::newNull();
}

bool FontIsMultiByte(QPDFObjectHandle font) { return FontTypeOf(font) == FontType::Type0; }

// The key order decides when a descriptor has several programs: the first one that is a stream
// wins. Without a descriptor every lookup yields null, and so does the result.
QPDFObjectHandle FontProgramStream(QPDFObjectHandle font) {
  QPDFObjectHandle descriptor = FontDescriptor(font);
  for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
    QPDFObjectHandle program = Get(descriptor, key);
    if (program.isStream()) return program;
  }
  return QPDFObjectHandle::newNull();
}

bool FontIsEmbedded(QPDFObjectHandle font) { return FontProgramStream(font).isStream(); }

namespace {

// Clamping comes before the conversion because a double outside the int range has no defined
// result when cast: 1e12 becomes 2147483647. Infinities and NaN become 0.
int Rounded(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

std::int16_t ClampWidth(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

// A descriptor settles everything: keys it lacks stay at their defaults and are not filled in from
// the standard font tables. Those tables serve only fonts without a descriptor, and
// from_descriptor is set only in the first case.
FontMetrics ReadFontMetrics(QPDFObjectHandle font) {
  FontMetrics m;
  QPDFObjectHandle d = FontDescriptor(font);
  if (d.isDictionary()) {
    m.from_descriptor = true;
    // The step through a signed 64-bit integer lets a negative number wrap to its 32-bit pattern,
    // so -1 becomes 0xFFFFFFFF; casting a negative double straight to unsigned is undefined.
    m.flags = static_cast<std::uint32_t>(static_cast<std::int64_t>(NumberOr(Get(d, "/Flags"), 0)));
    double box[4];
    // NumberArray may have filled part of box before it fails, so the values are copied only when
    // all four were numbers.
    if (internal::NumberArray(Get(d, "/FontBBox"), box, 4))
      for (int i = 0; i < 4; ++i) m.bbox[i] = Rounded(box[i]);
    m.missing_width = Rounded(NumberOr(Get(d, "/MissingWidth"), 0));
    m.stem_v = Rounded(NumberOr(Get(d, "/StemV"), 0));
    m.stem_h = Rounded(NumberOr(Get(d, "/StemH"), 0));
    m.cap_height = Rounded(NumberOr(Get(d, "/CapHeight"), 0));
    m.x_height = Rounded(NumberOr(Get(d, "/XHeight"), 0));
    m.ascent = Rounded(NumberOr(Get(d, "/Ascent"), 0));
    m.descent = Rounded(NumberOr(Get(d, "/Descent"), 0));
    m.leading = Rounded(NumberOr(Get(d, "/Leading"), 0));
    m.max_width = Rounded(NumberOr(Get(d, "/MaxWidth"), 0));
    m.avg_width = Rounded(NumberOr(Get(d, "/AvgWidth"), 0));
    m.italic_angle = NumberOr(Get(d, "/ItalicAngle"), 0);
    m.font_weight = Rounded(NumberOr(Get(d, "/FontWeight"), 0));
    m.font_stretch = NameOf(Get(d, "/FontStretch"));
    QPDFObjectHandle panose = Get(Get(d, "/Style"), "/Panose");
    try {
      if (panose.isString()) {
        const std::string bytes = panose.getStringValue();
        // The ten bytes kept start at offset 2, so a string under 12 bytes is ignored whole
        // instead of being read past its end.
        if (bytes.size() >= 12)
          for (int i = 0; i < 10; ++i) m.panose[i] = static_cast<std::uint8_t>(bytes[2 + i]);
      }
    } catch (const std::exception&) {
    }
    return m;
  }
  if (const StandardFontHeader* h = StandardFontHeaderMetrics(StandardFontIndex(FontBaseName(font)))) {
    m.flags = static_cast<std::uint32_t>(h->flags);
    for (int i = 0; i < 4; ++i) m.bbox[i] = h->bbox[i];
    m.cap_height = h->cap_height;
    m.x_height = h->x_height;
    m.ascent = h->ascent;
    m.descent = h->descent;
    m.stem_v = h->stem_v;
    m.stem_h = h->stem_h;
    m.italic_angle = h->italic_angle;
    m.font_weight = h->font_weight;
  }
  return m;
}

// The default makes 1000 glyph units one text unit. Only Type3 fonts may replace it, and only with
// six valid numbers.
std::array<double, 6> FontMatrix(QPDFObjectHandle font) {
  std::array<double, 6> matrix{0.001, 0, 0, 0.001, 0, 0};
  if (FontTypeOf(font) == FontType::Type3) {
    double values[6];
    if (internal::NumberArray(Get(font, "/FontMatrix"), values, 6)) std::copy(values, values + 6, matrix.begin());
  }
  return matrix;
}

// Gives widths by character code in thousandths of text space. Each code starts with the missing
// width and is then overwritten from /Widths or, when that array is absent, from the standard
// font's table. Type0 fonts get zeros, since their widths go by CID; see CidWidths.
std::array<std::int16_t, 256> SimpleFontWidths(QPDFObjectHandle font) {
  std::array<std::int16_t, 256> widths{};
  const FontType type = FontTypeOf(font);
  if (type == FontType::Type0) return widths;
  const double missing = NumberOr(Get(FontDescriptor(font), "/MissingWidth"), 0);
  // Type3 widths are in the font's own glyph space. With a matrix starting 0.01 the scale is 10,
  // so a width of 50 becomes 500.
  const double scale = type == FontType::Type3 ? FontMatrix(font)[0] * 1000.0 : 1.0;
  widths.fill(ClampWidth(missing * scale));

  QPDFObjectHandle array = Get(font, "/Widths");
  if (array.isArray()) {
    const double first = NumberOr(Get(font, "/FirstChar"), 0);
    try {
      const int count = array.getArrayNItems();
      for (int i = 0; i < count; ++i) {
        // Kept as a double so that a huge /FirstChar cannot overflow an int. With /FirstChar 250
        // and ten entries, the first six fill codes 250 to 255 and the rest are skipped.
        const double code = first + i;
        if (code < 0 || code > 255) continue;
        QPDFObjectHandle w = array.getArrayItem(i);
        if (w.isNumber()) widths[static_cast<int>(code)] = ClampWidth(w.getNumericValue() * scale);
      }
    } catch (const std::exception&) {
    }
    // An existing /Widths array is final, even if it is empty or reading it stopped halfway.
    return widths;
  }
  const int standard = StandardFontIndex(FontBaseName(font));
  // Standard widths are looked up by glyph name, so the encoding, with its /Differences, has to be
  // resolved first. Codes without a name or a known width keep the missing width.
  if (standard >= 0 && type != FontType::Type3) {
    const EncodingArray names = FontEncodingArray(font);
    for (int code = 0; code < 256; ++code) {
      if (names[code].empty()) continue;
      const int w = StandardGlyphWidth(standard, names[code]);
      if (w >= 0) widths[code] = static_cast<std::int16_t>(w);
    }
  }
  return widths;
}

// Flattens the two forms of /W into ranges: [10 [500 600] 20 30 700] gives CIDs 10 to 11 with two
// widths and 20 to 30 sharing the width 700. The first element that fits neither form ends the
// reading, and the ranges found so far are kept.
CidWidths::CidWidths(QPDFObjectHandle font) {
  QPDFObjectHandle cid_font = FontDescendant(font);
  default_width_ = Rounded(NumberOr(Get(cid_font, "/DW"), 1000));
  QPDFObjectHandle w = Get(cid_font, "/W");
  try {
    if (!w.isArray()) return;
    const int n = w.getArrayNItems();
    for (int i = 0; i + 1 < n;) {
      QPDFObjectHandle a = w.getArrayItem(i), b = w.getArrayItem(i + 1);
      if (!a.isNumber()) break;
      const double first = a.getNumericValue();
      if (first < 0 || first > 4294967295.0) break;
      if (b.isArray()) {
        Range r{static_cast<std::uint32_t>(first), 0, {}};
        const int m = b.getArrayNItems();
        for (int j = 0; j < m; ++j) r.widths.push_back(Rounded(NumberOr(b.getArrayItem(j), 0)));
        // An empty list makes no range, as size() - 1 would wrap around; its two elements are
        // still consumed.
        if (!r.widths.empty()) {
          r.last = r.first + static_cast<std::uint32_t>(r.widths.size() - 1);
          ranges_.push_back(std::move(r));
        }
        i += 2;
      } else if (i + 2 < n && b.isNumber() && w.getArrayItem(i + 2).isNumber()) {
        const double last = b.getNumericValue();
        // A reversed range is dropped, but its three elements are passed over so that the next
        // entry is still read from its start.
        if (last >= first && last <= 4294967295.0)
          ranges_.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last),
                             {Rounded(w.getArrayItem(i + 2).getNumericValue())}});
        i += 3;
      } else {
        break;
      }
    }
  } catch (const std::exception&) {
  }
  // Width searches by first CID and needs this order.
  std::stable_sort(ranges_.begin(), ranges_.end(), [](const Range& x, const Range& y) { return x.first < y.first; });
}

// Finds the last range starting at or before the CID, then walks back, because ranges may overlap.
// With 1 to 100 and 50 to 60, CID 70 misses the second range and is found in the first.
int CidWidths::Width(std::uint32_t cid) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), cid,
                             [](std::uint32_t c, const Range& r) { return c < r.first; });
  while (it != ranges_.begin()) {
    --it;
    // A single width serves the whole range; otherwise there is one width per CID, indexed by its
    // distance from the start.
    if (cid <= it->last) return it->widths.size() == 1 ? it->widths[0] : it->widths[cid - it->first];
  }
  return default_width_;
}

// The stream holds big-endian byte pairs indexed by CID: bytes 00 05 at offset 6 map CID 3 to
// glyph 5. An empty result means there is no usable table, which FontText reads as glyph number
// equal to CID. Data of odd length is refused whole.
std::vector<std::uint32_t> CidToGidMap(QPDFObjectHandle font, std::size_t max_bytes) {
  std::vector<std::uint32_t> map;
  std::string bytes;
  if (!internal::DecodedStream(Get(FontDescendant(font), "/CIDToGIDMap"), &bytes, max_bytes)) return map;
  if (bytes.empty() || bytes.size() % 2) return map;
  map.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    map.push_back((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]));
  return map;
}

}  // namespace pdfl::resources
