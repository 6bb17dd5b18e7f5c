// The dictionary's long words, which let the word search skip asking for
// suggestions that readings could never spell.
#include "ocr/language/long_word_forms.h"

#include <gtest/gtest.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "dictionary_folder.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

bool Listed(const LongWordForms& list, std::u16string word) {
  for (char16_t& c : word) c = FoldAsciiCase(c);
  return std::binary_search(list.forms.begin(), list.forms.end(), word);
}

// Every suggestion the real dictionary makes that joins no words, at least
// as long as the list's shortest, is listed: long misspellings, and runs of
// words read without their spaces as a page gives them.
TEST(LongWordForms, TheInstalledDictionarysLongSuggestionsAreListed) {
  ocr_test::DictionaryFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string base = platform::Utf16ToUtf8(folder.libraryFolder()) + "Dictionary/en_US.";
  const auto list = ReadLongWordForms(base + "aff", base + "dic", 12);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->shortest, 12u);
  EXPECT_GT(list->forms.size(), 10000u);
  // In order and each once: searches walk the list by binary search.
  EXPECT_EQ(std::adjacent_find(list->forms.begin(), list->forms.end(), std::greater_equal<>()), list->forms.end());
  for (const char16_t* word : {u"antidisestablishmentarianism", u"Supercalifragilisticexpialidocious",
                               u"misrepresentations", u"uncharacteristically"})
    EXPECT_TRUE(Listed(*list, word)) << platform::Utf16ToUtf8(word);
  EXPECT_FALSE(Listed(*list, u"routinesstartarray"));

  Hunspell dictionary((base + "aff").c_str(), (base + "dic").c_str());
  int longOnes = 0;
  for (const char* input :
       {"antidisestablishmentarianisn", "SUPERCALIFRAGILISTICEXPIALIDOCIUS", "Uncharacteristicaly", "misrepresentatoins",
        "interdisciplinarytie", "counterrevolutionarys", "eachelementarestoredinthearray", "incomprehensibilitys",
        "KAPIroutinesstartarrayindexingfroml", "electroencephalographs", "estheoptimalsolutiontothestandardoutputTh",
        "Representativess", "noncontroversially"}) {
    for (const std::string& s : dictionary.suggest(input)) {
      if (s.find_first_of(" -") != std::string::npos || s.size() < list->shortest) continue;
      ++longOnes;
      EXPECT_TRUE(Listed(*list, platform::Utf8ToUtf16(s))) << input << " -> " << s;
    }
  }
  EXPECT_GT(longOnes, 5);
}

// Words of a small dictionary: a stem, its suffixes (with their strip), its
// prefixes, and both at once. A dictionary that can make words of letters
// some other way gives no list.
TEST(LongWordForms, StemsAndAffixesOrNoListAtAll) {
  platform::TempFolder temp("orvant-forms-");
  ASSERT_TRUE(temp.ok());
  const std::string affix = temp.path() + "/t.aff", words = temp.path() + "/t.dic";
  const std::string rules =
      "SET UTF-8\nPFX A Y 1\nPFX A 0 un .\nSFX B Y 2\nSFX B y ies [^aeiou]y\nSFX B 0 s [^y]\n";
  auto read = [&](const std::string& extra, const std::string& dic) {
    std::ofstream(affix) << rules << extra;
    std::ofstream(words) << "3\nbabysitterly/AB\nshort/AB\nCentral\\/Ministry\n";
    if (!dic.empty()) std::ofstream(words, std::ios::app) << dic;
    return ReadLongWordForms(affix, words, 12);
  };
  const auto list = read("", "");
  ASSERT_NE(list, nullptr);
  const std::vector<std::u16string> expected = {u"babysitterlies", u"babysitterly", u"babysitterlys",
                                                u"central/ministry", u"unbabysitterlies", u"unbabysitterly",
                                                u"unbabysitterlys"};
  EXPECT_EQ(list->forms, expected);

  const struct {
    const char* name;
    std::string extra, dic;
  } refused[] = {
      {"compounds of any words", "COMPOUNDFLAG X\n", ""},
      {"compound beginnings", "COMPOUNDBEGIN X\n", ""},
      {"an affix with affixes", "SFX C Y 1\nSFX C 0 ness/B .\n", ""},
      {"long flags", "FLAG long\n", ""},
      {"ignored letters", "IGNORE e\n", ""},
      {"output conversion", "OCONV 1\nOCONV a b\n", ""},
      {"points added to suggestions", "SUGSWITHDOTS\n", ""},
      {"compound rule over letters", "COMPOUNDRULE 1\nCOMPOUNDRULE xy\n", "word/x\n"},
      {"compound rule over affixed numbers", "COMPOUNDRULE 1\nCOMPOUNDRULE xy\n", "1/xB\n"},
      {"digits to try", "TRY esia1\n", ""},
      {"digits in a replacement", "REP 1\nREP l 1\n", ""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.extra, c.dic), nullptr);
  }
  // Compound rules over bare numbers make only words with digits; tables
  // of letters are harmless.
  EXPECT_NE(read("COMPOUNDRULE 1\nCOMPOUNDRULE x*y\n", "1/x\n1st/y\n"), nullptr);
  EXPECT_NE(read("TRY esia\nREP 2\nREP f ph\nREP alot a_lot\n", ""), nullptr);
  EXPECT_EQ(ReadLongWordForms(affix, temp.path() + "/missing.dic", 12), nullptr);
}

// The list's order is the strings' own, whatever the forms share: many
// first units, a form ending where another goes on, letter case, units past
// Latin-1 and surrogates, an alphabet of some fifty units, and a word given
// twice.
TEST(LongWordForms, FormsComeInTheStringsOrderOnce) {
  platform::TempFolder temp("orvant-forms-");
  ASSERT_TRUE(temp.ok());
  const std::string affix = temp.path() + "/t.aff", words = temp.path() + "/t.dic";
  std::ofstream(affix) << "SET UTF-8\n";
  const char* const listed[] = {"interactions", "interact", "Interaction", "inter", "interactive", "a", "zebra",
                                "\xC3\xA9t\xC3\xA9", "\xE2\x84\xB5leph", "\xF0\x9F\x98\x80smile", "abcdefgh",
                                "abcdefghi", "abcdefgh\xC3\xA9", "abcdefgg", "ABCDEFGHIJ", "interaction", "z",
                                "\xE2\x84\xB5", "characteristically", "characteristical", "Characteristic",
                                "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA\xCE\xBB\xCE\xBC"
                                "\xCE\xBD\xCE\xBE\xCE\xBF\xCF\x80\xCF\x81\xCF\x83\xCF\x84\xCF\x85\xCF\x86\xCF\x87\xCF\x88\xCF\x89"};
  {
    std::ofstream out(words);
    out << std::size(listed) << "\n";
    for (const char* w : listed) out << w << "\n";
  }
  const auto list = ReadLongWordForms(affix, words, 1);
  ASSERT_NE(list, nullptr);
  std::vector<std::u16string> expected;
  for (const char* w : listed) {
    std::u16string form = platform::Utf8ToUtf16(w);
    for (char16_t& c : form) c = FoldAsciiCase(c);
    expected.push_back(form);
  }
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(list->forms, expected);
}

}  // namespace
}  // namespace ocr
