// SPDX-License-Identifier: MIT
// The host contract: what every host of the library must answer alike. One
// set of tests (contract_test.cc, and the action suites of tests/actions)
// runs against each host through a ContractHost, which opens the same scene
// on that host's own machinery: the embedded GDAL host from a map document,
// the QGIS host from a QGIS project and map canvas, the host double in
// memory. Nothing here needs GDAL: the Windows build includes it too.
#ifndef QUARVIK_TESTS_HOST_CONTRACT_CONTRACT_HOST_H_
#define QUARVIK_TESTS_HOST_CONTRACT_CONTRACT_HOST_H_

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/value.h"

namespace quarvik::contract {

struct XY {
  double x = 0;
  double y = 0;
};

// A feature of a layer given in the scene itself: its shape (one vertex: a
// point; more: a line) and its attribute values in field order.
struct SceneFeature {
  std::vector<XY> shape = {};
  std::vector<platform::Variant> values = {};
};

// A layer's data given in the scene: attribute fields (each field's type is
// its first value that is not null; text when there is none) and features,
// whose object ids are 1, 2, ... in order. A host on files writes it as a
// data set of its own in the scene's data folder.
struct SceneTable {
  std::vector<std::string> fields = {};
  std::vector<SceneFeature> features = {};
};

// WKT of a point (one vertex) or a line string, each number in its shortest
// exact form.
inline std::string ShapeWkt(const std::vector<XY>& shape) {
  auto number = [](double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
  };
  std::string wkt = shape.size() == 1 ? "POINT (" : "LINESTRING (";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) wkt += ", ";
    wkt += number(shape[i].x) + " " + number(shape[i].y);
  }
  return wkt + ")";
}

// A layer of the scene: a feature layer on `source` (a data set in the
// scene's data folder, `table` its layer) or on the `data` given here, or a
// group of `children`.
struct SceneLayer {
  std::string name;
  std::string source;  // empty (and no data): a group layer
  std::string table;
  std::optional<SceneTable> data;
  std::string definition_query;
  bool selectable = true;
  std::vector<int64_t> selection;
  std::vector<SceneLayer> children;
  // The layer's coordinate system where its data name none ("" : none).
  std::string srs;
};

// What the map shows: its window in pixels, the extent it shows, its
// top-level layers (first on top), the one line graphic the user selected
// (WKT; empty: none) and whether a page layout is the active view.
struct Scene {
  std::string data_folder;
  int32_t device_width = 1000;
  int32_t device_height = 500;
  host::Envelope extent;
  std::vector<SceneLayer> layers;
  std::string selected_line;
  bool layout_active = false;
  // The system the map is shown in, and the one the actions work in ("":
  // the shown one). The extent and the line are in the working system.
  std::string srs = "EPSG:25832";
  std::string working_srs;
};

// A polygon graphic the system added to the focus map.
struct AddedOutline {
  std::shared_ptr<host::IGeometry> geometry;
  bool hollow = false;
};

class ContractHost {
 public:
  virtual ~ContractHost() = default;
  // The host's name in test output ("MapHost", "QgisHost").
  virtual std::string Name() const = 0;
  // Opens `scene`; the application the library would be given. A host keeps
  // one scene open at a time.
  virtual std::shared_ptr<host::IApplication> Open(const Scene& scene) = 0;
  // The polygon graphics added to the focus map since Open, in order.
  virtual std::vector<AddedOutline> AddedOutlines() = 0;
  // Closes the scene; every host object of it has been dropped.
  virtual void Close() = 0;
};

// A whole-number field value (16, 32 or 64 bits) as a 64-bit number; any
// other value fails the test.
int64_t AsInteger(const platform::Variant& value);
// The first field (the object id) of every row of `cursor`.
std::vector<int64_t> Ids(const std::shared_ptr<host::ICursor>& cursor);
// The ids of the selection of `layer`, a layer keeping one.
std::vector<int64_t> SelectedIds(const std::shared_ptr<host::ILayer>& layer);

// The host under test, made by the host's own adapter file.
std::unique_ptr<ContractHost> MakeContractHost();

// For the hosts on files: `scene` with each layer given by its `data`
// written into the data folder as a GeoPackage of its own and named by
// `source` and `table` instead (GDAL; scene_data.cc).
Scene WithTablesWritten(const Scene& scene);

// Writes the scene's data into `folder` (EPSG:25832):
//   borings.gpkg, layer "borings" (bor text, depth integer), fids 1 to 5:
//     B1 (10 10) 5, B2 (20 10) 15, B3 (30 10) 25, B4 (40 10) 35, B5 (20 30) 45
//   works.gpkg, layer "works" (plantid integer, name, BORINGSNR_ÆØÅ and
//   Straße text), fids 1 and 2:
//     (60 20) 101 "North", (70 20) 102 "South"
void WriteSceneData(const std::string& folder);

// Writes the wells of the coordinate-system cases into `folder`, each a
// layer "wells" (name text) of six points, W1 (553000 6204000), W2 (553060
// 6204000), W3 (553150 6204030), W4 (553300 6204000), W5 (553150 6204140),
// W6 (553150 6204095) in EPSG:25832, fids 1 to 6:
//   wells_4326.gpkg     in EPSG:4326 (written through ogr2ogr -t_srs);
//   wells_25832.gpkg    wells_4326.gpkg reprojected (ogr2ogr -t_srs
//                       EPSG:25832);
//   wells_plain.gpkg    the 25832 coordinates in a file naming no system;
//   wells_local.gpkg    the 25832 coordinates under a local engineering
//                       system no transformation reaches.
void WriteCrsSceneData(const std::string& folder);

}  // namespace quarvik::contract

#endif  // QUARVIK_TESTS_HOST_CONTRACT_CONTRACT_HOST_H_
