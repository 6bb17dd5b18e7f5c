/*
 * Parses CMap programs into maps from character codes to CIDs and Unicode text, answers lookups on
 * them, and loads predefined CMaps and CID-to-Unicode tables from disk. Text passes through a
 * tokenizer over the shared PostScript lexer into the parser, which stores mappings as ranges
 * keyed by code length and low code. Insertion keeps those ranges disjoint, and lookups depend on
 * that because they test a single candidate. A usecmap operator calls the resolver, which for
 * CMaps loaded from disk leads back into the loader. Loaded CMaps and tables stay in process-wide
 * caches, each behind its own mutex.
 */
#include "pdfl/resources/cmap.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>

#include "pdfl/resources/glyph_list.h"
#include "postscript_tokens.h"

namespace pdfl::resources {

namespace {

constexpr int kMaxUseCMapDepth = 8;
// Counts the usecmap calls now open on this thread. Nested parses share no other state, so a
// per-thread counter is what stops CMaps that include each other in a loop.
thread_local int use_cmap_depth = 0;

enum class TokenKind { End, Hex, String, Name, Number, Keyword, ArrayOpen, ArrayClose };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // bytes of Hex and String, name without '/', keyword, number text
};

// CMap operands and operators, as the parser below wants them: every
// operator, brace, dictionary bracket or stray delimiter is a Keyword, and
// array brackets carry no text.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : lexer_(text, internal::PsSyntax::Full) {}

  Token Next() {
    using Kind = internal::PsToken::Kind;
    internal::PsToken p = lexer_.Next();
    Token t;
    switch (p.kind) {
      case Kind::End: return t;
      case Kind::Hex: t.kind = TokenKind::Hex; break;
      case Kind::String: t.kind = TokenKind::String; break;
      case Kind::Name: t.kind = TokenKind::Name; break;
      case Kind::ArrayOpen: t.kind = TokenKind::ArrayOpen; return t;
      case Kind::ArrayClose: t.kind = TokenKind::ArrayClose; return t;
      case Kind::DictOpen: case Kind::DictClose: case Kind::ProcOpen: case Kind::ProcClose: case Kind::Stray:
        t.kind = TokenKind::Keyword;
        break;
      case Kind::Regular: {
        internal::PsNumber number;
        // The lexer does not tell numbers from operators; a regular token that does not read as a
        // number becomes a keyword.
        t.kind = internal::ReadPsNumber(p.text, &number) ? TokenKind::Number : TokenKind::Keyword;
        break;
      }
    }
    t.text = std::move(p.text);
    return t;
  }

 private:
  internal::PsTokenizer lexer_;
};

// Packs the bytes high byte first, so <8140> gives 0x8140. Empty strings and those over four bytes
// are refused, since a code has to fit 32 bits; `code` is then left alone.
bool CodeOf(const std::string& bytes, std::uint32_t* code) {
  if (bytes.empty() || bytes.size() > 4) return false;
  std::uint32_t v = 0;
  for (unsigned char b : bytes) v = (v << 8) | b;
  *code = v;
  return true;
}

// Takes the bytes as big-endian UTF-16 units: <00660069> gives "fi". An odd last byte becomes a
// unit of its own, so <41> gives U+0041.
std::u16string Utf16FromBytes(const std::string& bytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                        static_cast<unsigned char>(bytes[i + 1])));
  if (bytes.size() % 2) out.push_back(static_cast<unsigned char>(bytes.back()));  // a lone byte
  return out;
}

// The length sits in the upper 32 bits, which keeps <41> and <0041> apart and makes a map sort by
// length first, then by low code.
std::uint64_t KeyOf(std::size_t length, std::uint32_t code) {
  return (static_cast<std::uint64_t>(length) << 32) | code;
}

// The entry of `ranges` (keyed by length and low code) that holds `key`.
// Ranges never overlap (InsertRange keeps them apart), so only the nearest
// low bound below the key can hold it.
template <typename Map>
const typename Map::mapped_type* FindRange(const Map& ranges, std::uint64_t key) {
  auto it = ranges.upper_bound(key);
  if (it == ranges.begin()) return nullptr;
  --it;
  // The entry before the key may belong to a shorter code length, or may end below the code.
  if ((it->first >> 32) != (key >> 32) || static_cast<std::uint32_t>(key) > it->second.high) return nullptr;
  return &it->second;
}

