// SPDX-License-Identifier: MIT
// The host contract: what every host of the library must answer alike. One
// set of tests (contract_test.cc, crs_contract_test.cc and the action suites
// of tests/actions) runs against each host through a ContractHost. A Scene
// says what the map holds (layers, their fields and features, selections,
// definition queries, the selected line); each host builds it its own way:
// the embedded GDAL host from a map document and GeoPackages, the QGIS host
// as a QGIS project and map canvas on the same files, the host double in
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

// The coordinate system of a table whose data names none.
inline constexpr char kNoSystem[] = "none";

// A layer's data given in the scene: attribute fields (each field's type is
// its first value that is not null; text when there is none) and features,
// whose object ids are 1, 2, ... in order. A host on files writes it as a
// data set of its own in the scene's data folder, named `name` (layers whose
// tables share a name share that data set); a host in memory holds it.
struct SceneTable {
  std::vector<std::string> fields = {};
  std::vector<SceneFeature> features = {};
  std::string name = {};  // "": one of the host's choosing
  // The object id's and the shape's field names ("": the host's own).
  std::string id_field = {};
  std::string shape_field = {};
  // The system the places are in ("": the layer's `srs`, else the scene's
  // working system; kNoSystem: the data names none, the places are plain
  // numbers), and the systems a host on files takes them through in turn
  // before writing them (as ogr2ogr -t_srs does), the data then naming the
  // last.
  std::string srs = {};
  std::vector<std::string> stored_through = {};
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

// A layer of the scene: a feature layer on the `data` given here, or on
// `source` (a data set in the scene's data folder, `table` its layer: how a
// host on files is given the data, and a layer whose data cannot be reached
// where no such data set exists), or a group of `children`.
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

// What a host may lack of the contract. A case that needs it says so and is
// skipped on a host without it; every other case runs on every host.
enum class Capability {
  // Layers in coordinate systems other than the map's, taken into the
  // working system (a host in memory keeps one plane of numbers).
  kCoordinateSystems,
};

class ContractHost {
 public:
  virtual ~ContractHost() = default;
  // The host's name in test output ("MapHost", "QgisHost", "HostDouble").
  virtual std::string Name() const = 0;
  virtual bool Has(Capability) const { return true; }
  // A path of the platform as the host's feature classes name it (as given;
  // the host double names it in Windows path text, as ArcGIS does).
  virtual std::string PathText(const std::string& path) const { return path; }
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
// written into the data folder as a GeoPackage (GDAL; scene_data.cc), named
// by `source` and `table` instead: `name`.gpkg with its layer `name`, or
// for a table without a name tableN.gpkg with its layer named as the
// scene's layer.
Scene WithTablesWritten(const Scene& scene);

}  // namespace quarvik::contract

#endif  // QUARVIK_TESTS_HOST_CONTRACT_CONTRACT_HOST_H_
