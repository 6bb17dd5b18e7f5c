/*
 * Turns glyph names into Unicode values and back by searching fixed tables, with no font at hand.
 * UnicodeValueForGlyphName is the widest lookup: it asks AglFindByName, then the extra names, and
 * only then reads a number out of the name itself. The WinAnsi lookup joins two tables, taking
 * codes and names from the Latin set and their values from AglFindByName. A lookup that fails
 * answers -1, null, kCodeNone, false or its own input, depending on the function.
 */
#include "fonts/glyph_names.h"

#include <array>
#include <cstring>
#include <string>

#include "fonts/encoding_tables.h"
#include "pdfl/font_dict.h"

namespace engine {
namespace {

using pdfl::resources::AglEntry;

bool HasValue(const AglEntry& row, int value) {
  for (int i = 0; i < row.count; ++i) {
    if (row.values[i] == value) return true;
  }
  return false;
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Folds the digits from the left: "20AC" gives ((2 * 16 + 0) * 16 + 10) * 16 + 12 = 8364.
// Lower-case digits are refused, and so is the terminator, which ends the read on a short string.
int HexValue(const char* digits, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsUpperHex(digits[i])) return -1;
    value = value * 16 + (digits[i] <= '9' ? digits[i] - '0' : digits[i] - 'A' + 10);
  }
  return value;
}

// An empty string is refused, so a bare "MT" never reaches std::stoi, which would throw on it.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

int AglFindByName(const char* name) {
  if (!name) return -1;
  const AglEntry* row = pdfl::resources::FindAglEntry(name);
  return row ? row->values[0] : -1;
}

const char* AglFindByCode(int value) {
  const AglEntry* rows = pdfl::resources::AdobeGlyphListBegin();
  const std::size_t count = pdfl::resources::AdobeGlyphListSize();
  for (std::size_t i = 0; i < count; ++i) {
    if (HasValue(rows[i], value)) return rows[i].name;
  }
  return nullptr;
}

const char* NormalizeAfiiName(const char* name) {
  if (!name || std::strncmp(name, "afii", 4) != 0) return name;
  const AglEntry* entry = pdfl::resources::FindAglEntry(name);
  // A name the list lacks, or one with several values, has no single value to look up and goes
  // back as it came.
  if (!entry || entry->count != 1) return name;
  const AglEntry* rows = pdfl::resources::AdobeGlyphListBegin();
  const std::size_t count = pdfl::resources::AdobeGlyphListSize();
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strncmp(rows[i].name, "afii", 4) != 0 && HasValue(rows[i], entry->values[0])) return rows[i].name;
  }
  return name;
}

int WinAnsiCodeForUnicode(std::uint16_t value) {
  // Built once, on the first call. Codes without a usable name keep -1, which no 16-bit value can
  // equal; if two codes share a value, the lower one is returned.
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t;
    t.fill(-1);
    for (const LatinCharsetRow& row : LatinCharsetTable) {
      const int code = row.codes[kEncodingWinAnsi];
      if (code >= 0 && code < 256) t[code] = AglFindByName(row.name);
    }
    return t;
  }();
  for (int code = 0; code < 256; ++code) {
    if (table[code] == value) return code;
  }
  return -1;
}

const char* LatinNameForWinAnsiCode(int code) {
  for (const LatinCharsetRow& row : LatinCharsetTable) {
    if (row.codes[kEncodingWinAnsi] == code) return row.name;
  }
  return nullptr;
}

bool IsLatinGlyphName(const char* name) {
  if (!name) return false;
  for (const LatinCharsetRow& row : LatinCharsetTable) {
    if (std::strcmp(row.name, name) == 0) return true;
  }
  return false;
}

int UnicodeValueForGlyphName(const char* raw) {
  if (!raw) return kCodeNone;
  const std::string name = std::string(raw).substr(0, 127);
  const int listed = AglFindByName(name.c_str());
  if (listed >= 0) return listed;
  for (const ExtraGlyphName& extra : ExtraGlyphNames) {
    if (name == extra.name) return extra.value;
  }
  // "Cnn", "Lnn" and "MTnn": a code of the font's own numbering, up to the
  // sixth character.
  const std::size_t prefix = name.compare(0, 2, "MT") == 0 ? 2 : (name[0] == 'L' || name[0] == 'C') ? 1 : 0;
  // "C12" gives 12 and "MT65" gives 65, while "C300" is beyond 255 and gives kCodeNone. At most
  // five digits reach std::stoi, so it cannot overflow.
  if (prefix > 0) {
    const std::string digits = name.substr(prefix, name.size() > 6 ? 6 - prefix : std::string::npos);
    if (!AllDigits(digits)) return kCodeNone;
    const int number = std::stoi(digits);
    return number < 256 ? number : kCodeNone;
  }
  if (name.size() == 7) {
    const int value = name.compare(0, 3, "uni") == 0 ? HexValue(name.c_str() + 3, 4) : -1;
    return value >= 0 ? value : kCodeNone;
  }
  if (name.size() == 5) {
    const int value = name[0] == 'u' ? HexValue(name.c_str() + 1, 4) : -1;
    return value >= 0 ? value : kCodeNone;
  }
  // Comes before the decimal test, so "5" means the character 53 and not the number 5. The cast
  // keeps bytes above 127 positive.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  // A decimal number; one beyond UTF-16 says nothing rather than wrapping.
  if (AllDigits(name) && name.size() <= 5) {
    const int number = std::stoi(name);
    return number <= 0xFFFF ? number : kCodeNone;
  }
  return kCodeNone;
}

int RemapCyrillicLatin(int value) {
  // One step only: the partner found is not looked up again.
  for (const CodeRemap& pair : CyrillicLatinRemap) {
    if (pair.from == value) return pair.to;
  }
  return value;
}

}  // namespace engine
