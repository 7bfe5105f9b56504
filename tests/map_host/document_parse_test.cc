// SPDX-License-Identifier: MIT
// The two readers of a map document's JSON agree: on every text the fast
// reader reads, it gives what the checking reader gives (the same values of
// the same types, the same selections); on every text the checking reader
// refuses, the fast one steps aside, so the error stays the checking
// reader's.
#include "map_host/document_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map_host/map_session.h"

namespace quarvik::map_host {
namespace {

// `json` with the type of every value, so that 1 and 1.0, or a signed and an
// unsigned 5, differ.
std::string Typed(const Json& json) {
  // The type's number goes in front because dump() alone hides it: a signed and an unsigned 5 are
  // both printed as 5, and only this prefix tells them apart.
  std::string text = std::to_string(static_cast<int>(json.type())) + ":";
  if (json.is_object()) {
    text += "{";
    for (const auto& [key, value] : json.items()) {
      // The key is dumped as JSON, so quotes and control characters in it are escaped and cannot
      // be mistaken for the marks around it. Members come in the order the object yields them, so
      // a difference in that order shows too.
      text += Json(key).dump() + "=" + Typed(value) + ",";
    }
    return text + "}";
  }
  if (json.is_array()) {
    text += "[";
    for (const Json& value : json) text += Typed(value) + ",";
    return text + "]";
  }
  return text + json.dump();
}

// Writes a whole parse result as one text, so that two results can be compared with EXPECT_EQ and
// a difference can be read in the failure. The selections follow the tree in their order.
std::string Describe(const ParsedJson& parsed) {
  std::string text = Typed(parsed.json);
  for (const DocumentSelection& selection : parsed.selections) {
    text += "\nids";
    for (const int64_t id : selection.ids->ToVector()) {
      text += " " + std::to_string(id);
    }
    // Not every selection has this list. The words "as given" are written even for an empty one,
    // so a missing list and an empty list differ in the text.
    if (selection.as_given) {
      text += "; as given";
      for (const int64_t id : *selection.as_given) {
        text += " " + std::to_string(id);
      }
    }
    text += "; others at";
    // Positions and values are both written: the same values at shifted places would otherwise
    // look equal.
    for (const size_t at : selection.other_positions) {
      text += " " + std::to_string(at);
    }
    text += " " + Typed(selection.others);
    // The array made back from the parts is included as well, so both readers must also lead to
    // the same text when the selection is written.
    text += "; written " + SelectionArray(selection).dump();
  }
  return text;
}

enum class Expect {
  kFast,     // the fast reader reads it
  // Leaves open whether the fast reader takes the text. If it does, its result must still equal
  // the checking reader's.
  kEither,   // either reader may
  kRefused,  // not a document's JSON: the checking reader refuses it
};

// Nested(2, "1") gives [[1]] and Nested(2, "") gives [[]]. The object around it counts as a level
// too: {"a": Nested(99, "1")} is 100 deep, the most allowed, and inside a "selection" array 98
// brackets reach the same depth.
std::string Nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(DocumentParseTest, TheFastReaderGivesWhatTheCheckingReaderGives) {
  // A selection of 2000 ids with three entries that are not ids after the 1000th, so positions
  // have to be right in the middle of a long run and not just in a short list.
  std::string long_selection = R"({"selection": [)";
  for (int id = 1; id <= 2000; ++id) {
    long_selection += (id > 1 ? "," : "") + std::to_string(id);
    // The inserted text begins with a comma and does not end with one, since the next id brings
    // its own.
    if (id == 1000) long_selection += R"(, "x", 7.5, [1])";
  }
  long_selection += "]}";
  const struct Case {
    // Holds bytes, not necessarily text: some cases contain a zero byte or invalid UTF-8. Those
    // with a zero byte give their length, such as 11 for the array case, because a string made
    // from a plain literal would end at the zero.
    std::string text;
    Expect expect;
  } cases[] = {
      // Selections of every kind.
      {R"({"selection": [1, 2, 3, 7, 8]})", Expect::kFast},
      {R"({"selection": []})", Expect::kFast},
      {R"({"maps": [{"layers": [{"name": "A", "source": "a.gpkg",
          "selection": [3, 1, 2, 2, 3]}]}]})",
       Expect::kFast},
      {R"({"selection": [9223372036854775807, -9223372036854775808, 0]})",
       Expect::kFast},
      {R"({"selection": [9223372036854775808, 18446744073709551615, 1]})",
       Expect::kFast},
      {R"({"selection": [18446744073709551616, -9223372036854775809]})",
       Expect::kEither},
      {R"({"selection": [-1, -0, 0, 5]})", Expect::kFast},
      {R"({"selection": [1.0, 1e3, 1E3, 2e+2, -0.0, 0.1, 1.5e-400,
          -1e-400]})",
       Expect::kFast},
      {R"({"selection": ["1", "a\u0000b", "\ud83d\ude00", "\"\\\/\b\f\n\r\t"]})",
       Expect::kFast},
      {R"({"selection": [[1, 2], {"selection": [5]}, null, true, false, 4]})",
       Expect::kFast},
      {R"({"selection": 5, "b": {"selection": {"selection": [1]}}})",
       Expect::kFast},
      {R"({"selection": [1], "selection": [2], "a": 1, "b": 2, "a": 3})",
       Expect::kFast},
      {R"({"selectio\u006e": [2, 1]})", Expect::kFast},
      {" \r\n\t{ \"selection\" : [ 1 ,\n2\t,\r3 ]\n, \"a\" : [ ] }\r\n\t",
       Expect::kFast},
      {"\xEF\xBB\xBF{\"selection\": [1]}", Expect::kFast},
      {long_selection, Expect::kFast},
      // Other values.
      {R"({"a": -0, "b": 1.0, "c": 12345678901234567890123, "d": 1e308,
          "e": "é", "f": null, "g": [true, {}], "h": 0.30000000000000004})",
       Expect::kEither},
      {R"({"a": [18446744073709551615, -9223372036854775808, 4.9e-324]})",
       Expect::kFast},
      // Nested as deep as may be, and one deeper.
      {"{\"a\": " + Nested(99, "1") + "}", Expect::kFast},
      {"{\"a\": " + Nested(100, "1") + "}", Expect::kRefused},
      {"{\"selection\": [" + Nested(98, "1") + "]}", Expect::kFast},
      {"{\"selection\": [" + Nested(99, "1") + "]}", Expect::kRefused},
      {"{\"a\": " + Nested(100, "") + ", \"b\": tru}", Expect::kRefused},
      {"{\"a\": tru, \"b\": " + Nested(100, "") + "}", Expect::kRefused},
      // Not an object: read, refused by the reader of the document later.
      {"[]", Expect::kEither},
      {"5", Expect::kEither},
      {R"("selection")", Expect::kEither},
      // Truncated.
      {"", Expect::kRefused},
      {"   ", Expect::kRefused},
      {"{", Expect::kRefused},
      {R"({"a":)", Expect::kRefused},
      {R"({"selection": [1, 2)", Expect::kRefused},
      {R"({"selection": [1, 2,)", Expect::kRefused},
      {R"({"selection": [1, 2])", Expect::kRefused},
      {R"({"selection": "12)", Expect::kRefused},
      // Not JSON.
      {R"({"selection": [1,, 2]})", Expect::kRefused},
      {R"({"selection": [1 2]})", Expect::kRefused},
      {R"({"selection": [1, ]})", Expect::kRefused},
      {R"({"selection": [, 1]})", Expect::kRefused},
      {R"({"selection": [01]})", Expect::kRefused},
      {R"({"selection": [-01]})", Expect::kRefused},
      {R"({"selection": [1.]})", Expect::kRefused},
      {R"({"selection": [.5]})", Expect::kRefused},
      {R"({"selection": [+1]})", Expect::kRefused},
      {R"({"selection": [1x]})", Expect::kRefused},
      {R"({"selection": [1e]})", Expect::kRefused},
      {R"({"selection": [-]})", Expect::kRefused},
      {R"({"selection": [0x10]})", Expect::kRefused},
      {R"({"selection": [1e400]})", Expect::kRefused},
      {R"({"a": -1e400})", Expect::kRefused},
      {R"({"selection": [NaN, Infinity]})", Expect::kRefused},
      {R"({"selection": [1]]})", Expect::kRefused},
      {R"({"selection": [1}})", Expect::kRefused},
      {R"({"a": 1,})", Expect::kRefused},
      {R"({"a" 1})", Expect::kRefused},
      {R"({a: 1})", Expect::kRefused},
      {R"({'a': 1})", Expect::kRefused},
      {R"({"a": tru})", Expect::kRefused},
      {R"({"a": truex})", Expect::kRefused},
      {R"({"a": nul})", Expect::kRefused},
      {R"({"a": nulll})", Expect::kRefused},
      {R"({"a": 1} x)", Expect::kRefused},
      {R"({}{})", Expect::kRefused},
      {R"({}])", Expect::kRefused},
      {std::string("{}\0", 3), Expect::kEither},
      {std::string("{\"a\": [1\0]}", 11), Expect::kRefused},
      {"\xEF\xBB{}", Expect::kRefused},
      {"{\"a\": 1} /* comment */", Expect::kRefused},
      // Strings the checking reader refuses.
      {"{\"a\": \"\x01\"}", Expect::kRefused},
      {"{\"a\": \"tab\there\"}", Expect::kRefused},
      {R"({"a": "\ud800"})", Expect::kRefused},
      {R"({"a": "\udc00"})", Expect::kRefused},
      {R"({"a": "\ud800\u0041"})", Expect::kRefused},
      {R"({"a": "\x41"})", Expect::kRefused},
      {R"({"a": "\u12"})", Expect::kRefused},
      {"{\"a\": \"\xff\"}", Expect::kRefused},
      {"{\"a\": \"\xc0\xaf\"}", Expect::kRefused},
      {"{\"a\": \"\xed\xa0\x80\"}", Expect::kRefused},
      {"{\"\xff\": 1}", Expect::kRefused},
  };
  // The callback drops whatever it is handed; these tests look at results and thrown errors alone.
  const DocumentJson json("map.json", [](const std::string&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The checking reader's answer is worked out once for each text and is the measure for both
    // runs below. A refusal is kept as "error: ...", which no description can begin with, since
    // those start with a type's number.
    std::string checked;
    try {
      checked = Describe(ParseJsonChecked(c.text, json));
    } catch (const MapDocumentError& error) {
      // A fault in the JSON itself is reported at the root, for no path to a value exists before
      // the text has been read.
      EXPECT_EQ(error.json_path(), "$");
      checked = std::string("error: ") + error.what();
    }
    // The text alone (copied by the fast reader), and the text with room
    // after it (read in place).
    std::string padded = c.text + std::string(kTextPadding, ' ');
    // Both runs hand over the same bytes and differ in the capacity they state. With capacity
    // equal to the text's size the reader may not count on the spaces behind it, although they are
    // there.
    for (const size_t capacity : {c.text.size(), padded.size()}) {
      const auto fast = ParseJsonFast(
          std::string_view(padded).substr(0, c.text.size()), capacity);
      if (c.expect == Expect::kRefused) {
        EXPECT_TRUE(checked.starts_with("error: ")) << checked;
        EXPECT_FALSE(fast.has_value()) << Describe(*fast);
        // A refused text ends here, because ParseDocumentJson would throw for it. The next test
        // covers that error.
        continue;
      }
      EXPECT_FALSE(checked.starts_with("error: ")) << checked;
      if (c.expect == Expect::kFast) {
        EXPECT_TRUE(fast.has_value());
      }
      // For kEither the fast reader may have stepped aside, so there is a result to compare only
      // if it gave one.
      if (fast) {
        EXPECT_EQ(Describe(*fast), checked);
      }
      // The function that chooses between the readers must give the same result whichever of them
      // it used.
      EXPECT_EQ(Describe(ParseDocumentJson(c.text, capacity, json)), checked);
    }
  }
}

TEST(DocumentParseTest, ErrorsAreTheCheckingReadersWithTheirPath) {
  const DocumentJson json("map.json", [](const std::string&) {});
  const struct Case {
    std::string text;
    // The beginning of the expected error. In the second case the text has 19 characters, so its
    // end is met at column 20, one past the last.
    std::string message;
  } cases[] = {
      {"{\"a\": " + Nested(100, "") + "}",
       "map.json: $: nested more than 100 arrays and objects deep"},
      {R"({"selection": [1, 2)",
       "map.json: $: not valid JSON: parse error at line 1, column 20: "
       "syntax error while parsing array - unexpected end of input; "
       "expected ']'"},
  };
  for (const Case& c : cases) {
    try {
      ParseDocumentJson(c.text, c.text.size(), json);
      // Reached only if nothing was thrown. ADD_FAILURE records the failure and goes on, so the
      // remaining cases still run.
      ADD_FAILURE() << "read: " << c.text;
    } catch (const MapDocumentError& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()),
                c.message);
      EXPECT_EQ(error.json_path(), "$");
    }
  }
}

}  // namespace
}  // namespace quarvik::map_host
