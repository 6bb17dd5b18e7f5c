#include "ocr/language/long_word_forms.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "platform/files.h"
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

// The forms are gathered as spans of one buffer and put in order by a key
// of their first units before any string is made: the dictionary gives
// some quarter million forms, and sorting the strings themselves, unit by
// unit through their traits, took longer than everything else in loading
// it.
class FormList {
 public:
  // The form `head` + `tail`, ASCII letters in lower case.
  void Add(std::u16string_view head, std::u16string_view tail = {}) {
    const size_t start = used_, length = head.size() + tail.size();
    // Grown by doubling, not form by form: every form would otherwise pay a
    // call to clear the units it is about to write.
    if (start + length > units_.size()) units_.resize(std::max(2 * units_.size(), start + length + 4096));
    used_ += length;
    char16_t* out = units_.data() + start;
    for (char16_t c : head) *out++ = FoldAsciiCase(c);
    for (char16_t c : tail) *out++ = FoldAsciiCase(c);
    const char16_t* form = units_.data() + start;
    for (size_t i = 0; i < std::min(length, kMostKeyUnits); ++i) seen_[form[i]] = 1;
    entries_.push_back(Entry{0, start, length});
  }

  // The forms in order, each once.
  std::vector<std::u16string> Sorted() {
    MakeKeys();
    SortByKey();
    // Forms with equal keys begin alike: they are compared whole.
    for (auto run = entries_.begin(); run != entries_.end();) {
      const auto end = std::find_if(run, entries_.end(), [&](const Entry& e) { return e.key != run->key; });
      if (end - run > 1) std::sort(run, end, [this](const Entry& a, const Entry& b) { return View(a) < View(b); });
      run = end;
    }
    std::vector<std::u16string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
      if (out.empty() || out.back() != View(e)) out.emplace_back(View(e));
    return out;
  }

 private:
  static constexpr size_t kMostKeyUnits = 16;
  struct Entry {
    uint64_t key;
    size_t start, length;
  };
  std::u16string_view View(const Entry& e) const { return {units_.data() + e.start, e.length}; }

  // Each unit a form begins with is replaced by its rank among the units
  // seen there, 0 standing for none past the form's end: the ranks keep the
  // units' order and take a few bits each, so that a key of 64 bits holds
  // ten units of a dictionary of letters, in the order of the forms'
  // beginnings.
  void MakeKeys() {
    std::vector<uint32_t> rank(seen_.size(), 0);
    uint32_t distinct = 0;
    for (size_t u = 0; u < seen_.size(); ++u)
      if (seen_[u]) rank[u] = ++distinct;
    bits_ = 1;
    while ((uint64_t{1} << bits_) <= distinct) ++bits_;
    const size_t units = std::min<size_t>(64 / bits_, kMostKeyUnits);
    for (Entry& e : entries_) {
      const char16_t* form = units_.data() + e.start;
      uint64_t key = 0;
      for (size_t i = 0; i < units; ++i) key = key << bits_ | (i < e.length ? rank[form[i]] : 0);
      e.key = key;
    }
    keyBits_ = static_cast<int>(units) * bits_;
  }

  // A stable sort by the key, sixteen bits a pass from the lowest: a few
  // passes over the entries in place of some eighteen comparisons each.
  // Bits that every key has alike take no pass.
  void SortByKey() {
    std::vector<Entry> moved(entries_.size());
    std::vector<size_t> place(size_t{1} << 16);
    for (int shift = 0; shift < keyBits_; shift += 16) {
      const auto digit = [shift](const Entry& e) { return static_cast<size_t>(e.key >> shift & 0xFFFF); };
      std::fill(place.begin(), place.end(), 0);
      for (const Entry& e : entries_) ++place[digit(e)];
      if (entries_.empty() || place[digit(entries_.front())] == entries_.size()) continue;
      size_t next = 0;
      for (size_t& p : place) next += std::exchange(p, next);
      for (const Entry& e : entries_) moved[place[digit(e)]++] = e;
      entries_.swap(moved);
    }
  }

  std::vector<char16_t> units_;
  size_t used_ = 0;
  std::vector<uint8_t> seen_ = std::vector<uint8_t>(size_t{1} << 16, 0);
  std::vector<Entry> entries_;
  int bits_ = 1, keyBits_ = 0;
};

}  // namespace

