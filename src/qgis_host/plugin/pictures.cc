// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures.h"

#include <QByteArray>
#include <QPixmap>

#include "component_library.h"
#include "library/entry_points.h"

namespace quarvik::qgis_plugin {
namespace {

constexpr int32_t kCursorKind = 1;

// The picture of `handle` as the library hands it out, or nullopt.
std::optional<QuarvikPicture> PictureOf(const ComponentLibrary& library,
                                        int32_t handle) {
  auto picture_of = reinterpret_cast<library::QuarvikPictureOfFn>(
      library.Symbol("QuarvikPictureOf"));
  QuarvikPicture picture{};
  if (picture_of == nullptr || picture_of(handle, &picture) != library::kSOk ||
      picture.bytes == nullptr || picture.size == 0) {
    return std::nullopt;
  }
  return picture;
}

// A .cur file is an .ico file whose type word is 2 and whose entries carry
// the hot spot where an icon has planes and bit count.
QPixmap CursorPixmap(const QuarvikPicture& picture) {
  QByteArray bytes(reinterpret_cast<const char*>(picture.bytes),
                   static_cast<int>(picture.size));
  QPixmap pixmap;
  if (pixmap.loadFromData(bytes, "CUR")) return pixmap;
  if (bytes.size() >= 6) {
    bytes[2] = 1;  // read it as the icon it is laid out as
    pixmap.loadFromData(bytes, "ICO");
  }
  return pixmap;
}

}  // namespace

QIcon IconOf(const ComponentLibrary& library, int32_t handle) {
  std::optional<QuarvikPicture> picture = PictureOf(library, handle);
  if (!picture) return {};
  QPixmap pixmap;
  if (picture->kind == kCursorKind) {
    pixmap = CursorPixmap(*picture);
  } else {
    pixmap.loadFromData(picture->bytes, picture->size, "BMP");
  }
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

std::optional<QCursor> CursorOf(const ComponentLibrary& library,
                                int32_t handle) {
  std::optional<QuarvikPicture> picture = PictureOf(library, handle);
  if (!picture || picture->kind != kCursorKind || picture->size < 22) {
    return std::nullopt;
  }
  const QPixmap pixmap = CursorPixmap(*picture);
  if (pixmap.isNull()) return std::nullopt;
  // The first directory entry (after the 6-byte header) holds the hot spot
  // at its bytes 4 to 7, little-endian.
  const uint8_t* entry = picture->bytes + 6;
  const int hot_x = entry[4] | (entry[5] << 8);
  const int hot_y = entry[6] | (entry[7] << 8);
  return QCursor(pixmap, hot_x, hot_y);
}

}  // namespace quarvik::qgis_plugin
