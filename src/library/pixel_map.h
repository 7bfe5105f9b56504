// SPDX-License-Identifier: MIT
// PixelMap: a small picture as colour indices over a colour table, read from
// the XPM text the library's pictures are drawn in (pictures/*.xpm, compiled
// into the library as C string arrays).
//
//   PixelMap map = ReadXpm(kHotLinkXpm);  // std::invalid_argument if malformed
#ifndef QUARVIK_LIBRARY_PIXEL_MAP_H_
#define QUARVIK_LIBRARY_PIXEL_MAP_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarvik::library {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct PixelMap {
  int32_t width = 0;
  int32_t height = 0;
  // The colour table; nullopt is the transparent colour ("None").
  std::vector<std::optional<Rgb>> colours;
  // One index into `colours` per pixel, rows from the top, left to right.
  std::vector<uint8_t> pixels;

  const std::optional<Rgb>& At(int32_t x, int32_t y) const {
    return colours[pixels[static_cast<size_t>(y) * width + x]];
  }
};

// Reads an XPM 3 picture from its strings: "width height colours chars",
// one line per colour ("c #RRGGBB" or "c None"), then the rows. At most 256
// colours. Raises std::invalid_argument naming what is wrong.
PixelMap ReadXpm(std::span<const char* const> lines);

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_PIXEL_MAP_H_
