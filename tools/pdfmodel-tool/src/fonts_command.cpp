// pdfmodel-tool fonts FILE: every font the pages use, as the converter
// loads it: clean and family names, weight, width and family class,
// descriptor flags, encoding, the installed faces found, and each code's
// text.
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "fonts/font.h"
#include "fonts/font_collection.h"
#include "fonts/font_file_collection.h"
#include "fonts/windows_fonts.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/page.h"

namespace {

using engine::PDFFont;

// One mention of a font in a resource dictionary: the 1-based page, the resource key with its
// slash, and the font's dictionary. Several uses may lead to the same loaded font.
struct FontUse {
  int page;
  std::string resource;
  CosObj dict;
};

// The entries of a dictionary in key order, keys with their slash.
std::vector<std::pair<std::string, CosObj>> Entries(CosObj dict) {
  std::vector<std::pair<std::string, CosObj>> entries;
  // Anything but a dictionary gives an empty list, so callers can pass the result of a key lookup
  // without testing it first.
  if (CosObjGetType(dict) != CosDict) return entries;
  CosObjEnum(
      dict,
      [](CosObj key, CosObj value, void* data) -> ASBool {
        // The callback captures nothing, as it is passed as a plain function; the list reaches it
        // through the data pointer. Returning true keeps the enumeration going.
        auto* out = static_cast<std::vector<std::pair<std::string, CosObj>>*>(data);
        out->emplace_back(std::string("/") + ASAtomGetString(CosNameValue(key)), value);
        return true;
      },
      &entries);
  return entries;
}

// Fonts of a resource dictionary and of the forms it holds, in order.
void CollectFonts(CosObj resources, int page, std::set<ASInt32>* seen_forms, std::vector<FontUse>* out) {
  if (CosObjGetType(resources) != CosDict) return;
  for (const auto& [key, font] : Entries(CosDictGetKeyString(resources, "Font"))) {
    if (CosObjGetType(font) == CosDict) out->push_back(FontUse{page, key, font});
  }
  for (const auto& [key, form] : Entries(CosDictGetKeyString(resources, "XObject"))) {
    if (CosObjGetType(form) != CosStream) continue;
    CosObj subtype = CosDictGetKeyString(form, "Subtype");
    if (CosObjGetType(subtype) != CosName || CosNameValue(subtype) != ASAtomFromString("Form")) continue;
    // A form with a positive object ID is entered once in the whole document, which also ends the
    // recursion when forms refer to each other in a circle. Its fonts are therefore listed for the
    // first page that reaches it. A form without such an ID is entered each time it is met.
    if (CosObjGetID(form) > 0 && !seen_forms->insert(CosObjGetID(form)).second) continue;
    // Fonts inside a form, however deeply nested, carry the number of the page the walk started
    // from.
    CollectFonts(CosDictGetKeyString(form, "Resources"), page, seen_forms, out);
  }
}

// Names the set bits, each with a leading space so the result can follow the number directly: 34
// has bits 1 and 5 set and gives " serif nonsymbolic". Bit 4 has an empty name and is passed over.
std::string Flags(std::uint32_t flags) {
  static const char* const kNames[] = {"fixed", "serif", "symbolic", "script", "", "nonsymbolic", "italic"};
  std::string out;
  for (int bit = 0; bit < 7; ++bit) {
    if ((flags & (1u << bit)) && kNames[bit][0]) out += std::string(" ") + kNames[bit];
  }
  if (flags & (1u << 16)) out += " allcap";
  if (flags & (1u << 17)) out += " smallcap";
  if (flags & (1u << 18)) out += " forcebold";
  return out;
}

// Lists UTF-16 units, not characters: "fi" as two letters gives "U+0066 U+0069", and a character
// beyond U+FFFF shows as its two surrogates.
std::string Units(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(u));
    out += buffer;
  }
  return out;
}

