// SPDX-License-Identifier: MIT
#include "map_host/document_json.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "map_host/map_session.h"
#include "platform/nearest_name.h"
#include "platform/text.h"

namespace quarvik::map_host {

// Reads typed values out of a parsed JSON document and turns a wrong one into an error that names
// the document and the member. The readers that take a key look it up with Find, accept an absent
// member, and end in Fail, which throws, when the type or range is wrong. Callers pass the
// member's full path, which serves only the messages. CheckKeys does not throw for an unknown key
// but hands a text to the warning callback. ParseErrorText stands apart and tidies the parser's
// own messages.
void DocumentJson::Fail(const std::string& path,
                        const std::string& what) const {
  throw MapDocumentError(name_ + ": " + path + ": " + what, path);
}

void DocumentJson::CheckKeys(
    const Json& object, const std::string& path,
    std::initializer_list<std::string_view> known) const {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    const std::string near =
        platform::NearestName(key, std::span(known.begin(), known.size()), 2,
                              platform::LetterCase::kIgnored);
    warn_(name_ + ": " + path + "." + key + ": unknown key, ignored" +
          (near.empty() ? std::string() : " (did you mean \"" + near + "\"?)"));
  }
}

// The pointer leads into `object` and lasts only while that is neither changed nor destroyed. A
// member written as null is found, so the typed readers reject it rather than take it as absent.
const Json* DocumentJson::Find(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> DocumentJson::String(const Json& object,
                                                const char* key,
                                                const std::string& path) const {
  const Json* value = Find(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) Fail(path, "expected a string");
  return value->get<std::string>();
}

bool DocumentJson::Bool(const Json& object, const char* key,
                        const std::string& path, bool default_value) const {
  const Json* value = Find(object, key);
  if (value == nullptr) return default_value;
  if (!value->is_boolean()) Fail(path, "expected true or false");
  return value->get<bool>();
}

const Json* DocumentJson::Object(const Json& object, const char* key,
                                 const std::string& path) const {
  const Json* value = Find(object, key);
  if (value != nullptr && !value->is_object()) {
    Fail(path, "expected an object");
  }
  return value;
}

const Json* DocumentJson::Array(const Json& object, const char* key,
                                const std::string& path) const {
  const Json* value = Find(object, key);
  if (value != nullptr && !value->is_array()) {
    Fail(path, "expected an array");
  }
  return value;
}

int64_t DocumentJson::WholeNumber(const Json& value,
                                  const std::string& path) const {
  if (value.is_number_unsigned()) {
    // The parser stores a whole number without a minus sign as unsigned, so this range needs its
    // own test: 9223372036854775808 is one too many and would turn negative in the cast.
    if (value.get<uint64_t>() >
        static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      Fail(path, "the number is too large");
    }
    return static_cast<int64_t>(value.get<uint64_t>());
  }
  if (!value.is_number_integer()) Fail(path, "expected a whole number");
  return value.get<int64_t>();
}

int32_t DocumentJson::PositiveInt(const Json& object, const char* key,
                                  const std::string& path,
                                  int32_t default_value) const {
  const Json* value = Find(object, key);
  if (value == nullptr) return default_value;
  // Zero, 2.5 and 2147483648 all end in the message below, while 9223372036854775808 fails inside
  // WholeNumber with a message of its own.
  if (!value->is_number_integer() || WholeNumber(*value, path) <= 0 ||
      WholeNumber(*value, path) > std::numeric_limits<int32_t>::max()) {
    Fail(path, "expected a whole number greater than 0");
  }
  return static_cast<int32_t>(value->get<int64_t>());
}

host::Envelope DocumentJson::Extent(const Json& value,
                                    const std::string& path) const {
  if (!value.is_array() || value.size() != 4 ||
      !std::all_of(value.begin(), value.end(),
                   [](const Json& v) { return v.is_number(); })) {
    Fail(path, "expected an array of 4 numbers [xmin, ymin, xmax, ymax]");
  }
  host::Envelope extent{value[0].get<double>(), value[1].get<double>(),
                        value[2].get<double>(), value[3].get<double>()};
  if (extent.Width() == 0) Fail(path, "the extent has zero width");
  if (extent.Height() == 0) Fail(path, "the extent has zero height");
  if (extent.Width() < 0) Fail(path, "xmax is less than xmin");
  if (extent.Height() < 0) Fail(path, "ymax is less than ymin");
  return extent;
}

std::string ParseErrorText(std::string message) {
  const size_t end_of_tag = message.find("] ");
  if (end_of_tag != std::string::npos) message.erase(0, end_of_tag + 2);
  constexpr std::string_view kLastRead = "last read: '";
  const size_t quoted = message.find(kLastRead);
  if (quoted != std::string::npos) {
    const size_t start = quoted + kLastRead.size();
    // Searched from the back, as the quoted input may itself hold a quote mark. When the opening
    // mark is the only one, end is start - 1 and the text stays as it is.
    const size_t end = message.rfind('\'');
    if (end != std::string::npos && end >= start) {
      // The replaced part includes both quote marks, one just before `start` and one at `end`. For
      // "last read: 'ab'" alone, start is 12 and end 14, so 4 characters from position 11 give way
      // to QuotedInput's text.
      message.replace(quoted + kLastRead.size() - 1, end - start + 2,
                      platform::QuotedInput(std::string_view(message).substr(
                          start, end - start)));
    }
  }
  return message;
}

}  // namespace quarvik::map_host
