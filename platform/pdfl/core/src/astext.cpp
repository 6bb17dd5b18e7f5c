/*
 * Keeps texts as UTF-16 and path names as UTF-8, converting when a record is created so that the
 * getters just copy the stored string out. Texts and path names are heap records the caller must
 * release, while the file system handle points to one static record that the path functions
 * ignore.
 */
#include "pdfl/text.h"

#include <cstring>

#include "pdfl/atoms.h"
#include "platform/text_codec.h"

struct ASTextRec {
  std::u16string text;
};

struct ASFileSysRec {};

struct ASPathNameRec {
  std::string utf8;
};

ASText ASTextNew() { return new ASTextRec; }

ASText ASTextFromUnicode(const void* text, ASUnicodeFormat format) {
  auto* result = new ASTextRec;
  if (!text) return result;
  if (format == kUTF8) {
    result->text = platform::Utf8ToUtf16(static_cast<const char*>(text));
    return result;
  }
  const auto* bytes = static_cast<const unsigned char*>(text);
  // Reads two bytes at a time until a zero unit, so the input must end in two zero bytes at an
  // even offset.
  for (std::size_t i = 0;; i += 2) {
    char16_t unit;
    if (format == kUTF16BigEndian) {
      unit = static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]);
    } else {
      // Copied rather than dereferenced because the pointer may not be aligned for char16_t.
      std::memcpy(&unit, bytes + i, sizeof unit);
    }
    if (unit == 0) break;
    result->text.push_back(unit);
  }
  return result;
}

void ASTextDestroy(ASText text) { delete text; }

std::u16string ASTextGetUnicodeString(ASText text) { return text ? text->text : std::u16string(); }

ASFileSys ASGetDefaultFileSys() {
  static ASFileSysRec fileSys;
  return &fileSys;
}

ASPathName ASFileSysCreatePathName(ASFileSys, ASAtom pathSpecType, const void* pathSpec, const void*) {
  if (!pathSpec) return nullptr;
  std::string utf8;
  // Equal names give equal atoms, so comparing the numbers is enough.
  if (pathSpecType == ASAtomFromString("DIPathWithASText")) {
    utf8 = platform::Utf16ToPath(static_cast<const ASTextRec*>(pathSpec)->text);
  } else if (pathSpecType == ASAtomFromString("Cstring")) {
    utf8 = static_cast<const char*>(pathSpec);
  } else {
    return nullptr;
  }
  if (utf8.empty()) return nullptr;
  return new ASPathNameRec{std::move(utf8)};
}

void ASFileSysReleasePathName(ASFileSys, ASPathName path) { delete path; }

std::string ASPathNameGetPath(ASPathName path) { return path ? path->utf8 : std::string(); }
