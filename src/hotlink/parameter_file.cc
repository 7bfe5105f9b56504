// SPDX-License-Identifier: MIT
#include "hotlink/parameter_file.h"

#include "platform/text.h"

namespace quarvik::hotlink {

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
        contents->values.insert_or_assign(std::string(key), *std::move(value));
      }
    }
  }
}

}  // namespace quarvik::hotlink
