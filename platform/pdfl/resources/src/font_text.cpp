/*
 * Cuts the bytes of shown strings into character codes and turns those codes into CIDs and UTF-16
 * text. The FontText constructor loads all tables from the font dictionary, and the const methods
 * then only read them. A code travels together with its byte length, from NextCode or SplitCodes
 * into CidForCode and ToUnicode, because CMap lookups depend on both. Text comes from the font's
 * own ToUnicode map if it has an answer, then from glyph names for simple fonts, or from the
 * encoding, the character collection or the embedded program for composite ones.
 */
#include "pdfl/resources/font_text.h"

#include <exception>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "object_access.h"
#include "pdfl/resources/font_dict.h"
#include "pdfl/resources/font_encoding.h"
#include "pdfl/resources/glyph_list.h"
#include "pdfl/resources/pdf_object.h"
#include "pdfl/resources/standard_fonts.h"

namespace pdfl::resources {

using internal::Get;
using internal::NameOf;

namespace {

// Returns null when the stream cannot be decoded. The callback lets the parser fetch predefined
// CMaps by name.
std::shared_ptr<const CMap> ParseStreamCMap(QPDFObjectHandle stream) {
  std::string text;
  if (!internal::DecodedStream(stream, &text)) return nullptr;
  return CMap::Parse(text, [](const std::string& name) { return CMap::LoadPredefined(name); });
}

// Encoding CMaps whose codes are Unicode themselves.
bool IsUnicodeCMapName(const std::string& name) {
  return name.find("-UCS2-") != std::string::npos || name.find("-UTF16-") != std::string::npos ||
         name == "Identity-UTF16-H" || name == "Identity-UTF16-V";
}

// Zero, which the tables use for no mapping, and values above 0x10FFFF add nothing. Larger code
// points become a surrogate pair: 0x1F600 leaves 0xF600 after the subtraction and gives 0xD83D
// 0xDE00.
void AppendCodePointIfValid(char32_t u, std::u16string* text) {
  if (u >= 0x10000 && u <= 0x10FFFF) {
    text->push_back(static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10)));
    text->push_back(static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF)));
  } else if (u != 0 && u < 0x10000) {
    text->push_back(static_cast<char16_t>(u));
  }
}

// GID -> the lowest Unicode value that the program's Unicode cmap maps to it.
std::vector<char32_t> GlyphUnicodes(const std::string& program) {
  std::vector<char32_t> table;
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return table;
  FT_Face face;
  if (!program.empty() && FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                                             static_cast<FT_Long>(program.size()), 0, &face) == 0) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 && face->num_glyphs > 0) {
      table.assign(static_cast<std::size_t>(face->num_glyphs), 0);
      FT_UInt gid = 0;
      // FreeType walks the charmap in ascending order and sets gid to 0 at the end, so keeping the
      // first code seen for a glyph keeps the lowest. Glyphs never reached stay 0.
      for (FT_ULong code = FT_Get_First_Char(face, &gid); gid != 0; code = FT_Get_Next_Char(face, code, &gid))
        if (gid < table.size() && table[gid] == 0) table[gid] = static_cast<char32_t>(code);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return table;
}

