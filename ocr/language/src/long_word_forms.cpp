#include "ocr/language/long_word_forms.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/text_codec.h"

namespace ocr {
namespace {

struct Affix {
  std::u16string strip, add;
};

struct AffixFile {
  bool utf8 = false;
  bool refused = false;
  std::map<char, std::vector<Affix>> prefixes, suffixes;
  std::set<char> compoundFlags;  // flags named in compound rules
  char noSuggest = 0;            // the flag of words never offered as corrections
};

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// Options that let a word of letters come about other than as one stem
// with at most one prefix and one suffix, or that change its letters.
bool ChangesWhatWordsAre(const std::string& key) {
  static const char* const kKeys[] = {"COMPOUNDFLAG", "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND",
                                      "COMPOUNDLAST", "COMPLEXPREFIXES", "FLAG", "AF", "IGNORE", "OCONV",
                                      "SUGSWITHDOTS"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

AffixFile ReadAffixes(std::istream& in) {
  AffixFile file;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.empty() || f[0][0] == '#') continue;
    if (f[0] == "SET") file.utf8 = f.size() > 1 && f[1] == "UTF-8";
    if (ChangesWhatWordsAre(f[0])) file.refused = true;
    if (f[0] == "NOSUGGEST" && f.size() > 1 && f[1].size() == 1) file.noSuggest = f[1][0];
    // The suggestions for a word of letters have digits only from words of
    // the dictionary, as long as no table that changes letters brings any:
    // a digit would let them be compounds of numbers.
    if (f[0] == "TRY" || f[0] == "KEY" || f[0] == "MAP" || f[0] == "PHONE" || f[0] == "REP" || f[0] == "ICONV") {
      const bool header = f.size() == 2 && std::all_of(f[1].begin(), f[1].end(), ::isdigit) && f[0] != "TRY";
      for (size_t i = 1; i < f.size() && !header; ++i)
        if (std::any_of(f[i].begin(), f[i].end(), ::isdigit)) file.refused = true;
    }
    if (f[0] == "COMPOUNDRULE" && f.size() > 1 && !std::all_of(f[1].begin(), f[1].end(), ::isdigit)) {
      for (char c : f[1])
        if (c != '*' && c != '?' && c != '(' && c != ')') file.compoundFlags.insert(c);
    }
    lines.push_back(line);
  }
  const auto text = [&](const std::string& s) {
    if (s == "0") return std::u16string();
    if (file.utf8) return platform::Utf8ToUtf16(s);
    std::u16string out;
    for (char c : s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
  };
  for (const std::string& line : lines) {
    const std::vector<std::string> f = Fields(line);
    // Rule lines: PFX|SFX flag strip add condition; the header has a count.
    if (f.size() < 5 || (f[0] != "PFX" && f[0] != "SFX") || f[1].size() != 1) continue;
    if (f[3].find('/') != std::string::npos) file.refused = true;  // an affix with affixes of its own
    (f[0] == "PFX" ? file.prefixes : file.suffixes)[f[1][0]].push_back({text(f[2]), text(f[3])});
  }
  return file;
}

}  // namespace

std::unique_ptr<const LongWordForms> ReadLongWordForms(const std::string& affixPath, const std::string& wordsPath,
                                                       size_t shortest) {
  std::ifstream affixStream(affixPath), wordsStream(wordsPath);
  if (!affixStream || !wordsStream) return nullptr;
  const AffixFile affixes = ReadAffixes(affixStream);
  if (affixes.refused) return nullptr;
  auto growth = [](const std::vector<Affix>& rules) {
    std::ptrdiff_t most = 0;
    for (const Affix& a : rules)
      most = std::max(most, static_cast<std::ptrdiff_t>(a.add.size()) - static_cast<std::ptrdiff_t>(a.strip.size()));
    return most;
  };
  std::map<char, std::ptrdiff_t> prefixGrowth, suffixGrowth;
  for (const auto& [flag, rules] : affixes.prefixes) prefixGrowth[flag] = growth(rules);
  for (const auto& [flag, rules] : affixes.suffixes) suffixGrowth[flag] = growth(rules);

  auto out = std::make_unique<LongWordForms>();
  out->shortest = shortest;
  std::vector<std::u16string>& forms = out->forms;
  std::string line;
  std::getline(wordsStream, line);  // the word count
  while (std::getline(wordsStream, line)) {
    // word[/flags][<tab or space>morphology]; a "\/" is a slash of the word.
    std::string word, flags;
    size_t i = 0;
    for (; i < line.size() && line[i] != '/' && line[i] != '\t' && line[i] != ' '; ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') ++i;
      word.push_back(line[i]);
    }
    if (i < line.size() && line[i] == '/')
      for (++i; i < line.size() && line[i] != '\t' && line[i] != ' '; ++i) flags.push_back(line[i]);
    if (word.empty()) continue;
    if (affixes.noSuggest && flags.find(affixes.noSuggest) != std::string::npos) continue;
    const bool compoundPart =
        std::any_of(flags.begin(), flags.end(), [&](char f) { return affixes.compoundFlags.count(f) > 0; });
    if (compoundPart) {
      // Compounds of such parts are words of letters only when a part is:
      // without digits in every part, or affixes on a part, the list is not
      // sure to hold them all.
      const bool digit = std::any_of(word.begin(), word.end(), ::isdigit);
      const bool affixed = std::any_of(flags.begin(), flags.end(),
                                       [&](char f) { return prefixGrowth.count(f) || suffixGrowth.count(f); });
      if (!digit || affixed) return nullptr;
    }
    std::ptrdiff_t pre = 0, suf = 0;
    for (char f : flags) {
      const auto p = prefixGrowth.find(f);
      if (p != prefixGrowth.end()) pre = std::max(pre, p->second);
      const auto s = suffixGrowth.find(f);
      if (s != suffixGrowth.end()) suf = std::max(suf, s->second);
    }
    // Bytes are at least as many as UTF-16 units: most stems stop here.
    if (static_cast<std::ptrdiff_t>(word.size()) + pre + suf < static_cast<std::ptrdiff_t>(shortest)) continue;
    std::u16string stem;
    if (affixes.utf8) {
      stem = platform::Utf8ToUtf16(word);
    } else {
      for (char c : word) stem.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    if (static_cast<std::ptrdiff_t>(stem.size()) + pre + suf < static_cast<std::ptrdiff_t>(shortest)) continue;
    std::vector<std::u16string> made{stem};
    for (char f : flags) {
      const auto found = affixes.suffixes.find(f);
      if (found == affixes.suffixes.end()) continue;
      for (const Affix& a : found->second) {
        if (stem.size() < a.strip.size() || stem.compare(stem.size() - a.strip.size(), a.strip.size(), a.strip) != 0)
          continue;
        made.push_back(stem.substr(0, stem.size() - a.strip.size()) + a.add);
      }
    }
    const size_t unprefixed = made.size();
    for (char f : flags) {
      const auto found = affixes.prefixes.find(f);
      if (found == affixes.prefixes.end()) continue;
      for (const Affix& a : found->second)
        for (size_t k = 0; k < unprefixed; ++k) {
          const std::u16string& base = made[k];
          if (base.compare(0, a.strip.size(), a.strip) != 0) continue;
          made.push_back(a.add + base.substr(a.strip.size()));
        }
    }
    for (std::u16string& m : made) {
      if (m.size() < shortest) continue;
      for (char16_t& c : m) c = FoldAsciiCase(c);
      forms.push_back(std::move(m));
    }
  }
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return out;
}

}  // namespace ocr