// The part of a range that starts at `low` (inside it).
CMap::CidRange Tail(CMap::CidRange r, std::uint32_t low) {
  // The CID has to move before `low` does, as the shift is measured from the old low. A range from
  // 10 with CID 100, cut at 15, starts at CID 105.
  r.cid += low - r.low;
  r.low = low;
  return r;
}
CMap::UnicodeRange Tail(CMap::UnicodeRange r, std::uint32_t low) {
  const std::uint32_t skip = low - r.low;
  // A list of texts loses its first `skip` items; a single text has its last UTF-16 unit advanced
  // instead, matching how LookupUnicode derives the text of later codes.
  if (!r.texts.empty()) {
    r.texts.erase(r.texts.begin(), r.texts.begin() + std::min<std::size_t>(skip, r.texts.size()));
  } else if (!r.first.empty()) {
    r.first.back() = static_cast<char16_t>(r.first.back() + skip);
  }
  r.low = low;
  return r;
}

// Adds a range; the parts of earlier ranges it covers are cut away, so a
// later definition wins and every code lies in at most one range.
template <typename Map>
void InsertRange(Map& ranges, std::size_t length, typename Map::mapped_type range) {
  const std::uint32_t lo = range.low, hi = range.high;
  auto it = ranges.lower_bound(KeyOf(length, lo));
  // A range that starts before `lo` can still reach into the new one, so the walk has to begin
  // there.
  if (it != ranges.begin()) {
    auto previous = std::prev(it);
    if ((previous->first >> 32) == length && previous->second.high >= lo) it = previous;
  }
  std::vector<typename Map::mapped_type> pieces;
  while (it != ranges.end() && (it->first >> 32) == length && it->second.low <= hi) {
    const auto& old = it->second;
    // What sticks out on either side survives as a piece: putting 0x30..0x39 into 0x20..0x7E
    // leaves 0x20..0x2F and 0x3A..0x7E. Neither lo - 1 nor hi + 1 can wrap, because each is
    // computed only when the old range extends beyond that end.
    if (old.low < lo) {
      auto left = old;
      left.high = lo - 1;
      pieces.push_back(std::move(left));
    }
    if (old.high > hi) pieces.push_back(Tail(old, hi + 1));
    it = ranges.erase(it);
  }
  // The pieces wait until the walk is over, so that inserting them cannot put them in its path.
  for (auto& piece : pieces) ranges[KeyOf(length, piece.low)] = std::move(piece);
  ranges[KeyOf(length, lo)] = std::move(range);
}

// A variable that is set but empty counts as unset.
std::string DefaultDir(const char* env, const char* fallback) {
  const char* value = std::getenv(env);
  return value && *value ? value : fallback;
}

std::string ReadWholeFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream s;
  if (*ok) s << in.rdbuf();
  return s.str();
}

}  // namespace

