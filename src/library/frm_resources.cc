// SPDX-License-Identifier: MIT
#include "library/frm_resources.h"

#include <memory>
#include <span>

#include "library/pixel_map.h"

namespace quarvik::library {
namespace {

// The pictures' pixel maps, as drawn.
#include "library/pictures/hot_link.xpm"
#include "library/pictures/hot_link_cursor.xpm"
#include "library/pictures/insert_selection.xpm"
#include "library/pictures/select_by_line.xpm"

// Handles the library gives out: distinct from 0 and from small numbers a
// host might take for something else.
constexpr int32_t kFirstPictureHandle = 0x51A0;

std::unique_ptr<const frmResources>& Instance() {
  static std::unique_ptr<const frmResources> instance;
  return instance;
}

}  // namespace

frmResources::frmResources()
    : image_list_("imlMorvaneCommand", kFirstPictureHandle) {
  image_list_.AddBitmap(kPictureSelectByLine, ReadXpm(kSelectByLineXpm), 24);
  image_list_.AddBitmap(kPictureInsertSelection, ReadXpm(kInsertSelectionXpm),
                        24);
  image_list_.AddBitmap(kPictureHotLink, ReadXpm(kHotLinkXpm), 8);
  image_list_.AddCursor(kPictureHotLinkCursor, ReadXpm(kHotLinkCursorXpm), 0,
                        0);
}

const frmResources& TheResources() {
  std::unique_ptr<const frmResources>& instance = Instance();
  if (!instance) instance = std::make_unique<const frmResources>();
  return *instance;
}

const Picture* FindPicture(int32_t handle) {
  const std::unique_ptr<const frmResources>& instance = Instance();
  return instance ? instance->imlMorvaneCommand().Find(handle) : nullptr;
}

}  // namespace quarvik::library
