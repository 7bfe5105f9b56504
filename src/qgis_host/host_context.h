// SPDX-License-Identifier: GPL-2.0-or-later
// What the QGIS host works on: the project, its map canvas, the status bar
// and what only the running application knows (the active layer, whether a
// layout designer is in front). The plug-in fills it from QGIS's interface;
// tests fill it with their own widgets. Everything is borrowed: the owner
// keeps it alive while the host is used.
#ifndef QUARVIK_QGIS_HOST_HOST_CONTEXT_H_
#define QUARVIK_QGIS_HOST_HOST_CONTEXT_H_

#include <cstdint>
#include <functional>
#include <string>

class QgsCoordinateReferenceSystem;
class QString;
class QgsMapCanvas;
class QgsMapLayer;
class QgsProject;
class QgsStatusBar;
class QgsVectorLayer;

namespace quarvik::qgis_host {

class AnnotationSelection;

struct HostContext {
  QgsProject* project = nullptr;
  QgsMapCanvas* canvas = nullptr;
  // nullptr: the texts are kept by the host alone.
  QgsStatusBar* status_bar = nullptr;
  // The annotation the user selected; nullptr: none is ever selected.
  AnnotationSelection* annotations = nullptr;
  // The layer the user made current in the layers panel (may be unset).
  std::function<QgsMapLayer*()> active_layer;
  // A print layout designer window is the active window (may be unset).
  std::function<bool()> layout_in_front;
  // Where the host tells the user something beside the texts the library
  // sets in the status bar's panes (which line the section took); unset:
  // nowhere.
  std::function<void(const QString&)> note;
  // The coordinate system the actions work in (the plug-in's setting);
  // unset, or not a valid system: the canvas's.
  std::function<QgsCoordinateReferenceSystem()> working_crs;
  // Tells the user what the host met on the way (a layer left out of a
  // search because its system cannot be reached); may be unset.
  std::function<void(const std::string&)> warn;
  // Told of each layer whose features the host takes into the map's system
  // (a search, the features read), so that the owner can warn, after the
  // action, of the layers it used that have no system; may be unset.
  std::function<void(const QgsVectorLayer&)> layer_used;
  // Told the share read (0 to 1) of a selection of `total` features while
  // it is read; may be unset.
  std::function<void(int64_t total, double done)> selection_progress;
};

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_HOST_CONTEXT_H_
