/*
 * Checks how character maps are parsed and queried: splitting bytes into codes, then looking a
 * code up as Unicode text or as a CID. The maps come from a fixture file, from short inline
 * programs and from the predefined maps installed with poppler-data. Lookups take the code
 * together with its byte length, since the same value may be mapped at one length and not at
 * another. Inheritance through usecmap is tested with a resolver callback that supplies the parent
 * map.
 */
#include "pdfl/resources/cmap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pdfl::resources {
namespace {

std::string Fixture(const char* name) {
  std::ifstream in(std::string(ORVANT_TEST_DATA_DIR) + "/platform/pdfl/resources/data/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::u16string Text(const CMap& cmap, std::uint32_t code, std::size_t length) {
  std::u16string text;
  // A marker instead of an empty string keeps "no mapping" apart from a mapping to empty text, and
  // lets one table hold both outcomes.
  if (!cmap.LookupUnicode(code, length, &text)) return u"<none>";
  return text;
}

TEST(CMapParse, ToUnicodeEntries) {
  auto cmap = CMap::Parse(Fixture("tounicode_mixed.cmap"));
  EXPECT_EQ(cmap->name(), "Fixture-Mixed-UCS");
  struct Case {
    std::uint32_t code;
    std::size_t length;
    std::u16string text;
  };
  const Case cases[] = {
      {0x41, 1, u"Z"},                        // a later bfchar replaces an earlier one
      {0x42, 1, u"\U0001D400"},               // UTF-16 surrogate pair
      {0x8140, 2, u"ff"},                     // two-byte code, two characters
      {0x61, 1, u"a"}, {0x63, 1, u"c"},       // range counts up
      {0x64, 1, u"<none>"},
      {0x70, 1, u"P"}, {0x71, 1, u"QQ"}, {0x72, 1, u"R"},  // array form
      {0x8142, 2, u"\u3043"},
      {0x42, 2, u"<none>"},                   // same value, other length
  };
  for (const Case& c : cases) EXPECT_EQ(Text(*cmap, c.code, c.length), c.text) << std::hex << c.code;
}

TEST(CMapParse, CodespaceSplitsMixedLengths) {
  auto cmap = CMap::Parse(Fixture("tounicode_mixed.cmap"));
  struct Case {
    // Built from a literal, a string stops at the first zero byte, so a case containing \x00 would
    // need an explicit length.
    std::string bytes;
    std::uint32_t code;
    std::size_t length;
    bool in_space;
  };
  const Case cases[] = {
      {"\x41\x81\x40", 0x41, 1, true},
      {"\x81\x40\x41", 0x8140, 2, true},
      {"\x81", 0x81, 1, false},          // truncated two-byte code
      {"\x81\x20", 0x8120, 2, false},    // first byte matches a two-byte range
      {"\xF0\x41", 0xF0, 1, false},      // in no range at all
  };
  for (const Case& c : cases) {
    std::uint32_t code;
    bool in_space;
    // The returned length must move the reader on even for bad input. F0 41 consumes only F0, so
    // reading can resume at 41, while 81 20 is consumed as a pair. Both outputs start
    // uninitialised and must be set in each case.
    const std::size_t n =
        cmap->NextCode(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), &code, &in_space);
    EXPECT_EQ(n, c.length) << c.bytes;
    EXPECT_EQ(code, c.code) << c.bytes;
    EXPECT_EQ(in_space, c.in_space) << c.bytes;
  }
}

TEST(CMapParse, UseCMapIncludesParentAndOwnEntriesWin) {
  const std::string parent_text =
      "/CMapName /Parent def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
      "2 begincidrange <0000> <00FF> 100 <0100> <01FF> 500 endcidrange";
  auto parent = CMap::Parse(parent_text);
  int resolved = 0;
  auto child = CMap::Parse("/Parent usecmap 1 begincidchar <0005> 7 endcidchar 1 beginnotdefrange <F000> <F0FF> 1 endnotdefrange",
                           [&](const std::string& name) -> std::shared_ptr<const CMap> {
                             ++resolved;
                             return name == "Parent" ? parent : nullptr;
                           });
  EXPECT_EQ(resolved, 1);
  EXPECT_EQ(child->LookupCid(0x0005, 2), 7u);
  // Code 6 has no entry in the child, so the parent's first range answers: 100 + 6 = 106. Code
  // 0x0101 is one past the start of the second range, giving 501. Code 0x3000 is in no range and
  // falls back to CID 0.
  EXPECT_EQ(child->LookupCid(0x0006, 2), 106u);
  EXPECT_EQ(child->LookupCid(0x0101, 2), 501u);
  EXPECT_EQ(child->LookupCid(0xF010, 2), 1u);  // notdef range
  EXPECT_EQ(child->LookupCid(0x3000, 2), 0u);
  std::uint32_t code;
  // The child declares no codespace of its own, so a length of 2 shows that the parent's was
  // inherited.
  EXPECT_EQ(child->NextCode(reinterpret_cast<const std::uint8_t*>("\x12\x34"), 2, &code), 2u);
}

TEST(CMapParse, SelfReferenceStopsAndBrokenTextDoesNotThrow) {
  std::function<std::shared_ptr<const CMap>(const std::string&)> resolver;
  // The lambda hands the same resolver to a new Parse of the same text, so the nesting never ends
  // by itself; Parse has to stop it. The function object is declared first because the lambda
  // captures it by reference.
  resolver = [&](const std::string&) { return CMap::Parse("/Self usecmap", resolver); };
  auto cmap = CMap::Parse("/Self usecmap", resolver);
  EXPECT_FALSE(cmap->HasCidMappings());
  for (const char* broken : {"begincodespacerange <00", "beginbfrange <41> <40> <0041> endbfrange",
                             "beginbfchar <41 endbfchar", "(unterminated", "beginbfrange <41> <42> [<0041> endbfrange"}) {
    auto c = CMap::Parse(broken);
    std::u16string text;
    // Either outcome is accepted for broken text, no mapping or a short one, as long as it is not
    // longer than one UTF-16 unit.
    EXPECT_FALSE(c->LookupUnicode(0x41, 1, &text) && text.size() > 1) << broken;
  }
}

TEST(CMapPredefined, PopplerDataAndIdentity) {
  auto identity = CMap::LoadPredefined("Identity-H");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->LookupCid(0x1234, 2), 0x1234u);
  EXPECT_EQ(CMap::LoadPredefined("Identity-V")->writing_mode(), 1);

