// SPDX-License-Identifier: MIT
#include "map_host/document_parse.h"

#include <simdjson.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace quarvik::map_host {
namespace {

namespace od = simdjson::ondemand;

static_assert(kTextPadding >= simdjson::SIMDJSON_PADDING);

// A number's text without the white space after it.
std::string_view Trimmed(std::string_view token) {
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' ||
                            token.back() == '\n' || token.back() == '\r')) {
    token.remove_suffix(1);
  }
  return token;
}

// `token` as a whole number of 64 bits when it is written as JSON writes
// one (no sign but '-', no leading zero); false for any other text.
bool WholeNumberToken(std::string_view token, int64_t* id) {
  token = Trimmed(token);
  const size_t digits = token.starts_with('-') ? 1 : 0;
  if (token.size() <= digits || token[digits] < '0' || token[digits] > '9' ||
      (token[digits] == '0' && token.size() > digits + 1)) {
    return false;
  }
  const char* end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, *id);
  return error == std::errc() && stop == end;
}

// Reads the ids of the array at `text` (its '[') straight from the text
// when it holds whole numbers of 64 bits alone, written as JSON writes them
// (no sign but '-', no leading zero) with JSON's white space; false at the
// first text of any other kind, the ids up to it taken.
bool ScanIds(const char* text, const char* end, SelectionBuilder* builder) {
  const auto space = [&text, end] {
    while (text < end &&
           (*text == ' ' || *text == '\n' || *text == '\r' || *text == '\t')) {
      ++text;
    }
  };
  ++text;
  space();
  if (text < end && *text == ']') return true;
  while (true) {
    const bool negative = text < end && *text == '-';
    if (negative) ++text;
    if (text == end || *text < '0' || *text > '9') return false;
    const char* digits = text;
    uint64_t number = 0;
    while (text < end && *text >= '0' && *text <= '9') {
      if (text - digits == 19) return false;
      number = number * 10 + static_cast<uint64_t>(*text++ - '0');
    }
    constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
    if ((*digits == '0' && text - digits > 1) ||
        number > kMax + (negative ? 1 : 0)) {
      return false;
    }
    builder->TakeId(static_cast<int64_t>(negative ? 0 - number : number));
    space();
    if (text == end) return false;
    if (*text == ']') return true;
    if (*text++ != ',') return false;
    space();
  }
}

// Reads one document through simdjson's on-demand API into the JSON the
// checking reader would give. Every method returns false where the text
// is one the checking reader must read instead.
class FastReader {
 public:
  // `end`: the end of the text read.
  FastReader(std::vector<DocumentSelection>& selections, const char* end)
      : selections_(selections), end_(end) {}

  bool Document(od::document& document, Json* out) {
    od::json_type type;
    if (document.type().get(type) != simdjson::SUCCESS ||
        type != od::json_type::object) {
      return false;
    }
    od::object root;
    if (document.get_object().get(root) != simdjson::SUCCESS) return false;
    // Nothing may follow the object.
    return Object(root, 0, true, out) &&
           document.current_location().error() == simdjson::OUT_OF_BOUNDS;
  }

