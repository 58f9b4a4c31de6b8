// SPDX-License-Identifier: MIT
// Bounded counted strings: a length and at most Max characters, no terminator.
// Every store cuts to Max. Characters are bytes (the PC character set), so
// any byte value, NUL included, may be held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

template <std::size_t Max>
struct CountedString {
  static_assert(Max >= 1 && Max <= 255, "counted strings hold 1 to 255 characters");
  static constexpr std::size_t kMax = Max;

  std::uint8_t length = 0;
  std::array<char, Max> chars{};

  CountedString() = default;
  CountedString(std::string_view text) { Store(text); }  // NOLINT: implicit on purpose
  CountedString(const char* text) { Store(text); }       // NOLINT
  CountedString(const std::string& text) { Store(text); }  // NOLINT
  template <std::size_t Other>
  CountedString(const CountedString<Other>& other) { Store(other.view()); }  // NOLINT

  CountedString& operator=(std::string_view text) { Store(text); return *this; }
  CountedString& operator=(const char* text) { Store(text); return *this; }
  CountedString& operator=(const std::string& text) { Store(text); return *this; }
  template <std::size_t Other>
  CountedString& operator=(const CountedString<Other>& other) { Store(other.view()); return *this; }

  // Stores the text cut to Max. Bytes behind the new length keep what they held.
  void Store(std::string_view text) {
    std::size_t n = text.size() < Max ? text.size() : Max;
    for (std::size_t i = 0; i < n; ++i) chars[i] = text[i];
    length = static_cast<std::uint8_t>(n);
  }
  // Appends as much of the text as still fits.
  void Append(std::string_view text) {
    std::size_t room = Max - length;
    std::size_t n = text.size() < room ? text.size() : room;
    for (std::size_t i = 0; i < n; ++i) chars[length + i] = text[i];
    length = static_cast<std::uint8_t>(length + n);
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void Clear() { length = 0; }

  std::string_view view() const { return std::string_view(chars.data(), length); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
  char operator[](std::size_t i) const { return chars[i]; }
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(chars[i]); }

  friend bool operator==(const CountedString& a, std::string_view b) { return a.view() == b; }
};

using String20 = CountedString<20>;
using String30 = CountedString<30>;
using String60 = CountedString<60>;
using String70 = CountedString<70>;
using String80 = CountedString<80>;
using String255 = CountedString<255>;

// Joins pieces into one text cut at 255 characters, as every built text is.
inline String255 Join(std::initializer_list<std::string_view> pieces) {
  String255 out;
  for (std::string_view p : pieces) out.Append(p);
  return out;
}

}  // namespace doorkit
