/*
 * Expands printf-style text, and text with numbered inserts, from an array of type-tagged
 * arguments. For printf text, FormatPrintf copies plain characters, has ParseDirective fill a
 * Directive at a '%', and passes it with the next argument to AppendConversion, which picks the
 * integer, float, character or string writer. Traits supplies what differs between UTF-16 and
 * narrow output. FormatInsertsV turns each numbered insert into a one-argument printf conversion
 * and runs it through FormatV. An argument whose kind does not fit its conversion, or one that is
 * absent, throws FormatError; surplus arguments are ignored.
 */
#include "platform/format.h"

#include <charconv>
#include <cmath>

#include "platform/text_codec.h"

namespace platform {
namespace {

// One parsed printf conversion.
struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
  int width = 0;
  int precision = -1;  // -1: none given
  int bits = 32;       // integer size the conversion reads
  bool narrow_size = false;  // 'h' given
  bool wide_size = false;    // 'l' or 'w' given
  char conv = 0;
};

// What depends on the output character type: the string type, how text of the other width is
// converted, and whether a character conversion means a byte or a UTF-16 unit.
template <typename Ch>
struct Traits;

template <>
struct Traits<char16_t> {
  using String = std::u16string;
  static void AppendArgText(String& out, const FormatArg& a, int precision) {
    std::u16string converted;
    std::u16string_view text;
    if (a.kind() == FormatArg::Kind::kWide) {
      text = a.wide();
    } else {
      converted = Utf8ToUtf16(a.narrow());
      text = converted;
    }
    // Null is replaced before the precision cut, so "%.3s" with a null argument prints "(nu".
    if (a.is_null()) text = u"(null)";
    // Precision counts UTF-16 units of the converted text.
    if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text = text.substr(0, precision);
    out.append(text);
  }
  // A wide engine's "%c" is a UTF-16 unit; "%hc"/"%C" a byte of the
  // Windows-1252 code page.
  static void AppendChar(String& out, uint64_t v, bool narrow_char) {
    if (narrow_char) {
      const char byte = static_cast<char>(v & 0xFF);
      out.append(Cp1252ToUtf16(std::string_view(&byte, 1)));
    } else {
      out.push_back(static_cast<char16_t>(v & 0xFFFF));
    }
  }
  static bool CharIsNarrow(const Directive& s) { return s.narrow_size || s.conv == 'C'; }
};

template <>
struct Traits<char> {
  using String = std::string;
  static void AppendArgText(String& out, const FormatArg& a, int precision) {
    std::string converted;
    std::string_view text;
    if (a.kind() == FormatArg::Kind::kNarrow) {
      text = a.narrow();
    } else {
      converted = Utf16ToUtf8(a.wide());
      text = converted;
    }
    if (a.is_null()) text = "(null)";
    // Precision counts bytes of the UTF-8 text here, not characters.
    if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text = text.substr(0, precision);
    out.append(text);
  }
  static void AppendChar(String& out, uint64_t v, bool narrow_char) {
    if (narrow_char) {
      out.push_back(static_cast<char>(v & 0xFF));
    } else {
      const char16_t unit = static_cast<char16_t>(v & 0xFFFF);
      out.append(Utf16ToUtf8(std::u16string_view(&unit, 1)));
    }
  }
  // The reverse of the wide rule: plain "%c" is a byte copied as it is, while "%lc" and "%C" take
  // a UTF-16 unit and write it as UTF-8.
  static bool CharIsNarrow(const Directive& s) { return !(s.wide_size || s.conv == 'C'); }
};

[[noreturn]] void Fail(const char* what) { throw FormatError(what); }

// Hands out arguments strictly in order. The index is shared by '*' widths, '*' precisions and the
// values themselves.
const FormatArg& Next(const FormatArg* args, size_t count, size_t& index) {
  if (index >= count) Fail("format: too few arguments");
  return args[index++];
}

bool IsNumber(const FormatArg& a) {
  return a.kind() == FormatArg::Kind::kSigned || a.kind() == FormatArg::Kind::kUnsigned;
}

// Pads `body` (sign and prefix already split off) to the width.
template <typename String>
void AppendPadded(String& out, const Directive& s, std::string_view sign, const std::string& body,
                  bool zero_pad) {
  const size_t len = sign.size() + body.size();
  // The comparison comes before the subtraction because the lengths are unsigned: a body longer
  // than the width would otherwise wrap to a huge pad.
  const size_t pad = s.width > 0 && static_cast<size_t>(s.width) > len ? s.width - len : 0;
  if (!s.left && !zero_pad) out.append(pad, ' ');
  // Zeros go between sign and digits, spaces outside both: -42 in width 6 gives "-00042" or "
  // -42".
  out.append(sign.begin(), sign.end());
  if (!s.left && zero_pad) out.append(pad, '0');
  out.append(body.begin(), body.end());
  if (s.left) out.append(pad, ' ');
}

// Cuts the value to the conversion's size, splits it into sign and magnitude, builds the digits,
// then pads. Pointers are let in because "%p" is printed through here too.
template <typename String>
void AppendInteger(String& out, const Directive& s, const FormatArg& a) {
  if (!IsNumber(a) && a.kind() != FormatArg::Kind::kPointer) {
    Fail("format: integer conversion without an integer argument");
  }
  // Shifting a 64-bit value by 64 is undefined, so the full mask is a case of its own.
  const uint64_t mask = s.bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << s.bits) - 1;
  uint64_t magnitude = a.as_unsigned() & mask;
  bool negative = false;
  if (s.conv == 'd' || s.conv == 'i') {
    // Sign-extend from the conversion's size, as the C library reads it.
    int64_t v = static_cast<int64_t>(magnitude);
    // With "%hhd" and 255 the mask keeps 0xFF, bit 7 is set, and filling the upper bits yields -1.
    if (s.bits < 64 && (magnitude >> (s.bits - 1)) & 1) v = static_cast<int64_t>(magnitude | ~mask);
    negative = v < 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude has no
    // signed form.
    magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  }
  const int base = (s.conv == 'x' || s.conv == 'X') ? 16 : s.conv == 'o' ? 8 : 10;
  std::string digits;
  // Zero with an explicit precision of 0 prints no digits at all; width and sign still apply.
  if (!(magnitude == 0 && s.precision == 0)) {
    // The longest case is a 64-bit value in octal, 22 digits, so the conversion cannot run out of
    // room.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    digits.assign(buf, r.ptr);
    if (s.conv == 'X') {
      for (char& c : digits) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
  }
  // For integers the precision is a minimum digit count: 5 with "%.3d" becomes "005".
  if (s.precision > 0 && digits.size() < static_cast<size_t>(s.precision)) {
    digits.insert(0, s.precision - digits.size(), '0');
  }
  std::string sign;
  if (negative) {
    sign = "-";
  } else if (s.conv == 'd' || s.conv == 'i') {
    if (s.plus) sign = "+";
    else if (s.space) sign = " ";
  }
  // The prefix joins the sign so that zero padding lands behind it: "%#08x" with 255 gives
  // "0x0000ff".
  if (s.alt && magnitude != 0 && base == 16) sign += s.conv == 'X' ? "0X" : "0x";
  // Octal gets its marker as a digit, and only if no zero leads already. This also makes "%#.0o"
  // print "0" for zero.
  if (s.alt && base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
  // An explicit precision switches the '0' flag off: "%08.3d" with 5 is padded with spaces to "
  // 005".
  AppendPadded(out, s, sign, digits, s.zero && !s.left && s.precision < 0);
}

template <typename String>
void AppendFloat(String& out, const Directive& s, const FormatArg& a) {
  double v;
  if (a.kind() == FormatArg::Kind::kFloat) v = a.as_double();
  else if (a.kind() == FormatArg::Kind::kSigned) v = static_cast<double>(a.as_signed());
  else if (a.kind() == FormatArg::Kind::kUnsigned) v = static_cast<double>(a.as_unsigned());
  else Fail("format: floating conversion without a number argument");

  const bool upper = s.conv >= 'A' && s.conv <= 'Z';
  // The sign is read from the sign bit rather than by comparing with zero, so -0.0 keeps its
  // minus.
  std::string sign = std::signbit(v) ? "-" : s.plus ? "+" : s.space ? " " : "";
  const double mag = std::fabs(v);
  std::string body;
  bool finite = std::isfinite(mag);
  if (!finite) {
    body = std::isnan(mag) ? "nan" : "inf";
  } else {
    const int precision = s.precision < 0 ? 6 : s.precision;
    std::chars_format fmt = std::chars_format::fixed;
    switch (s.conv) {
      case 'e': case 'E': fmt = std::chars_format::scientific; break;
      case 'g': case 'G': fmt = std::chars_format::general; break;
      case 'a': case 'A': fmt = std::chars_format::hex; break;
      default: break;
    }
    // Fixed notation of large values needs room for every integer digit.
    std::string buf(400 + precision, '\0');
    // Hex without a precision uses the overload that writes the exact value in its shortest form;
    // the default of 6 would round it. The general form counts significant digits, so its
    // precision 0 is raised to 1.
    auto r = (fmt == std::chars_format::hex && s.precision < 0)
                 ? std::to_chars(buf.data(), buf.data() + buf.size(), mag, fmt)
                 : std::to_chars(buf.data(), buf.data() + buf.size(), mag, fmt,
                                 fmt == std::chars_format::general && precision == 0 ? 1 : precision);
    if (r.ec != std::errc()) Fail("format: number too long");
    body.assign(buf.data(), r.ptr);
    if (fmt == std::chars_format::hex) body.insert(0, "0x");
    // '#' forces a decimal point, placed ahead of an exponent: "%#.0e" with 1000000 turns "1e+06"
    // into "1.e+06".
    if (s.alt && body.find('.') == std::string::npos && fmt != std::chars_format::general) {
      const size_t exp = body.find_first_of("ep");
      body.insert(exp == std::string::npos ? body.size() : exp, ".");
    }
  }
  if (upper) {
    for (char& c : body) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  // Infinity and NaN are padded with spaces even under the '0' flag.
  AppendPadded(out, s, sign, body, s.zero && !s.left && finite);
}

// Parses the conversion that starts after '%' at `i`; `i` ends after it.
// Returns false when the text is no conversion (then nothing is consumed).
template <typename Ch>
bool ParseDirective(std::basic_string_view<Ch> f, size_t& i, Directive& s, const FormatArg* args, size_t count,
               size_t& index) {
  // Works on its own cursor and stores it in `i` only on success, so the caller can still print
  // the text literally.
  size_t p = i;
  // Flags may come in any order and repeat. A '0' is taken here, so a width never begins with one.
  for (; p < f.size(); ++p) {
    const Ch c = f[p];
    if (c == '-') s.left = true;
    else if (c == '+') s.plus = true;
    else if (c == ' ') s.space = true;
    else if (c == '0') s.zero = true;
    else if (c == '#') s.alt = true;
    else break;
  }
  // Reads either '*', which takes an argument, or a run of digits. No digits at all store 0, which
  // is why "%.f" means precision 0.
  auto read_number = [&](int& target) {
    if (p < f.size() && f[p] == '*') {
      const FormatArg& a = Next(args, count, index);
      if (!IsNumber(a)) Fail("format: '*' without an integer argument");
      target = static_cast<int>(a.as_signed());
      ++p;
      return;
    }
    int64_t v = 0;
    while (p < f.size() && f[p] >= '0' && f[p] <= '9') {
      v = v * 10 + (f[p] - '0');
      // Checked after each digit, so a long run of digits stops here before it can overflow.
      if (v > 100000) Fail("format: width or precision too large");
      ++p;
    }
    target = static_cast<int>(v);
  };
  read_number(s.width);
  // A negative width can only come from '*' and means left-justified: -8 acts like "-8" in the
  // text.
  if (s.width < 0) {
    s.left = true;
    s.width = -s.width;
  }
  if (p < f.size() && f[p] == '.') {
    ++p;
    read_number(s.precision);
    // A negative '*' precision counts as none given.
    if (s.precision < 0) s.precision = -1;
  }
  // Moves the cursor past `text` only on a full match, so a failed try leaves it in place for the
  // next one.
  auto starts = [&](const char* text) {
    size_t k = 0;
    for (; text[k]; ++k) {
      if (p + k >= f.size() || f[p + k] != static_cast<Ch>(text[k])) return false;
    }
    p += k;
    return true;
  };
  // Longer prefixes must be tried before their own beginnings. If "h" came before "hh", "%hhd"
  // would leave an 'h' where the conversion letter is expected and be rejected.
  if (starts("I64") || starts("ll") || starts("j")) s.bits = 64;
  else if (starts("I32")) s.bits = 32;
  else if (starts("I") || starts("z") || starts("t")) s.bits = 64;
  else if (starts("hh")) s.bits = 8, s.narrow_size = true;
  else if (starts("h")) s.bits = 16, s.narrow_size = true;
  else if (starts("l") || starts("w")) s.wide_size = true;  // long is 32 bits on Windows
  else starts("L");
  if (p >= f.size()) return false;
  const Ch c = f[p];
  // Rejected before narrowing to char, since U+0164 would otherwise be cut to 0x64 and pass for
  // 'd'.
  if (c > 127) return false;
  s.conv = static_cast<char>(c);
  // 'n' is let through on purpose of the later switch, which throws for it; an unlisted letter
  // makes the text literal instead.
  if (std::string_view("diouxXcCsSfFeEgGaApn").find(s.conv) == std::string_view::npos) return false;
  i = p + 1;
  return true;
}

template <typename Ch>
void AppendConversion(typename Traits<Ch>::String& out, Directive& s, const FormatArg& a) {
  using T = Traits<Ch>;
  switch (s.conv) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
      AppendInteger(out, s, a);
      break;
    case 'c': case 'C': {
      if (!IsNumber(a)) Fail("format: character conversion without a character argument");
      typename T::String one;
      T::AppendChar(one, a.as_unsigned(), T::CharIsNarrow(s));
      // The character counts as one column, even where its UTF-8 form takes several bytes.
      const size_t pad = s.width > 1 ? s.width - 1 : 0;
      if (!s.left) out.append(pad, ' ');
      out.append(one);
      if (s.left) out.append(pad, ' ');
      break;
    }
    case 's': case 'S': {
      if (a.kind() != FormatArg::Kind::kWide && a.kind() != FormatArg::Kind::kNarrow) {
        Fail("format: string conversion without a string argument");
      }
      typename T::String text;
      T::AppendArgText(text, a, s.precision);
      // Measured after conversion and the precision cut, in units of the output string.
      const size_t pad = s.width > 0 && static_cast<size_t>(s.width) > text.size() ? s.width - text.size() : 0;
      if (!s.left) out.append(pad, ' ');
      out.append(text);
      if (s.left) out.append(pad, ' ');
      break;
    }
    case 'p': {
      if (a.kind() == FormatArg::Kind::kWide || a.kind() == FormatArg::Kind::kNarrow ||
          a.kind() == FormatArg::Kind::kFloat) {
        Fail("format: pointer conversion without a pointer argument");
      }
      // Pointers print as 16 upper-case hex digits, without prefix unless '#' is given: 0x1234
      // becomes 0000000000001234.
      Directive hex = s;
      hex.conv = 'X';
      hex.bits = 64;
      hex.precision = 16;
      AppendInteger(out, hex, a);
      break;
    }
    case 'n':
      Fail("format: %n is not supported");
    default:
      AppendFloat(out, s, a);
      break;
  }
}

template <typename Ch>
typename Traits<Ch>::String FormatPrintf(std::basic_string_view<Ch> f, const FormatArg* args, size_t count) {
  typename Traits<Ch>::String out;
  out.reserve(f.size() + 16);
  size_t index = 0;
  for (size_t i = 0; i < f.size();) {
    const Ch c = f[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    Directive s;
    size_t p = i + 1;
    if (!ParseDirective(f, p, s, args, count, index)) {
      // Not a conversion: the text stands as written.
      out.push_back(c);
      // Only the '%' is written; the scan resumes right behind it, so "%5y" comes out unchanged.
      ++i;
      continue;
    }
    // The value is taken after parsing, so "%*.*f" consumes width, precision and value in that
    // order.
    AppendConversion<Ch>(out, s, Next(args, count, index));
    i = p;
  }
  return out;
}

}  // namespace

std::u16string FormatV(std::u16string_view format, const FormatArg* args, size_t count) {
  return FormatPrintf<char16_t>(format, args, count);
}

std::string FormatNarrowV(std::string_view format, const FormatArg* args, size_t count) {
  return FormatPrintf<char>(format, args, count);
}

// Arguments are picked by number, so they may appear in any order, repeatedly or not at all. Text
// of either width works for an untyped insert because the string writer converts by argument kind.
std::u16string FormatInsertsV(std::u16string_view f, const FormatArg* args, size_t count) {
  std::u16string out;
  out.reserve(f.size() + 16);
  for (size_t i = 0; i < f.size();) {
    const char16_t c = f[i];
    if (c != u'%' || i + 1 >= f.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char16_t e = f[i + 1];
    if (e >= u'1' && e <= u'9') {
      size_t p = i + 1;
      int number = 0;
      // At most two digits belong to the number: "%123" is insert 12 followed by the text "3". The
      // first digit is 1 to 9, so `number - 1` cannot go below zero.
      for (int digits = 0; digits < 2 && p < f.size() && f[p] >= u'0' && f[p] <= u'9'; ++digits, ++p) {
        number = number * 10 + (f[p] - u'0');
      }
      if (static_cast<size_t>(number) > count) Fail("format: insert without an argument");
      const FormatArg& a = args[number - 1];
      std::u16string conversion;
      if (p < f.size() && f[p] == u'!') {
        const size_t end = f.find(u'!', p + 1);
        if (end == std::u16string_view::npos) Fail("format: insert type not closed");
        // The text between the marks becomes a printf conversion: "%1!08X!" is run as "%08X".
        conversion = std::u16string(u"%") + std::u16string(f.substr(p + 1, end - p - 1));
        p = end + 1;
      } else if (IsNumber(a)) {
        conversion = u"%I64d";  // an untyped insert takes the argument as it comes
        if (a.kind() == FormatArg::Kind::kUnsigned) conversion = u"%I64u";
      } else if (a.kind() == FormatArg::Kind::kFloat) {
        conversion = u"%g";
      } else {
        conversion = u"%s";
      }
      // The conversion receives just this one argument, so a '*' would use it up as the width.
      if (conversion.find(u'*') != std::u16string::npos) Fail("format: '*' in an insert is not supported");
      out += FormatV(conversion, &a, 1);
      i = p;
      continue;
    }
    switch (e) {
      // "%0" ends the output at once; the rest of the format is dropped.
      case u'0': return out;
      case u'n': out += u"\r\n"; break;
      case u'r': out.push_back(u'\r'); break;
      case u't': out.push_back(u'\t'); break;
      case u'b': out.push_back(u' '); break;
      default: out.push_back(e); break;  // "%%", "%.", "%!" and any other character stand for it
    }
    i += 2;
  }
  return out;
}

}  // namespace platform
