// Type-safe formatting in the Windows printf dialect and in the dialect of the
// system's message formatting (numbered inserts).
//
// The formats are the ones the program was written with: in a wide format
// "%s" is a wide (UTF-16) string, "%S" or "%hs" a narrow one, "%I64d" a 64-bit
// integer, "%1!d!" a numbered insert. The arguments are checked against the
// conversions: a string where a number is wanted (or the reverse), a missing
// argument and "%n" throw FormatError, never read past the arguments.
//
// Numbers are always written as the C locale writes them, whatever locale the
// process has set. Narrow string arguments are UTF-8.
//
// Never pass user text (a path, an exception text) as the format: pass it as
// an argument of "%s".
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of a formatting call; it refers to the caller's value, so it
// lives only as long as the call's full expression.
class FormatArg {
 public:
  enum class Kind { kSigned, kUnsigned, kFloat, kWide, kNarrow, kPointer };

  template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : kind_(Kind::kSigned), i_(static_cast<int64_t>(v)) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : kind_(Kind::kUnsigned), u_(static_cast<uint64_t>(v)) {}
  template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
  FormatArg(double v) : kind_(Kind::kFloat), d_(v) {}
  FormatArg(float v) : kind_(Kind::kFloat), d_(v) {}
  FormatArg(long double v) : kind_(Kind::kFloat), d_(static_cast<double>(v)) {}

  FormatArg(const char16_t* s) : kind_(Kind::kWide), null_(s == nullptr), wide_(s ? s : u"") {}
  FormatArg(char16_t* s) : FormatArg(static_cast<const char16_t*>(s)) {}
  FormatArg(const std::u16string& s) : kind_(Kind::kWide), wide_(s) {}
  FormatArg(std::u16string_view s) : kind_(Kind::kWide), wide_(s) {}
  FormatArg(const char* s) : kind_(Kind::kNarrow), null_(s == nullptr), narrow_(s ? s : "") {}
  FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
  FormatArg(const std::string& s) : kind_(Kind::kNarrow), narrow_(s) {}
  FormatArg(std::string_view s) : kind_(Kind::kNarrow), narrow_(s) {}

  FormatArg(const void* p) : kind_(Kind::kPointer), u_(reinterpret_cast<uintptr_t>(p)) {}
  FormatArg(std::nullptr_t) : kind_(Kind::kPointer), u_(0) {}

  Kind kind() const { return kind_; }
  bool is_null() const { return null_; }
  int64_t as_signed() const { return kind_ == Kind::kSigned ? i_ : static_cast<int64_t>(u_); }  // integers and pointers
  uint64_t as_unsigned() const { return kind_ == Kind::kSigned ? static_cast<uint64_t>(i_) : u_; }
  double as_double() const { return d_; }
  std::u16string_view wide() const { return wide_; }
  std::string_view narrow() const { return narrow_; }

 private:
  Kind kind_;
  bool null_ = false;
  union {
    int64_t i_;
    uint64_t u_;
    double d_;
  };
  std::u16string_view wide_;
  std::string_view narrow_;
};

// printf dialect, wide format: "%s" is any string, written as UTF-16.
std::u16string FormatV(std::u16string_view format, const FormatArg* args, size_t count);
// printf dialect, narrow format: "%s" is any string, written as UTF-8.
std::string FormatNarrowV(std::string_view format, const FormatArg* args, size_t count);
// Message dialect: "%1".."%99" insert argument 1..99, as text unless a printf
// conversion follows between exclamation marks ("%2!d!"); "%%" is "%", "%n"
// a CR LF, "%r" a CR, "%t" a tab, "%b" a blank, "%." a dot, "%!" an
// exclamation mark, "%0" ends the text. Inserted text is never re-read.
std::u16string FormatInsertsV(std::u16string_view format, const FormatArg* args, size_t count);

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatV(format, list.data(), list.size());
}

template <typename... Args>
std::string FormatNarrow(std::string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatNarrowV(format, list.data(), list.size());
}

template <typename... Args>
std::u16string FormatInserts(std::u16string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatInsertsV(format, list.data(), list.size());
}

}  // namespace platform
