// SPDX-License-Identifier: MIT
// The ids of the features of a layer that pass a spatial test, read through
// OGR's Arrow stream: the id and the geometry of each feature a batch at a
// time, without a feature object per row. For a search whose shape covers
// most of a layer in a file, where every feature is read and tested anyway.
#ifndef QUARVIK_MAP_HOST_ARROW_SEARCH_H_
#define QUARVIK_MAP_HOST_ARROW_SEARCH_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "map_host/data_source.h"
#include "map_host/feature_reader.h"

namespace quarvik::map_host {

// The ids of the features of `source` whose geometry `test` passes, in the
// layer's order; nullopt, before anything is read, where the stream is not
// the way: a database, a layer in a coordinate system of its own, a shape
// covering less than half the layer, a layer without a fast Arrow stream or
// whose stream does not give the id and the geometry as WKB. A failing read
// raises the host error a row read raises.
std::optional<std::vector<int64_t>> FindIdsInStream(
    const std::shared_ptr<DataSource>& source, const SpatialTest& test);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_ARROW_SEARCH_H_
