// SPDX-License-Identifier: GPL-2.0-or-later
// What the QGIS project is built from: the focus map of a map document, as
// plain values (this part is compiled without QGIS's headers, whose copy of
// the JSON library's declarations is older than the JSON library's own).
#ifndef QUARVIK_QGIS_SESSION_DOCUMENT_OUTLINE_H_
#define QUARVIK_QGIS_SESSION_DOCUMENT_OUTLINE_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarvik::qgis_session {

struct LayerSpec {
  enum class Kind { kData, kRaster, kGroup };
  Kind kind = Kind::kData;
  std::string name;
  std::string json_path;  // "$.maps[0].layers[1]"
  std::string data_path;  // absolute, or a connection string as given
  std::string table;
  std::vector<std::string> open_options;  // "NAME=VALUE"
  std::string definition_query;
  bool selectable = true;
  std::string srs;
  // Where its parameter files are: the document's "workspace", for a
  // database the document's folder; "" for the data's own folder.
  std::string workspace;
  std::vector<LayerSpec> layers;  // a group's
};

struct GraphicSpec {
  std::string wkt;
  std::string kind;
  std::string text;
  bool hollow = false;
  bool selected = false;
};

struct DocumentOutline {
  size_t focus = 0;
  std::string name = "Layers";
  std::optional<std::array<double, 4>> extent;  // xmin, ymin, xmax, ymax
  int device_width = 1000;
  int device_height = 800;
  bool layout_active = false;
  std::string srs;
  std::vector<LayerSpec> layers;
  std::vector<GraphicSpec> graphics;
};

// The focus map of `text`, a map document the embedded host has read (so
// it is well-formed); its data paths from the absolute `base_folder`. The
// selections are left out: the embedded host keeps them.
DocumentOutline ReadDocumentOutline(const std::string& text,
                                    const std::string& base_folder);

}  // namespace quarvik::qgis_session

#endif  // QUARVIK_QGIS_SESSION_DOCUMENT_OUTLINE_H_
