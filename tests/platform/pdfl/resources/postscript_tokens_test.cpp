#include "postscript_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdfl::resources::internal {
namespace {

using Kind = PsToken::Kind;

std::string Describe(const PsToken& t) {
  static const char* const kNames[] = {"End",       "Regular",  "Name",      "String",   "Hex",       "ArrayOpen",
                                       "ArrayClose", "DictOpen", "DictClose", "ProcOpen", "ProcClose", "Stray"};
  return std::string(kNames[static_cast<int>(t.kind)]) + ":" + t.text;
}

// Every token up to End, then End once more: the scanner stays there.
std::vector<std::string> Scan(const std::string& text, PsSyntax syntax) {
  PsTokenizer tokens(text, syntax);
  std::vector<std::string> out;
  for (PsToken t = tokens.Next(); t.kind != Kind::End; t = tokens.Next()) out.push_back(Describe(t));
  EXPECT_EQ(tokens.Next().kind, Kind::End) << text;
  return out;
}

TEST(PsTokenizer, Tokens) {
  struct Case {
    PsSyntax syntax;
    std::string text;
    std::vector<std::string> tokens;
  };
  const PsSyntax kFull = PsSyntax::Full, kCalc = PsSyntax::Calculator;
  const Case cases[] = {
      // Input that ends inside a token ends the token.
      {kFull, "(abc", {"String:abc"}},
      {kFull, "(a\\", {"String:a\\"}},
      {kFull, "(a\\10", {"String:a\b"}},
      {kFull, "<41 4", {"Hex:A@"}},
      {kFull, "/Na", {"Name:Na"}},
      {kFull, "/", {"Name:"}},
      {kFull, "1 % no end of line", {"Regular:1"}},
      {kCalc, "{ 1 %}", {"ProcOpen:{", "Regular:1"}},
      // Strings: nesting, escaped parentheses, octal and letter escapes.
      {kFull, "(a(b)c)d", {"String:a(b)c", "Regular:d"}},
      {kFull, "(a\\)b\\(c)", {"String:a)b(c"}},
      {kFull, "(\\101\\0123\\7)", {"String:A\n3\a"}},
      {kFull, "(\\n\\r\\t\\f\\q\\\\)", {"String:\n\r\t\fq\\"}},
      // Hex strings pass over what is not a digit; an odd digit is padded.
      {kFull, "<4a 4B><4><zz41>", {"Hex:JK", "Hex:@", "Hex:A"}},
      {kFull, "<<>>", {"DictOpen:<<", "DictClose:>>"}},
      // Delimiters split regular runs, even at the very end.
      {kFull, "/A/B[1]{x}", {"Name:A", "Name:B", "ArrayOpen:[", "Regular:1", "ArrayClose:]", "ProcOpen:{",
                             "Regular:x", "ProcClose:}"}},
      {kFull, "a)", {"Regular:a", "Stray:)"}},
      {kFull, "a>", {"Regular:a", "Stray:>"}},
      {kFull, "<<a>", {"DictOpen:<<", "Regular:a", "Stray:>"}},
      {kFull, std::string("a\0b\f%x\rc", 8), {"Regular:a", "Regular:b", "Regular:c"}},
      // The calculator splits only at white space, comments and braces.
      {kCalc, "{1 2)add}", {"ProcOpen:{", "Regular:1", "Regular:2)add", "ProcClose:}"}},
      {kCalc, "{(x)/y<z>[0]}{", {"ProcOpen:{", "Regular:(x)/y<z>[0]", "ProcClose:}", "ProcOpen:{"}},
      {kCalc, "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text, c.syntax), c.tokens) << c.text;
}

TEST(PsTokenizer, Numbers) {
  struct Case {
    const char* text;
    bool number;
    double value;
    bool integer;
  };
  const Case cases[] = {
      {"12", true, 12, true},         {"-7", true, -7, true},     {"+3", true, 3, true},
      {"-.5", true, -0.5, false},     {"1.", true, 1, false},     {"2e3", true, 2000, false},
      {"3000000000", true, 3e9, false},  // beyond 32 bits: a real
      {"", false, 0, false},          {"1e", false, 0, false},    {"1/2", false, 0, false},
      {"add", false, 0, false},       {"1.5.2", false, 0, false},
  };
  for (const Case& c : cases) {
    PsNumber n;
    ASSERT_EQ(ReadPsNumber(c.text, &n), c.number) << c.text;
    if (!c.number) continue;
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.integer, c.integer) << c.text;
  }
}

}  // namespace
}  // namespace pdfl::resources::internal
