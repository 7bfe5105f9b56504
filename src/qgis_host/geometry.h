// SPDX-License-Identifier: GPL-2.0-or-later
// Host geometry on QgsGeometry: points, polylines and polygons, with buffer
// and vertex lists through QGIS's GEOS engine.
#ifndef QUARVIK_QGIS_HOST_GEOMETRY_H_
#define QUARVIK_QGIS_HOST_GEOMETRY_H_

#include <qgsgeometry.h>

#include <memory>

#include "host/host.h"

namespace quarvik::qgis_host {

// Wraps `geometry` (never changed afterwards) as a host geometry; an IPoint
// for a single point. A null geometry gives an empty pointer.
std::shared_ptr<host::IGeometry> MakeHostGeometry(QgsGeometry geometry);

// The QgsGeometry behind a host geometry of this host; a missing or foreign
// geometry raises the invalid-argument error naming `what`.
const QgsGeometry& RequireQgsGeometry(
    const std::shared_ptr<host::IGeometry>& geometry, const char* what);

// The kind code: point 1, multipoint 2, polyline 3, polygon 4, else 0.
int32_t GeometryKindOf(const QgsGeometry& geometry);

// Segments per quarter circle of a buffer, as OGR's buffer takes them, so
// both hosts draw the same outline.
inline constexpr int kBufferQuadrantSegments = 30;

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_GEOMETRY_H_