 private:
  // `value`, standing `depth` arrays and objects deep; `capture`: whether
  // its "selection" arrays are captured (not inside one).
  bool Value(od::value value, int depth, bool capture, Json* out) {
    od::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
      case od::json_type::object: {
        od::object object;
        return depth < kMaxNesting &&
               value.get_object().get(object) == simdjson::SUCCESS &&
               Object(object, depth, capture, out);
      }
      case od::json_type::array: {
        od::array array;
        return depth < kMaxNesting &&
               value.get_array().get(array) == simdjson::SUCCESS &&
               Array(array, depth, capture, out);
      }
      case od::json_type::number:
        return Number(value, out);
      case od::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS) return false;
        *out = std::string(text);
        return true;
      }
      case od::json_type::boolean: {
        bool flag = false;
        if (value.get_bool().get(flag) != simdjson::SUCCESS) return false;
        *out = flag;
        return true;
      }
      case od::json_type::null: {
        bool null = false;
        if (value.is_null().get(null) != simdjson::SUCCESS || !null) {
          return false;
        }
        *out = nullptr;
        return true;
      }
    }
    return false;
  }

  bool Object(od::object object, int depth, bool capture, Json* out) {
    *out = Json::object();
    for (auto member : object) {
      od::field field;
      std::string_view key;
      if (std::move(member).get(field) != simdjson::SUCCESS ||
          field.unescaped_key().get(key) != simdjson::SUCCESS) {
        return false;
      }
      // A repeated key keeps its first place and takes the last value, as
      // with the checking reader.
      Json& slot = (*out)[std::string(key)];
      od::value value = field.value();
      od::json_type type;
      if (capture && key == "selection" &&
          value.type().get(type) == simdjson::SUCCESS &&
          type == od::json_type::array) {
        if (!Selection(value, depth + 1, &slot)) return false;
        continue;
      }
      if (!Value(value, depth + 1, capture, &slot)) return false;
    }
    return true;
  }

  bool Array(od::array array, int depth, bool capture, Json* out) {
    *out = Json::array();
    for (auto element : array) {
      od::value value;
      if (std::move(element).get(value) != simdjson::SUCCESS) return false;
      Json item;
      if (!Value(value, depth + 1, capture, &item)) return false;
      out->push_back(std::move(item));
    }
    return true;
  }

  // A "selection" array: its ids into a DocumentSelection, a marker for it
  // into `out`.
  bool Selection(od::value value, int depth, Json* out) {
    if (depth >= kMaxNesting) return false;
    // The common array, whole numbers alone, is read from its text, and
    // skipped by simdjson; any other is read element by element.
    if (ScanIds(value.raw_json_token().data(), end_, &builder_)) {
      selections_.push_back(builder_.Finish(Json::array()));
      *out = SelectionMarkerFor(selections_.size() - 1);
      return true;
    }
    builder_ = SelectionBuilder();
    od::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) return false;
    Json others = Json::array();
    for (auto element : array) {
      od::value item;
      if (std::move(element).get(item) != simdjson::SUCCESS) return false;
      int64_t id = 0;
      if (WholeNumberToken(item.raw_json_token(), &id)) {
        builder_.TakeId(id);
        continue;
      }
      Json other;
      if (!Value(item, depth + 1, false, &other)) return false;
      if (IsSelectionId(other)) {
        builder_.TakeId(other.get<int64_t>());
      } else {
        builder_.TakeOther();
        others.push_back(std::move(other));
      }
    }
    selections_.push_back(builder_.Finish(std::move(others)));
    *out = SelectionMarkerFor(selections_.size() - 1);
    return true;
  }

  // A number as the checking reader types it: written without a fraction or
  // exponent, a signed whole number when negative, else an unsigned one; a
  // floating-point number otherwise. Whole numbers beyond 64 bits, which it
  // reads as floating point, are left to it.
  static bool Number(od::value value, Json* out) {
    const std::string_view token = Trimmed(value.raw_json_token());
    if (token.find_first_of(".eE") != std::string_view::npos) {
      double number = 0;
      if (value.get_double().get(number) != simdjson::SUCCESS) return false;
      *out = number;
    } else if (token.starts_with('-')) {
      int64_t number = 0;
      if (value.get_int64().get(number) != simdjson::SUCCESS) return false;
      *out = number;
    } else {
      uint64_t number = 0;
      if (value.get_uint64().get(number) != simdjson::SUCCESS) return false;
      *out = number;
    }
    return true;
  }

  std::vector<DocumentSelection>& selections_;
  const char* end_;
  SelectionBuilder builder_;
};

}  // namespace

std::optional<ParsedJson> ParseJsonFast(std::string_view text,
                                        size_t capacity) {
  // A byte-order mark is skipped, as the checking reader skips it.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
    capacity -= kByteOrderMark.size();
  }
  if (text.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) return std::nullopt;
  simdjson::padded_string copy;
  simdjson::padded_string_view padded(text.data(), text.size(), capacity);
  if (capacity < text.size() + simdjson::SIMDJSON_PADDING) {
    copy = simdjson::padded_string(text);
    padded = copy;
  }
  od::parser parser;
  od::document document;
  if (parser.iterate(padded).get(document) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  ParsedJson parsed;
  FastReader reader(parsed.selections, padded.data() + padded.size());
  if (!reader.Document(document, &parsed.json)) return std::nullopt;
  return parsed;
}

ParsedJson ParseJsonChecked(std::string_view text, const DocumentJson& json) {
  // The readers of a document recurse into group layers: a document nested
  // deeper than any map needs is refused before it can exhaust the stack.
  struct TooDeep {};
  ParsedJson parsed;
  SelectionCapture capture(parsed.selections);
  const Json::parser_callback_t parse_callback =
      [&capture](int depth, Json::parse_event_t event, Json& value) {
        if (depth >= kMaxNesting &&
            (event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start)) {
          throw TooDeep{};
        }
        return capture(depth, event, value);
      };
  try {
    parsed.json = Json::parse(text.begin(), text.end(), parse_callback);
  } catch (const TooDeep&) {
    json.Fail("$", "nested more than " + std::to_string(kMaxNesting) +
                       " arrays and objects deep");
  } catch (const Json::exception& e) {
    // A syntax error, or a number beyond the range of a double.
    json.Fail("$", "not valid JSON: " + ParseErrorText(e.what()));
  }
  return parsed;
}

ParsedJson ParseDocumentJson(std::string_view text, size_t capacity,
                             const DocumentJson& json) {
  if (auto fast = ParseJsonFast(text, capacity)) return std::move(*fast);
  return ParseJsonChecked(text, json);
}

}  // namespace quarvik::map_host