// Runs over the tokens once and fills the CMap as operators appear. Malformed groups are skipped
// rather than reported, so a damaged CMap still yields the mappings that could be read.
class CMapParser {
 public:
  static void Run(CMap* cmap, std::string_view text, const CMapResolver& resolver) {
    Tokenizer tok(text);
    // In PostScript the operands come before the operator: "/WMode 1 def" needs the two tokens
    // before `def`, and "/Name usecmap" the one before `usecmap`.
    Token previous, before_previous;
    for (Token t = tok.Next(); t.kind != TokenKind::End; t = tok.Next()) {
      if (t.kind == TokenKind::Keyword) {
        const std::string& k = t.text;
        if (k == "begincodespacerange") {
          ReadGroups(tok, "endcodespacerange", 2, [&](std::vector<Token>& g) {
            if (g[0].kind == TokenKind::Hex && g[1].kind == TokenKind::Hex) cmap->AddCodespace(g[0].text, g[1].text);
          });
        } else if (k == "begincidrange" || k == "beginnotdefrange") {
          auto& target = k == "begincidrange" ? cmap->cids_ : cmap->notdefs_;
          ReadGroups(tok, k == "begincidrange" ? "endcidrange" : "endnotdefrange", 3, [&](std::vector<Token>& g) {
            std::uint32_t lo, hi;
            // Both ends must have the same byte length, because the key holds one length for the
            // whole range.
            if (g[2].kind != TokenKind::Number || !CodeOf(g[0].text, &lo) || !CodeOf(g[1].text, &hi) || hi < lo ||
                g[0].text.size() != g[1].text.size())
              return;
            InsertRange(target, g[0].text.size(), CMap::CidRange{lo, hi, static_cast<std::uint32_t>(std::atol(g[2].text.c_str()))});
          });
        } else if (k == "begincidchar" || k == "beginnotdefchar") {
          auto& target = k == "begincidchar" ? cmap->cids_ : cmap->notdefs_;
          ReadGroups(tok, k == "begincidchar" ? "endcidchar" : "endnotdefchar", 2, [&](std::vector<Token>& g) {
            std::uint32_t code;
            if (g[1].kind != TokenKind::Number || !CodeOf(g[0].text, &code)) return;
            InsertRange(target, g[0].text.size(),
                        CMap::CidRange{code, code, static_cast<std::uint32_t>(std::atol(g[1].text.c_str()))});
          });
        } else if (k == "beginbfchar") {
          // The target may be a string of UTF-16 bytes or a glyph name; a group with any other
          // kind of target is ignored.
          ReadGroups(tok, "endbfchar", 2, [&](std::vector<Token>& g) {
            std::uint32_t code;
            if (!CodeOf(g[0].text, &code)) return;
            CMap::UnicodeRange r{code, code, {}, {}};
            if (g[1].kind == TokenKind::Hex || g[1].kind == TokenKind::String) r.first = Utf16FromBytes(g[1].text);
            else if (g[1].kind == TokenKind::Name) r.first = GlyphNameToUnicode(g[1].text);
            else return;
            InsertRange(cmap->unicode_, g[0].text.size(), std::move(r));
          });
        } else if (k == "beginbfrange") {
          ReadBfRanges(tok, cmap);
        } else if (k == "usecmap") {
          // The resolver may parse another CMap that has a usecmap of its own, so the depth is
          // raised around the call. At the limit the operator is ignored and parsing goes on.
          if (previous.kind == TokenKind::Name && resolver && use_cmap_depth < kMaxUseCMapDepth) {
            ++use_cmap_depth;
            std::shared_ptr<const CMap> parent = resolver(previous.text);
            --use_cmap_depth;
            // The parent is merged at this point in the text: its ranges replace those already
            // read, and definitions that follow override the parent's.
            if (parent) cmap->Include(*parent);
          }
        } else if (k == "def" && before_previous.kind == TokenKind::Name) {
          if (before_previous.text == "CMapName" && previous.kind == TokenKind::Name) cmap->name_ = previous.text;
          if (before_previous.text == "WMode" && previous.kind == TokenKind::Number)
            cmap->wmode_ = std::atoi(previous.text.c_str());
        }
      }
      before_previous = std::move(previous);
      previous = std::move(t);
    }
  }

 private:
  // Reads groups of `size` operands until `end`.
  template <typename Fn>
  static void ReadGroups(Tokenizer& tok, const char* end, std::size_t size, Fn fn) {
    std::vector<Token> group;
    for (Token t = tok.Next(); t.kind != TokenKind::End; t = tok.Next()) {
      if (t.kind == TokenKind::Keyword) {
        // An incomplete group before the end operator is discarded.
        if (t.text == end) return;
        group.clear();  // an unexpected operator: resynchronise
        continue;
      }
      group.push_back(std::move(t));
      if (group.size() == size) {
        fn(group);
        group.clear();
      }
    }
  }

  // ReadGroups does not fit here because the third operand can be an array of any length. The form
  // <20> <22> <0041> gives one text to count up from; <20> <22> [<0041> <0042> <0043>] gives each
  // code its own.
  static void ReadBfRanges(Tokenizer& tok, CMap* cmap) {
    std::vector<Token> group;
    for (Token t = tok.Next(); t.kind != TokenKind::End; t = tok.Next()) {
      if (t.kind == TokenKind::Keyword) {
        if (t.text == "endbfrange") return;
        group.clear();
        continue;
      }
      // A bracket opens a list only after both ends of the range have been read.
      if (group.size() == 2 && t.kind == TokenKind::ArrayOpen) {
        std::vector<std::u16string> texts;
        for (Token a = tok.Next(); a.kind != TokenKind::End && a.kind != TokenKind::ArrayClose; a = tok.Next()) {
          if (a.kind == TokenKind::Hex || a.kind == TokenKind::String) texts.push_back(Utf16FromBytes(a.text));
          else if (a.kind == TokenKind::Name) texts.push_back(GlyphNameToUnicode(a.text));
        }
        AddBfRange(cmap, group[0], group[1], {}, std::move(texts));
        group.clear();
        continue;
      }
      group.push_back(std::move(t));
      if (group.size() == 3) {
        if (group[2].kind == TokenKind::Hex || group[2].kind == TokenKind::String)
          AddBfRange(cmap, group[0], group[1], Utf16FromBytes(group[2].text), {});
        group.clear();
      }
    }
  }

