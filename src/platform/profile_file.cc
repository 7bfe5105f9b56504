// SPDX-License-Identifier: MIT
#include "platform/profile_file.h"

#include "platform/text.h"
#include "platform/utf8.h"

namespace quarvik::platform::internal {
namespace {

// The file's text as UTF-8. A byte-order mark promises UTF-8; a file that
// breaks the promise is read as Windows-1252, like a file without one.
std::string DecodeProfileFile(std::string_view bytes) {
  TextFileEncoding encoding;
  std::string text = DecodeTextFile(bytes, &encoding);
  // The UTF-8 mark is three bytes long (EF BB BF), so substr(3) hands only the text behind it to
  // the Windows-1252 reading.
  if (encoding == TextFileEncoding::kUtf8Bom && !IsValidUtf8(text)) {
    return Cp1252ToUtf8(bytes.substr(3));
  }
  return text;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view bytes,
                                            std::string_view section,
                                            std::string_view key) {
  const std::string text = DecodeProfileFile(bytes);
  // The wanted names are trimmed and folded once here, and the names in the file get the same
  // treatment below, so " Main " finds "[MAIN]".
  const std::string wanted_section = CaseFoldUtf8(TrimBlanks(section));
  const std::string wanted_key = CaseFoldUtf8(TrimBlanks(key));
  bool in_section = false;
  size_t start = 0;
  while (start <= text.size()) {
    // Either character ends a line, so "\r\n" gives one extra empty line, which is skipped below.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line =
        TrimBlanks(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // For "[Main]" close is 5 and the name is the 4 characters after the bracket; without a "]"
      // the rest of the line is the name.
      const std::string_view name = line.substr(
          1,
          close == std::string_view::npos ? std::string_view::npos : close - 1);
      in_section = CaseFoldUtf8(TrimBlanks(name)) == wanted_section;
      continue;
    }
    if (!in_section) continue;
    // The first "=" splits the line, so "a=b=c" has the value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (CaseFoldUtf8(TrimBlanks(line.substr(0, equals))) != wanted_key)
      continue;
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    // Blanks inside the quotes survive, as trimming came first.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

std::string ProfileString(const std::optional<std::string>& value,
                          std::string_view fallback, uint32_t buffer_size) {
  std::string_view text;
  if (value) {
    text = *value;
  } else {
    text = fallback;
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  if (buffer_size == 0) return {};
  // Cut after buffer_size - 1 characters, never inside one.
  size_t at = 0;
  // With buffer_size 4, "abcdef" passes for counts 0, 1 and 2 and gives "abc"; with 1 the result
  // is empty.
  for (uint32_t count = 0; at < text.size() && count + 1 < buffer_size;
       ++count) {
    NextCodePoint(text, &at);
  }
  return std::string(text.substr(0, at));
}

int32_t ProfileInt(const std::optional<std::string>& value, int32_t fallback) {
  if (!value) return fallback;
  std::string_view s = TrimBlanks(*value);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // An empty value reads as missing; one that is not a number reads 0, as
  // the Windows call answers.
  if (s.empty() && TrimBlanks(*value).empty()) return fallback;
  // "abc" and a lone "-" end here with 0, while "12abc" goes on and gives 12.
  if (s.empty() || s.front() < '0' || s.front() > '9') return 0;
  uint32_t number = 0;  // wraps round like the Windows conversion
  for (const char c : s) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  // Negating as unsigned avoids signed overflow: "-5" becomes 4294967291, which the cast turns
  // into -5.
  if (negative) number = 0u - number;
  return static_cast<int32_t>(number);
}

}  // namespace quarvik::platform::internal
