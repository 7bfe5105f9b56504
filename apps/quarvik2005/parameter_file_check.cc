// SPDX-License-Identifier: MIT
#include "parameter_file_check.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/error.h"
#include "platform/posix/posix_env.h"
#include "platform/text.h"

namespace quarvik::cli {
namespace {

// The longest value a line gives, in characters (bytes of the code page).
constexpr size_t kMaxValue = 1000;

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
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
  for (const std::string& field : fields) {
    const std::string placeholder = "&" + platform::UpperCaseCp1252(field);
    for (size_t at = template_text.find(placeholder); at != std::string::npos;
         at = template_text.find(placeholder, at + 1)) {
      template_text.replace(at, placeholder.size(), "\x01");
    }
  }
  std::vector<std::string> unfilled;
  for (size_t at = template_text.find('&'); at != std::string::npos;
       at = template_text.find('&', at + 1)) {
    size_t end = at + 1;
    while (end < template_text.size() && IsNameCharacter(template_text[end])) {
      ++end;
    }
    unfilled.push_back(template_text.substr(at, end - at));
  }
  return unfilled;
}

}  // namespace

ParameterFileReport CheckParameterFile(platform::Env& env,
                                       const std::string& path,
                                       const std::vector<std::string>& fields) {
  ParameterFileReport report;
  report.path = path;
  try {
    const std::optional<platform::EntryInfo> entry = env.FindEntry(path);
    report.found =
        entry && !entry->is_folder && !entry->hidden && !entry->system;
  } catch (const std::exception& error) {
    report.read_error = error.what();
    return report;
  }
  if (!report.found) return report;
  report.found_as = platform::ResolveNativePath(path);

  std::map<std::string, bool> cut;
  bool bare_line_feed = false;
  try {
    std::unique_ptr<platform::LineReader> reader = env.NewLineReader(path);
    std::string line;
    while (reader->ReadLine(&line)) {
      if (line.find('\n') != std::string::npos) bare_line_feed = true;
      for (const std::string& key : ParameterKeys()) {
        const std::string needle = platform::Utf8ToCp1252(key) + "=";
        const size_t at = line.find(needle);
        if (at == std::string::npos) continue;
        const std::string raw = line.substr(at + needle.size());
        cut[key] = raw.size() > kMaxValue;
        report.values[key] = platform::UpperCaseCp1252(
            platform::Cp1252ToUtf8(raw.substr(0, kMaxValue)));
      }
    }
    reader->Close();
  } catch (const platform::RuntimeError& error) {
    report.read_error = error.description();
    return report;
  }

  if (bare_line_feed) {
    report.problems.push_back(
        {"",
         "lines are ended by LF alone, so the file reads as one line "
         "(a line ends at CR LF or a lone CR)"});
  }
  for (const std::string& key : ParameterKeys()) {
    auto found = report.values.find(key);
    if (found == report.values.end()) {
      if (key == "SQLDetail") {
        report.problems.push_back(
            {key,
             "missing: the hotlink keeps the template an earlier layer "
             "left, or finds nothing"});
      } else if (key != "DB") {
        report.problems.push_back(
            {key, "missing: the document gets " + key +
                      "= without a value (not well-formed)"});
      }
      continue;
    }
    const std::string& value = found->second;
    if (cut[key]) {
      report.problems.push_back(
          {key, "the value is longer than 1000 characters and is cut there"});
    }
    if (key == "DB" && value.empty()) continue;  // no DB element
    if (auto problem = AttributeProblem(value)) {
      report.problems.push_back({key, *problem});
    }
    if (value.find('<') != std::string::npos) {
      report.problems.push_back({key, "a bare < (not well-formed)"});
    }
    if (key == "SQLDetail") {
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
