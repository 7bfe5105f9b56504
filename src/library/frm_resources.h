// SPDX-License-Identifier: MIT
// frmResources: the library's hidden image resources form. Its image list
// imlMorvaneCommand holds the pictures the commands and the tool give the
// host, drawn in pictures/*.xpm and compiled into the library:
//
//   "SelectByLine"     bitmap, 16 x 16, 24-bit colour
//   "InsertSelection"  bitmap, 16 x 16, 24-bit colour
//   "HotLink"          bitmap, 16 x 16, 256-colour palette
//   "HotLinkCursor"    cursor, 32 x 32, 16 colours, hot spot (0, 0)
//
// One instance serves the whole library: TheResources() creates it at its
// first call and keeps it until the library is unloaded, so every handle it
// gives out stays valid that long.
#ifndef QUARVIK_LIBRARY_FRM_RESOURCES_H_
#define QUARVIK_LIBRARY_FRM_RESOURCES_H_

#include <cstdint>
#include <string_view>

#include "library/image_list.h"

namespace quarvik::library {

inline constexpr std::string_view kPictureSelectByLine = "SelectByLine";
inline constexpr std::string_view kPictureInsertSelection = "InsertSelection";
inline constexpr std::string_view kPictureHotLink = "HotLink";
inline constexpr std::string_view kPictureHotLinkCursor = "HotLinkCursor";

class frmResources {
 public:
  // Loads the four pictures into imlMorvaneCommand.
  frmResources();
  frmResources(const frmResources&) = delete;
  frmResources& operator=(const frmResources&) = delete;

  const ImageList& imlMorvaneCommand() const { return image_list_; }

 private:
  ImageList image_list_;
};

// The library's one image resources form, created at the first call.
const frmResources& TheResources();

// The picture of `handle` among those the library has given out, or nullptr
// (also before the form exists: no handle has been given out then).
const Picture* FindPicture(int32_t handle);

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_FRM_RESOURCES_H_
