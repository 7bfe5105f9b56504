// SPDX-License-Identifier: GPL-2.0-or-later
// The annotation the user selected with QGIS's Modify Annotations tool.
// QGIS keeps that selection inside the tool; the tool tells it through its
// itemSelected and selectionCleared signals, which this object follows from
// the moment it watches the tool.
#ifndef QUARVIK_QGIS_HOST_ANNOTATION_SELECTION_H_
#define QUARVIK_QGIS_HOST_ANNOTATION_SELECTION_H_

#include <qgsannotationitem.h>
#include <qgsannotationlayer.h>

#include <QObject>
#include <QPointer>
#include <QString>

class QgsMapCanvas;
class QgsMapToolModifyAnnotation;

namespace quarvik::qgis_host {

class AnnotationSelection : public QObject {
  Q_OBJECT

 public:
  explicit AnnotationSelection(QObject* parent = nullptr);

  // Follows the selection of `tool`.
  void Watch(QgsMapToolModifyAnnotation* tool);
  // Follows every Modify Annotations tool that is a child of `canvas`.
  void WatchCanvas(QgsMapCanvas* canvas);

  // The layer of the selected item and the item, or nullptr when nothing is
  // selected or the item is gone.
  QgsAnnotationLayer* layer() const;
  QgsAnnotationItem* item() const;

  // Whether the user sees the item as selected on `canvas`: one selected
  // with a Modify Annotations tool is, while that tool is the canvas's;
  // once the user goes on to another tool the item no longer shows as
  // selected. One selected through Select directly (a session built from
  // a document) always is.
  bool ShownSelected(QgsMapCanvas* canvas) const;

 public slots:
  void Select(QgsAnnotationLayer* layer, const QString& item_id);
  void Clear();

 private:
  QPointer<QgsAnnotationLayer> layer_;
  QString item_id_;
  // The tool whose signal selected the item; null when Select was called
  // directly.
  QPointer<QObject> tool_;
};

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_ANNOTATION_SELECTION_H_
