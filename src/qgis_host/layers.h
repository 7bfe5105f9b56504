// SPDX-License-Identifier: GPL-2.0-or-later
// The layers of the QGIS layer tree as host layers: vector layers (feature
// layers, or table layers when they have no geometry), group nodes as
// composite layers, any other map layer as a plain layer.
#ifndef QUARVIK_QGIS_HOST_LAYERS_H_
#define QUARVIK_QGIS_HOST_LAYERS_H_

#include <qgslayertreegroup.h>
#include <qgslayertreenode.h>
#include <qgsvectorlayer.h>

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "qgis_host/feature_class.h"
#include "qgis_host/map_system.h"

namespace quarvik::qgis_host {

// The layer's custom property holding why its data cannot be opened, where
// the layer was made from a map whose own host found out (the command
// line's QGIS host, which does not make QGIS wait on a database that host
// could not reach).
inline constexpr char kInvalidReasonProperty[] = "quarvik2005/invalidReason";

// Why `layer` is not valid: kInvalidReasonProperty, else QGIS's error,
// else that QGIS cannot open its source (one line, no password); "" when
// it is valid.
std::string InvalidReasonOf(const QgsMapLayer& layer);

// The host layer of a layer-tree node in the map `frame`.
std::shared_ptr<host::ILayer> MakeLayer(QgsLayerTreeNode* node,
                                        const MapFrame& frame);

// The child nodes of `group` that are layers or groups, first on top.
std::vector<QgsLayerTreeNode*> LayerNodes(QgsLayerTreeGroup& group);

// A vector layer with a selection; a feature layer when it has geometry.
class TableLayer : public virtual host::IFeatureSelection {
 public:
  TableLayer(QgsVectorLayer* layer, const MapFrame& frame);

  std::string Name() const override;
  bool Valid() const override;
  std::string InvalidReason() const override;
  std::shared_ptr<host::ISelectionSet> SelectionSet() const override;

 protected:
  std::shared_ptr<LayerData> data_;
};

class FeatureLayer : public TableLayer, public virtual host::IFeatureLayer {
 public:
  FeatureLayer(QgsVectorLayer* layer, const MapFrame& frame)
      : TableLayer(layer, frame) {}

  std::string Name() const override { return TableLayer::Name(); }
  bool Valid() const override { return TableLayer::Valid(); }
  std::string InvalidReason() const override {
    return TableLayer::InvalidReason();
  }
  // Empty for a layer that is not valid.
  std::shared_ptr<host::IFeatureClass> FeatureClass() const override;
};

// A raster, mesh, annotation or other map layer (or a node whose layer is
// missing: not valid).
class PlainLayer : public virtual host::ILayer {
 public:
  PlainLayer(QString name, QgsMapLayer* layer);

  std::string Name() const override;
  bool Valid() const override;
  std::string InvalidReason() const override;

 private:
  QString name_;
  QPointer<QgsMapLayer> layer_;
};

class GroupLayer : public virtual host::ICompositeLayer {
 public:
  GroupLayer(QgsLayerTreeGroup* group, MapFrame frame);

  std::string Name() const override;
  bool Valid() const override { return true; }
  int32_t Count() const override;
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override;

 private:
  QgsLayerTreeGroup& group() const;

  QPointer<QgsLayerTreeGroup> group_;
  MapFrame frame_;
};

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_LAYERS_H_
