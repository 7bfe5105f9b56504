// SPDX-License-Identifier: MIT
// Graphic elements on a map, their fill symbol, and the selection
// environment of a select by shape.
#ifndef QUARVIK_MAP_HOST_GRAPHICS_H_
#define QUARVIK_MAP_HOST_GRAPHICS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "host/host.h"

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

// Style 0 solid (the default), 1 hollow.
class SimpleFillSymbol : public host::ISimpleFillSymbol {
 public:
  void SetStyle(int32_t style) override { style_ = style; }
  int32_t Style() const override { return style_; }

 private:
  int32_t style_ = 0;
};

// Both methods start at 1 (the shape intersects the feature).
class SelectionEnvironment : public host::ISelectionEnvironment {
 public:
  int32_t LinearSelectionMethod() const override { return linear_; }
  void SetLinearSelectionMethod(int32_t method) override { linear_ = method; }
  int32_t AreaSelectionMethod() const override { return area_; }
  void SetAreaSelectionMethod(int32_t method) override { area_ = method; }

 private:
  int32_t linear_ = 1;
  int32_t area_ = host::kSpatialRelIntersects;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_GRAPHICS_H_
