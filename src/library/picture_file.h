// SPDX-License-Identifier: MIT
// The bytes of Windows picture files made from a pixel map: a .bmp bitmap
// (bottom-up, uncompressed, in 24-bit colour or with a 256-colour palette)
// and a .cur cursor (one 16-colour image with its AND mask and hot spot).
// These are the forms a Windows host loads directly and ordinary image tools
// open.
#ifndef QUARVIK_LIBRARY_PICTURE_FILE_H_
#define QUARVIK_LIBRARY_PICTURE_FILE_H_

#include <cstdint>
#include <string>

#include "library/pixel_map.h"

namespace quarvik::library {

// A bitmap file of `bits_per_pixel` 24 or 8 (palette of 256 entries, the
// map's colours first). The map must be opaque and, for 8, hold at most 256
// colours. Raises std::invalid_argument otherwise.
std::string EncodeBitmapFile(const PixelMap& map, int bits_per_pixel);

// A cursor file in 16 colours: transparent pixels set the AND mask (and are
// black in the colour image, so the screen shows through unchanged), the
// others index a 16-entry palette that begins with black. At most 15 other
// opaque colours; width and height at most 256, hot spot inside the picture.
// Raises std::invalid_argument otherwise.
std::string EncodeCursorFile(const PixelMap& map, int32_t hot_x, int32_t hot_y);

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_PICTURE_FILE_H_
