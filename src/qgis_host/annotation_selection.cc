// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/annotation_selection.h"

#include <qgsmapcanvas.h>
#include <qgsmaptoolmodifyannotation.h>

namespace quarvik::qgis_host {

// Remembers which annotation item is selected, fed by the signals of the tools it watches or by
// direct calls to Select. The layer is held as a guarded pointer and the item only by its id, so
// each query looks the item up afresh and gives nullptr once either is gone. The recorded tool
// then decides whether a canvas still shows the selection.
AnnotationSelection::AnnotationSelection(QObject* parent) : QObject(parent) {}

void AnnotationSelection::Watch(QgsMapToolModifyAnnotation* tool) {
  // Unique connections let a tool be watched again without its signals arriving twice.
  connect(tool, &QgsMapToolModifyAnnotation::itemSelected, this,
          &AnnotationSelection::Select, Qt::UniqueConnection);
  connect(tool, &QgsMapToolModifyAnnotation::selectionCleared, this,
          &AnnotationSelection::Clear, Qt::UniqueConnection);
}

void AnnotationSelection::WatchCanvas(QgsMapCanvas* canvas) {
  for (QgsMapToolModifyAnnotation* tool :
       canvas->findChildren<QgsMapToolModifyAnnotation*>()) {
    Watch(tool);
  }
}

QgsAnnotationLayer* AnnotationSelection::layer() const {
  return item() != nullptr ? layer_.data() : nullptr;
}

QgsAnnotationItem* AnnotationSelection::item() const {
  if (layer_.isNull() || item_id_.isEmpty()) return nullptr;
  return layer_->item(item_id_);
}

void AnnotationSelection::Select(QgsAnnotationLayer* layer,
                                 const QString& item_id) {
  layer_ = layer;
  item_id_ = item_id;
  // sender() is null outside a signal, which marks a direct call.
  tool_ = sender();
}

void AnnotationSelection::Clear() {
  layer_.clear();
  item_id_.clear();
  tool_.clear();
}

bool AnnotationSelection::ShownSelected(QgsMapCanvas* canvas) const {
  if (item() == nullptr) return false;
  if (tool_.isNull()) return true;
  return canvas != nullptr &&
         static_cast<const QObject*>(canvas->mapTool()) == tool_.data();
}

}  // namespace quarvik::qgis_host
