// SPDX-License-Identifier: MIT
// The map as the host sees it, for a user to check a map document before
// any action runs: each layer in tree order with its kind, validity (and
// GDAL's reason), data, counts and fields as the host numbers them, and the
// graphics with their selection.
#ifndef QUARVIK_MAP_HOST_MAP_DESCRIPTION_H_
#define QUARVIK_MAP_HOST_MAP_DESCRIPTION_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvik::map_host {

struct LayerDescription {
  std::string name;
  std::string kind;       // "feature", "table", "raster" or "group"
  std::string json_path;  // "$.maps[0].layers[1]"
  bool valid = false;
  std::string reason;  // why it is not valid, in GDAL's words
  std::string source;  // the data path as the document gives it
  std::string table;
  std::vector<std::string> open_options;  // "NAME=VALUE"
  std::string definition_query;
  bool selectable = true;
  // Feature and table layers that are valid:
  std::optional<int64_t> feature_count;
  int64_t selected_count = 0;
  std::vector<std::string> fields;  // index 0 the object id, 1 the shape
  std::string shape_field;          // "" for a table
  std::string geometry_type;        // OGR's name, "" for a table
  std::string workspace;            // feature layers: the workspace path
  std::string dataset;  // feature layers: the data source's name of its data
  // Feature layers that are valid: the data's coordinate system (its
  // authority code, else its name; "" for none, taken to be in the map's)
  // and the extent of the data in the map's system (none when the layer
  // has no features or its extent cannot be transformed).
  std::string srs;
  std::optional<std::array<double, 4>> extent;
  std::vector<LayerDescription> layers;  // group layers
};

struct GraphicDescription {
  std::string kind;      // "line", "segment", "polygon", "rectangle", ...
  std::string geometry;  // WKT
  bool selected = false;
};

struct MapDescription {
  std::string name;
  bool focus = false;
  // The map's coordinate system ("EPSG:25832 (ETRS89 / UTM zone 32N)"; ""
  // for none) and whether the document names it ("srs") rather than its
  // first layer.
  std::string srs;
  bool srs_given = false;
  std::vector<LayerDescription> layers;
  std::vector<GraphicDescription> graphics;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_MAP_DESCRIPTION_H_