  static void AddBfRange(CMap* cmap, const Token& low, const Token& high, std::u16string first,
                         std::vector<std::u16string> texts) {
    std::uint32_t lo, hi;
    if (!CodeOf(low.text, &lo) || !CodeOf(high.text, &hi) || hi < lo || low.text.size() != high.text.size()) return;
    // A range without any target text is dropped, so it cannot cut away an earlier mapping.
    if (first.empty() && texts.empty()) return;
    InsertRange(cmap->unicode_, low.text.size(), CMap::UnicodeRange{lo, hi, std::move(first), std::move(texts)});
  }
};

std::shared_ptr<CMap> CMap::Parse(std::string_view text, const CMapResolver& resolver) {
  auto cmap = std::make_shared<CMap>();
  CMapParser::Run(cmap.get(), text, resolver);
  return cmap;
}

// Bounds are kept byte by byte, not as one number, since a code lies in the range only when each
// of its bytes lies between the matching pair.
void CMap::AddCodespace(const std::string& low, const std::string& high) {
  if (low.empty() || low.size() > 4 || low.size() != high.size()) return;
  CodespaceRange r{low.size(), {}, {}};
  for (std::size_t i = 0; i < low.size(); ++i) {
    r.low[i] = static_cast<std::uint8_t>(low[i]);
    r.high[i] = static_cast<std::uint8_t>(high[i]);
  }
  codespace_.push_back(r);
}

void CMap::Include(const CMap& parent) {
  // Only a writing mode of 0 gives way to the parent's, so a child that has already set a mode of
  // 1 keeps it.
  if (wmode_ == 0) wmode_ = parent.wmode_;
  identity_ = identity_ || parent.identity_;
  codespace_.insert(codespace_.end(), parent.codespace_.begin(), parent.codespace_.end());
  for (const auto& [key, range] : parent.cids_) InsertRange(cids_, key >> 32, range);
  for (const auto& [key, range] : parent.notdefs_) InsertRange(notdefs_, key >> 32, range);
  for (const auto& [key, range] : parent.unicode_) InsertRange(unicode_, key >> 32, range);
}

// Takes the shortest range that matches in full. With <00>..<80> and <8140>..<9FFC>, the bytes 81
// 40 give the two-byte code 0x8140. The bytes 81 20 match only the first byte of the second range,
// yet two bytes are still taken, so that the next code starts in step; `in_codespace` is then
// false.
std::size_t CMap::NextCode(const std::uint8_t* bytes, std::size_t size, std::uint32_t* code,
                           bool* in_codespace) const {
  if (size == 0) {
    *code = 0;
    if (in_codespace) *in_codespace = false;
    return 0;
  }
  std::size_t length = 1;
  // Without any code-space range, each byte is a code and counts as matched.
  bool matched = codespace_.empty();
  if (!codespace_.empty()) {
    std::size_t best_prefix = 0, best_length = 1;
    for (const CodespaceRange& r : codespace_) {
      std::size_t prefix = 0;
      while (prefix < r.length && prefix < size && bytes[prefix] >= r.low[prefix] && bytes[prefix] <= r.high[prefix])
        ++prefix;
      if (prefix == r.length) {
        if (!matched || r.length < length) length = r.length;
        matched = true;
      } else if (!matched && prefix > 0 &&
                 (prefix > best_prefix || (prefix == best_prefix && r.length < best_length))) {
        best_prefix = prefix;
        best_length = r.length;
      }
    }
    if (!matched) length = best_prefix > 0 ? best_length : 1;
  }
  // A code cut off by the end of the string is made of the bytes that are left.
  if (length > size) length = size;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < length; ++i) v = (v << 8) | bytes[i];
  *code = v;
  if (in_codespace) *in_codespace = matched;
  return length;
}

// Explicit CID ranges come first, so that they can override an identity mapping for two-byte
// codes. The notdef ranges are the last resort and give one CID for the whole range, without
// adding an offset; CID 0 covers the rest.
std::uint32_t CMap::LookupCid(std::uint32_t code, std::size_t length) const {
  const std::uint64_t key = KeyOf(length, code);
  if (const CidRange* r = FindRange(cids_, key)) return r->cid + (code - r->low);
  if (identity_ && length == 2) return code;
  if (const CidRange* r = FindRange(notdefs_, key)) return r->cid;
  return 0;
}

