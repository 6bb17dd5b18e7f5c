/*
 * Turns raw base font names into a clean name, a family and style values, and rewrites family
 * names for the face search. ParseFontNameStyle runs the whole path: it normalizes the name, reads
 * hints from a lowercased copy, then cuts suffixes off the right end and passes each to
 * ParseStyleSuffix. Normalizing repeats its removal steps until nothing changes, since taking off
 * one part can bring another to the edge. The tables are searched in order and the first matching
 * row answers, so row order affects results.
 */
#include "fonts/font_names.h"

#include <strings.h>

#include <cstring>

#include "common/document_support.h"
#include "common/text_prefix.h"
#include "fonts/font_name_tables.h"

namespace engine {
namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// A range that runs past the end counts as no match, so callers may probe near the end of a name.
bool AllCapitals(const std::string& s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (!IsCapital(s[i])) return false;
  }
  return true;
}

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Only ASCII letters change and the length stays the same, so a position found in the result also
// holds in the original.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (IsCapital(c)) c = static_cast<char>(c + 32);
  }
  return s;
}

// A trailing "MT" and then a trailing "PS", each only on names longer than 2.
bool DropMakerSuffixes(std::string* name) {
  bool changed = false;
  // The order matters: "TimesNewRomanPSMT" loses "MT", which exposes "PS", and ends as
  // "TimesNewRoman".
  if (name->size() > 2 && EndsWith(*name, "MT")) {
    name->resize(name->size() - 2);
    changed = true;
  }
  if (name->size() > 2 && EndsWith(*name, "PS")) {
    name->resize(name->size() - 2);
    changed = true;
  }
  return changed;
}

bool RemovePrefixesAndTags(std::string* name) {
  static const char* const kPrefixes[] = {"pdf-", "TeX-", "AdobeCorpID-", "Apple-", "VSV-", "MMMaths-", "Gen_", "Gen.",
                                          "|",    "_",    "Adv"};
  bool changed = false;
  // At most one prefix goes per call. The caller loops, so "ABCDEF+pdf-Foo" loses its tag in the
  // first pass and "pdf-" in the second.
  for (const char* prefix : kPrefixes) {
    if (StartsWith(*name, prefix)) {
      name->erase(0, std::strlen(prefix));
      changed = true;
      break;
    }
  }
  // A subset tag: six capitals and "+" (or "-").
  if (name->size() >= 7 && ((*name)[6] == '+' || (*name)[6] == '-') && AllCapitals(*name, 0, 6)) {
    name->erase(0, 7);
    changed = true;
  }
  // A subset tag further in: everything up to "+ABCDEF+".
  for (std::size_t i = 0; i + 8 <= name->size(); ++i) {
    // In "X+ABCDEF+Arial" the match is at i = 1 and nine characters go, leaving "Arial".
    if ((*name)[i] == '+' && (*name)[i + 7] == '+' && AllCapitals(*name, i + 1, 6)) {
      name->erase(0, i + 8);
      changed = true;
      break;
    }
  }
  return changed;
}

bool RemoveSuffixes(std::string* name, bool dropMakerSuffix) {
  bool changed = false;
  static const char* const kSuffixes[] = {"Identity-H", "90pv-RKSJ-H", "+T42"};
  bool removed = false;
  for (const char* suffix : kSuffixes) {
    if (EndsWith(*name, suffix)) {
      name->resize(name->size() - std::strlen(suffix));
      removed = true;
      break;
    }
  }
  // A plus and a single digit at the end, as in "Arial+2", is tried only when no listed suffix was
  // removed in this pass.
  if (!removed && name->size() >= 2 && (*name)[name->size() - 2] == '+' && (*name)[name->size() - 1] >= '0' &&
      (*name)[name->size() - 1] <= '9') {
    name->resize(name->size() - 2);
    removed = true;
  }
  changed |= removed;
  // Often the rest of a suffix just removed: "Arial-Identity-H" is "Arial-" at this point.
  if (!name->empty() && name->back() == '-') {
    name->pop_back();
    changed = true;
  }
  // A tag at the end, as in "Arial+ABCDEF". Only the position of the plus is tested, not the six
  // characters after it.
  if (name->size() >= 7 && (*name)[name->size() - 7] == '+') {
    name->resize(name->size() - 7);
    changed = true;
  }
  // "OV-" and six capitals, nine characters in all, are cut out wherever they stand; the text on
  // both sides is joined.
  for (std::size_t i = 0; i + 9 <= name->size(); ++i) {
    if (name->compare(i, 3, "OV-") == 0 && AllCapitals(*name, i + 3, 6)) {
      name->erase(i, 9);
      changed = true;
      break;
    }
  }
  if (dropMakerSuffix) changed |= DropMakerSuffixes(name);
  return changed;
}

void ApplyStyleRow(const internal::FontStyleWord& row, int* weight, int* widthClass, bool* italic, bool* script,
                   bool* smallCaps) {
  // Flags are only ever switched on, while a weight or width replaces the earlier one, so the last
  // row applied decides those two.
  if (row.weight > 0) *weight = row.weight;
  if (row.width_class != 0) *widthClass = row.width_class;
  if (row.italic) *italic = true;
  if (row.script) *script = true;
  if (row.small_caps) *smallCaps = true;
}

}  // namespace

