// SPDX-License-Identifier: MIT
#include "platform/text.h"

#include <array>
#include <cstdint>

#include "platform/utf8.h"

namespace quarvik::platform {
namespace {

// Code points of the Windows-1252 bytes 0x80..0x9F. The five bytes the code
// page leaves undefined keep their C1 control code point.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(char32_t c, std::string* out) { AppendCodePoint(c, out); }

int Cp1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == c) return static_cast<int>(0x80 + i);
  }
  return -1;
}

char32_t UpperCp1252(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  switch (c) {
    case 0x0161:  // š
      return 0x0160;
    case 0x0153:  // œ
      return 0x0152;
    case 0x017E:  // ž
      return 0x017D;
    case 0x00FF:  // ÿ
      return 0x0178;
    default:
      return c;
  }
}

}  // namespace

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCodePoint(
      utf8,
      [&out](char32_t c, std::string_view) {
        if (c <= 0xFF) {
          out.push_back(static_cast<char>(c));
        } else {
          out.append("&#");
          out.append(std::to_string(static_cast<uint32_t>(c)));
          out.push_back(';');
        }
      },
      [&out](std::string_view bytes) { out.append(bytes); });
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b < 0xA0) {
      AppendUtf8(kCp1252High[b - 0x80], &out);
    } else {
      AppendUtf8(b, &out);
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCodePoint(
      utf8,
      [&out](char32_t c, std::string_view) {
        const int b = Cp1252Byte(c);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
      },
      [&out](std::string_view) { out.push_back('?'); });
  return out;
}

std::string UpperCaseCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCodePoint(
      utf8,
      [&out](char32_t c, std::string_view piece) {
        const char32_t upper = UpperCp1252(c);
        if (upper == c) {
          out.append(piece);
        } else {
          AppendUtf8(upper, &out);
        }
      },
      [&out](std::string_view bytes) { out.append(bytes); });
  return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  auto unit = [&bytes](size_t i) -> char16_t {
    return static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                 (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    const bool lead = u >= 0xD800 && u <= 0xDBFF;
    const char16_t after = i + 1 < units ? unit(i + 1) : 0;
    if (lead && after >= 0xDC00 && after <= 0xDFFF) {
      AppendUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                     (static_cast<char32_t>(after) - 0xDC00),
                 &out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(0xFFFD, &out);
    } else {
      AppendUtf8(u, &out);
    }
  }
  if (bytes.size() % 2 != 0) {
    // A lone last byte: the low half of a unit whose high half is missing.
    AppendUtf8(static_cast<uint8_t>(bytes.back()), &out);
  }
  return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  auto put = [&out](char16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  auto put_code_point = [&put](char32_t c) {
    if (c <= 0xFFFF) {
      put(static_cast<char16_t>(c));
    } else {
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  };
  ForEachCodePoint(
      utf8, [&](char32_t c, std::string_view) { put_code_point(c); },
      [&](std::string_view) { put_code_point(0xFFFD); });
  return out;
}

std::string CaseFoldUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCodePoint(
      utf8,
      [&out](char32_t c, std::string_view piece) {
        const char32_t folded = internal::FoldCase(c);
        if (folded == c) {
          out.append(piece);
        } else {
          AppendUtf8(folded, &out);
        }
      },
      [&out](std::string_view bytes) { out.append(bytes); });
  return out;
}

namespace {

// The full case folding that SameTextIgnoringCase compares.
std::string FullFolded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCodePoint(
      text,
      [&out](char32_t c, std::string_view) {
        internal::AppendFullFold(c, &out);
      },
      [&out](std::string_view bytes) { out.append(bytes); });
  return out;
}

bool IsWordCharacter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
         (b >= 'a' && b <= 'z') || b == '_' || b >= 0x80;
}

bool IsBlankCharacter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

// The end of a `password` key's value that starts at `value`: after its
// closing quote, or at the next blank (in a URI's query also "&" or "#").
size_t PasswordValueEnd(std::string_view text, size_t value, bool in_query) {
  size_t end = value;
  if (end < text.size() && text[end] == '\'') {
    for (++end; end < text.size() && text[end] != '\''; ++end) {
      if (text[end] == '\\') ++end;
    }
    return end < text.size() ? end + 1 : text.size();
  }
  while (end < text.size() && !IsBlankCharacter(text[end]) &&
         !(in_query && (text[end] == '&' || text[end] == '#'))) {
    ++end;
  }
  return end;
}

}  // namespace

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return FullFolded(a) == FullFolded(b);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return FullFolded(text).starts_with(FullFolded(prefix));
}

