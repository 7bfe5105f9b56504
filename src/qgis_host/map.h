// SPDX-License-Identifier: GPL-2.0-or-later
// The project's map as the host map: its layer tree, the canvas as its
// active view, graphics (the user's selected line annotation, else the one
// selected feature of the active line layer; added polygons as annotation
// items), select by shape. Also the page-layout view, the graphic elements,
// fill symbols and the selection environment.
#ifndef QUARVIK_QGIS_HOST_MAP_H_
#define QUARVIK_QGIS_HOST_MAP_H_

#include <qgsgeometry.h>

#include <QString>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/value_objects.h"
#include "qgis_host/host_context.h"

namespace quarvik::qgis_host {

// An element on the map: a line the user selected, or a new polygon.
class GraphicElement : public virtual host::IElement {
 public:
  explicit GraphicElement(std::shared_ptr<host::IGeometry> geometry = {});
  std::shared_ptr<host::IGeometry> Geometry() const override;
  // The geometry must be of this host; else the invalid-argument error.
  void SetGeometry(std::shared_ptr<host::IGeometry> geometry) override;

 private:
  std::shared_ptr<host::IGeometry> geometry_;
};

class PolygonElement : public GraphicElement,
                       public virtual host::IFillShapeElement {
 public:
  void SetSymbol(std::shared_ptr<host::ISimpleFillSymbol> symbol) override;
  const std::shared_ptr<host::ISimpleFillSymbol>& symbol() const {
    return symbol_;
  }

 private:
  std::shared_ptr<host::ISimpleFillSymbol> symbol_;
};

using host::SelectionEnvironment;
using host::SimpleFillSymbol;

class QgisMap : public virtual host::IMap,
                public virtual host::IActiveView,
                public virtual host::IGraphicsContainer,
                public virtual host::IGraphicsContainerSelect {
 public:
  explicit QgisMap(const HostContext& context);

  // IMap: the top-level nodes of the layer tree, first on top.
  std::string Name() const override;
  int32_t LayerCount() const override;
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override;
  int32_t SelectionCount() const override;
  // Replaces the selection of every valid, selectable vector layer (the
  // project's "identifiable" flag), group members included, by the features
  // passing its filter and the environment's relation.
  void SelectByShape(std::shared_ptr<host::IGeometry> shape,
                     const host::ISelectionEnvironment& environment,
                     bool just_one) override;

  // IActiveView: the canvas.
  host::Envelope Extent() const override;
  void Refresh() override;
  bool IsMap() const override { return true; }

  // IGraphicsContainer: a polygon element becomes a polygon item of the
  // project's main annotation layer, on top of the others.
  void AddElement(std::shared_ptr<host::IElement> element,
                  int32_t z_order) override;

  // IGraphicsContainerSelect
  int32_t ElementSelectionCount() const override;
  std::shared_ptr<host::IElement> SelectedElement(int32_t index) const override;

 private:
  // The geometries of the selected graphics, in map units.
  // The lines the section may take, and what they are for the status bar:
  // the selected annotation while the Modify Annotations tool is active
  // (the only time the user sees it selected), else the selected features
  // of the active line layer.
  struct SelectedLines {
    std::vector<QgsGeometry> geometries;
    QString source;
  };
  SelectedLines SelectedGeometries() const;

  HostContext context_;
};

// A print layout in front: a view that is not a map. Its extent is the
// default page (A4 landscape, millimetres).
class LayoutView : public host::IActiveView {
 public:
  host::Envelope Extent() const override { return {0, 0, 297, 210}; }
  void Refresh() override {}
  bool IsMap() const override { return false; }
};

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_MAP_H_