bool CMap::LookupUnicode(std::uint32_t code, std::size_t length, std::u16string* out) const {
  const UnicodeRange* r = FindRange(unicode_, KeyOf(length, code));
  if (!r) return false;
  const std::uint32_t offset = code - r->low;
  if (!r->texts.empty()) {
    // A list may be shorter than its range; the codes beyond it have no text.
    if (offset >= r->texts.size()) return false;
    *out = r->texts[offset];
    return true;
  }
  *out = r->first;
  // Only the last UTF-16 unit counts up: with 0x20..0x22 starting at "A", code 0x22 gives "C".
  if (offset && !out->empty()) out->back() = static_cast<char16_t>(out->back() + offset);
  return true;
}

void CMap::ForEachUnicode(
    const std::function<void(std::uint32_t, std::size_t, const std::u16string&)>& fn) const {
  for (const auto& [key, range] : unicode_) {
    const std::size_t length = static_cast<std::size_t>(key >> 32);
    // The counter has 64 bits because `high` may be 0xFFFFFFFF, where a 32-bit one would wrap and
    // never end the loop.
    for (std::uint64_t code = range.low; code <= range.high; ++code) {
      std::u16string text;
      if (LookupUnicode(static_cast<std::uint32_t>(code), length, &text)) fn(static_cast<std::uint32_t>(code), length, text);
    }
  }
}

std::shared_ptr<const CMap> CMap::LoadPredefined(const std::string& name, const std::string& cmap_dir) {
  // The name becomes part of a path, so separators and ".." are refused to keep the lookup inside
  // the directory.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
  const std::string dir = cmap_dir.empty() ? DefaultDir("ORVANT_CMAP_DIR", "/usr/share/poppler/cMap") : cmap_dir;

  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const CMap>> cache;
  const std::string cache_key = dir + '\n' + name;
  {
    // The lock covers only the cache lookup. Parsing below can re-enter this function through
    // usecmap, and holding the non-recursive mutex there would deadlock.
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = cache.find(cache_key);
    if (it != cache.end()) return it->second;
  }

  std::shared_ptr<CMap> cmap;
  if (name == "Identity-H" || name == "Identity-V") {
    cmap = std::make_shared<CMap>();
    cmap->name_ = name;
    cmap->wmode_ = name == "Identity-V" ? 1 : 0;
    cmap->identity_ = true;
    // The explicit length is needed: read as a C string, "\0\0" would be empty and the range would
    // be refused.
    cmap->AddCodespace(std::string("\0\0", 2), std::string("\xff\xff", 2));
  } else {
    // poppler-data keeps each collection's CMaps in a folder of its own.
    std::string text;
    bool found = false;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* entry = readdir(d)) {
        if (entry->d_name[0] == '.') continue;
        text = ReadWholeFile(dir + "/" + entry->d_name + "/" + name, &found);
        if (found) break;
      }
      closedir(d);
    }
    if (!found) text = ReadWholeFile(dir + "/" + name, &found);
    // A miss is not cached, so a later call searches the directories again.
    if (!found) return nullptr;
    cmap = Parse(text, [dir](const std::string& parent) { return LoadPredefined(parent, dir); });
    if (cmap->name_.empty()) cmap->name_ = name;
  }
  std::lock_guard<std::mutex> lock(mutex);
  // Two threads may build the same CMap at once; emplace keeps the first, and both callers get
  // that one.
  return cache.emplace(cache_key, cmap).first->second;
}

// The line number, counted from zero, is the CID, and the line holds its code point in
// hexadecimal. The result is never null: a refused name or an unreadable file gives an empty
// table.
std::shared_ptr<const std::vector<char32_t>> LoadCidToUnicode(const std::string& collection,
                                                              const std::string& dir_in) {
  if (collection.empty() || collection.find('/') != std::string::npos || collection.find("..") != std::string::npos)
    return std::make_shared<std::vector<char32_t>>();
  const std::string dir =
      dir_in.empty() ? DefaultDir("ORVANT_CID_TO_UNICODE_DIR", "/usr/share/poppler/cidToUnicode") : dir_in;
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const std::vector<char32_t>>> cache;
  const std::string key = dir + '\n' + collection;
  // Held while the file is read, which works here because nothing below calls back into this
  // function.
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // An empty table from a missing file is cached as well, so the file is not tried again in this
  // process.
  auto table = std::make_shared<std::vector<char32_t>>();
  std::ifstream in(dir + "/" + collection);
  std::string line;
  while (std::getline(in, line)) table->push_back(static_cast<char32_t>(std::strtoul(line.c_str(), nullptr, 16)));
  return cache.emplace(key, table).first->second;
}

}  // namespace pdfl::resources
