// SPDX-License-Identifier: MIT
// Reads the .bmp and .cur files the library gives out, independently of the
// library's own writer, so that tests check the files themselves: headers,
// palette, pixels, the cursor's mask and hot spot.
#ifndef QUARVIK_TESTS_SUPPORT_PICTURE_DECODER_H_
#define QUARVIK_TESTS_SUPPORT_PICTURE_DECODER_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarvik::testing {

struct DecodedPicture {
  enum class Kind { kBitmap, kCursor };
  Kind kind = Kind::kBitmap;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
  uint32_t palette_size = 0;  // palette entries in the file (0: none)
  int32_t hot_x = 0;          // cursors only
  int32_t hot_y = 0;
  // One 0xAARRGGBB per pixel, rows from the top; alpha 0 where a cursor's
  // mask lets the screen through.
  std::vector<uint32_t> pixels;

  uint32_t At(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

// Decodes an uncompressed bottom-up .bmp (1, 4, 8 or 24 bits per pixel) or a
// one-image .cur file. Raises std::runtime_error naming the first thing that
// is not as a Windows loader expects it (sizes, offsets, counts).
DecodedPicture DecodePicture(std::string_view file);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_SUPPORT_PICTURE_DECODER_H_