std::unique_ptr<const LongWordForms> ReadLongWordForms(const std::string& affixPath, const std::string& wordsPath,
                                                       size_t shortest) {
  std::ifstream affixStream(affixPath);
  std::string words;
  if (!affixStream || !platform::ReadFile(wordsPath, words)) return nullptr;
  const AffixFile affixes = ReadAffixes(affixStream);
  if (affixes.refused) return nullptr;
  // The rules and facts of each flag byte, looked up for every stem.
  struct FlagRules {
    const std::vector<Affix>* prefixes = nullptr;
    const std::vector<Affix>* suffixes = nullptr;
    std::ptrdiff_t prefixGrowth = 0, suffixGrowth = 0;  // the most an affix lengthens a word
    bool compound = false;
  };
  std::vector<FlagRules> flagRules(256);
  auto rulesOf = [&](char flag) -> FlagRules& { return flagRules[static_cast<unsigned char>(flag)]; };
  auto growth = [](const std::vector<Affix>& rules) {
    std::ptrdiff_t most = 0;
    for (const Affix& a : rules)
      most = std::max(most, static_cast<std::ptrdiff_t>(a.add.size()) - static_cast<std::ptrdiff_t>(a.strip.size()));
    return most;
  };
  for (const auto& [flag, rules] : affixes.prefixes) {
    rulesOf(flag).prefixes = &rules;
    rulesOf(flag).prefixGrowth = growth(rules);
  }
  for (const auto& [flag, rules] : affixes.suffixes) {
    rulesOf(flag).suffixes = &rules;
    rulesOf(flag).suffixGrowth = growth(rules);
  }
  for (char flag : affixes.compoundFlags) rulesOf(flag).compound = true;

  FormList list;
  std::u16string stem;
  std::vector<char16_t> made;
  std::vector<size_t> madeEnds;
  // Lines as getline reads them: the first is the word count, and a last
  // line without its line end is a line too.
  size_t lineStart = words.find('\n');
  lineStart = lineStart == std::string::npos ? words.size() : lineStart + 1;
  while (lineStart < words.size()) {
    size_t lineEnd = words.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = words.size();
    const std::string_view line(words.data() + lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    // word[/flags][<tab or space>morphology]; a "\/" is a slash of the word.
    std::string word;
    size_t i = 0;
    for (; i < line.size() && line[i] != '/' && line[i] != '\t' && line[i] != ' '; ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') ++i;
      word.push_back(line[i]);
    }
    std::string_view flags;
    if (i < line.size() && line[i] == '/') {
      const size_t first = ++i;
      while (i < line.size() && line[i] != '\t' && line[i] != ' ') ++i;
      flags = line.substr(first, i - first);
    }
    if (word.empty()) continue;
    if (affixes.noSuggest && flags.find(affixes.noSuggest) != std::string_view::npos) continue;
    const bool compoundPart = std::any_of(flags.begin(), flags.end(), [&](char f) { return rulesOf(f).compound; });
    if (compoundPart) {
      // Compounds of such parts are words of letters only when a part is:
      // without digits in every part, or affixes on a part, the list is not
      // sure to hold them all.
      const bool digit = std::any_of(word.begin(), word.end(), ::isdigit);
      const bool affixed = std::any_of(flags.begin(), flags.end(), [&](char f) {
        return rulesOf(f).prefixes != nullptr || rulesOf(f).suffixes != nullptr;
      });
      if (!digit || affixed) return nullptr;
    }
    std::ptrdiff_t pre = 0, suf = 0;
    for (char f : flags) {
      pre = std::max(pre, rulesOf(f).prefixGrowth);
      suf = std::max(suf, rulesOf(f).suffixGrowth);
    }
    // Bytes are at least as many as UTF-16 units: most stems stop here.
    if (static_cast<std::ptrdiff_t>(word.size()) + pre + suf < static_cast<std::ptrdiff_t>(shortest)) continue;
    const bool ascii =
        std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (affixes.utf8 && !ascii) {
      stem = platform::Utf8ToUtf16(word);
    } else {
      stem.assign(word.size(), u'\0');
      for (size_t k = 0; k < word.size(); ++k) stem[k] = static_cast<char16_t>(static_cast<unsigned char>(word[k]));
    }
    if (static_cast<std::ptrdiff_t>(stem.size()) + pre + suf < static_cast<std::ptrdiff_t>(shortest)) continue;
    // The stem and its suffixed forms, as [start, end) of `made`; prefixes
    // go before each of them.
    made.assign(stem.begin(), stem.end());
    madeEnds.assign(1, made.size());
    for (char f : flags) {
      const std::vector<Affix>* rules = rulesOf(f).suffixes;
      if (!rules) continue;
      for (const Affix& a : *rules) {
        if (stem.size() < a.strip.size() || stem.compare(stem.size() - a.strip.size(), a.strip.size(), a.strip) != 0)
          continue;
        made.insert(made.end(), stem.begin(), stem.end() - static_cast<std::ptrdiff_t>(a.strip.size()));
        made.insert(made.end(), a.add.begin(), a.add.end());
        madeEnds.push_back(made.size());
      }
    }
    for (char f : flags) {
      const std::vector<Affix>* rules = rulesOf(f).prefixes;
      if (!rules) continue;
      for (const Affix& a : *rules)
        for (size_t k = 0, begin = 0; k < madeEnds.size(); begin = madeEnds[k++]) {
          const std::u16string_view base(made.data() + begin, madeEnds[k] - begin);
          if (base.substr(0, a.strip.size()) != a.strip) continue;
          const std::u16string_view rest = base.substr(a.strip.size());
          if (a.add.size() + rest.size() >= shortest) list.Add(a.add, rest);
        }
    }
    for (size_t k = 0, begin = 0; k < madeEnds.size(); begin = madeEnds[k++])
      if (madeEnds[k] - begin >= shortest) list.Add({made.data() + begin, madeEnds[k] - begin});
  }
  auto out = std::make_unique<LongWordForms>();
  out->shortest = shortest;
  out->forms = list.Sorted();
  return out;
}

}  // namespace ocr
