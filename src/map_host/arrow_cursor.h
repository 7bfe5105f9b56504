// SPDX-License-Identifier: MIT
// Selected features read through OGR's Arrow stream: a batch of features at
// a time in columns, handed out as light rows over the batch. Used for a
// search of some fields only, where every field it reads has a column type
// whose values are those a row read gives.
#ifndef QUARVIK_MAP_HOST_ARROW_CURSOR_H_
#define QUARVIK_MAP_HOST_ARROW_CURSOR_H_

#include <memory>
#include <vector>

#include "host/host.h"
#include "map_host/data_source.h"
#include "map_host/feature_class.h"

namespace quarvik::map_host {

// A feature cursor over the features of `source` whose ids are in `ids`, in
// the source's order, reading `read` (the layer's fields; `read_positions`
// tells by field-list position which were read). Empty where the source
// has no fast Arrow stream, where there are few enough ids to fetch one by
// one, or where a field read has a type whose values the stream does not
// give exactly as a row read does (dates, times, 32-bit reals, binaries).
std::shared_ptr<host::IFeatureCursor> MakeArrowIdCursor(
    const std::shared_ptr<DataSource>& source, const IdList& ids,
    const ReadFields& read, const std::vector<bool>& read_positions);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_ARROW_CURSOR_H_
