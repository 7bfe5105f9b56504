// SPDX-License-Identifier: MIT
// Reads a command document as ISO-8859-1 XML with libxml2 and summarises the
// elements under its root, in constant memory however many records it holds.
#ifndef QUARVIK_RECEIVER_DOCUMENT_SUMMARY_H_
#define QUARVIK_RECEIVER_DOCUMENT_SUMMARY_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvik::receiver {

// One element directly under the root; texts are UTF-8.
struct ElementInfo {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // character data inside the element (the SQL statement)

  // The attribute's value, or nullopt when the element has none of that name.
  std::optional<std::string> Attribute(std::string_view attribute) const;
};

struct DocumentSummary {
  bool well_formed = false;
  std::string error;  // why it is not well-formed, with the line number
  std::string root;   // the root element's name
  std::vector<ElementInfo> shown;  // the first elements under the root
  // How often each element name occurs under the root, in order of first
  // appearance.
  std::vector<std::pair<std::string, std::size_t>> counts;
  std::size_t element_count = 0;
  std::optional<ElementInfo> form;  // the last Form element
};

// Parses `path` (the declared encoding is overridden by ISO-8859-1; no
// network, no external entities) and keeps at most `max_shown` elements.
DocumentSummary SummarizeDocument(const std::filesystem::path& path,
                                  std::size_t max_shown);

}  // namespace quarvik::receiver

#endif  // QUARVIK_RECEIVER_DOCUMENT_SUMMARY_H_
