// SPDX-License-Identifier: MIT
// UTF-8 code points one at a time, for the text conversions of the portable
// core and the writers above it. Ill-formed input is skipped by its maximal
// ill-formed part, as the Unicode standard recommends, so every conversion
// counts it the same way.
#ifndef QUARVIK_PLATFORM_UTF8_H_
#define QUARVIK_PLATFORM_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvik::platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at text[*at], with *at moved past it; -1, with
// *at moved past the ill-formed part (at least one byte), when the bytes
// there are not well-formed UTF-8.
inline int32_t NextCodePoint(std::string_view text, size_t* at) {
  const auto lead = static_cast<uint8_t>(text[*at]);
  if (lead < 0x80) {
    ++*at;
    return lead;
  }
  int trail = 0;
  uint32_t c = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    ++*at;
    return -1;
  }
  size_t next = *at + 1;
  for (int k = 0; k < trail; ++k) {
    if (next >= text.size()) {
      *at = next;
      return -1;
    }
    const auto b = static_cast<uint8_t>(text[next]);
    if (b < low || b > high) {
      *at = next;
      return -1;
    }
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (b & 0x3Fu);
    ++next;
  }
  *at = next;
  return static_cast<int32_t>(c);
}

// Appends the UTF-8 bytes of `c`; a surrogate or a value beyond U+10FFFF
// becomes U+FFFD.
inline void AppendCodePoint(char32_t c, std::string* out) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Walks UTF-8 text code point by code point. `on_char` receives each valid
// code point with its bytes; `on_invalid` the bytes of each ill-formed part.
template <typename OnChar, typename OnInvalid>
void ForEachCodePoint(std::string_view utf8, OnChar on_char,
                      OnInvalid on_invalid) {
  size_t at = 0;
  while (at < utf8.size()) {
    const size_t start = at;
    const int32_t c = NextCodePoint(utf8, &at);
    const std::string_view piece = utf8.substr(start, at - start);
    if (c < 0) {
      on_invalid(piece);
    } else {
      on_char(static_cast<char32_t>(c), piece);
    }
  }
}

namespace internal {
// Unicode simple case folding of one code point: ICU's data on POSIX, the
// system's lower-case mapping on Windows.
char32_t FoldCase(char32_t c);
// Unicode full case folding of one code point appended to *out as UTF-8
// (ß becomes "ss"): ICU's data on POSIX; on Windows the simple folding.
void AppendFullFold(char32_t c, std::string* out);
}  // namespace internal

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_UTF8_H_
