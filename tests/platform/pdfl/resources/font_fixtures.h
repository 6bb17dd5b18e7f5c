// Font dictionaries for the tests, built in memory with qpdf.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>
#include <vector>

#include "pdfl/resources/pdf_object.h"

namespace pdfl::resources::test {

// Builds the qpdf objects the tests work on. Streams belong to pdf_, so the fixture has to outlive
// the handles it gives out.
class FontFixtures {
 public:
  // The QPDF object needs a document before streams or indirect objects can be added to it.
  FontFixtures() { pdf_.emptyPDF(); }

  // The text is parsed without a document, so it must be self-contained: a reference such as 5 0 R
  // has nothing to resolve against.
  QPDFObjectHandle Dict(const std::string& text) { return QPDFObjectHandle::parse(text); }

  QPDFObjectHandle Stream(const std::string& data, const std::string& dict = "<< >>") {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf_, data);
    QPDFObjectHandle extra = QPDFObjectHandle::parse(dict);
    // Keys are merged one by one instead of replacing the whole dictionary, which would lose the
    // entries qpdf made for the data.
    for (const std::string& key : extra.getKeys()) stream.getDict().replaceKey(key, extra.getKey(key));
    return stream;
  }

  QPDF& pdf() { return pdf_; }

 private:
  QPDF pdf_;
};

// A minimal Type 1 font program whose built-in encoding puts `names` at
// `codes`; each glyph is an empty 500-unit advance.
inline std::string MakeType1Program(const std::vector<std::pair<int, std::string>>& encoding) {
  // Type 1 encryption, used with key 4330 for charstrings and 55665 for the private part. Each
  // cipher byte feeds the next key: a first 0 under 4330 gives 4330 >> 8 = 16, the key becomes
  // 48945, and a second 0 gives 191.
  auto encrypt = [](const std::vector<std::uint8_t>& plain, std::uint16_t r) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t p : plain) {
      const std::uint8_t c = static_cast<std::uint8_t>(p ^ (r >> 8));
      r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
      out.push_back(c);
    }
    return out;
  };
  // lenIV bytes, then "0 500 hsbw endchar".
  const std::vector<std::uint8_t> charstring = encrypt({0, 0, 0, 0, 139, 248, 136, 13, 14}, 4330);
  std::vector<std::string> glyphs = {".notdef"};
  for (const auto& e : encoding) glyphs.push_back(e.second);

  std::string priv =
      "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
      "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n/lenIV 4 def\n"
      "/BlueValues [] def\n/MinFeature {16 16} def\n/password 5839 def\n"
      "2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
  // The 9 is the charstring's length, four lead bytes and five of code, and must change with it.
  for (const std::string& g : glyphs)
    priv += "/" + g + " 9 RD " + std::string(charstring.begin(), charstring.end()) + " ND\n";
  priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  // Four lead bytes that a reader throws away after decrypting.
  std::vector<std::uint8_t> plain = {0, 0, 0, 0};
  plain.insert(plain.end(), priv.begin(), priv.end());
  const std::vector<std::uint8_t> cipher = encrypt(plain, 55665);

  std::string font =
      "%!PS-AdobeFont-1.0: TestFont 001.000\n11 dict begin\n/FontName /TestFont def\n"
      "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
  for (const auto& e : encoding) font += "dup " + std::to_string(e.first) + " /" + e.second + " put\n";
  font += "readonly def\n/PaintType 0 def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
          "/FontBBox {0 0 500 700} readonly def\ncurrentdict end\ncurrentfile eexec\n";
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    font += kHex[cipher[i] >> 4];
    font += kHex[cipher[i] & 15];
    if (i % 32 == 31) font += '\n';
  }
  font += "\n";
  // The format ends with 512 zeros, here 8 lines of 64, and a cleartomark that pairs with the mark
  // in the encrypted part.
  for (int i = 0; i < 8; ++i) font += std::string(64, '0') + "\n";
  font += "cleartomark\n";
  return font;
}

}  // namespace pdfl::resources::test