void PrintFont(const PDFFont& font, const FontUse& use) {
  static const char* const kStyles[] = {"regular", "bold", "italic", "bold-italic"};
  std::printf("font %s on page %d", use.resource.c_str(), use.page);
  if (font.GetObjectId() >= 0) std::printf(" (object %d)", font.GetObjectId());
  std::printf("\n  base font: %s\n  clean name: %s\n  family: %s\n", font.raw_name().c_str(), font.GetName(),
              font.family_name().c_str());
  std::printf("  weight: %d  width class: %d  family class: %d\n", font.weight(), font.width_class(),
              font.GetFamilyClass());
  std::printf("  flags: %u%s\n", font.descriptor_flags(), Flags(font.descriptor_flags()).c_str());
  std::printf("  style:%s%s%s%s%s\n", font.IsBold() ? " bold" : "", font.IsItalic() ? " italic" : "",
              font.IsFixedPitch() ? " fixed" : "", font.IsSmallCaps() ? " smallcaps" : "",
              font.IsAllCaps() ? " allcaps" : "");
  std::printf("  encoding: %s (kind %d)%s%s\n", font.encoding_name().empty() ? "-" : font.encoding_name().c_str(),
              font.encoding_kind(), font.IsMultiByte() ? " multi-byte" : "", font.IsType3() ? " type3" : "");
  // The style number indexes kStyles, so 1 is bold, 2 italic and 3 both. A face is read only after
  // face_found has confirmed it.
  for (int style = 0; style < 4; ++style) {
    if (font.face_found(style)) {
      std::printf("  %s face: %s (%s)\n", kStyles[style], font.face(style).postscript_name.c_str(),
                  font.face(style).family_name.c_str());
    }
  }
  const std::vector<int>& codes = font.code_table();
  // Only the table's size is used here, as the limit of the codes to try; the text comes from the
  // font's own lookup.
  for (int code = 0; code < static_cast<int>(codes.size()); ++code) {
    bool unmapped = false;
    std::u16string text = font.GetUnicodeForCode(code, &unmapped);
    const char* note = unmapped ? " (unmapped)" : "";
    if (text.empty() && !font.IsMultiByte()) {
      // What the text extraction falls back on when the table says nothing.
      text = font.TranslateCode(static_cast<std::uint32_t>(code), 1);
      note = " (from the PDF)";
    }
    // Codes that still have no text are left out of the list.
    if (text.empty()) continue;
    bool small_caps = false;
    // Normalizing comes after the fallback, so text from either source is treated alike. The
    // small-caps result is not printed.
    text = font.NormalizeUnicodeText(text, &small_caps);
    // Multi-byte codes print as at least four hex digits, others in decimal: code 65 is "0041" in
    // the first case and "65" in the second.
    std::printf(font.IsMultiByte() ? "  %04X -> %s%s\n" : "  %d -> %s%s\n", code, Units(text).c_str(), note);
  }
}

}  // namespace

// Works in two passes: first it gathers the font uses of all pages, then it loads and prints them
// in that order.
int RunFonts(ToolDocument& doc) {
  engine::EnumerateWindowsFonts();
  // Declared before the font collection that gets its address, so it is destroyed after it.
  engine::PDFFontFileCollection files;
  engine::PDFFontCollection fonts;
  fonts.SetFileCollection(&files);
  // The fonts are read as they stand: glyph identification asks no OCR
  // plug-in.
  const engine::GlyphPlugin* plugins = nullptr;
  std::vector<FontUse> uses;
  std::set<ASInt32> seen_forms;
  const int pages = PDDocGetNumPages(doc.doc());
  for (int index = 0; index < pages; ++index) {
    PDPage page = PDDocAcquirePage(doc.doc(), index);
    CollectFonts(PDPageGetCosResources(page), index + 1, &seen_forms, &uses);
    PDPageRelease(page);
  }
  // Keyed by the loaded object's address: when several uses yield the same PDFFont, it is printed
  // once, under the first use's page and resource name.
  std::set<const PDFFont*> printed;
  for (const FontUse& use : uses) {
    const PDFFont* font = fonts.GetFont(use.dict, plugins);
    // A font that cannot be loaded is reported for each of its uses and does not change the return
    // value.
    if (!font) {
      std::printf("font %s on page %d: cannot be loaded\n", use.resource.c_str(), use.page);
      continue;
    }
    if (printed.insert(font).second) PrintFont(*font, use);
  }
  return 0;
}
