// SPDX-License-Identifier: MIT
// Host geometry on OGR: points, polylines, polygons and line segments, with
// buffer and vertex lists through OGR's GEOS-backed operations.
#ifndef QUARVIK_MAP_HOST_GEOMETRY_H_
#define QUARVIK_MAP_HOST_GEOMETRY_H_

#include <memory>

#include "host/host.h"

class OGRGeometry;

namespace quarvik::map_host {

// Wraps `geometry` as a host geometry (an IPoint for a point). The geometry
// is never changed afterwards. `segment` marks a two-point line as the
// line-segment kind.
std::shared_ptr<host::IGeometry> MakeHostGeometry(
    std::unique_ptr<OGRGeometry> geometry, bool segment = false);

// The OGR geometry behind a host geometry of this host; nullptr for a
// geometry of another host.
const OGRGeometry* OgrGeometryOf(const host::IGeometry& geometry);

// Like OgrGeometryOf, but a missing or foreign geometry raises the host's
// invalid-argument error naming `what`.
const OGRGeometry& RequireOgrGeometry(
    const std::shared_ptr<host::IGeometry>& geometry, const char* what);

// The kind code of an OGR geometry: point 1, multipoint 2, polyline 3,
// polygon 4, 0 for anything else.
int32_t GeometryKindOf(const OGRGeometry& geometry);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_GEOMETRY_H_
