// SPDX-License-Identifier: MIT
// The one reading of a layer parameter file: the per-layer key=value text
// file that configures the hotlink for one map layer. The hotlink action
// (lqp_parameter.h) and the command line's check of a map read it through
// this, so both see the same values.
//
// A file is Windows-1252 text read line by line (CR LF or a lone CR ends a
// line; a bare LF does not). A line holds a key when the key followed by "="
// occurs anywhere in it; the value is what follows that first occurrence, cut
// to kMaxParameterLength characters and upper-cased. The last line holding
// the key wins. Errors: what the line reader raises (RuntimeError) passes
// through; parsing itself never fails.
#ifndef QUARVIK_HOTLINK_PARAMETER_FILE_H_
#define QUARVIK_HOTLINK_PARAMETER_FILE_H_

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace quarvik::hotlink {

// The longest value a line gives, in characters (bytes of the code page).
inline constexpr std::size_t kMaxParameterLength = 1000;

// The keys the hotlink reads, in the order it uses them.
inline constexpr std::string_view kSqlDetailKey = "SQLDetail";
inline constexpr std::string_view kDbKey = "DB";
inline constexpr std::string_view kFormPageKey = "FormPage";
inline constexpr std::string_view kFormRelationKey = "FormRelation";
inline constexpr std::array<std::string_view, 4> kHotlinkKeys = {
    kSqlDetailKey, kDbKey, kFormPageKey, kFormRelationKey};

// What one line gives for a key.
struct ParameterValue {
  std::string text;  // UTF-8, upper-cased, at most kMaxParameterLength
  bool cut = false;  // the line held more than kMaxParameterLength
};

// The value `line` (raw Windows-1252 bytes, without its end) gives for `key`
// (UTF-8), or nullopt when the line does not hold the key.
std::optional<ParameterValue> ParameterValueOfLine(std::string_view line,
                                                   std::string_view key);

// What a whole file gives for the keys asked for.
struct ParameterFileContents {
  // The last value of each key some line holds; keys no line holds are
  // absent.
  std::map<std::string, ParameterValue, std::less<>> values;
  // Some line held a bare LF: the file's LF-ended lines read as one.
  bool bare_line_feed = false;
  // When the whole file is valid UTF-8 holding letters beyond ASCII (saved
  // as UTF-8, read as Windows-1252): its first word with such a letter as
  // the hotlink reads it, upper-cased when it lies in a value of a hotlink
  // key ("BRÃ¸NDDB" for DB="BrøndDB"). Empty otherwise; a UTF-8 byte-order
  // mark alone does not count.
  std::string utf8_sample;
};

// Reads `reader` to its end and collects the values of `keys` into
// *contents, line by line: when the reader raises, *contents holds what the
// lines before gave (the hotlink then goes on with those). The findings
// about the whole file (bare LF, UTF-8) look at every line, whatever `keys`
// asks for. Does not close the reader.
void ReadParameters(platform::LineReader& reader,
                    std::span<const std::string_view> keys,
                    ParameterFileContents* contents);

// A placeholder written in `filter` (the longest field placeholder at its
// "&") that an earlier field's placeholder begins: with fields BOR before
// BORE, "&BOR" fills the first letters of "&BORE", so BORE is never
// inserted. Each pair once. `fields` are the names placeholders are made from,
// in table order; each pair names the two fields as `fields` spells them, the
// earlier one that fills and the later one whose placeholder the template
// holds.
struct PrefixedPlaceholder {
  std::string shorter;
  std::string longer;
};
std::vector<PrefixedPlaceholder> PrefixedPlaceholders(
    const std::vector<std::string>& fields, std::string_view filter);

}  // namespace quarvik::hotlink

#endif  // QUARVIK_HOTLINK_PARAMETER_FILE_H_