std::string StringOf(QPDFObjectHandle object) {
  try {
    if (object.isString()) return object.getStringValue();
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

// Simple fonts need only the encoding and return early, so the CMap and CID members keep their
// defaults for them.
FontText::FontText(const PdfObject& object) {
  QPDFObjectHandle font = object.handle;
  multi_byte_ = FontIsMultiByte(font);
  QPDFObjectHandle to_unicode = Get(font, "/ToUnicode");
  if (to_unicode.isStream()) {
    to_unicode_ = ParseStreamCMap(to_unicode);
  } else if (to_unicode.isName()) {
    to_unicode_ = CMap::LoadPredefined(NameOf(to_unicode));
  }

  if (!multi_byte_) {
    encoding_ = FontEncodingArray(font);
    zapf_dingbats_ = StandardFontIndex(FontBaseName(font)) == 13;
    return;
  }
  QPDFObjectHandle encoding = Get(font, "/Encoding");
  std::string cmap_name;
  if (encoding.isName()) {
    cmap_name = NameOf(encoding);
    encoding_cmap_ = CMap::LoadPredefined(cmap_name);
  } else if (encoding.isStream()) {
    encoding_cmap_ = ParseStreamCMap(encoding);
    // An embedded CMap is recognised as Unicode by the name it declares, just like a predefined
    // one.
    if (encoding_cmap_) cmap_name = encoding_cmap_->name();
  }
  unicode_encoding_ = IsUnicodeCMapName(cmap_name);

  QPDFObjectHandle info = Get(FontDescendant(font), "/CIDSystemInfo");
  const std::string registry = StringOf(Get(info, "/Registry"));
  const std::string ordering = StringOf(Get(info, "/Ordering"));
  if (!registry.empty() && !ordering.empty()) collection_ = registry + "-" + ordering;
  // Adobe-Identity says nothing about which characters its CIDs mean, so there is no table to load
  // for it.
  if (collection_ != "Adobe-Identity" && !collection_.empty()) cid_to_unicode_ = LoadCidToUnicode(collection_);

  QPDFObjectHandle descendant = FontDescendant(font);
  // The fallback decodes the whole font program and walks its charmap, so it runs only when the
  // collection gives no table. It suits only CIDFontType2, whose CIDs lead to glyph numbers
  // through CIDToGIDMap; both tables are needed for that path.
  if ((!cid_to_unicode_ || cid_to_unicode_->empty()) && FontTypeOf(descendant) == FontType::CIDFontType2) {
    std::string program;
    if (internal::DecodedStream(Get(FontDescriptor(font), "/FontFile2"), &program)) {
      gid_to_unicode_ = GlyphUnicodes(program);
      cid_to_gid_ = CidToGidMap(font);
    }
  }
}

// Returns how many bytes the code took, which is 0 only for empty input in the branches decided
// here. SplitCodes relies on a result between 1 and size: 0 would keep it looping forever, and
// more would wrap its count of bytes left.
std::size_t FontText::NextCode(const std::uint8_t* bytes, std::size_t size, std::uint32_t* code) const {
  if (size == 0) {
    *code = 0;
    return 0;
  }
  if (!multi_byte_) {
    *code = bytes[0];
    return 1;
  }
  // A CMap without codespace ranges cannot tell how long a code is, so it is passed over here,
  // though CidForCode still uses it for the lookup.
  if (encoding_cmap_ && encoding_cmap_->has_codespace()) return encoding_cmap_->NextCode(bytes, size, code);
  // Without a usable encoding CMap, two-byte codes as in Identity-H.
  const std::size_t length = size >= 2 ? 2 : 1;
  *code = length == 2 ? (static_cast<std::uint32_t>(bytes[0]) << 8) | bytes[1] : bytes[0];
  return length;
}

std::vector<std::pair<std::uint32_t, std::size_t>> FontText::SplitCodes(const std::string& bytes) const {
  std::vector<std::pair<std::uint32_t, std::size_t>> codes;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    std::uint32_t code;
    const std::size_t n = NextCode(p, left, &code);
    codes.emplace_back(code, n);
    p += n;
    left -= n;
  }
  return codes;
}

std::uint32_t FontText::CidForCode(std::uint32_t code, std::size_t length) const {
  if (!multi_byte_) return code;
  if (encoding_cmap_) return encoding_cmap_->LookupCid(code, length);
  // Matches the two-byte fallback in NextCode: codes are CIDs as they stand, and an odd byte left
  // at the end of a string becomes CID 0.
  return length == 2 ? code : 0;
}

std::u16string FontText::ToUnicode(std::uint32_t code, std::size_t length) const {
  std::u16string text;
  if (to_unicode_) {
    // An entry that maps to empty text counts as no answer, so the search goes on.
    if (to_unicode_->LookupUnicode(code, length, &text) && !text.empty()) return text;
    // Producers often write ToUnicode codes wider than the font's codes
    // (<0041> for a one-byte font); readers match such entries by value.
    for (std::size_t other = 1; other <= 4; ++other) {
      // Skips the length already tried and those too short for the value: 0x1234 is not tried as
      // one byte. The test for other < 4 also avoids a shift by 32 bits, which is undefined for
      // this type.
      if (other == length || (other < 4 && (code >> (8 * other)) != 0)) continue;
      if (to_unicode_->LookupUnicode(code, other, &text) && !text.empty()) return text;
    }
  }
  // Failed lookups may have written to text, and the steps below append to it.
  text.clear();
  if (!multi_byte_) {
    if (code < 256 && !encoding_[code].empty()) text = GlyphNameToUnicode(encoding_[code], zapf_dingbats_);
    return text;
  }
  if (unicode_encoding_) {
    // The code is already UTF-16: two bytes are one unit, and four bytes are a surrogate pair with
    // the high unit first, so 0xD83DDE00 gives 0xD83D 0xDE00. Other lengths give no text.
    if (length == 2) text.push_back(static_cast<char16_t>(code));
    if (length == 4) {
      text.push_back(static_cast<char16_t>(code >> 16));
      text.push_back(static_cast<char16_t>(code & 0xFFFF));
    }
    return text;
  }
  const std::uint32_t cid = CidForCode(code, length);
  // A CID inside the collection's table ends the search even when its entry is 0; the embedded
  // program is then not consulted.
  if (cid_to_unicode_ && cid < cid_to_unicode_->size()) {
    AppendCodePointIfValid((*cid_to_unicode_)[cid], &text);
  } else if (!gid_to_unicode_.empty()) {
    // Without a CIDToGIDMap table the CID is the glyph number; with one, CIDs beyond its end fall
    // to glyph 0.
    const std::uint32_t gid = cid_to_gid_.empty() ? cid : cid < cid_to_gid_.size() ? cid_to_gid_[cid] : 0;
    if (gid < gid_to_unicode_.size()) AppendCodePointIfValid(gid_to_unicode_[gid], &text);
  }
  return text;
}

}  // namespace pdfl::resources
