#include "fonts/windows_fonts.h"

#include <cstring>

#include "fonts/font_names.h"
#include "gdi/font_enumerator.h"

namespace engine {

void ApplyPostScriptStyleWords(gdi::WINDOWS_FONT* face) {
  std::string name = NormalizeBaseFontName(face->postscript_name.substr(0, kFontNameSize - 1), true);
  const std::size_t comma = name.rfind(',');
  if (comma != std::string::npos) name[comma] = '-';
  const std::size_t cut = name.find_last_of("-,._");
  if (cut == std::string::npos) return;
  char suffix[kFontNameSize];
  std::strncpy(suffix, name.c_str() + cut + 1, sizeof suffix - 1);
  suffix[sizeof suffix - 1] = '\0';
  bool italic = face->italic, script = false, small_caps = false;
  ParseStyleSuffix(suffix, &face->weight, &face->width_class, &italic, &script, &small_caps);
  face->italic = italic;
}

void EnumerateWindowsFonts() { gdi::InstalledFonts().Enumerate(ApplyPostScriptStyleWords); }

void EnumerateWindowsFontsOnFirstUse() { gdi::InstalledFonts().EnumerateOnFirstUse(ApplyPostScriptStyleWords); }

}  // namespace engine