std::string NormalizeBaseFontName(std::string name, bool dropMakerSuffix) {
  // Ends because each pass that returns true has shortened the name.
  while (RemovePrefixesAndTags(&name)) {
  }
  // Tails are cut before the suffix pass, which looks only at the end for most of its patterns:
  // "ArialMT~1" must become "ArialMT" before "MT" can be seen.
  const std::size_t tilde = name.find('~');
  if (tilde != std::string::npos) name.resize(tilde);
  const std::size_t star = name.find('*');
  if (star != std::string::npos) name.resize(star);
  while (RemoveSuffixes(&name, dropMakerSuffix)) {
  }
  return name;
}

void NormalizeBaseFontName(char* name, bool dropMakerSuffix) {
  if (!name) return;
  const std::string clean = NormalizeBaseFontName(std::string(name), dropMakerSuffix);
  std::memcpy(name, clean.c_str(), clean.size() + 1);  // never longer than the input
}

void ParseStyleSuffix(char* suffix, int* weight, int* widthClass, bool* italic, bool* script, bool* smallCaps) {
  // Abbreviations must equal the whole suffix; sought inside longer text, such short forms could
  // hit parts of ordinary words.
  for (const auto& row : internal::FontStyleAbbreviations) {
    if (std::strcmp(suffix, row.word) == 0) {
      suffix[0] = '\0';
      ApplyStyleRow(row, weight, widthClass, italic, script, smallCaps);
      return;
    }
  }
  // One word is removed per round and the search restarts at the top of the table. Every round
  // must shorten the suffix, so a table word may not be empty.
  for (;;) {
    const internal::FontStyleWord* hit = nullptr;
    char* at = nullptr;
    for (const auto& row : internal::FontStyleWords) {
      if ((at = std::strstr(suffix, row.word)) != nullptr) {
        hit = &row;
        break;
      }
    }
    if (!hit) return;
    const std::size_t length = std::strlen(hit->word);
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(at, at + length, std::strlen(at + length) + 1);
    ApplyStyleRow(*hit, weight, widthClass, italic, script, smallCaps);
  }
}

FontNameStyle ParseFontNameStyle(const std::string& raw) {
  FontNameStyle style;
  std::string family = NormalizeBaseFontName(raw.substr(0, kFontNameSize - 1), true);
  style.clean_name = family;

  const std::string lower = Lower(family);
  if (family.find("SCaps") != std::string::npos || lower.find("smallcaps") != std::string::npos ||
      lower.find("smcap") != std::string::npos) {
    style.small_caps = true;
  }
  for (const auto& tex : internal::TeXFontPrefixes) {
    // The first row found anywhere in the name is the only one used.
    if (lower.find(tex.prefix) == std::string::npos) continue;
    style.serif |= tex.serif;
    style.sans_serif |= tex.sans_serif;
    style.bold |= tex.bold;
    style.italic |= tex.italic;
    style.monospace |= tex.monospace;
    style.small_caps |= tex.small_caps;
    style.width_class = tex.width_class;
    break;
  }
  for (const char* prefix : {"ms-mincho", "ms-pmincho", "ms-gothic", "ms-pgothic", "ms-uigothic"}) {
    if (StartsWith(lower, prefix)) {
      // Drops the hyphen, "MS-Mincho" to "MSMincho", so that the loop below does not split the
      // family name there.
      family.erase(2, 1);
      break;
    }
  }

  bool separator = true;
  // Works from right to left: "Foo-Bold-Italic" gives up "Italic", then "Bold", and leaves "Foo".
  // A last pass without a separator still trims the family's end.
  while (separator) {
    separator = false;
    const std::size_t comma = family.rfind(',');
    if (comma != std::string::npos) family[comma] = '-';
    std::string suffix;
    const std::size_t cut = family.find_last_of("-,_.");
    if (cut != std::string::npos) {
      separator = true;
      suffix = family.substr(cut + 1);
      family.resize(cut);
    }
    // A bold word set off by a space is not reached by the separator cut. This sets the bold flag
    // as well as the weight; ParseStyleSuffix has no access to that flag.
    if (family.size() > 5 && strcasecmp(family.c_str() + family.size() - 5, " BOLD") == 0) {
      family.resize(family.size() - 5);
      style.bold = true;
      style.weight = 700;
    }
    // ParseStyleSuffix edits its argument, so it gets a copy. Text it does not recognize stays in
    // the buffer and is dropped with it.
    char buffer[kFontNameSize];
    std::strncpy(buffer, suffix.c_str(), sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    ParseStyleSuffix(buffer, &style.weight, &style.width_class, &style.italic, &style.script, &style.small_caps);
    while (!family.empty() && std::strchr("+,-_", family.back())) family.pop_back();
    DropMakerSuffixes(&family);
  }
  style.family_name = family;
  return style;
}

const char* FontFamilySubstitute(const std::string& name) {
  for (const auto& row : internal::FontFamilySubstitutes) {
    if (strcasecmp(row.name, name.c_str()) == 0) return row.substitute;
  }
  return nullptr;
}

std::string WindowsFaceSearchName(const std::string& name, int weight, int widthClass) {
  if (name == "Arial") {
    // Width is tested before weight, so a narrow face of weight 900 still becomes "ArialNarrow".
    if (widthClass == 3) return "ArialNarrow";
    if (weight >= 800) return "ArialBlack";
    return name;
  }
  if (StartsWith(name, "Arial") && name != "ArialUnicodeMS") {
    bool digits = true;
    // "Arial12" becomes "Arial" whatever its weight; "ArialBlack" has letters after the fifth
    // character and is kept.
    for (std::size_t i = 5; i < name.size(); ++i) digits &= name[i] >= '0' && name[i] <= '9';
    if (digits) return "Arial";
  }
  if (strcasecmp(name.c_str(), "Symbol") == 0) return "TimesNewRoman";
  return name;
}

}  // namespace engine
