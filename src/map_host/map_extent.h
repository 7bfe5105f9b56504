// SPDX-License-Identifier: MIT
// The extent a map shows when its document gives none: the full extent of
// its data.
#ifndef QUARVIK_MAP_HOST_MAP_EXTENT_H_
#define QUARVIK_MAP_HOST_MAP_EXTENT_H_

#include <memory>
#include <vector>

#include "host/host.h"
#include "map_host/map.h"

namespace quarvik::map_host {

// The full extent of the data of `layers` (group layers' too, each in the
// map's coordinate system); the device's own extent of `display` when there
// is none to take.
host::Envelope DataExtent(
    const std::vector<std::shared_ptr<host::ILayer>>& layers,
    const DisplayState& display);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_MAP_EXTENT_H_
