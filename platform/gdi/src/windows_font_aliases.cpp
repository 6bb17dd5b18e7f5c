/*
 * Lets free fonts be found under Windows names by appending renamed copies to the same list. Each
 * face is matched by exact family name against kAliases, and its style flags pick the new names.
 * The copy keeps the other fields, so it still points at the free font's file and face index.
 */
#include "windows_font_aliases.h"

#include <algorithm>

namespace gdi::internal {
namespace {

// The free family, the Windows family, and the Windows PostScript names of
// the regular, bold, italic and bold italic faces.
struct Alias {
  const char* free_family;
  const char* windows_family;
  const char* postscript[4];
};

constexpr Alias kAliases[] = {
    {"Liberation Sans", "Arial", {"ArialMT", "Arial-BoldMT", "Arial-ItalicMT", "Arial-BoldItalicMT"}},
    {"Liberation Serif",
     "Times New Roman",
     {"TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT", "TimesNewRomanPS-ItalicMT",
      "TimesNewRomanPS-BoldItalicMT"}},
    {"Liberation Mono",
     "Courier New",
     {"CourierNewPSMT", "CourierNewPS-BoldMT", "CourierNewPS-ItalicMT", "CourierNewPS-BoldItalicMT"}},
    {"Carlito", "Calibri", {"Calibri", "Calibri-Bold", "Calibri-Italic", "Calibri-BoldItalic"}},
    {"Caladea", "Cambria", {"Cambria", "Cambria-Bold", "Cambria-Italic", "Cambria-BoldItalic"}},
};

// Indexed by the same style number as Alias::postscript, so both must keep the same order.
constexpr const char* kStyleWords[4] = {"", " Bold", " Italic", " Bold Italic"};

}  // namespace

std::vector<std::string> AddWindowsAliases(std::vector<WINDOWS_FONT>* faces) {
  std::vector<std::string> families;
  // Fixed before the loop so that appended copies are not visited themselves. Indexing stays valid
  // when push_back reallocates, where iterators would not.
  const std::size_t read = faces->size();
  for (std::size_t i = 0; i < read; ++i) {
    for (const Alias& alias : kAliases) {
      if ((*faces)[i].family_name != alias.free_family) continue;
      WINDOWS_FONT copy = (*faces)[i];
      // Bold adds 1 and italic 2, so a bold italic Liberation Sans gets index 3,
      // "Arial-BoldItalicMT" and "Arial Bold Italic".
      const int style = (copy.bold_by_style_name ? 1 : 0) + (copy.italic_by_style_name ? 2 : 0);
      copy.family_name = alias.windows_family;
      copy.postscript_name = alias.postscript[style];
      copy.full_name = std::string(alias.windows_family) + kStyleWords[style];
      copy.full_name_no_spaces.clear();
      for (char c : copy.full_name) {
        if (c != ' ') copy.full_name_no_spaces.push_back(c);
      }
      copy.device_face_name.clear();
      faces->push_back(std::move(copy));
      // Several faces can share a family, but its name is returned once.
      if (std::find(families.begin(), families.end(), alias.windows_family) == families.end()) {
        families.push_back(alias.windows_family);
      }
    }
  }
  return families;
}

}  // namespace gdi::internal
