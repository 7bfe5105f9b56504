// SPDX-License-Identifier: MIT
// Parsing a map document's text into its JSON, each "selection" array
// captured as it is read (selection_capture.h). Two readers give the same
// result: a fast one (simdjson) for documents it can vouch for, and the
// checking one (nlohmann/json) that reads every other text and raises the
// errors. ParseDocumentJson takes the fast one first.
#ifndef QUARVIK_MAP_HOST_DOCUMENT_PARSE_H_
#define QUARVIK_MAP_HOST_DOCUMENT_PARSE_H_

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "map_host/document_json.h"
#include "map_host/selection_capture.h"

namespace quarvik::map_host {

// A document's JSON, each of its "selection" arrays a marker standing for
// one of `selections`.
struct ParsedJson {
  Json json;
  std::vector<DocumentSelection> selections;
};

// How deep arrays and objects may nest in a map document: far beyond what a
// map with group layers needs, and shallow enough for the readers that
// recurse into group layers.
inline constexpr int kMaxNesting = 100;

// How many bytes must be readable after the text for the fast reader to read
// it in place; a text with fewer is copied first.
inline constexpr size_t kTextPadding = 64;

// The fast reader: the JSON of `text` exactly as ParseJsonChecked gives it;
// nullopt for any text it cannot vouch for (not JSON, not an object,
// numbers it does not read as the checking reader does, nested too deep),
// which the checking reader then reads. `capacity`: the bytes readable from
// text.data(), at least text.size().
std::optional<ParsedJson> ParseJsonFast(std::string_view text, size_t capacity);

// The checking reader. Raises MapDocumentError (through `json`) at "$" for
// a text that is not JSON or nests more than kMaxNesting deep.
ParsedJson ParseJsonChecked(std::string_view text, const DocumentJson& json);

// The fast reader, else the checking one.
ParsedJson ParseDocumentJson(std::string_view text, size_t capacity,
                             const DocumentJson& json);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DOCUMENT_PARSE_H_
