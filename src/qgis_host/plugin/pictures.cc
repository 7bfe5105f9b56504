// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures.h"

#include <QByteArray>
#include <QPixmap>

#include "client/component_library.h"

namespace quarvik::qgis_plugin {
namespace {

// A .cur file is an .ico file whose type word is 2 and whose entries carry
// the hot spot where an icon has planes and bit count.
QPixmap CursorPixmap(const client::PictureFile& picture) {
  QByteArray bytes(picture.bytes.data(),
                   static_cast<int>(picture.bytes.size()));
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
  std::optional<client::PictureFile> picture = library.PictureOf(handle);
  if (!picture || picture->bytes.empty()) return {};
  QPixmap pixmap;
  if (picture->cursor) {
    pixmap = CursorPixmap(*picture);
  } else {
    pixmap.loadFromData(reinterpret_cast<const uchar*>(picture->bytes.data()),
                        static_cast<uint>(picture->bytes.size()), "BMP");
  }
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

std::optional<QCursor> CursorOf(const ComponentLibrary& library,
                                int32_t handle) {
  std::optional<client::PictureFile> picture = library.PictureOf(handle);
  if (!picture || !picture->cursor || picture->bytes.size() < 22) {
    return std::nullopt;
  }
  const QPixmap pixmap = CursorPixmap(*picture);
  if (pixmap.isNull()) return std::nullopt;
  // The first directory entry (after the 6-byte header) holds the hot spot
  // at its bytes 4 to 7, little-endian.
  const auto* entry =
      reinterpret_cast<const uint8_t*>(picture->bytes.data()) + 6;
  const int hot_x = entry[4] | (entry[5] << 8);
  const int hot_y = entry[6] | (entry[7] << 8);
  return QCursor(pixmap, hot_x, hot_y);
}

}  // namespace quarvik::qgis_plugin
