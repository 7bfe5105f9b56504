// SPDX-License-Identifier: MIT
// Graphic elements on a map, their fill symbol, and the selection
// environment of a select by shape.
#ifndef QUARVIK_MAP_HOST_GRAPHICS_H_
#define QUARVIK_MAP_HOST_GRAPHICS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/value_objects.h"

namespace quarvik::map_host {

enum class ElementKind { kLine, kPolygon, kRectangle, kMarker, kText };

// A line, marker or text element.
class GraphicElement : public virtual host::IElement {
 public:
  GraphicElement(ElementKind kind, std::shared_ptr<host::IGeometry> geometry,
                 bool selected);

  // Empty for a new element that has not been given a geometry yet.
  std::shared_ptr<host::IGeometry> Geometry() const override;
  // The geometry must be of this host and of the element's kind (a polygon
  // for a polygon or rectangle element); else the invalid-argument error.
  void SetGeometry(std::shared_ptr<host::IGeometry> geometry) override;

  ElementKind kind() const { return kind_; }
  bool selected() const { return selected_; }

 private:
  ElementKind kind_;
  std::shared_ptr<host::IGeometry> geometry_;
  bool selected_;
};

// A polygon or rectangle element, which has a fill.
class FillShapeElement : public GraphicElement,
                         public virtual host::IFillShapeElement {
 public:
  using GraphicElement::GraphicElement;

  void SetSymbol(std::shared_ptr<host::ISimpleFillSymbol> symbol) override;
  // Empty until a symbol is given.
  const std::shared_ptr<host::ISimpleFillSymbol>& symbol() const {
    return symbol_;
  }

 private:
  std::shared_ptr<host::ISimpleFillSymbol> symbol_;
};

using host::SelectionEnvironment;
using host::SimpleFillSymbol;

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_GRAPHICS_H_
