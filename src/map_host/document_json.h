// SPDX-License-Identifier: MIT
// The checks of a map document's JSON: members of the expected type, whole
// numbers, extents, and keys the format does not have. A value that fails
// raises MapDocumentError naming the document, the JSON path of the member
// and what is wrong; an unknown key is warned of and ignored.
#ifndef QUARVIK_MAP_HOST_DOCUMENT_JSON_H_
#define QUARVIK_MAP_HOST_DOCUMENT_JSON_H_

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace quarvik::map_host {

using Json = nlohmann::ordered_json;

class DocumentJson {
 public:
  // `name`: the document in messages; `warn` is given each warning.
  DocumentJson(std::string name, std::function<void(std::string)> warn)
      : name_(std::move(name)), warn_(std::move(warn)) {}

  const std::string& name() const { return name_; }

  // Raises MapDocumentError: "<name>: <path>: <what>".
  [[noreturn]] void Fail(const std::string& path,
                         const std::string& what) const;

  // Warns of each key of `object` (at `path`) that is not in `known`,
  // naming the known key it most resembles.
  void CheckKeys(const Json& object, const std::string& path,
                 std::initializer_list<std::string_view> known) const;

  // The member `key` of `object`; nullptr when it has none.
  static const Json* Find(const Json& object, const char* key);

  // The member `key` of `object` (at `path`) as its type; nullopt (or the
  // default, or nullptr) when it has none, a failure when it is of another
  // type.
  std::optional<std::string> String(const Json& object, const char* key,
                                    const std::string& path) const;
  bool Bool(const Json& object, const char* key, const std::string& path,
            bool default_value) const;
  const Json* Object(const Json& object, const char* key,
                     const std::string& path) const;
  const Json* Array(const Json& object, const char* key,
                    const std::string& path) const;
  // A whole number greater than 0 that fits 32 bits.
  int32_t PositiveInt(const Json& object, const char* key,
                      const std::string& path, int32_t default_value) const;

  // `value` as a whole number of 64 bits.
  int64_t WholeNumber(const Json& value, const std::string& path) const;
  // `value` as an extent [xmin, ymin, xmax, ymax] of positive width and
  // height.
  host::Envelope Extent(const Json& value, const std::string& path) const;

 private:
  std::string name_;
  std::function<void(std::string)> warn_;
};

// The JSON reader's message without its tag, the input it quotes cut to a
// readable length.
std::string ParseErrorText(std::string message);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DOCUMENT_JSON_H_