  auto rksj = CMap::LoadPredefined("90ms-RKSJ-H");
  ASSERT_TRUE(rksj) << "poppler-data's CMaps are needed";
  std::uint32_t code;
  // Shift-JIS: ASCII is one byte, 0x829F (hiragana small a) is two.
  EXPECT_EQ(rksj->NextCode(reinterpret_cast<const std::uint8_t*>("A"), 1, &code), 1u);
  // 0x41 lies 33 places after 0x20, and 231 + 33 = 264.
  EXPECT_EQ(rksj->LookupCid(0x41, 1), 264u);  // <20>..<7d> start at CID 231
  EXPECT_EQ(rksj->NextCode(reinterpret_cast<const std::uint8_t*>("\x82\x9F"), 2, &code), 2u);
  EXPECT_EQ(rksj->LookupCid(0x829F, 2), 842u);
  // The V variant is built with usecmap on the H one and overrides a few codes.
  auto vertical = CMap::LoadPredefined("90ms-RKSJ-V");
  ASSERT_TRUE(vertical);
  EXPECT_EQ(vertical->writing_mode(), 1);
  EXPECT_EQ(vertical->LookupCid(0x829F, 2), 7918u);
  // This code is not overridden, so the H map's value shows through: one after 842 for 0x829F.
  EXPECT_EQ(vertical->LookupCid(0x82A0, 2), 843u);

  EXPECT_EQ(CMap::LoadPredefined("No-Such-CMap"), nullptr);
  // A name that climbs out of the CMap folder must be refused like an unknown one, even if it
  // leads to a real file.
  EXPECT_EQ(CMap::LoadPredefined("../cidToUnicode/Adobe-Japan1"), nullptr);

  auto japan = LoadCidToUnicode("Adobe-Japan1");
  ASSERT_GT(japan->size(), 842u);
  // The table is indexed by CID, so entry 842 is the character that the RKSJ map gave for 0x829F.
  // The size is asserted first to keep both reads in range.
  EXPECT_EQ((*japan)[34], U'A');
  EXPECT_EQ((*japan)[842], U'\u3041');
  EXPECT_TRUE(LoadCidToUnicode("Nobody-Nothing")->empty());
}

}  // namespace
}  // namespace pdfl::resources
