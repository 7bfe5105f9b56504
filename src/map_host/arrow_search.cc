// SPDX-License-Identifier: MIT
#include "map_host/arrow_search.h"

#include <ogr_recordbatch.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "map_host/arrow_decode.h"
#include "map_host/gdal_support.h"
#include "map_host/host_error.h"
#include "map_host/layer_filter_scope.h"
#include "map_host/layer_lease.h"
#include "map_host/projection.h"

namespace quarvik::map_host {
namespace {

// The stream's columns: the id, and the geometry as WKB with 32-bit offsets.
struct Columns {
  int id = -1;
  int geometry = -1;
};

// A column must match by name and by Arrow format: "l" for the id and "z" for the geometry, the
// layouts ArrowInt64 and ArrowText read. The first match of each is kept, and nullopt comes back
// when either is missing.
std::optional<Columns> FindColumns(OGRLayer& layer, const ArrowSchema& schema) {
  const char* id_column = layer.GetFIDColumn();
  // A layer may report an empty name for its id or geometry column; the stream then uses these
  // default names, so the lookup has to use them too.
  const std::string id_name =
      id_column != nullptr && *id_column != '\0' ? id_column : "OGC_FID";
  const char* geometry_column = layer.GetGeometryColumn();
  const std::string geometry_name =
      geometry_column != nullptr && *geometry_column != '\0' ? geometry_column
                                                             : "wkb_geometry";
  Columns columns;
  for (int child = 0; child < schema.n_children; ++child) {
    const ArrowSchema& column = *schema.children[child];
    const std::string_view name = column.name != nullptr ? column.name : "";
    const std::string_view format = column.format;
    if (columns.id < 0 && name == id_name && format == "l") {
      columns.id = child;
    } else if (columns.geometry < 0 && name == geometry_name && format == "z") {
      columns.geometry = child;
    }
  }
  if (columns.id < 0 || columns.geometry < 0) return std::nullopt;
  return columns;
}

// Copied with memcpy because WKB numbers are not aligned: a point's x begins at byte 5. The bytes
// are reversed when the WKB's order is not the machine's.
template <typename T>
T ReadWkb(const unsigned char* at, bool little_endian) {
  T value;
  std::memcpy(&value, at, sizeof value);
  if (little_endian != (std::endian::native == std::endian::little)) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (size_t i = 0; i < sizeof value / 2; ++i) {
      std::swap(bytes[i], bytes[sizeof value - 1 - i]);
    }
    std::memcpy(&value, bytes, sizeof value);
  }
  return value;
}

// Whether `test` passes the geometry of WKB `wkb`: a two-dimensional point
// at its coordinates, anything else as the geometry OGR reads from it (no
// geometry where OGR reads none, as a row read gives none).
bool Passes(const SpatialTest& test, std::string_view wkb) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(wkb.data());
  // 21 bytes: byte order at 0, type at 1, x at 5, y at 13. A point with a Z value takes 29 and
  // goes through OGR below.
  constexpr size_t kPointSize = 1 + 4 + 8 + 8;
  if (wkb.size() == kPointSize && bytes[0] <= 1) {
    const bool little_endian = bytes[0] == 1;
    if (ReadWkb<uint32_t>(bytes + 1, little_endian) == wkbPoint) {
      const double x = ReadWkb<double>(bytes + 5, little_endian);
      const double y = ReadWkb<double>(bytes + 13, little_endian);
      // Not a number: OGR's empty point, or a point it reads its own way.
      if (!std::isnan(x) && !std::isnan(y)) return test.TestPoint(x, y);
    }
  }
  OGRGeometry* parsed = nullptr;
  if (OGRGeometryFactory::createFromWkb(bytes, nullptr, &parsed, wkb.size()) !=
      OGRERR_NONE) {
    delete parsed;
    return false;
  }
  const std::unique_ptr<OGRGeometry> geometry(parsed);
  return test.Test(geometry.get());
}

// An Arrow stream or batch, released on every path.
struct StreamHolder {
  // Zeroed so that `release` is null until GDAL fills the struct; the destructor then does nothing
  // if the call that should fill it fails. The two holders below work the same way.
  ArrowArrayStream stream{};
  ~StreamHolder() {
    if (stream.release != nullptr) stream.release(&stream);
  }
};
struct BatchHolder {
  ArrowArray array{};
  ~BatchHolder() {
    if (array.release != nullptr) array.release(&array);
  }
};
struct SchemaHolder {
  ArrowSchema schema{};
  ~SchemaHolder() {
    if (schema.release != nullptr) schema.release(&schema);
  }
};

}  // namespace

std::optional<std::vector<int64_t>> FindIdsInStream(
    const std::shared_ptr<DataSource>& source, const SpatialTest& test) {
  if (source->in_database()) return std::nullopt;
  const auto& systems = source->systems();
  // The stream's geometries go to `test` untransformed, so their coordinates must already be in
  // the map's system.
  if (systems && !systems->InMapSystem()) return std::nullopt;
  LayerLease lease = source->Lend();
  OGRLayer& layer = lease.layer();
  if (!layer.TestCapability(OLCFastGetArrowStream) ||
      !BoxCoversMostOf(layer, test.envelope())) {
    return std::nullopt;
  }
  // The geometry is asked for on top of the ids because FindColumns needs both columns.
  ReadFields fields = ReadFields::IdsOnly();
  fields.geometry = true;
  const LayerFilterScope scope(layer, fields);
  const QuietGdalErrors quiet;
  // GDAL's reading thread for the stream gains nothing here and costs a
  // second page cache and batches in flight.
  const ThreadConfigOption one_thread("GDAL_NUM_THREADS", "1");
  // Declared after the lease and the filter scope, so it is destroyed before them: the stream
  // reads from the layer and must be released while the layer is still held and filtered.
  StreamHolder stream;
  const char* options[] = {"INCLUDE_FID=YES", "MAX_FEATURES_IN_BATCH=1024",
                           nullptr};
  if (!layer.GetArrowStream(&stream.stream, options)) return std::nullopt;
  SchemaHolder schema;
  if (stream.stream.get_schema(&stream.stream, &schema.schema) != 0) {
    return std::nullopt;
  }
  const std::optional<Columns> columns = FindColumns(layer, schema.schema);
  if (!columns) return std::nullopt;

  std::vector<int64_t> ids;
  for (;;) {
    // Scoped to one pass, so each batch of at most 1024 features is released before the next is
    // fetched.
    BatchHolder batch;
    // A failure here can come after some batches were tested. It raises instead of returning the
    // ids found so far, which would look like a complete answer.
    if (stream.stream.get_next(&stream.stream, &batch.array) != 0) {
      const char* message = stream.stream.get_last_error(&stream.stream);
      RaiseHostError(
          kHostFail,
          source->WithoutPasswords("The features could not be read: " +
                                   OneLine(message != nullptr ? message : "")));
    }
    // Success with a null `release` is how an Arrow stream says it has ended; a batch of length 0
    // does not end the loop.
    if (batch.array.release == nullptr) break;
    const ArrowArray& id = *batch.array.children[columns->id];
    const ArrowArray& geometry = *batch.array.children[columns->geometry];
    for (int64_t row = 0; row < batch.array.length; ++row) {
      // With a batch offset of 2, row 3 is read at 5; the decode functions then add the column's
      // own offset.
      const int64_t at = batch.array.offset + row;
      if (ArrowIsNull(geometry, at)) continue;
      if (Passes(test, ArrowText(geometry, at))) {
        ids.push_back(ArrowInt64(id, at));
      }
    }
  }
  return ids;
}

}  // namespace quarvik::map_host
