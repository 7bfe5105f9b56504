// SPDX-License-Identifier: MIT
// The layer parameter file on any bytes: the parser the hotlink reads with
// and the command line's check of the same file. The input is field names
// (up to three) and then the file's bytes. Properties: what the parser
// gives for each key is what a plain reading of the bytes by the file's
// rules gives (lines end at CR LF or a lone CR, the key and "=" anywhere in
// a line, the rest of the line cut to the length limit, the last line
// wins); the check reports those values, a problem for the file exactly
// when a line holds a bare LF, and one for each key whose value is cut or
// that it lacks; and when it finds no problem at all, the hotlink's
// document lines built from those values (placeholders filled) parse as
// well-formed XML.
#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "hotlink/parameter_file.h"
#include "parameter_file_check.h"
#include "platform/diagnostics.h"
#include "platform/posix/posix_env.h"
#include "platform/test_env.h"
#include "platform/text.h"

namespace {

namespace hotlink = quarvik::hotlink;
namespace platform = quarvik::platform;

struct Reference {
  std::map<std::string, hotlink::ParameterValue, std::less<>> values;
  bool bare_line_feed = false;
};

// The file's lines by its rules: CR LF or a lone CR end a line, LF alone
// does not; the last line may have no end.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != '\r') continue;
    lines.push_back(bytes.substr(start, at - start));
    if (at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

Reference ReadPlainly(std::string_view bytes) {
  Reference reference;
  for (const std::string_view line : Lines(bytes)) {
    if (line.find('\n') != std::string_view::npos) {
      reference.bare_line_feed = true;
    }
    for (const std::string_view key : hotlink::kHotlinkKeys) {
      const std::string needle = std::string(key) + "=";
      const size_t at = line.find(needle);
      if (at == std::string_view::npos) continue;
      const std::string_view rest = line.substr(at + needle.size());
      hotlink::ParameterValue value;
      value.cut = rest.size() > hotlink::kMaxParameterLength;
      value.text = platform::UpperCaseCp1252(
          platform::Cp1252ToUtf8(rest.substr(0, hotlink::kMaxParameterLength)));
      reference.values[std::string(key)] = value;
    }
  }
  return reference;
}

bool HasProblem(const quarvik::cli::ParameterFileReport& report,
                std::string_view key, std::string_view words = {}) {
  for (const quarvik::cli::ParameterProblem& problem : report.problems) {
    if (problem.key == key &&
        problem.problem.find(words) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The hotlink's two document lines from `values`, each field's placeholder
// in the template filled with a plain value, as one XML document.
std::string HotlinkLines(const std::map<std::string, std::string>& values,
                         const std::vector<std::string>& fields) {
  auto value = [&](std::string_view key) {
    const auto found = values.find(std::string(key));
    return found == values.end() ? std::string() : found->second;
  };
  std::string filter = value(hotlink::kSqlDetailKey);
  for (const std::string& field : fields) {
    const std::string placeholder = "&" + platform::UpperCaseCp1252(field);
    for (size_t at = filter.find(placeholder); at != std::string::npos;
         at = filter.find(placeholder, at + 1)) {
      filter.replace(at, placeholder.size(), "1");
    }
  }
  std::string document = "<Kalvex>\r\n";
  if (!value(hotlink::kDbKey).empty()) {
    document += " <DB DB=" + value(hotlink::kDbKey) + "/>\r\n";
  }
  document += " <Form FormPage=" + value(hotlink::kFormPageKey) +
              " FormRelation=" + value(hotlink::kFormRelationKey) +
              " FormWhere=" + filter + "/>\r\n</Kalvex>\r\n";
  return document;
}

bool WellFormed(const std::string& document) {
  xmlDocPtr doc = xmlReadMemory(
      document.data(), static_cast<int>(document.size()), "hotlink.xml",
      "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlFreeDoc(doc);
  return doc != nullptr;
}

std::string FieldName(FuzzedDataProvider& input) {
  std::string name;
  for (const char c : input.ConsumeRandomLengthString(8)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= '0' && c <= '9') || c == '_') {
      name += c;
    }
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::TestEnv env;
  static const std::string path =
      quarvik::fuzz::ScratchFolder() + "/Borings.lqp";
  FuzzedDataProvider input(data, size);
  std::vector<std::string> fields;
  for (int count = input.ConsumeIntegralInRange(0, 3); count > 0; --count) {
    if (std::string name = FieldName(input); !name.empty()) {
      fields.push_back(name);
    }
  }
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  quarvik::fuzz::WriteFile(path, bytes);

  const Reference reference = ReadPlainly(bytes);
  hotlink::ParameterFileContents contents;
  {
    std::unique_ptr<platform::LineReader> reader = env.NewLineReader(path);
    hotlink::ReadParameters(*reader, hotlink::kHotlinkKeys, &contents);
    reader->Close();
  }
  QUARVIK_FUZZ_CHECK(contents.bare_line_feed == reference.bare_line_feed,
                     "the parser and the plain reading disagree on bare LF");
  QUARVIK_FUZZ_CHECK(contents.values.size() == reference.values.size(),
                     "the parser and the plain reading found other keys");
  for (const auto& [key, value] : reference.values) {
    const auto found = contents.values.find(key);
    QUARVIK_FUZZ_CHECK(found != contents.values.end(),
                       "the parser missed " + key);
    QUARVIK_FUZZ_CHECK(
        found->second.text == value.text && found->second.cut == value.cut,
        "the parser read " + key + " as \"" + found->second.text +
            "\", plainly \"" + value.text + "\"");
    QUARVIK_FUZZ_CHECK(platform::IsValidUtf8(value.text),
                       "a value that is not UTF-8");
  }

  platform::NativePathResolver resolver;
  const quarvik::cli::ParameterFileReport report =
      quarvik::cli::CheckParameterFile(env, resolver, path, fields);
  QUARVIK_FUZZ_CHECK(report.found && report.read_error.empty(),
                     "the check could not read the file: " + report.read_error);
  QUARVIK_FUZZ_CHECK(report.values.size() == reference.values.size(),
                     "the check reports other keys than the parser");
  for (const auto& [key, value] : reference.values) {
    const auto found = report.values.find(key);
    QUARVIK_FUZZ_CHECK(
        found != report.values.end() && found->second == value.text,
        "the check reports another value for " + key);
    QUARVIK_FUZZ_CHECK(!value.cut || HasProblem(report, key, "cut"),
                       "a cut value of " + key + " is not reported");
  }
  platform::Diagnostic bare_line_feeds;
  bare_line_feeds.finding = platform::Finding::kParameterFileBareLineFeeds;
  QUARVIK_FUZZ_CHECK(
      reference.bare_line_feed ==
          HasProblem(report, "",
                     platform::ParameterFileFindingText(bare_line_feeds)),
      "the bare LF problem does not match the file");
  for (const std::string_view key :
       {hotlink::kSqlDetailKey, hotlink::kFormPageKey,
        hotlink::kFormRelationKey}) {
    QUARVIK_FUZZ_CHECK(
        reference.values.contains(key) || HasProblem(report, key, "missing"),
        "a missing " + std::string(key) + " is not reported");
  }
  if (report.problems.empty()) {
    const std::map<std::string, std::string> values(report.values.begin(),
                                                    report.values.end());
    const std::string document = HotlinkLines(values, fields);
    QUARVIK_FUZZ_CHECK(WellFormed(document),
                       "the check finds nothing wrong, yet the hotlink's "
                       "lines are not well formed:\n" +
                           document);
  }
  return 0;
}
