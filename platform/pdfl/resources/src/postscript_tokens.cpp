/*
 * Splits PostScript text into tokens and reads numbers from them. Next skips white space and
 * comments, then picks a reader by the first character; the readers share pos_ and leave it just
 * past what they consumed. Each token takes at least one character, so repeated calls reach the
 * end of the text. In calculator syntax just braces, white space and % separate tokens, while full
 * syntax adds strings, names, arrays and dictionaries.
 */
#include "postscript_tokens.h"

#include <cmath>
#include <cstdlib>

namespace pdfl::resources::internal {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

PsToken PsTokenizer::Next() {
  using Kind = PsToken::Kind;
  SkipSpace();
  PsToken t;
  if (pos_ >= s_.size()) return t;
  const char c = s_[pos_];
  const bool full = syntax_ == PsSyntax::Full;
  // Lets << and >> be recognised before a single < starts a hex string.
  const bool doubled = pos_ + 1 < s_.size() && s_[pos_ + 1] == c;
  if (c == '{' || c == '}') {
    t.kind = c == '{' ? Kind::ProcOpen : Kind::ProcClose;
    t.text.assign(1, c);
    ++pos_;
  } else if (!full) {
    // Here ( < [ and / are ordinary characters and end up inside the run.
    t.kind = Kind::Regular;
    t.text = ReadRun();
  } else if ((c == '<' || c == '>') && doubled) {
    t.kind = c == '<' ? Kind::DictOpen : Kind::DictClose;
    t.text.assign(2, c);
    pos_ += 2;
  } else if (c == '<') {
    t.kind = Kind::Hex;
    t.text = ReadHex();
  } else if (c == '(') {
    t.kind = Kind::String;
    t.text = ReadString();
  } else if (c == '[' || c == ']') {
    t.kind = c == '[' ? Kind::ArrayOpen : Kind::ArrayClose;
    t.text.assign(1, c);
    ++pos_;
  } else if (c == '/') {
    // The slash is skipped first because it would end the run at once in full syntax; the name is
    // stored without it.
    ++pos_;
    t.kind = Kind::Name;
    t.text = ReadRun();
  } else if (c == ')' || c == '>') {
    t.kind = Kind::Stray;
    t.text.assign(1, c);
    ++pos_;
  } else {
    t.kind = Kind::Regular;
    t.text = ReadRun();
  }
  return t;
}

void PsTokenizer::SkipSpace() {
  while (pos_ < s_.size()) {
    if (s_[pos_] == '%') {
      while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
    } else if (IsSpace(s_[pos_])) {
      ++pos_;
    } else {
      break;
    }
  }
}

bool PsTokenizer::IsDelimiter(char c) const {
  if (IsSpace(c) || c == '{' || c == '}' || c == '%') return true;
  return syntax_ == PsSyntax::Full &&
         (c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/');
}

std::string PsTokenizer::ReadRun() {
  const std::size_t start = pos_;
  while (pos_ < s_.size() && !IsDelimiter(s_[pos_])) ++pos_;
  return std::string(s_.substr(start, pos_ - start));
}

// From the '<' to past the '>'. Characters that are not hex digits are
// passed over, and a last odd digit is followed by 0.
std::string PsTokenizer::ReadHex() {
  std::string bytes;
  ++pos_;
  // Holds a first digit until its partner arrives; -1 means none is waiting.
  int nibble = -1;
  while (pos_ < s_.size() && s_[pos_] != '>') {
    const int d = HexValue(s_[pos_++]);
    if (d < 0) continue;
    if (nibble < 0) {
      nibble = d;
    } else {
      bytes.push_back(static_cast<char>(nibble * 16 + d));
      nibble = -1;
    }
  }
  if (nibble >= 0) bytes.push_back(static_cast<char>(nibble * 16));
  if (pos_ < s_.size()) ++pos_;
  return bytes;
}

// From the '(' to past its balancing ')'. Escaped parentheses do not count
// towards the balance; an unknown escape stands for the character itself.
std::string PsTokenizer::ReadString() {
  std::string bytes;
  ++pos_;
  int depth = 1;
  while (pos_ < s_.size()) {
    char ch = s_[pos_++];
    if (ch == '\\' && pos_ < s_.size()) {
      ch = s_[pos_++];
      switch (ch) {
        case 'n': ch = '\n'; break;
        case 'r': ch = '\r'; break;
        case 't': ch = '\t'; break;
        case 'b': ch = '\b'; break;
        case 'f': ch = '\f'; break;
        default:
          if (ch >= '0' && ch <= '7') {
            int v = ch - '0';
            // An octal escape takes up to three digits: \101 gives 65, the letter A.
            for (int i = 0; i < 2 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++i)
              v = v * 8 + (s_[pos_++] - '0');
            ch = static_cast<char>(v);
          }
      }
    } else if (ch == '(') {
      // Nested parentheses are kept in the text; just the one that brings depth to 0 is dropped.
      ++depth;
    } else if (ch == ')' && --depth == 0) {
      break;
    }
    bytes.push_back(ch);
  }
  return bytes;
}

bool ReadPsNumber(std::string_view text, PsNumber* number) {
  if (text.empty()) return false;
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The whole text must be used, so 12abc is no number.
  if (end != s.c_str() + s.size()) return false;
  number->value = v;
  // 3 is an integer; 3.0 is a real because of the point, and 3000000000 because it is beyond the
  // signed 32-bit range.
  number->integer = text.find_first_of(".eE") == std::string_view::npos && std::fabs(v) < 2147483648.0;
  return true;
}

}  // namespace pdfl::resources::internal
