// The PostScript token syntax that CMaps and type 4 (calculator) functions
// are written in: one scanner, with the calculator's smaller alphabet as an
// option.
#pragma once

#include <string>
#include <string_view>

namespace pdfl::resources::internal {

struct PsToken {
  enum class Kind {
    End,
    Regular,                // a run of regular characters: a number or an operator
    Name,                   // a literal name
    String,                 // ( ... )
    Hex,                    // < ... >
    ArrayOpen, ArrayClose,  // [ ]
    DictOpen, DictClose,    // << >>
    ProcOpen, ProcClose,    // { }
    Stray,                  // a ')' or '>' that closes nothing
  };
  Kind kind = Kind::End;
  // Regular and punctuation as written, a name without its '/', the bytes
  // of a string (escapes decoded) or of a hex string.
  std::string text;
};

enum class PsSyntax {
  // Strings, hex strings, literal names, arrays and dictionaries too.
  Full,
  // Only white space, comments and braces split tokens: the calculator
  // language has nothing else, so ( ) < > [ ] / are regular characters.
  Calculator,
};

// Never fails: input that ends inside a string, hex string, comment or name
// ends that token, and Next() then gives End.
class PsTokenizer {
 public:
  PsTokenizer(std::string_view text, PsSyntax syntax) : s_(text), syntax_(syntax) {}
  PsToken Next();

 private:
  void SkipSpace();
  bool IsDelimiter(char c) const;
  std::string ReadRun();
  std::string ReadHex();
  std::string ReadString();

  std::string_view s_;
  PsSyntax syntax_;
  std::size_t pos_ = 0;
};

struct PsNumber {
  double value = 0;
  // No '.' or exponent and within 32 bits; otherwise PostScript reads a real.
  bool integer = false;
};

// A Regular token's text as a number: whatever strtod reads whole, so "-.5",
// "+3", "1." and "2e3" all are. False for anything else, the empty text too.
bool ReadPsNumber(std::string_view text, PsNumber* number);

}  // namespace pdfl::resources::internal
