// SPDX-License-Identifier: MIT
#include "library/image_list.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "library/picture_file.h"
#include "platform/error.h"
#include "platform/text.h"

namespace quarvik::library {
ImageList::ImageList(std::string name, int32_t first_handle)
    : name_(std::move(name)), next_handle_(first_handle) {}

void ImageList::AddBitmap(std::string_view key, const PixelMap& map,
                          int32_t bits_per_pixel) {
  // The final 0 only fills the handle field; Add puts the real handle there.
  Add({std::string(key), PictureKind::kBitmap, map.width, map.height,
       bits_per_pixel, EncodeBitmapFile(map, bits_per_pixel), 0});
}

void ImageList::AddCursor(std::string_view key, const PixelMap& map,
                          int32_t hot_x, int32_t hot_y) {
  Add({std::string(key), PictureKind::kCursor, map.width, map.height, 4,
       EncodeCursorFile(map, hot_x, hot_y), 0});
}

void ImageList::Add(Picture picture) {
  // Keys are compared as Handle compares them: it returns the first match, so "hotlink" added
  // after "HotLink" could never be reached by key.
  for (const Picture& held : pictures_) {
    if (platform::SameTextIgnoringCase(held.key, picture.key)) {
      throw std::invalid_argument(name_ + ": key \"" + picture.key +
                                  "\" is not unique");
    }
  }
  // Taken only after the key check, so a refused picture uses up no handle and the numbers stay
  // consecutive.
  picture.handle = next_handle_++;
  // Appending to a deque leaves its elements in place, so pointers from Find survive later
  // additions.
  pictures_.push_back(std::move(picture));
}

int32_t ImageList::Handle(std::string_view key) const {
  for (const Picture& picture : pictures_) {
    if (platform::SameTextIgnoringCase(picture.key, key)) return picture.handle;
  }
  throw platform::RuntimeError(kElementNotFound, name_, "Element not found");
}

// An unknown handle is an ordinary answer here, whereas Handle raises an error for an unknown key.
const Picture* ImageList::Find(int32_t handle) const {
  for (const Picture& picture : pictures_) {
    if (picture.handle == handle) return &picture;
  }
  return nullptr;
}

}  // namespace quarvik::library
