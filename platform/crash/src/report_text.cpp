/*
 * Builds crash report text in fixed buffers and streams it to a file descriptor as UTF-16. A Piece
 * gathers UTF-8 bytes through chained calls, ReportWriter::Append decodes it into pending units,
 * and Flush hands those to WriteAll as bytes. Units are held back until they pass a threshold, so
 * the end of a report reaches the file only through a last Flush by the caller. The number parsers
 * and AppendFileTime need no writer: the parsers move a cursor through text, and the date goes
 * into a Piece.
 */
#include "report_text.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {
namespace crash {

Piece& Piece::Text(const char* text) { return Text(text, std::strlen(text)); }

Piece& Piece::Text(const char* text, size_t length) {
  // size_ never passes kMaxBytes, so this cannot wrap. The cut counts bytes and may split a
  // multi-byte character; Append then shows the bytes left of it one by one.
  const size_t room = kMaxBytes - size_;
  if (length > room) length = room;
  std::memcpy(bytes_ + size_, text, length);
  size_ += length;
  return *this;
}

Piece& Piece::Char(char c) { return Text(&c, 1); }

Piece& Piece::Hex(uint64_t value, int min_digits) {
  // Sixteen digits hold any 64-bit value. They come out lowest first and are written backwards:
  // Hex(0x1f, 4) stores f, 1, 0, 0 and gives "001f". The do loop runs once even for zero, which
  // gives "0".
  char digits[17];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0);
  while (n < min_digits && n < 16) digits[n++] = '0';
  while (n > 0) Char(digits[--n]);
  return *this;
}

Piece& Piece::Dec(int64_t value, int min_digits) {
  char digits[21];
  int n = 0;
  const bool negative = value < 0;
  // Negated as unsigned, because the magnitude of the smallest int64_t does not fit in an int64_t.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n < min_digits && n < 20) digits[n++] = '0';
  // The sign does not count towards min_digits: Dec(-5, 2) gives "-05".
  if (negative) Char('-');
  while (n > 0) Char(digits[--n]);
  return *this;
}

Piece& Piece::DecLeft(int64_t value, int width) {
  const size_t start = size_;
  Dec(value);
  while (size_ - start < static_cast<size_t>(width)) Char(' ');
  return *this;
}

void ReportWriter::AppendUnit(char16_t unit) {
  // A unit that finds the buffer full is dropped; only Append makes room beforehand.
  if (pending_ < kBufferUnits) units_[pending_++] = unit;
}

void ReportWriter::Append(const char* text) {
  Piece piece;
  piece.Text(text);
  Append(piece);
}

void ReportWriter::Append(const Piece& piece) {
  // At most 80896 units stay pending after this, which leaves 1024 of the 81920 free: exactly one
  // piece of the largest size.
  if (pending_ > kFlushThreshold) Flush();
  // UTF-8 to UTF-16; a byte that starts no valid sequence stands for itself
  // (Latin-1), so a damaged path still shows.
  const auto* s = reinterpret_cast<const unsigned char*>(piece.data());
  const size_t n = piece.size();
  size_t added = 0;
  for (size_t i = 0; i < n && added < kMaxPieceUnits;) {
    uint32_t c = s[i];
    size_t length = 1;
    // C0 and C1 could only start overlong forms, so they are left to the single-byte case. The i +
    // 1 < n test comes first to keep the look-ahead inside the piece. Example: C3 A9 gives (3 <<
    // 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      c = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      length = 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      c = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      length = 3;
    } else if (c >= 0xF0 && c < 0xF5 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
               (s[i + 3] & 0xC0) == 0x80) {
      c = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      length = 4;
    }
    i += length;
    if (c >= 0x10000) {
      // Stops one unit short rather than leave half a surrogate pair at the limit.
      if (added + 2 > kMaxPieceUnits) break;
      // Example: U+1F600 becomes 0xF600 here, whose upper bits 0x3D give D83D and whose lower ten
      // bits 0x200 give DE00.
      c -= 0x10000;
      AppendUnit(static_cast<char16_t>(0xD800 + (c >> 10)));
      AppendUnit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      added += 2;
    } else {
      AppendUnit(static_cast<char16_t>(c));
      ++added;
    }
  }
}

void ReportWriter::Flush() {
  if (pending_ == 0) return;
  // Through a small byte buffer, so that the file is little-endian whatever
  // the machine.
  unsigned char bytes[4096];
  size_t used = 0;
  for (size_t i = 0; i < pending_; ++i) {
    bytes[used++] = static_cast<unsigned char>(units_[i] & 0xFF);
    bytes[used++] = static_cast<unsigned char>(units_[i] >> 8);
    // The buffer size is even and each unit adds two bytes, so `used` meets it exactly and never
    // steps over it.
    if (used == sizeof bytes) {
      WriteAll(fd_, bytes, used);
      used = 0;
    }
  }
  if (used > 0) WriteAll(fd_, bytes, used);
  pending_ = 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, p, size);
    if (written < 0 && errno == EINTR) continue;
    // A short write goes on with the remainder below. Zero counts as failure, since repeating it
    // might never end.
    if (written <= 0) return false;
    p += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Without a digit at the cursor the result is 0 and the cursor stays put, so a caller can tell by
// the pointer. Values beyond 64 bits wrap.
uint64_t ParseDec(const char** text) {
  uint64_t value = 0;
  while (**text >= '0' && **text <= '9') value = value * 10 + static_cast<uint64_t>(*(*text)++ - '0');
  return value;
}

// Takes both letter cases but no prefix: on "0x10" it returns 0 and stops at the x.
uint64_t ParseHex(const char** text) {
  uint64_t value = 0;
  for (;; ++*text) {
    const char c = **text;
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value = value * 16 + static_cast<uint64_t>(c - 'A' + 10);
    } else {
      return value;
    }
  }
}

void AppendFileTime(Piece& piece, int64_t local_seconds) {
  int64_t days = local_seconds / 86400;
  int64_t seconds = local_seconds % 86400;
  // Division truncates towards zero, so times before 1970 leave a negative remainder: -1 becomes
  // day -1, second 86399.
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // Civil date from a day count (proleptic Gregorian calendar).
  days += 719468;
  // Years are counted from March here, which puts the leap day last. For time 0, days is 719468:
  // era 4, day_of_era 135080, year_of_era 369, day_of_year 306, mp 10. That gives day 1, month 1
  // and, with the 1 added for January and February, year 1970.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  // File dates keep seconds in steps of two.
  const int64_t second = (seconds % 60) & ~int64_t{1};
  piece.Dec(month).Char('/').Dec(day).Char('/').Dec(year).Char(' ');
  piece.Dec(seconds / 3600, 2).Char(':').Dec(seconds / 60 % 60, 2).Char(':').Dec(second, 2);
}

}  // namespace crash
}  // namespace platform
