// SPDX-License-Identifier: MIT
#include "map_host/graphics.h"

#include <ogr_geometry.h>

#include <utility>

#include "map_host/geometry.h"
#include "map_host/host_error.h"

namespace quarvik::map_host {

// Holds a graphic's kind, geometry and selection; kind and selection stay as constructed, while
// the geometry can be replaced. The constructor stores what it is given unchecked, so its caller
// must pair kind and geometry, whereas `SetGeometry` checks the pair itself.
GraphicElement::GraphicElement(ElementKind kind,
                               std::shared_ptr<host::IGeometry> geometry,
                               bool selected)
    : kind_(kind), geometry_(std::move(geometry)), selected_(selected) {}

std::shared_ptr<host::IGeometry> GraphicElement::Geometry() const {
  return geometry_;
}

void GraphicElement::SetGeometry(std::shared_ptr<host::IGeometry> geometry) {
  // Raises on a null geometry too, so clearing an element's geometry this way is not possible.
  const OGRGeometry& ogr = RequireOgrGeometry(geometry, "element geometry");
  const int32_t kind = GeometryKindOf(ogr);
  const bool fits = [&] {
    switch (kind_) {
      case ElementKind::kPolygon:
      case ElementKind::kRectangle:
        return kind == host::kGeometryPolygon;
      case ElementKind::kLine:
        return kind == host::kGeometryPolyline;
      case ElementKind::kMarker:
      case ElementKind::kText:
        return kind == host::kGeometryPoint;
    }
    // Reached only by a value outside the enumerators, which then fits nothing.
    return false;
  }();
  if (!fits) {
    RaiseHostError(kHostInvalidArgument,
                   std::string("The geometry (") +
                       OGRToOGCGeomType(ogr.getGeometryType()) +
                       ") does not fit the element");
  }
  // Assigned last, so a refused geometry leaves the element with its former one.
  geometry_ = std::move(geometry);
}

void FillShapeElement::SetSymbol(
    std::shared_ptr<host::ISimpleFillSymbol> symbol) {
  symbol_ = std::move(symbol);
}

}  // namespace quarvik::map_host
