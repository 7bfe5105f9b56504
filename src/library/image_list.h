// SPDX-License-Identifier: MIT
// ImageList: pictures looked up by key, each held as the bytes of its .bmp or
// .cur file and given out by a handle. The list owns the pictures, so a
// handle stays valid for as long as the list lives, and the same key always
// gives the same handle.
#ifndef QUARVIK_LIBRARY_IMAGE_LIST_H_
#define QUARVIK_LIBRARY_IMAGE_LIST_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "library/pixel_map.h"

namespace quarvik::library {

enum class PictureKind : int32_t { kBitmap = 0, kCursor = 1 };

struct Picture {
  std::string key;
  PictureKind kind = PictureKind::kBitmap;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
  std::string file;  // the whole .bmp or .cur file
  int32_t handle = 0;
};

// The run-time error of a key the list does not hold, as the image list
// control raised it.
inline constexpr int32_t kElementNotFound = 35601;

class ImageList {
 public:
  // `name`: the list's name, the source of its errors. `first_handle`: the
  // handle of the first picture added; later ones follow it. Never 0, which
  // hosts read as "no picture".
  ImageList(std::string name, int32_t first_handle);

  // Adds a bitmap of `bits_per_pixel` 24 or 8 under `key`.
  void AddBitmap(std::string_view key, const PixelMap& map,
                 int32_t bits_per_pixel);
  // Adds a 16-colour cursor with its hot spot under `key`.
  void AddCursor(std::string_view key, const PixelMap& map, int32_t hot_x,
                 int32_t hot_y);

  // The handle of the picture of `key` (letter case ignored, as the control
  // matched keys); raises platform::RuntimeError kElementNotFound when the
  // list has no picture of that key.
  int32_t Handle(std::string_view key) const;
  // The picture of `handle`, or nullptr.
  const Picture* Find(int32_t handle) const;
  const std::deque<Picture>& pictures() const { return pictures_; }

 private:
  void Add(Picture picture);

  std::string name_;
  int32_t next_handle_;
  std::deque<Picture> pictures_;  // stable addresses: Find hands them out
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_IMAGE_LIST_H_
