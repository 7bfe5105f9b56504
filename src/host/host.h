// SPDX-License-Identifier: MIT
// The host: the GIS operations the system uses, as abstract interfaces.
//
// Host objects are shared: the system holds them by std::shared_ptr and
// releases a reference by dropping it. Asking an object for another of its
// interfaces is a dynamic_pointer_cast (see QueryHost). Every operation may
// fail; a failure raises platform::RuntimeError with the host's number and
// description. Nothing here names a particular GIS library.
#ifndef QUARVIK_HOST_HOST_H_
#define QUARVIK_HOST_HOST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "platform/value.h"

namespace quarvik::host {

// The base of every host object.
class IHostObject {
 public:
  virtual ~IHostObject() = default;
};

// `object` as interface `T`. An empty object, or one that does not offer `T`,
// raises error 13 ("Type mismatch"), as an assignment to a variable of the
// other interface would.
template <class T, class U>
std::shared_ptr<T> QueryHost(const std::shared_ptr<U>& object);

// Like QueryHost, but an empty pointer instead of the error (a TypeOf test).
template <class T, class U>
std::shared_ptr<T> TryQueryHost(const std::shared_ptr<U>& object) {
  return std::dynamic_pointer_cast<T>(object);
}

// --- Geometry -------------------------------------------------------------

// Geometry kind codes.
inline constexpr int32_t kGeometryPoint = 1;
inline constexpr int32_t kGeometryPolyline = 3;
inline constexpr int32_t kGeometryPolygon = 4;
inline constexpr int32_t kGeometryLine = 13;

class IPoint;

class IGeometry : public IHostObject {
 public:
  virtual int32_t GeometryType() const = 0;
  // The area within `distance` of the geometry (a polygon).
  virtual std::shared_ptr<IGeometry> Buffer(double distance) const = 0;
  // The vertices, part after part for a geometry of several parts.
  virtual int32_t PointCount() const = 0;
  virtual std::shared_ptr<IPoint> Point(int32_t index) const = 0;
};

class IPoint : public IGeometry {
 public:
  virtual double X() const = 0;
  virtual double Y() const = 0;
};

struct Envelope {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  double Width() const { return xmax - xmin; }
  double Height() const { return ymax - ymin; }
};

// --- Rows, features, cursors ----------------------------------------------

class IFields : public IHostObject {
 public:
  virtual int32_t FieldCount() const = 0;
  virtual std::string FieldName(int32_t index) const = 0;
  // Position of the field named `name` (letter case ignored), -1 when absent.
  virtual int32_t FindField(std::string_view name) const = 0;
};

class IRow : public IHostObject {
 public:
  virtual std::shared_ptr<IFields> Fields() const = 0;
  virtual platform::Variant Value(int32_t index) const = 0;
  // A faster way to the value-to-text of a text value: true with `*text`
  // viewing the value's text (UTF-8, valid while the row lives) when the
  // value at `index` is text that ValueToText gives unchanged; false when
  // the value has to be asked for with Value.
  virtual bool TextValue(int32_t /*index*/, std::string_view* /*text*/) const {
    return false;
  }
};

class IFeature : public IRow {
 public:
  virtual std::shared_ptr<IGeometry> Shape() const = 0;
};

// A plain row cursor (a table without geometry).
class ICursor : public IHostObject {
 public:
  // The next row, or empty at the end.
  virtual std::shared_ptr<IRow> NextRow() = 0;
};

class IFeatureCursor : public ICursor {
 public:
  // The next feature, or empty at the end.
  virtual std::shared_ptr<IFeature> NextFeature() = 0;
};

// Features handed out a block at a time, for a caller that reads them on a
// thread of its own while the cursor reads on. A block holds everything its
// features read: their values (Value, TextValue) may be read, and the block
// dropped, on any one thread while the cursor reads the next block on its
// own; nothing else of the host is used on that thread.
class IFeatureBlock : public IHostObject {
 public:
  // One or more.
  virtual int32_t FeatureCount() const = 0;
  // The feature at `index` (0 to FeatureCount() - 1), valid while the block
  // lives.
  virtual const IFeature& Feature(int32_t index) const = 0;
};

// A feature cursor that can also hand out its features in blocks (a host
// that reads its data in batches).
class IFeatureBlockCursor : public IFeatureCursor {
 public:
  // The features after those handed out so far, in the cursor's order, as
  // one block; empty at the end.
  virtual std::shared_ptr<IFeatureBlock> NextBlock() = 0;
};

// Spatial relation codes.
inline constexpr int32_t kSpatialRelIntersects = 1;
inline constexpr int32_t kSpatialRelContains = 8;

struct SpatialFilter {
  std::shared_ptr<IGeometry> geometry;
  std::string geometry_field;
  int32_t spatial_rel = 0;
  std::string where_clause;  // empty: no attribute condition
};

class IFeatureClass : public IHostObject {
 public:
  virtual std::string ShapeFieldName() const = 0;
  virtual std::shared_ptr<IFields> Fields() const = 0;
  // The path name of the workspace (folder) that holds the feature class.
  virtual std::string WorkspacePathName() const = 0;
  // The feature class's own name in its data source (a GeoPackage's table,
  // a shapefile's base name), which the layer's name need not be; empty
  // when the host does not tell.
  virtual std::string DatasetName() const { return {}; }
  // Features matching `filter`, in the data source's order. With `recycling`
  // off every feature handed out is an object of its own.
  virtual std::shared_ptr<IFeatureCursor> Search(const SpatialFilter& filter,
                                                 bool recycling) = 0;
};

class ISelectionSet : public IHostObject {
 public:
  virtual int32_t Count() const = 0;
  // All rows of the set (no query filter). A set of a feature class gives an
  // IFeatureCursor, a set of a plain table a plain ICursor.
  virtual std::shared_ptr<ICursor> Search(bool recycling) = 0;
  // Search for a caller that reads no field but those at `sub_fields`
  // (positions in the field list; the object id is always read). A host
  // may leave the other fields unread: their values, and the shape unless
  // it is listed, may then raise an error. By default the whole rows.
  virtual std::shared_ptr<ICursor> SearchSubFields(
      bool recycling, const std::vector<int32_t>& /*sub_fields*/) {
    return Search(recycling);
  }
};

// --- Layers -------------------------------------------------------------

class ILayer : public IHostObject {
 public:
  virtual std::string Name() const = 0;
  // The layer's data can be reached.
  virtual bool Valid() const = 0;
  // Why its data cannot be reached, in the host's words (one line, no
  // password); "" when they can, or when the host does not say.
  virtual std::string InvalidReason() const { return {}; }
};

class IFeatureLayer : public virtual ILayer {
 public:
  virtual std::shared_ptr<IFeatureClass> FeatureClass() const = 0;
};

// A layer that keeps a feature selection.
class IFeatureSelection : public virtual ILayer {
 public:
  virtual std::shared_ptr<ISelectionSet> SelectionSet() const = 0;
};

// A layer that holds other layers (a group layer).
class ICompositeLayer : public virtual ILayer {
 public:
  virtual int32_t Count() const = 0;
  virtual std::shared_ptr<ILayer> Layer(int32_t index) const = 0;
};

// --- Graphics -----------------------------------------------------------

class ISimpleFillSymbol : public IHostObject {
 public:
  // 1: hollow (outline only).
  virtual void SetStyle(int32_t style) = 0;
  virtual int32_t Style() const = 0;
};

class IElement : public virtual IHostObject {
 public:
  virtual std::shared_ptr<IGeometry> Geometry() const = 0;
  virtual void SetGeometry(std::shared_ptr<IGeometry> geometry) = 0;
};

// An element with a fill (a polygon element).
class IFillShapeElement : public virtual IHostObject {
 public:
  virtual void SetSymbol(std::shared_ptr<ISimpleFillSymbol> symbol) = 0;
};

class IGraphicsContainer : public virtual IHostObject {
 public:
  virtual void AddElement(std::shared_ptr<IElement> element,
                          int32_t z_order) = 0;
};

class IGraphicsContainerSelect : public virtual IHostObject {
 public:
  virtual int32_t ElementSelectionCount() const = 0;
  virtual std::shared_ptr<IElement> SelectedElement(int32_t index) const = 0;
};

// --- Maps, views, documents, application --------------------------------

// Which features SelectByShape takes; 8 (contains) takes the features that
// lie inside the shape.
class ISelectionEnvironment : public IHostObject {
 public:
  virtual int32_t LinearSelectionMethod() const = 0;
  virtual void SetLinearSelectionMethod(int32_t method) = 0;
  virtual int32_t AreaSelectionMethod() const = 0;
  virtual void SetAreaSelectionMethod(int32_t method) = 0;
};

class IActiveView : public virtual IHostObject {
 public:
  // The visible extent, in the view's units.
  virtual Envelope Extent() const = 0;
  virtual void Refresh() = 0;
  // The view is a map (not a page layout).
  virtual bool IsMap() const = 0;
};

// A map also offers IGraphicsContainer and IGraphicsContainerSelect.
class IMap : public virtual IHostObject {
 public:
  virtual std::string Name() const = 0;
  virtual int32_t LayerCount() const = 0;
  virtual std::shared_ptr<ILayer> Layer(int32_t index) const = 0;
  // Selected features in all layers, sublayers of group layers included.
  virtual int32_t SelectionCount() const = 0;
  // Replaces the selection of every selectable feature layer by its features
  // related to `shape` as `environment` says.
  virtual void SelectByShape(std::shared_ptr<IGeometry> shape,
                             const ISelectionEnvironment& environment,
                             bool just_one) = 0;
};

class IMxDocument : public IHostObject {
 public:
  virtual std::shared_ptr<IMap> FocusMap() const = 0;
  virtual std::shared_ptr<IActiveView> ActiveView() const = 0;
};

class IDisplayTransformation : public IHostObject {
 public:
  // The map point of device pixel (x, y).
  virtual std::shared_ptr<IPoint> ToMapPoint(int32_t x, int32_t y) const = 0;
};

class IApplication : public IHostObject {
 public:
  // The current document; an IMxDocument for a map document.
  virtual std::shared_ptr<IHostObject> Document() const = 0;
  virtual void SetStatusMessage(int32_t pane, std::string_view text) = 0;
  virtual std::string StatusMessage(int32_t pane) const = 0;
  // The transformation of the display of the active view.
  virtual std::shared_ptr<IDisplayTransformation> DisplayTransformation()
      const = 0;
  // The loaded extension of that programmatic identifier, or empty.
  virtual ComPtr<IUnknown> FindExtensionByProgId(std::string_view prog_id) = 0;

  // New host objects.
  virtual std::shared_ptr<IElement> NewPolygonElement() = 0;
  virtual std::shared_ptr<ISimpleFillSymbol> NewSimpleFillSymbol() = 0;
  virtual std::shared_ptr<ISelectionEnvironment> NewSelectionEnvironment() = 0;
};

// The item definition a toolbar or menu fills in.
class IItemDef : public IHostObject {
 public:
  virtual void SetId(std::string_view prog_id) = 0;
};

}  // namespace quarvik::host

#include "host/host_query.h"

#endif  // QUARVIK_HOST_HOST_H_
