// SPDX-License-Identifier: MIT
#include "hotlink/parameter_file.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/text.h"

namespace quarvik::hotlink {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsBeyondAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool HasByteBeyondAscii(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), IsBeyondAscii);
}

bool IsWordCharacter(char c) {
  return IsBeyondAscii(c) || std::isalnum(static_cast<unsigned char>(c)) ||
         c == '_' || c == '-';
}

// The word of UTF-8 `text` around its first character beyond ASCII.
std::string WordBeyondAscii(std::string_view text) {
  const auto first = std::find_if(text.begin(), text.end(), IsBeyondAscii);
  if (first == text.end()) return {};
  auto begin = first;
  while (begin != text.begin() && IsWordCharacter(*(begin - 1))) --begin;
  auto end = first;
  while (end != text.end() && IsWordCharacter(*end)) ++end;
  return std::string(begin, end);
}

// How the hotlink reads the first word beyond ASCII of `line` (raw bytes):
// within the value of a hotlink key, upper-cased as the value is.
std::string SampleOfLine(std::string_view line) {
  for (const std::string_view key : kHotlinkKeys) {
    if (const std::optional<ParameterValue> value =
            ParameterValueOfLine(line, key)) {
      std::string word = WordBeyondAscii(value->text);
      if (!word.empty()) return word;
    }
  }
  return WordBeyondAscii(platform::Cp1252ToUtf8(line));
}

// Whether the lines a file gave are all UTF-8 with some letter beyond
// ASCII: a line ends at CR (with its LF), which never splits a UTF-8
// sequence, so the file is valid UTF-8 exactly when each line is.
class Utf8Finding {
 public:
  void See(std::string_view line) {
    if (first_line_) {
      first_line_ = false;
      if (line.starts_with(kUtf8ByteOrderMark)) {
        line.remove_prefix(kUtf8ByteOrderMark.size());
      }
    }
    if (!valid_ || !HasByteBeyondAscii(line)) return;
    if (!platform::IsValidUtf8(line)) {
      valid_ = false;
    } else if (sample_line_.empty()) {
      sample_line_ = line;
    }
  }
  std::string Sample() const {
    return valid_ && !sample_line_.empty() ? SampleOfLine(sample_line_)
                                           : std::string();
  }

 private:
  bool first_line_ = true;
  bool valid_ = true;
  std::string sample_line_;
};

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
  Utf8Finding utf8;
  while (reader.ReadLine(&line)) {
    if (line.find('\n') != std::string::npos) contents->bare_line_feed = true;
    utf8.See(line);
    for (std::string_view key : keys) {
      if (std::optional<ParameterValue> value =
              ParameterValueOfLine(line, key)) {
        contents->values.insert_or_assign(std::string(key), *std::move(value));
      }
    }
  }
  contents->utf8_sample = utf8.Sample();
}

std::vector<PrefixedPlaceholder> PrefixedPlaceholders(
    const std::vector<std::string>& fields, std::string_view filter) {
  std::vector<std::string> placeholders;
  for (const std::string& field : fields) {
    placeholders.push_back(platform::UpperCaseCp1252("&" + field));
  }
  std::vector<PrefixedPlaceholder> found;
  for (size_t at = filter.find('&'); at != std::string_view::npos;
       at = filter.find('&', at + 1)) {
    // The placeholder written here is the longest that matches.
    const std::string_view written = filter.substr(at);
    size_t meant = placeholders.size();
    for (size_t i = 0; i < placeholders.size(); ++i) {
      if (written.starts_with(placeholders[i]) &&
          (meant == placeholders.size() ||
           placeholders[i].size() > placeholders[meant].size())) {
        meant = i;
      }
    }
    if (meant == placeholders.size()) continue;  // no field's
    // The earliest field whose placeholder begins it fills it first.
    for (size_t earlier = 0; earlier < meant; ++earlier) {
      if (placeholders[earlier].size() < placeholders[meant].size() &&
          placeholders[meant].starts_with(placeholders[earlier])) {
        PrefixedPlaceholder pair{fields[earlier], fields[meant]};
        if (std::none_of(found.begin(), found.end(),
                         [&](const PrefixedPlaceholder& seen) {
                           return seen.shorter == pair.shorter &&
                                  seen.longer == pair.longer;
                         })) {
          found.push_back(std::move(pair));
        }
        break;
      }
    }
  }
  return found;
}

}  // namespace quarvik::hotlink
