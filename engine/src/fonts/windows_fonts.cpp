/*
 * Refines the weight, width class and slant of installed faces from the last part of their
 * PostScript names. Both enumeration functions hand ApplyPostScriptStyleWords to the process-wide
 * font list as a callback; they differ only in when the list is built. The callback shares one
 * cache of parsed suffixes, guarded by its own mutex.
 */
#include "fonts/windows_fonts.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "fonts/font_names.h"
#include "gdi/font_enumerator.h"

namespace engine {

void ApplyPostScriptStyleWords(gdi::WINDOWS_FONT* face) {
  std::string name = NormalizeBaseFontName(face->postscript_name.substr(0, kFontNameSize - 1), true);
  const std::size_t comma = name.rfind(',');
  if (comma != std::string::npos) name[comma] = '-';
  const std::size_t cut = name.find_last_of("-,._");
  // A name without a separator has no suffix to parse, and the face keeps its style.
  if (cut == std::string::npos) return;
  // Hundreds of installed faces share a few dozen suffixes ("Bold",
  // "BoldItalic"...): each suffix and style is parsed once.
  using Style = std::tuple<int, int, bool>;  // weight, width class, italic
  static std::mutex lock;
  static std::map<std::pair<std::string, Style>, Style> parsed;
  // The face's present style belongs to the key because parsing starts from it: "Bold" on weights
  // 400 and 700 makes two entries.
  const std::pair<std::string, Style> key{name.substr(cut + 1), {face->weight, face->width_class, face->italic}};
  std::lock_guard<std::mutex> hold(lock);
  auto known = parsed.find(key);
  if (known == parsed.end()) {
    char suffix[kFontNameSize];
    std::strncpy(suffix, name.c_str() + cut + 1, sizeof suffix - 1);
    suffix[sizeof suffix - 1] = '\0';
    int weight = face->weight, width_class = face->width_class;
    bool italic = face->italic, script = false, small_caps = false;
    ParseStyleSuffix(suffix, &weight, &width_class, &italic, &script, &small_caps);
    known = parsed.emplace(key, Style{weight, width_class, italic}).first;
  }
  std::tie(face->weight, face->width_class, face->italic) = known->second;
}

void EnumerateWindowsFonts() { gdi::InstalledFonts().Enumerate(ApplyPostScriptStyleWords); }

void EnumerateWindowsFontsOnFirstUse() { gdi::InstalledFonts().EnumerateOnFirstUse(ApplyPostScriptStyleWords); }

}  // namespace engine
