// SPDX-License-Identifier: MIT
#include "hotlink/parameter_file.h"

#include "platform/text.h"

namespace quarvik::hotlink {
namespace {

// Bytes beyond ASCII that form valid UTF-8: text saved as UTF-8, which a
// Windows-1252 file would hardly ever give by chance.
bool HasUtf8Letters(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return platform::IsValidUtf8(bytes);
    }
  }
  return false;
}

}  // namespace

std::optional<ParameterValue> ParameterValueOfLine(std::string_view line,
                                                   std::string_view key) {
  // The key is compared with the file's own bytes.
  const std::string needle = platform::Utf8ToCp1252(key) + "=";
  const std::size_t at = line.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view raw = line.substr(at + needle.size());
  // One byte is one character in the code page, so the cut is by bytes.
  const std::string_view kept = raw.substr(0, kMaxParameterLength);
  return ParameterValue{platform::UpperCaseCp1252(platform::Cp1252ToUtf8(kept)),
                        raw.size() > kMaxParameterLength};
}

void ReadParameters(platform::LineReader& reader,
                    std::span<const std::string_view> keys,
                    ParameterFileContents* contents) {
  std::string line;
  while (reader.ReadLine(&line)) {
    if (line.find('\n') != std::string::npos) contents->bare_line_feed = true;
    for (std::string_view key : keys) {
      if (std::optional<ParameterValue> value =
              ParameterValueOfLine(line, key)) {
        if (contents->utf8_value.empty() && HasUtf8Letters(line)) {
          contents->utf8_value = value->text;
        }
        contents->values.insert_or_assign(std::string(key), *std::move(value));
      }
    }
  }
}

std::vector<PrefixedPlaceholder> PrefixedPlaceholders(
    const std::vector<std::string>& fields, std::string_view filter) {
  std::vector<std::string> placeholders;
  for (const std::string& field : fields) {
    placeholders.push_back(platform::UpperCaseCp1252("&" + field));
  }
  std::vector<PrefixedPlaceholder> found;
  for (size_t later = 0; later < placeholders.size(); ++later) {
    const std::string& longer = placeholders[later];
    if (filter.find(longer) == std::string_view::npos) continue;
    for (size_t earlier = 0; earlier < later; ++earlier) {
      const std::string& shorter = placeholders[earlier];
      if (shorter.size() < longer.size() && longer.starts_with(shorter)) {
        found.push_back({shorter.substr(1), longer.substr(1)});
        break;
      }
    }
  }
  return found;
}

}  // namespace quarvik::hotlink
