// SPDX-License-Identifier: MIT
#include "library/pixel_map.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvik::library {
namespace {

// Parses XPM strings into a PixelMap and rejects whatever deviates from the expected form. ReadXpm
// takes the sizes from the header, checks the number of lines against them, builds the colour
// table together with a lookup from pixel code to table index, and then turns each row into
// indices. The helpers split and convert single words. Each failure ends here, in a
// std::invalid_argument, so a caller gets either a complete map or none.
[[noreturn]] void Malformed(const std::string& what) {
  throw std::invalid_argument("XPM picture: " + what);
}

// The words are views into `text`, so they stay valid only as long as its characters do. Runs of
// blanks and tabs yield no empty words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

int32_t Number(std::string_view word, int32_t low, int32_t high,
               const char* what) {
  int32_t value = 0;
  const auto [end, error] =
      std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be consumed: "12a" parses as 12 but stops before its end, and is refused.
  if (error != std::errc() || end != word.data() + word.size() || value < low ||
      value > high) {
    Malformed(std::string("bad ") + what + " \"" + std::string(word) + "\"");
  }
  return value;
}

std::optional<Rgb> Colour(std::string_view spec) {
  if (spec == "None" || spec == "none") return std::nullopt;
  if (spec.size() != 7 || spec[0] != '#') {
    Malformed("colour \"" + std::string(spec) + "\" is not #RRGGBB or None");
  }
  uint8_t parts[3];
  for (int i = 0; i < 3; ++i) {
    // Skips the '#' and two digits per earlier part: red starts at offset 1, green at 3, blue at
    // 5.
    const char* first = spec.data() + 1 + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, parts[i], 16);
    if (error != std::errc() || end != first + 2) {
      Malformed("colour \"" + std::string(spec) + "\" is not #RRGGBB");
    }
  }
  return Rgb{parts[0], parts[1], parts[2]};
}

}  // namespace

PixelMap ReadXpm(std::span<const char* const> lines) {
  if (lines.empty() || lines[0] == nullptr) Malformed("no header");
  const std::vector<std::string_view> header = Words(lines[0]);
  // Words after the fourth are accepted and ignored.
  if (header.size() < 4) Malformed("header has fewer than four numbers");
  PixelMap map;
  map.width = Number(header[0], 1, 256, "width");
  map.height = Number(header[1], 1, 256, "height");
  const int32_t colour_count = Number(header[2], 1, 256, "colour count");
  const int32_t chars = Number(header[3], 1, 2, "characters per pixel");
  // Checked before any further line is read, so the indexing below stays in range. Three colours
  // and 16 rows need 1 + 3 + 16 = 20 lines.
  if (lines.size() != static_cast<size_t>(1 + colour_count + map.height)) {
    Malformed("expected " + std::to_string(1 + colour_count + map.height) +
              " lines, found " + std::to_string(lines.size()));
  }

  // The transparent comparator lets the row loop look up a string_view without building a string
  // for each pixel.
  std::map<std::string, uint8_t, std::less<>> index_of;
  for (int32_t i = 0; i < colour_count; ++i) {
    const std::string_view line = lines[1 + i] ? lines[1 + i] : "";
    if (line.size() < static_cast<size_t>(chars)) Malformed("short colour");
    // The code is cut off by position before the line is split, because a blank may itself be a
    // code or part of one.
    const std::string code(line.substr(0, chars));
    const std::vector<std::string_view> words = Words(line.substr(chars));
    if (words.size() != 2 || words[0] != "c") {
      Malformed("colour line \"" + std::string(line) + "\" is not \"c VALUE\"");
    }
    // At most 256 colours are allowed, so i is at most 255 and fits the byte.
    if (!index_of.emplace(code, static_cast<uint8_t>(i)).second) {
      Malformed("colour code \"" + code + "\" given twice");
    }
    map.colours.push_back(Colour(words[1]));
  }

  map.pixels.reserve(static_cast<size_t>(map.width) * map.height);
  for (int32_t y = 0; y < map.height; ++y) {
    const std::string_view row =
        lines[1 + colour_count + y] ? lines[1 + colour_count + y] : "";
    if (row.size() != static_cast<size_t>(map.width) * chars) {
      Malformed("row " + std::to_string(y) + " is not " +
                std::to_string(map.width) + " pixels wide");
    }
    for (int32_t x = 0; x < map.width; ++x) {
      // With two characters per pixel, x = 3 reads the characters at offsets 6 and 7.
      const auto found = index_of.find(row.substr(x * chars, chars));
      if (found == index_of.end()) {
        Malformed("row " + std::to_string(y) + " uses an undeclared colour");
      }
      // Each stored index comes from a declared colour, which PixelMap::At depends on, as it does
      // not check bounds.
      map.pixels.push_back(found->second);
    }
  }
  return map;
}

}  // namespace quarvik::library
