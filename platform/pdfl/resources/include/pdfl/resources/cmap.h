// CMaps: the code-space ranges that split a byte string into character
// codes, and the maps from codes to CIDs (encoding CMaps) or to Unicode
// (ToUnicode CMaps). Reads the PostScript-like CMap syntax of the PDF and
// Adobe CMap specifications: begincodespacerange, begincidrange/cidchar,
// beginnotdefrange/notdefchar, beginbfrange/bfchar (with the array form),
// usecmap, /WMode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdfl::resources {

class CMap;

// Finds the CMap a "usecmap" names; null when there is none.
using CMapResolver = std::function<std::shared_ptr<const CMap>(const std::string& name)>;

class CMap {
 public:
  // Parses CMap text (the decoded bytes of a CMap stream or file). Unknown
  // operators and malformed entries are skipped: a broken CMap gives the
  // entries that could be read, never an error. `resolver` answers usecmap
  // (nested at most 8 deep); without one, usecmap is ignored.
  static std::shared_ptr<CMap> Parse(std::string_view text, const CMapResolver& resolver = {});

  // The predefined CMaps: "Identity-H" and "Identity-V" (two-byte codes,
  // CID = code) are built in; any other name is read from the CMap folder
  // (`cmap_dir`, searched one level deep by file name; default
  // $ORVANT_CMAP_DIR or /usr/share/poppler/cMap). Null when not found.
  static std::shared_ptr<const CMap> LoadPredefined(const std::string& name,
                                                    const std::string& cmap_dir = {});

  const std::string& name() const { return name_; }
  int writing_mode() const { return wmode_; }
  bool has_codespace() const { return !codespace_.empty(); }

  // Reads the next character code at `bytes`. Returns the number of bytes
  // it takes (1..4, never more than `size`, at least 1 when size > 0): the
  // length of the matching code-space range; for bytes in no range, the
  // length of the range that matches the most leading bytes (the shorter
  // on a tie), or 1 when no range matches the first byte. Without
  // code-space ranges every code is one byte. 0 only when size is 0.
  std::size_t NextCode(const std::uint8_t* bytes, std::size_t size, std::uint32_t* code,
                       bool* in_codespace = nullptr) const;

  // Encoding CMaps: the CID of a code of `length` bytes; notdef mappings
  // apply when no cid mapping does; 0 otherwise.
  std::uint32_t LookupCid(std::uint32_t code, std::size_t length) const;
  bool HasCidMappings() const { return !cids_.empty() || identity_; }

  // ToUnicode CMaps: the UTF-16 text of a code; false when unmapped.
  bool LookupUnicode(std::uint32_t code, std::size_t length, std::u16string* out) const;
  bool HasUnicodeMappings() const { return !unicode_.empty(); }

  // Every code with a Unicode mapping, with its text (for whole-font tables).
  void ForEachUnicode(const std::function<void(std::uint32_t code, std::size_t length,
                                               const std::u16string& text)>& fn) const;

  // Stored entries; ranges of one code length never overlap.
  struct CidRange {
    std::uint32_t low, high, cid;
  };
  struct UnicodeRange {
    std::uint32_t low, high;
    std::u16string first;                // text of `low`; the last unit counts up
    std::vector<std::u16string> texts;   // array form: one text per code
  };

 private:
  struct CodespaceRange {
    std::size_t length;
    std::uint8_t low[4];
    std::uint8_t high[4];
  };
  using Key = std::uint64_t;  // length << 32 | code

  void AddCodespace(const std::string& low, const std::string& high);
  void Include(const CMap& parent);

  std::string name_;
  int wmode_ = 0;
  bool identity_ = false;
  std::vector<CodespaceRange> codespace_;
  std::map<Key, CidRange> cids_;      // keyed by (length, low)
  std::map<Key, CidRange> notdefs_;
  std::map<Key, UnicodeRange> unicode_;

  friend class CMapParser;
};

// The CID-to-Unicode table of a character collection ("Adobe-Japan1" etc.)
// from the cidToUnicode folder of poppler-data (default $ORVANT_CID_TO_UNICODE_DIR
// or /usr/share/poppler/cidToUnicode). Index = CID; 0 = no value. Empty when
// the collection is unknown. Loaded once per collection and shared.
std::shared_ptr<const std::vector<char32_t>> LoadCidToUnicode(const std::string& collection,
                                                              const std::string& dir = {});

}  // namespace pdfl::resources
