// SPDX-License-Identifier: MIT
#include "parameter_file_check.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "hand_off/install.h"
#include "hotlink/parameter_file.h"
#include "platform/diagnostics.h"
#include "platform/error.h"
#include "platform/posix/posix_env.h"
#include "platform/text.h"

namespace quarvik::cli {
namespace {

// Reads a layer parameter file through the hotlink's own reader and collects, as readable text,
// what in it would spoil the resulting document. CheckParameterFile first settles whether the file
// exists and can be read, returning early if not. It then records the findings about the file as a
// whole, and last walks the hotlink keys in their fixed order to test each value. The helpers
// before it work on plain strings and keep no state, so the report is the one thing built up along
// the way.
bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string Trimmed(const std::string& text) {
  // Only blanks and tabs are stripped. A text of nothing else comes back empty, which
  // AttributeProblem reports as an empty value.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The first character of `text` that no XML document may hold (those below
// U+0020 but tab, LF and CR, which a value cannot bring in the file).
std::optional<char> ControlCharacter(const std::string& text) {
  for (const char c : text) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for values
    // below 0x20 without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return c;
  }
  return std::nullopt;
}

// "U+0003" for `c`.
std::string CodePoint(char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  // The high and low half of the byte give one hex digit each: 0x1F becomes 1 and F, hence
  // "U+001F".
  return std::string("U+00") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

// What is wrong with `value` as the text after an attribute's "=".
std::optional<std::string> AttributeProblem(const std::string& value) {
  const std::string text = Trimmed(value);
  if (text.empty()) {
    return "the value is empty: the attribute gets no value (not "
           "well-formed)";
  }
  const char quote = text.front();
  if (quote != '"' && quote != '\'') {
    return "the value is not in quotes (not well-formed)";
  }
  // The size test catches a lone quote, which is both first and last character. The search then
  // demands that the next quote of the same kind is the final one: in "a"b" it is found at index 2
  // instead of 4, so the value is refused. Quotes of the other kind may stand inside.
  if (text.size() < 2 || text.back() != quote ||
      text.find(quote, 1) != text.size() - 1) {
    return "unbalanced quotes (not well-formed)";
  }
  return std::nullopt;
}

// The placeholders of `template_text` that no field of `fields` fills, in
// the order the hotlink fills them ("&" and the field's name upper-cased,
// each over the template the earlier ones left).
std::vector<std::string> UnfilledPlaceholders(
    std::string template_text, const std::vector<std::string>& fields) {
  // The field order decides the result. With ID before IDX, the text &IDX loses its &ID part to
  // the first field and leaves only an X behind, so nothing remains for IDX and nothing is listed
  // as unfilled here; that case is reported through PrefixedPlaceholders instead.
  for (const std::string& field : fields) {
    const std::string placeholder = "&" + platform::UpperCaseCp1252(field);
    for (size_t at = template_text.find(placeholder); at != std::string::npos;
         at = template_text.find(placeholder, at + 1)) {
      // The marker holds no "&" and is no name character, so the scan below neither picks it up
      // nor reads on across it. It is one byte long, which is why the search can resume at the
      // next position.
      template_text.replace(at, placeholder.size(), "\x01");
    }
  }
  std::vector<std::string> unfilled;
  for (size_t at = template_text.find('&'); at != std::string::npos;
       at = template_text.find('&', at + 1)) {
    size_t end = at + 1;
    // Bytes from 0x80 up count as name characters, so a multi-byte letter is not split. An "&"
    // with no name after it yields just "&", which the caller words differently.
    while (end < template_text.size() && IsNameCharacter(template_text[end])) {
      ++end;
    }
    unfilled.push_back(template_text.substr(at, end - at));
  }
  return unfilled;
}

}  // namespace

ParameterFileReport CheckParameterFile(platform::Env& env,
                                       platform::NativePathResolver& resolver,
                                       const std::string& path,
                                       const std::vector<std::string>& fields) {
  ParameterFileReport report;
  report.path = path;
  try {
    report.found = hand_off::FileExists(env, path);
  } catch (const std::exception& error) {
    report.read_error = error.what();
    return report;
  }
  if (!report.found) return report;
  report.found_as = resolver.Resolve(path);

  hotlink::ParameterFileContents contents;
  try {
    std::unique_ptr<platform::LineReader> reader = env.NewLineReader(path);
    hotlink::ReadParameters(*reader, hotlink::kHotlinkKeys, &contents);
    reader->Close();
  } catch (const platform::RuntimeError& error) {
    report.read_error = error.description();
    return report;
  }
  // Values are copied before any check, so the report shows them even when they turn out to be
  // faulty.
  for (const auto& [key, value] : contents.values) {
    report.values[key] = value.text;
  }

  // What the hotlink warns of at the press, in its words.
  const auto finding = [](platform::Finding kind, std::string field = {},
                          std::string detail = {}) {
    platform::Diagnostic d;
    d.finding = kind;
    d.field = std::move(field);
    d.detail = std::move(detail);
    return platform::ParameterFileFindingText(d);
  };
  if (contents.bare_line_feed) {
    report.problems.push_back(
        {"", finding(platform::Finding::kParameterFileBareLineFeeds)});
  }
  if (!contents.utf8_sample.empty()) {
    report.problems.push_back(
        {"", finding(platform::Finding::kParameterFileUtf8, {},
                     contents.utf8_sample)});
  }
  for (const std::string_view key_view : hotlink::kHotlinkKeys) {
    const std::string key(key_view);
    auto found = contents.values.find(key);
    if (found == contents.values.end()) {
      // A missing kDbKey matches neither branch and goes unreported, in line with the empty one
      // skipped further down.
      if (key == hotlink::kSqlDetailKey) {
        report.problems.push_back(
            {key,
             "missing: the hotlink keeps the template an earlier layer "
             "left, or finds nothing"});
      } else if (key != hotlink::kDbKey) {
        report.problems.push_back(
            {key, "missing: the document gets " + key +
                      "= without a value (not well-formed)"});
      }
      continue;
    }
    const std::string& value = found->second.text;
    // A cut value still goes through the remaining checks, so one whose closing quote was lost is
    // reported for its quotes as well.
    if (found->second.cut) {
      report.problems.push_back(
          {key, "the value is longer than " +
                    std::to_string(hotlink::kMaxParameterLength) +
                    " characters and is cut there"});
    }
    if (key == hotlink::kDbKey && value.empty()) continue;  // no DB element
    // The checks from here on don't exclude each other: one value can add several problems under
    // the same key.
    if (auto problem = AttributeProblem(value)) {
      report.problems.push_back({key, *problem});
    }
    if (value.find('<') != std::string::npos) {
      report.problems.push_back({key, "a bare < (not well-formed)"});
    }
    if (const std::optional<char> control = ControlCharacter(value)) {
      report.problems.push_back(
          {key, "a control character (" + CodePoint(*control) +
                    ") that XML cannot hold (not well-formed)"});
    }
    // Only the SQL template may hold "&", as the start of a placeholder. With the single field ID,
    // a template containing &ID and &FOO gets one report, for &FOO; in the value of another key,
    // any "&" is a problem.
    if (key == hotlink::kSqlDetailKey) {
      for (const hotlink::PrefixedPlaceholder& prefixed :
           hotlink::PrefixedPlaceholders(fields, value)) {
        report.problems.push_back(
            {key, finding(platform::Finding::kPlaceholderPrefix,
                          prefixed.shorter, prefixed.longer)});
      }
      for (const std::string& placeholder :
           UnfilledPlaceholders(value, fields)) {
        report.problems.push_back(
            {key, placeholder == "&"
                      ? "a bare & that no field fills: the layer is never "
                        "accepted"
                      : "the placeholder " + placeholder +
                            " is filled by no field of the layer: the layer "
                            "is never accepted"});
      }
    } else if (value.find('&') != std::string::npos) {
      report.problems.push_back({key, "a bare & (not well-formed)"});
    }
  }
  return report;
}

}  // namespace quarvik::cli
