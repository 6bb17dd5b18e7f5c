// Decoding a font's strings: splitting bytes into character codes, codes
// into CIDs, and codes into Unicode text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdfl/resources/base_encodings.h"
#include "pdfl/resources/cmap.h"

namespace pdfl::resources {

struct PdfObject;

class FontText {
 public:
  // Reads what decoding needs once: the ToUnicode CMap, the encoding array
  // (simple fonts), the encoding CMap and the character collection (Type0).
  // Never fails: missing or broken parts only leave codes without text.
  explicit FontText(const PdfObject& font);

  bool multi_byte() const { return multi_byte_; }

  // Reads the next code at `bytes` (one byte for simple fonts; the encoding
  // CMap's code-space ranges for Type0 fonts). Returns the bytes taken
  // (0 only when size is 0).
  std::size_t NextCode(const std::uint8_t* bytes, std::size_t size, std::uint32_t* code) const;

  // Splits a whole string into codes with their byte lengths.
  std::vector<std::pair<std::uint32_t, std::size_t>> SplitCodes(const std::string& bytes) const;

  // The CID of a code (Type0 fonts); the code itself for simple fonts.
  std::uint32_t CidForCode(std::uint32_t code, std::size_t length) const;

  // The Unicode text of one code: the ToUnicode CMap first (an entry of
  // the same value but another byte length counts too); for simple
  // fonts the glyph name of the encoding array through the glyph list;
  // for Type0 fonts the CID through the collection's CID-to-Unicode table,
  // or the code itself when the encoding CMap is a UCS-2/UTF-16 one, or,
  // for an Identity font with an embedded TrueType program, the glyph
  // (through /CIDToGIDMap) through the program's Unicode cmap.
  // Empty when nothing gives a value.
  std::u16string ToUnicode(std::uint32_t code, std::size_t length) const;

  const EncodingArray& encoding() const { return encoding_; }
  const CMap* to_unicode() const { return to_unicode_.get(); }
  const CMap* encoding_cmap() const { return encoding_cmap_.get(); }
  const std::string& collection() const { return collection_; }

 private:
  bool multi_byte_ = false;
  bool zapf_dingbats_ = false;     // glyph names read with the dingbats list
  bool unicode_encoding_ = false;  // encoding CMap codes are UTF-16 (e.g. UniJIS-UTF16-H)
  EncodingArray encoding_;
  std::shared_ptr<const CMap> to_unicode_;
  std::shared_ptr<const CMap> encoding_cmap_;
  std::string collection_;  // "Adobe-Japan1" etc.
  std::shared_ptr<const std::vector<char32_t>> cid_to_unicode_;
  std::vector<std::uint32_t> cid_to_gid_;  // empty: CID = GID
  std::vector<char32_t> gid_to_unicode_;   // from the embedded TrueType's cmap
};

}  // namespace pdfl::resources
