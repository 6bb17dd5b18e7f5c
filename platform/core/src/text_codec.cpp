/*
 * Converts text between UTF-8, UTF-16 and Windows-1252; no input makes a conversion fail. One
 * decoder and one encoder serve both text and file names, told apart by a flag. Text calls replace
 * what is malformed, while path calls keep each bad byte as a lone surrogate from 0xDC80 to
 * 0xDCFF, so a file name comes back byte for byte. That holds only when PathToUtf16 and
 * Utf16ToPath are used as a pair.
 */
#include "platform/text_codec.h"

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair 0xD83D
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Expects a valid code point: surrogates are not checked here, as EncodeUtf8 replaces them first.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A byte of a file name that is not UTF-8, kept as a lone surrogate. Only
// bytes 0x80..0xFF can be such a byte.
constexpr char16_t kEscapedFirst = 0xDC80;
// The byte 0xE9 becomes 0xDCE9. Below 0x80 the result would leave the range that EncodeUtf8
// recognises.
char16_t EscapedByte(unsigned char b) { return static_cast<char16_t>(kEscapedFirst + (b - 0x80)); }

// Bytes that are not UTF-8: one U+FFFD per bad run, or (escape) each byte
// kept as a lone surrogate.
std::u16string DecodeUtf8(std::string_view in, bool escape) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    const unsigned char b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes from 0xF5 up would pass U+10FFFF,
    // so neither is a lead byte. `min` is the smallest code point that needs this length.
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    if (len == 0) {
      out.push_back(escape ? EscapedByte(b0) : kReplacement);
      ++i;
      continue;
    }
    int k = 1;
    for (; k < len && i + k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(in[i + k]);
      // The byte that breaks the sequence is not consumed, since it may start a character: E2 82
      // 41 gives one replacement and then "A".
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k < len) {
      // Truncated: one replacement for the lead byte and the continuations seen.
      if (escape) {
        for (int j = 0; j < k; ++j) out.push_back(EscapedByte(static_cast<unsigned char>(in[i + j])));
      } else {
        out.push_back(kReplacement);
      }
      i += k;
      continue;
    }
    // The lead byte alone cannot rule these out: E0 80 80 has a valid shape but decodes to 0,
    // below the 0x800 that three bytes require.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Overlong, surrogate or out of range.
      if (escape) {
        for (int j = 0; j < len; ++j) out.push_back(EscapedByte(static_cast<unsigned char>(in[i + j])));
      } else {
        out.push_back(kReplacement);
      }
      i += len;
      continue;
    }
    AppendCodePoint(out, cp);
    i += len;
  }
  return out;
}

// Lone surrogates become U+FFFD, or (unescape) the bytes they keep.
std::string EncodeUtf8(std::u16string_view in, bool unescape) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      // Taking both halves here keeps the low one, which may itself lie in 0xDC80..0xDCFF, from
      // being read as an escaped byte on the next turn.
      ++i;
    } else if (unescape && cp >= kEscapedFirst && cp < kEscapedFirst + 0x80) {
      // Written as a raw byte, not encoded: 0xDCE9 gives back 0xE9.
      out.push_back(static_cast<char>(cp - kEscapedFirst + 0x80));
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Reached even with unescape, for lone surrogates outside the escape range.
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) { return DecodeUtf8(utf8, false); }
std::string Utf16ToUtf8(std::u16string_view utf16) { return EncodeUtf8(utf16, false); }
std::u16string PathToUtf16(std::string_view bytes) { return DecodeUtf8(bytes, true); }
std::string Utf16ToPath(std::u16string_view path) { return EncodeUtf8(path, true); }

std::u16string Cp1252ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (char c : in) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Bytes the code page leaves unassigned, such as 0x81, map to the same number, so they too
    // survive a round trip.
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
  }
  return out;
}

int Cp1252ByteFor(char16_t ch) {
  // U+0080 to U+009F are left to the table search, because those bytes mostly mean other
  // characters: U+0080 gives -1, while U+20AC gives 0x80.
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == ch) return 0x80 + i;
  }
  return -1;
}

std::string Utf16ToCp1252(std::u16string_view in, char replacement) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t ch = in[i];
    const int b = Cp1252ByteFor(ch);
    if (b >= 0) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    out.push_back(replacement);
    // A surrogate pair is one character: one replacement.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF)
      ++i;
  }
  return out;
}

}  // namespace platform