std::string MaskPasswords(std::string_view text) {
  static constexpr std::string_view kKey = "password";
  std::string shown;
  shown.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const bool word_start = at == 0 || !IsWordCharacter(text[at - 1]);
    if (word_start && (text[at] == 'p' || text[at] == 'P') &&
        text.size() - at > kKey.size() &&
        StartsWithIgnoringCase(text.substr(at, kKey.size()), kKey) &&
        !IsWordCharacter(text[at + kKey.size()])) {
      size_t value = at + kKey.size();
      while (value < text.size() && IsBlankCharacter(text[value])) ++value;
      if (value < text.size() && text[value] == '=') {
        ++value;
        while (value < text.size() && text[value] == ' ') ++value;
        const bool in_query =
            at > 0 && (text[at - 1] == '?' || text[at - 1] == '&');
        shown.append(text.substr(at, value - at));
        shown += kHiddenPassword;
        at = PasswordValueEnd(text, value, in_query);
        continue;
      }
    }
    // A URI's user information: scheme://user:secret@host
    if (text.compare(at, 3, "://") == 0) {
      const size_t authority = at + 3;
      const size_t end = text.find_first_of("/?# \t\r\n", authority);
      const std::string_view user_info = text.substr(
          authority,
          (end == std::string_view::npos ? text.size() : end) - authority);
      const size_t at_sign = user_info.rfind('@');
      const size_t colon = user_info.find(':');
      if (at_sign != std::string_view::npos &&
          colon != std::string_view::npos && colon < at_sign) {
        shown.append(text.substr(at, 3 + colon + 1));
        shown += kHiddenPassword;
        at = authority + at_sign;
        continue;
      }
    }
    shown += text[at++];
  }
  return shown;
}

bool IsValidUtf8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    if (NextCodePoint(text, &at) < 0) return false;
  }
  return true;
}

std::string DecodeTextFile(std::string_view bytes, TextFileEncoding* encoding) {
  TextFileEncoding found = TextFileEncoding::kCp1252;
  std::string text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    found = TextFileEncoding::kUtf16Le;
    text = Utf16LeToUtf8(bytes.substr(2));
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    found = TextFileEncoding::kUtf8Bom;
    text = bytes.substr(3);
  } else if (IsValidUtf8(bytes)) {
    found = TextFileEncoding::kUtf8;
    text = bytes;
  } else {
    text = Cp1252ToUtf8(bytes);
  }
  if (encoding != nullptr) *encoding = found;
  return text;
}

std::string EncodeTextFile(std::string_view utf8, TextFileEncoding encoding) {
  switch (encoding) {
    case TextFileEncoding::kUtf16Le:
      return "\xFF\xFE" + Utf8ToUtf16Le(utf8);
    case TextFileEncoding::kUtf8Bom:
      return "\xEF\xBB\xBF" + std::string(utf8);
    case TextFileEncoding::kUtf8:
      return std::string(utf8);
    case TextFileEncoding::kCp1252:
      return Utf8ToCp1252(utf8);
  }
  return std::string(utf8);
}

std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
           c == '\f';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

// The length in bytes of the first `limit` characters of `text` (whole UTF-8
// sequences: a continuation byte belongs to the character before it).
size_t PrefixOfCharacters(std::string_view text, size_t limit) {
  size_t end = 0;
  for (size_t characters = 0; end < text.size() && characters < limit;
       ++characters) {
    ++end;
    while (end < text.size() &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      ++end;
    }
  }
  return end;
}

std::string CutMark(size_t size) {
  return "... (" + std::to_string(size) + " bytes)";
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

// Whether `run`, followed by `rest`, is the end of a cut text: "..." then
// " (N bytes)".
bool IsCutAlready(std::string_view run, std::string_view rest) {
  if (!run.ends_with("...") || !rest.starts_with(" (")) return false;
  size_t digits = 2;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    ++digits;
  }
  return digits > 2 && rest.substr(digits).starts_with(" bytes)");
}

}  // namespace

std::string QuotedInput(std::string_view text) {
  const size_t end = PrefixOfCharacters(text, kQuotedInputLimit);
  std::string quoted = "\"";
  quoted.append(text.substr(0, end));
  quoted += '"';
  if (end < text.size()) quoted += CutMark(text.size());
  return quoted;
}

std::string CutInput(std::string_view text) {
  const size_t end = PrefixOfCharacters(text, kQuotedInputLimit);
  if (end == text.size()) return std::string(text);
  return std::string(text.substr(0, end)) + CutMark(text.size());
}

std::string CutEchoesOf(std::string_view text, std::string_view input) {
  const std::string cut = CutInput(input);
  if (cut.size() == input.size()) return std::string(text);
  std::string shown;
  size_t at = 0;
  for (size_t found = text.find(input); found != std::string_view::npos;
       found = text.find(input, at)) {
    shown.append(text.substr(at, found - at));
    shown += cut;
    at = found + input.size();
  }
  shown.append(text.substr(at));
  return shown;
}

std::string CutLongRuns(std::string_view line) {
  std::string shown;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view run = line.substr(at, end - at);
    // Only a run longer than the limit in bytes can be longer in characters;
    // one that was cut already is kept.
    const bool long_run =
        run.size() > kQuotedInputLimit && !IsCutAlready(run, line.substr(end));
    shown += long_run ? CutInput(run) : std::string(run);
    while (end < line.size() && IsBlank(line[end])) shown += line[end++];
    at = end;
  }
  return shown;
}

}  // namespace quarvik::platform
