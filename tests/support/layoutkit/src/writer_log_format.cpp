/*
 * Converts writer arguments and format records to log text and back. Each record type has one
 * Visit function that lists its fields; run with an Encoder it writes name=value pairs, and run
 * with a Decoder it looks the same names up in a field map, so both directions share one list.
 * Reading a line starts with Tokenize, which keeps quotes and escapes in place for DecodeText to
 * resolve later. Decoded strings and byte blocks that a record merely points to live in a
 * DecodedStore, which must outlive the record.
 */
#include "writer_log_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_codec.h"

namespace layoutkit::internal {

namespace {

// With escapeHigh, bytes from 0x80 up become \xHH as well, which leaves the result pure ASCII.
std::string Quote(const std::string& bytes, bool escapeHigh) {
  std::string out = "\"";
  // Unsigned, so that high bytes compare as 0x80 and above and print as two hex digits where plain
  // char is signed.
  for (unsigned char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F || (escapeHigh && c >= 0x80)) {
          // An escape has exactly two digits, so a digit that follows in the text stays separate:
          // byte 1 and then the letter a give \x01a.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string Colour(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(c));
  return buf;
}

// Walks the fields of a record in order; the encoder and the decoder are the
// two visitors.
struct Encoder {
  // The opening brace, each field and the closing brace are set apart by spaces, so that Tokenize
  // returns them as separate tokens.
  std::string out = "{";
  void Field(const char* name, const std::string& value) {
    out += " ";
    out += name;
    out += "=";
    out += value;
  }
  void Int(const char* n, int& v) { Field(n, std::to_string(v)); }
  void Bool(const char* n, bool& v) { Field(n, v ? "1" : "0"); }
  // The qualified name is needed because this member hides the free function of the same name.
  void Colour(const char* n, COLORREF& v) { Field(n, internal::Colour(v)); }
  void FixedText(const char* n, char* text, size_t size) {
    // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
    // not read past its end.
    Field(n, Quote(std::string(text, strnlen(text, size)), true));
  }
  void Link(const char* n, const char*& v) { Field(n, EncodeText8(v)); }
  void Bytes(const char* n, std::uint8_t* b, int count) { Field(n, EncodeBytes(b, count)); }
  void Data(const char* n, const void*& data, int& length) {
    Field(n, data ? EncodeBytes(data, length) : "null");
  }
  std::string Done() { return out + " }"; }
};

// Reads fields by name from the map. A missing or malformed field clears ok but the walk goes on,
// so the caller must look at ok before using the record.
struct Decoder {
  const FieldMap& m;
  DecodedStore* store;
  bool ok = true;
  const std::string* Get(const char* n) {
    auto it = m.find(n);
    if (it == m.end()) {
      ok = false;
      return nullptr;
    }
    return &it->second;
  }
  void Int(const char* n, int& v) {
    if (const std::string* s = Get(n)) v = static_cast<int>(std::strtol(s->c_str(), nullptr, 10));
  }
  void Bool(const char* n, bool& v) {
    if (const std::string* s = Get(n)) v = *s == "1";
  }
  void Colour(const char* n, COLORREF& v) {
    // Base 0 accepts the 0x prefix the encoder writes, and the unsigned conversion takes values
    // with the top bit set.
    if (const std::string* s = Get(n)) v = static_cast<COLORREF>(std::strtoul(s->c_str(), nullptr, 0));
  }
  void FixedText(const char* n, char* text, size_t size) {
    const std::string* s = Get(n);
    std::optional<std::string> t;
    // Null is refused because the field is an array and not a pointer. The text must be shorter
    // than the array, which leaves room for the terminating zero: an array of 32 takes at most 31
    // bytes.
    if (!s || !DecodeText(*s, &t) || !t || t->size() >= size) {
      ok = false;
      return;
    }
    // Clearing the whole array first supplies the terminator and gives the unused tail a fixed
    // content.
    std::memset(text, 0, size);
    std::memcpy(text, t->data(), t->size());
  }
  void Link(const char* n, const char*& v) {
    const std::string* s = Get(n);
    std::optional<std::string> t;
    if (!s || !DecodeText(*s, &t)) {
      ok = false;
      return;
    }
    // Without a store nothing could own the text, so the link becomes null.
    v = store ? store->Keep(std::move(t)) : nullptr;
  }
  void Bytes(const char* n, std::uint8_t* b, int count) {
    const std::string* s = Get(n);
    std::vector<std::uint8_t> bytes;
    // The array has a fixed length, so a shorter or longer block fails and is not padded or cut.
    if (!s || !DecodeBytes(*s, &bytes) || static_cast<int>(bytes.size()) != count) {
      ok = false;
      return;
    }
    std::memcpy(b, bytes.data(), bytes.size());
  }
  void Data(const char* n, const void*& data, int& length) {
    const std::string* s = Get(n);
    if (!s) return;
    // The length is left as it was read from its own field, so a null block keeps its logged
    // length.
    if (*s == "null") {
      data = nullptr;
      return;
    }
    std::vector<std::uint8_t> bytes;
    if (!DecodeBytes(*s, &bytes) || !store) {
      ok = false;
      return;
    }
    // The block itself decides the length: dataLength=3 with data=0102 ends up as 2.
    length = static_cast<int>(bytes.size());
    data = store->Keep(std::move(bytes));
  }
};

// The order of these calls is the order of fields in the log, so moving one changes the recorded
// text. Reading goes by name, and a field added here becomes required in existing logs. The same
// holds for the other Visit functions.
template <typename V>
void Visit(V& v, MSWordCharFormat& f) {
  v.Int("size", f.size);
  v.FixedText("fontName", f.fontName, sizeof f.fontName);
  v.Bytes("panose", f.panose, 10);
  v.Int("family", f.family);
  v.Bytes("fontSignature", f.fontSignature, 24);
  v.Int("bold", f.bold);
  v.Int("italic", f.italic);
  v.Int("underline", f.underline);
  v.Int("strike", f.strike);
  v.Int("smallCaps", f.smallCaps);
  v.Int("allCaps", f.allCaps);
  v.Int("shadow", f.shadow);
  v.Int("subscript", f.subscript);
  v.Int("superscript", f.superscript);
  v.Colour("shadowColor", f.shadowColor);
  v.Int("shadowOffsetX", f.shadowOffsetX);
  v.Int("shadowOffsetY", f.shadowOffsetY);
  v.Int("baselineShift", f.baselineShift);
  v.Int("spacing", f.spacing);
  v.Int("horizontalScale", f.horizontalScale);
  v.Bool("fixedPitch", f.fixedPitch);
  v.Colour("color", f.color);
  v.Link("link", f.link);
  v.Int("spaceWidth", f.spaceWidth);
}

template <typename V>
void Visit(V& v, MSWordParagraphFormat& f) {
  v.Int("left", f.left);
  v.Int("top", f.top);
  v.Int("right", f.right);
  v.Int("bottom", f.bottom);
  v.Int("firstIndent", f.firstIndent);
  v.Int("leftIndent", f.leftIndent);
  v.Int("rightIndent", f.rightIndent);
  v.Int("spaceBefore", f.spaceBefore);
  v.Int("spaceAfter", f.spaceAfter);
  v.Int("lineSpacing", f.lineSpacing);
  v.Int("lineSpacingBase", f.lineSpacingBase);
  v.Int("direction", f.direction);
  v.Int("alignment", f.alignment);
}

template <typename V>
void Visit(V& v, MSWordTextBox& b) {
  v.Int("left", b.left);
  v.Int("top", b.top);
  v.Int("right", b.right);
  v.Int("bottom", b.bottom);
  v.Int("innerLeft", b.innerLeft);
  v.Int("innerTop", b.innerTop);
  v.Int("innerRight", b.innerRight);
  v.Int("innerBottom", b.innerBottom);
  v.Int("insetLeft", b.insetLeft);
  v.Int("insetTop", b.insetTop);
  v.Int("insetRight", b.insetRight);
  v.Int("insetBottom", b.insetBottom);
  v.Int("id", b.id);
  v.Bool("lineOn", b.lineOn);
  v.Colour("lineColor", b.lineColor);
  v.Int("lineWidth", b.lineWidth);
  v.Bool("fillOn", b.fillOn);
  v.Colour("fillColor", b.fillColor);
  v.Bool("shadowOn", b.shadowOn);
  v.Colour("shadowColor", b.shadowColor);
  v.Int("shadowOffsetX", b.shadowOffsetX);
  v.Int("shadowOffsetY", b.shadowOffsetY);
  v.Int("textAlignment", b.textAlignment);
  v.Bool("fitToText", b.fitToText);
}

template <typename V>
void Visit(V& v, MSWordPicture& p) {
  v.Int("left", p.left);
  v.Int("top", p.top);
  v.Int("right", p.right);
  v.Int("bottom", p.bottom);
  v.Int("pixelWidth", p.pixelWidth);
  v.Int("pixelHeight", p.pixelHeight);
  v.Int("format", p.format);
  // Has to come before data, because decoding the block overwrites this length with the real byte
  // count.
  v.Int("dataLength", p.dataLength);
  v.Data("data", p.data, p.dataLength);
  v.Int("flipHorizontal", p.flipHorizontal);
  v.Int("flipVertical", p.flipVertical);
  v.Int("rotation", p.rotation);
  v.Colour("transparentColor", p.transparentColor);
  v.Int("zOrder", p.zOrder);
  v.Bool("inFront", p.inFront);
  v.Bool("anchoredToFrame", p.anchoredToFrame);
  v.Int("frameTop", p.frameTop);
  v.Int("behindDocument", p.behindDocument);
}

template <typename V>
void Visit(V& v, MSWordTableCell& c) {
  // The order matches the indexes of the border arrays: 0 is left, 1 top, 2 right and 3 bottom.
  static const char* const kSides[4] = {"Left", "Top", "Right", "Bottom"};
  v.Int("left", c.left);
  v.Int("right", c.right);
  v.Colour("backgroundColor", c.backgroundColor);
  for (int i = 0; i < 4; ++i) {
    const std::string side = kSides[i];
    // Side 0 gives borderLeft, borderLeftWidth and borderLeftColor. The names are temporaries that
    // last until the call returns, so a visitor must not keep the pointer.
    v.Bool(("border" + side).c_str(), c.borderPresent[i]);
    v.Int(("border" + side + "Width").c_str(), c.borderWidth[i]);
    v.Colour(("border" + side + "Color").c_str(), c.borderColor[i]);
  }
  v.Int("rowSpan", c.rowSpan);
  v.Int("colSpan", c.colSpan);
  v.Bool("continuesMerge", c.continuesMerge);
}

// Takes a copy because Visit needs references it could write through, while the callers hold const
// records.
template <typename Record>
std::string Encode(Record r) {
  Encoder e;
  Visit(e, r);
  return e.Done();
}

// Fills a local record and copies it out only if each field was read, so a failure leaves the
// caller's record untouched.
template <typename Record>
bool Decode(const FieldMap& m, DecodedStore* store, Record* out) {
  Decoder d{m, store};
  Record r;
  Visit(d, r);
  if (d.ok) *out = r;
  return d.ok;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Characters beyond ASCII stay as plain UTF-8. Null gives the bare word null, while a text that
// reads null is written in quotes.
std::string EncodeText16(const char16_t* text) {
  return text ? Quote(platform::Utf16ToUtf8(text), false) : "null";
}

std::string EncodeText8(const char* text) { return text ? Quote(text, true) : "null"; }

std::string EncodeBytes(const void* bytes, int count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  for (int i = 0; i < count; ++i) {
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  // An empty block needs a visible mark, or the token would vanish between two spaces.
  return out.empty() ? "-" : out;
}

std::string EncodeCharFormat(const MSWordCharFormat& f) { return Encode(f); }
std::string EncodeParagraphFormat(const MSWordParagraphFormat& f) { return Encode(f); }
std::string EncodeTextBox(const MSWordTextBox& b) { return Encode(b); }
std::string EncodePicture(const MSWordPicture& p) { return Encode(p); }
std::string EncodeTableCell(const MSWordTableCell& c) { return Encode(c); }

bool DecodeCharFormat(const FieldMap& m, DecodedStore* s, MSWordCharFormat* out) {
  return Decode(m, s, out);
}
// Paragraphs, text boxes and table cells have no link or data field, so they are decoded without a
// store.
bool DecodeParagraphFormat(const FieldMap& m, MSWordParagraphFormat* out) {
  return Decode(m, nullptr, out);
}
bool DecodeTextBox(const FieldMap& m, MSWordTextBox* out) { return Decode(m, nullptr, out); }
bool DecodePicture(const FieldMap& m, DecodedStore* s, MSWordPicture* out) {
  return Decode(m, s, out);
}
bool DecodeTableCell(const FieldMap& m, MSWordTableCell* out) { return Decode(m, nullptr, out); }

// Splits on spaces outside quotes, so fontName="Fixture Sans" stays one token. Repeated spaces
// give no empty tokens. A blank line and an unterminated text both return an empty list; the error
// text tells them apart.
std::vector<std::string> Tokenize(const std::string& line, std::string* error) {
  std::vector<std::string> tokens;
  std::string cur;
  bool inQuote = false, have = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuote) {
      cur += c;
      // Copies the escaped character along with its backslash, so that an escaped quote does not
      // end the text.
      if (c == '\\' && i + 1 < line.size()) {
        cur += line[++i];
      } else if (c == '"') {
        inQuote = false;
      }
    } else if (c == ' ') {
      if (have) tokens.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
      if (c == '"') inQuote = true;
    }
  }
  if (inQuote) {
    if (error) *error = "unterminated text";
    return {};
  }
  if (have) tokens.push_back(cur);
  return tokens;
}

// Null is a successful result with an empty optional, distinct from "", which gives an empty
// string. On false, out is left as it was.
bool DecodeText(const std::string& token, std::optional<std::string>* out) {
  if (token == "null") {
    *out = std::nullopt;
    return true;
  }
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
  std::string text;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    char c = token[i];
    if (c != '\\') {
      text += c;
      continue;
    }
    // The escaped character must stand before the closing quote; a token whose last quote is
    // itself escaped is refused.
    if (i + 2 >= token.size()) return false;
    c = token[++i];
    switch (c) {
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'x': {
        // Both digits must also stand before the closing quote. In "\x41" the x is at index 2 of 6
        // characters, so the test passes and the result is A.
        if (i + 3 >= token.size()) return false;
        const int hi = HexValue(token[i + 1]), lo = HexValue(token[i + 2]);
        if (hi < 0 || lo < 0) return false;
        text += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      // Covers the escaped quote and backslash, and takes other escaped characters literally.
      default: text += c;
    }
  }
  *out = std::move(text);
  return true;
}

// The reverse of EncodeBytes: 0aff gives the bytes 10 and 255. Earlier content of out is dropped
// first, and after a false return it may hold the bytes read so far.
bool DecodeBytes(const std::string& token, std::vector<std::uint8_t>* out) {
  out->clear();
  if (token == "-") return true;
  if (token.size() % 2 != 0) return false;
  for (size_t i = 0; i < token.size(); i += 2) {
    const int hi = HexValue(token[i]), lo = HexValue(token[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

// The store owns the text, and the returned pointer must not be used after the store is gone. Null
// passes through without adding an entry.
const char* DecodedStore::Keep(std::optional<std::string> text) {
  if (!text) return nullptr;
  texts.push_back(std::move(*text));
  return texts.back().c_str();
}

const void* DecodedStore::Keep(std::vector<std::uint8_t> bytes) {
  blocks.push_back(std::move(bytes));
  return blocks.back().data();
}

}  // namespace layoutkit::internal
