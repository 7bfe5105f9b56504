// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/layers.h"

#include <qgsdataprovider.h>
#include <qgslayertree.h>
#include <qgslayertreelayer.h>

#include "platform/text.h"
#include "qgis_host/host_error.h"

namespace quarvik::qgis_host {

// Wraps nodes of the layer tree as host layers and words the reason why a layer cannot be opened.
// MakeLayer picks the wrapper from the node's kind, and a group's wrapper calls it again when a
// child is asked for, so nested groups are wrapped one level at a time. Table and feature layers
// share their LayerData with the selection sets and feature classes they hand out. Groups read
// their children anew on each call, so an index holds only until the tree changes.
std::string InvalidReasonOf(const QgsMapLayer& layer) {
  if (layer.isValid()) return {};
  QString reason =
      layer.customProperty(QString::fromUtf8(kInvalidReasonProperty))
          .toString();
  // summary() of an empty error is not safe to ask.
  if (reason.isEmpty() && !layer.error().isEmpty()) {
    reason = layer.error().summary();
  }
  // A layer may have no provider, and the provider is asked only when neither the stored reason
  // nor the layer's own error gave a text.
  const QgsDataProvider* provider = layer.dataProvider();
  if (reason.isEmpty() && provider != nullptr && !provider->error().isEmpty()) {
    reason = provider->error().summary();
  }
  if (reason.isEmpty()) {
    reason = QStringLiteral("QGIS cannot open ") + layer.publicSource();
  }
  reason.replace(QLatin1Char('\r'), QLatin1Char(' '))
      .replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Masking comes last, so it covers whichever text was chosen, the source string included.
  return platform::MaskPasswords(reason.trimmed().toStdString());
}

std::shared_ptr<host::ILayer> MakeLayer(QgsLayerTreeNode* node,
                                        const MapFrame& frame) {
  if (QgsLayerTree::isGroup(node)) {
    return std::make_shared<GroupLayer>(QgsLayerTree::toGroup(node), frame);
  }
  // The node must be a layer by now; LayerNodes, which feeds both callers with an index, passes on
  // groups and layers only.
  QgsLayerTreeLayer* layer_node = QgsLayerTree::toLayer(node);
  QgsMapLayer* layer = layer_node->layer();
  if (auto* vector = qobject_cast<QgsVectorLayer*>(layer)) {
    // A layer whose data cannot be opened does not know yet whether it has
    // geometry; it counts as a feature layer, as it was saved as one.
    if (vector->isSpatial() || !vector->isValid()) {
      return std::make_shared<FeatureLayer>(vector, frame);
    }
    return std::make_shared<TableLayer>(vector, frame);
  }
  // Also reached when the node's layer is missing: the cast above gives null, and the node's own
  // name is then all there is to show.
  return std::make_shared<PlainLayer>(layer_node->name(), layer);
}

// Takes direct children only, so a group holding five layers adds one entry, not five.
std::vector<QgsLayerTreeNode*> LayerNodes(QgsLayerTreeGroup& group) {
  std::vector<QgsLayerTreeNode*> nodes;
  for (QgsLayerTreeNode* child : group.children()) {
    if (QgsLayerTree::isGroup(child) || QgsLayerTree::isLayer(child)) {
      nodes.push_back(child);
    }
  }
  return nodes;
}

TableLayer::TableLayer(QgsVectorLayer* layer, const MapFrame& frame)
    : data_(std::make_shared<LayerData>(layer, frame)) {}

std::string TableLayer::Name() const {
  return data_->layer().name().toStdString();
}

bool TableLayer::Valid() const { return data_->layer().isValid(); }

std::string TableLayer::InvalidReason() const {
  return InvalidReasonOf(data_->layer());
}

std::shared_ptr<host::ISelectionSet> TableLayer::SelectionSet() const {
  return std::make_shared<qgis_host::SelectionSet>(data_);
}

std::shared_ptr<host::IFeatureClass> FeatureLayer::FeatureClass() const {
  if (!Valid()) return nullptr;
  return std::make_shared<qgis_host::FeatureClass>(data_);
}

PlainLayer::PlainLayer(QString name, QgsMapLayer* layer)
    : name_(std::move(name)), layer_(layer) {}

// Follows a renamed layer while it exists and falls back to the name kept at construction once the
// QPointer has turned null.
std::string PlainLayer::Name() const {
  return (layer_ ? layer_->name() : name_).toStdString();
}

bool PlainLayer::Valid() const { return layer_ && layer_->isValid(); }

std::string PlainLayer::InvalidReason() const {
  return layer_ ? InvalidReasonOf(*layer_)
                : "the layer is missing from the project";
}

GroupLayer::GroupLayer(QgsLayerTreeGroup* group, MapFrame frame)
    : group_(group), frame_(std::move(frame)) {}

// Name, Count and Layer reach the group through here, so a group deleted after it was wrapped
// raises an error instead of being followed through a dangling pointer.
QgsLayerTreeGroup& GroupLayer::group() const {
  if (group_.isNull()) {
    RaiseHostError(kHostFail, "The group was removed from the project");
  }
  return *group_;
}

std::string GroupLayer::Name() const { return group().name().toStdString(); }

int32_t GroupLayer::Count() const {
  return static_cast<int32_t>(LayerNodes(group()).size());
}

std::shared_ptr<host::ILayer> GroupLayer::Layer(int32_t index) const {
  const std::vector<QgsLayerTreeNode*> nodes = LayerNodes(group());
  if (index < 0 || static_cast<size_t>(index) >= nodes.size()) {
    RaiseIndexError("layer", index, static_cast<int64_t>(nodes.size()));
  }
  return MakeLayer(nodes[index], frame_);
}

}  // namespace quarvik::qgis_host
