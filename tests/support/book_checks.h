// What the end-to-end tests of the e-book conversion share: running the
// programs that check a book (epubcheck, calibre, pdftotext), the letters of
// a text in reading order, and how much of one text another keeps in order.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace book_checks {

// Standard output of a shell command; its wait status in *status.
inline std::string Capture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[65536];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

inline bool HasProgram(const std::string& name) {
  return Capture("command -v '" + name + "' >/dev/null 2>&1 && echo yes") == "yes\n";
}

inline std::string Quote(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Downloads a Debian documentation package into folder and unpacks it;
// the path of one of its files (a ".gz" file comes back unpacked), or ""
// with the reason in *log. Needs the network and the package lists.
inline std::string FetchManual(const std::string& folder, const std::string& package, const std::string& file,
                               std::string* log) {
  const std::string work = folder + "/" + package;
  int status = 0;
  *log = Capture("mkdir -p " + Quote(work) + " && cd " + Quote(work) + " && apt-get download " + package +
                     " 2>&1 && dpkg-deb -x " + package + "_*.deb tree 2>&1",
                 &status);
  if (status != 0) {
    *log = "cannot fetch the Debian package " + package + " (apt-get download needs the network):\n" + *log;
    return "";
  }
  std::string path = work + "/tree/" + file;
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
    if (Capture("gunzip -f " + Quote(path) + " && echo ok") != "ok\n") {
      *log = "cannot unpack " + path;
      return "";
    }
    path.resize(path.size() - 3);
  }
  return path;
}

// epubcheck's report of a book; *status is 0 when it found no error.
inline std::string Epubcheck(const std::string& epub, int* status) {
  return Capture("java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar /usr/share/java/epubcheck.jar " + Quote(epub) +
                     " 2>&1",
                 status);
}

// calibre's conversion of a book into target, whose extension names the
// format (.txt for its plain text, .htmlz for its HTML); home is a private
// folder calibre may keep its settings in. False when calibre cannot read
// the book; its messages are in *log.
inline bool CalibreConvert(const std::string& book, const std::string& target, const std::string& home,
                           std::string* log) {
  int status = 0;
  *log = Capture("HOME=" + Quote(home) + " ebook-convert " + Quote(book) + " " + Quote(target) + " 2>&1", &status);
  return status == 0;
}

inline std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += cp;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The letters and digits of a UTF-8 text in order: what a book must keep of
// its PDF. Ligatures are spelt out (pdftotext keeps them, the converter
// writes the letters); punctuation, symbols and white space go.
inline std::u32string Letters(const std::string& utf8) {
  static const char32_t* const kLigatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
  std::u32string out;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c < 0x80) {
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
    } else if (c >= 0xFB00 && c <= 0xFB06) {
      out += kLigatures[c - 0xFB00];
    } else if (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && c != 0xFFFD &&
               !(c >= 0xE000 && c <= 0xF8FF)) {
      out += c;
    }
  }
  return out;
}

// The share of a's characters that b holds in the same order: the length of
// their longest common subsequence over a's length. Bit-parallel (one bit
// of a per position), so whole manuals compare in well under a second.
inline double SharedInOrder(const std::u32string& a, const std::u32string& b) {
  if (a.empty()) return 1.0;
  const std::size_t words = (a.size() + 63) / 64;
  std::unordered_map<char32_t, std::vector<std::uint64_t>> matches;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto& bits = matches[a[i]];
    if (bits.empty()) bits.assign(words, 0);
    bits[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  // Zero bits of v mark the positions of a in the common subsequence.
  std::vector<std::uint64_t> v(words, ~std::uint64_t{0});
  for (char32_t c : b) {
    const auto found = matches.find(c);
    if (found == matches.end()) continue;
    const std::vector<std::uint64_t>& m = found->second;
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < words; ++w) {
      // v' = (v + u) | (v - u) with u = v & m; v - u needs no borrow.
      const std::uint64_t u = v[w] & m[w];
      const std::uint64_t sum = v[w] + u + carry;
      carry = (sum < v[w] || (carry && sum == v[w])) ? 1 : 0;
      v[w] = sum | (v[w] & ~m[w]);
    }
  }
  std::size_t common = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!((v[i / 64] >> (i % 64)) & 1)) ++common;
  return static_cast<double>(common) / static_cast<double>(a.size());
}

// Helvetica's advance widths (1/1000 em) of the characters 32..126, to set
// fixture text in lines that fill a measure.
inline double HelveticaWidth(const std::string& text, double size) {
  static const int kWidths[95] = {
      278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
      556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
      722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
      278, 278, 469, 556, 222, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
      556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
  double units = 0;
  for (unsigned char c : text) units += c >= 32 && c < 127 ? kWidths[c - 32] : 500;
  return units * size / 1000;
}

// The words of text in lines no wider than measure points of Helvetica.
inline std::vector<std::string> BreakLines(const std::string& text, double size, double measure) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && HelveticaWidth(line + " " + word, size) > measure) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The text with every run of white space made one space.
inline std::string OneLine(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace book_checks
