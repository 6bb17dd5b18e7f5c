/*
 * Converts between a root's text file and a list of key records. Parse reads line by line,
 * selecting a key at each bracketed path and giving it the value lines that follow; Serialize
 * writes the same layout in stored order. In memory a value is a type number with raw bytes.
 * FormatValueLine picks a readable form when ParseValueLine can restore the same bytes from it,
 * and hex otherwise. Lookups normalize the path and ignore ASCII case.
 */
#include "registry_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/registry.h"
#include "platform/text_codec.h"

namespace platform::internal {
namespace {

// Serialize writes this as the first line; Parse skips it and does not insist on it.
constexpr char kHeader[] = "Orvant registry file 1";

// Letters beyond A to Z are not folded, so they must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// The text of a REG_SZ value when its bytes are exactly one line of valid
// UTF-16 and a terminator; false when only the byte form keeps it intact.
bool StringValueText(const std::string& data, std::string& utf8) {
  // At least the 2-byte terminator must be there, which also makes the call to back() below valid.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  std::u16string units;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    units.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(data[i]) | (static_cast<unsigned char>(data[i + 1]) << 8)));
  }
  if (units.back() != 0) return false;
  units.pop_back();
  for (char16_t c : units) {
    // A line break would split the value over two lines of the file, and an inner zero marks data
    // that is more than one plain text.
    if (c == 0 || c == u'\n' || c == u'\r') return false;
  }
  utf8 = Utf16ToUtf8(units);
  return Utf8ToUtf16(utf8) == units;  // no lone surrogate was lost
}

// The reverse of StringValueText: it puts back the terminator that the readable form leaves out.
std::string StringValueData(std::string_view utf8) {
  std::string data;
  for (char16_t c : Utf8ToUtf16(utf8)) {
    data.push_back(static_cast<char>(c & 0xFF));
    data.push_back(static_cast<char>(c >> 8));
  }
  data.append(2, '\0');
  return data;
}

// Backslashes and quotes get a backslash in front, so C:\a is written as "C:\\a" and Unquote can
// find the real closing quote.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Reads a quoted text at `pos`; on success `pos` is just past its closing quote.
bool Unquote(std::string_view line, size_t& pos, std::string& text) {
  if (pos >= line.size() || line[pos] != '"') return false;
  text.clear();
  for (size_t i = pos + 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      // The character after a backslash is taken as it is, so an escaped quote does not end the
      // text.
      text.push_back(line[++i]);
    } else if (line[i] == '"') {
      pos = i + 1;
      return true;
    } else {
      text.push_back(line[i]);
    }
  }
  // Without a closing quote the position stays where it was.
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads pairs of hex digits separated by commas: 0a,ff gives two bytes. An empty text is valid and
// gives no bytes, which is how an empty value is read back.
bool ParseHexBytes(std::string_view text, std::string& data) {
  data.clear();
  size_t i = 0;
  while (i < text.size()) {
    if (i + 1 >= text.size()) return false;
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    data.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
    if (i < text.size()) {
      if (text[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

bool ParseUnsignedHex(std::string_view text, uint32_t& value) {
  // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow.
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

bool ParseValueLine(std::string_view line, RegistryValueRecord& value) {
  size_t pos = 0;
  std::string name;
  // Unquote has moved the position past the name, so an equals sign inside the quoted name is not
  // taken for the separator.
  if (!Unquote(line, pos, name) || pos >= line.size() || line[pos] != '=') return false;
  value.name = Utf8ToUtf16(name);
  const std::string_view rest = line.substr(pos + 1);
  if (rest.substr(0, 6) == "dword:") {
    uint32_t number;
    if (!ParseUnsignedHex(rest.substr(6), number)) return false;
    value.type = kRegDword;
    value.data.clear();
    // Expands the number into the byte order that SetDword stores, so values read from the file
    // and values set by a call look the same.
    for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return true;
  }
  if (!rest.empty() && rest[0] == '"') {
    size_t end = 0;
    std::string text;
    // Text after the closing quote makes the line invalid.
    if (!Unquote(rest, end, text) || end != rest.size()) return false;
    value.type = kRegSz;
    value.data = StringValueData(text);
    return true;
  }
  if (rest.substr(0, 4) == "hex:") {
    value.type = kRegBinary;
    return ParseHexBytes(rest.substr(4), value.data);
  }
  if (rest.substr(0, 4) == "hex(") {
    // The type number stands in hex between the brackets: hex(7):41,00 gives type 7 with the bytes
    // 41 00.
    const size_t close = rest.find("):");
    if (close == std::string_view::npos) return false;
    if (!ParseUnsignedHex(rest.substr(4, close - 4), value.type)) return false;
    return ParseHexBytes(rest.substr(close + 2), value.data);
  }
  return false;
}

std::string FormatValueLine(const RegistryValueRecord& value) {
  std::string line = Quote(Utf16ToUtf8(value.name)) + "=";
  char buffer[32];
  std::string text;
  // A number value of another length falls through to the hex(4) form, which keeps its exact
  // bytes.
  if (value.type == kRegDword && value.data.size() == 4) {
    uint32_t number = 0;
    // Goes from the last byte to the first because the low byte is stored first: 2C 01 00 00
    // becomes dword:0000012c.
    for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
    return line + buffer;
  }
  // A string that fails the check is written as hex(1) below instead.
  if (value.type == kRegSz && StringValueText(value.data, text)) return line + Quote(text);
  if (value.type == kRegBinary) {
    line += "hex:";
  } else {
    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
    line += buffer;
  }
  for (size_t i = 0; i < value.data.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x", static_cast<unsigned char>(value.data[i]));
    line += buffer;
  }
  return line;
}

}  // namespace

bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::u16string NormalizeKeyPath(std::u16string_view path) {
  std::u16string out;
  size_t i = 0;
  while (i < path.size()) {
    // Without a further backslash, find returns the largest size value, and min turns that into
    // the end of the path.
    const size_t end = std::min(path.find(u'\\', i), path.size());
    if (end > i) {
      if (!out.empty()) out.push_back(u'\\');
      out.append(path.substr(i, end - i));
    }
    i = end + 1;
  }
  return out;
}

void RegistryHive::Parse(std::string_view text) {
  keys_.clear();
  RegistryKeyRecord* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Files with CR LF line ends are accepted as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Skipped lines are not recorded, so they do not appear in the next Serialize.
    if (line.empty() || line[0] == ';' || line == kHeader) continue;
    if (line.front() == '[' && line.back() == ']') {
      // The pointer leads into the key list, which AddKey may move; it stays usable because each
      // further AddKey here sets it anew. A path that appears twice continues the same key.
      current = &AddKey(Utf8ToUtf16(line.substr(1, line.size() - 2)));
      continue;
    }
    if (line == "@read-only") {
      if (current != nullptr) current->readOnly = true;
      continue;
    }
    RegistryValueRecord value;
    if (current == nullptr || !ParseValueLine(line, value)) continue;
    bool replaced = false;
    for (RegistryValueRecord& old : current->values) {
      if (RegistryNamesEqual(old.name, value.name)) {
        // When a name is repeated within a key, the last line wins but keeps the first one's
        // position.
        old = value;
        replaced = true;
      }
    }
    if (!replaced) current->values.push_back(std::move(value));
  }
}

std::string RegistryHive::Serialize() const {
  std::string text = std::string(kHeader) + "\n";
  for (const RegistryKeyRecord& key : keys_) {
    text += "\n[" + Utf16ToUtf8(key.path) + "]\n";
    if (key.readOnly) text += "@read-only\n";
    for (const RegistryValueRecord& value : key.values) text += FormatValueLine(value) + "\n";
  }
  return text;
}

// The result points into the list, so it must not be used after keys have been added or removed.
// Null means no such key.
RegistryKeyRecord* RegistryHive::FindKey(std::u16string_view path) {
  const std::u16string wanted = NormalizeKeyPath(path);
  for (RegistryKeyRecord& key : keys_) {
    if (RegistryNamesEqual(key.path, wanted)) return &key;
  }
  return nullptr;
}

RegistryKeyRecord& RegistryHive::AddKey(std::u16string_view path) {
  const std::u16string wanted = NormalizeKeyPath(path);
  // Parents first, as the registry has them whenever a child exists.
  for (size_t cut = wanted.find(u'\\'); cut != std::u16string::npos; cut = wanted.find(u'\\', cut + 1)) {
    // For A\B\C this adds A and then A\B where missing, which keeps a parent ahead of the children
    // created with it.
    if (FindKey(wanted.substr(0, cut)) == nullptr) keys_.push_back({wanted.substr(0, cut), {}});
  }
  // An existing record is returned with its values and its read-only mark unchanged.
  if (RegistryKeyRecord* key = FindKey(wanted)) return *key;
  keys_.push_back({wanted, {}});
  return keys_.back();
}

std::vector<std::u16string> RegistryHive::SubKeyNames(std::u16string_view path) const {
  const std::u16string parent = NormalizeKeyPath(path);
  std::vector<std::u16string> names;
  for (const RegistryKeyRecord& key : keys_) {
    std::u16string_view rest = key.path;
    if (!parent.empty()) {
      // The length test protects the index after it, and the backslash test keeps siblings apart:
      // below A, the path A\B passes while AB\C does not.
      if (rest.size() <= parent.size() + 1 || rest[parent.size()] != u'\\' ||
          !RegistryNamesEqual(rest.substr(0, parent.size()), parent))
        continue;
      rest.remove_prefix(parent.size() + 1);
    }
    // A backslash left in the rest means a deeper level: below A, the path A\B gives B, but A\B\C
    // is passed over.
    if (!rest.empty() && rest.find(u'\\') == std::u16string_view::npos) names.emplace_back(rest);
  }
  return names;
}

// Removes one record and leaves those below it alone, so the caller has to make sure there are no
// sub-keys, as DeleteSubKey does.
bool RegistryHive::RemoveKey(std::u16string_view path) {
  const std::u16string wanted = NormalizeKeyPath(path);
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (RegistryNamesEqual(it->path, wanted)) {
      keys_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace platform::internal
