// SPDX-License-Identifier: MIT
#include "faulty_host.h"

#include <string_view>
#include <utility>

#include "platform/error.h"

namespace quarvik::testing {
namespace {

using std::shared_ptr;
using Faults = std::shared_ptr<HostFaults>;

// Puts a counting wrapper around the map host so that a test can make one chosen host call throw.
// WrapApplication wraps the application, and its wrapper wraps the objects it hands out where a
// wrapper exists for them, so one shared HostFaults counts calls across the whole tree of objects.
// A forwarding method first calls Tick, which records the name and may throw, then calls the inner
// object. Wrapped objects passed back into the host are replaced by the ones they stand for. A
// wrapper must offer the interfaces callers find by dynamic cast on the real object, which is why
// the Wrap functions choose the class at run time.
constexpr int32_t kHostFail = static_cast<int32_t>(0x80004005);

// What every wrapper holds: the object it stands for and the fault plan.
template <class T>
struct Inner {
  // The Wrap functions below return a null object as it is instead of wrapping it, so the wrappers
  // they build can use this pointer without a test.
  shared_ptr<T> inner;
  Faults faults;
  // Const, so that the const methods of the interfaces can count as well. The count changes in the
  // shared HostFaults, not in the wrapper.
  void Tick(const char* name) const { faults->Tick(name); }
};

// Wrappers keep the object they stand for, so an object handed back to the
// host is unwrapped to it.
class Wrapper {
 public:
  virtual ~Wrapper() = default;
  // Returns the common base because Wrapper does not know which interface is behind it. Unwrap
  // casts the result back to the type it needs.
  virtual shared_ptr<host::IHostObject> Unwrapped() const = 0;
};

// Gives the host its own object in place of a wrapper, so that calls the host itself makes on an
// argument are not counted as the action's. Wrapper is no base of the host interfaces, so the cast
// goes across the complete object. An FPoint passed as IGeometry, for instance, comes back as the
// inner point, again as IGeometry. Null and objects that were never wrapped fail the first cast
// and are returned unchanged.
template <class T>
shared_ptr<T> Unwrap(const shared_ptr<T>& object) {
  if (const auto wrapper = std::dynamic_pointer_cast<Wrapper>(object)) {
    return std::dynamic_pointer_cast<T>(wrapper->Unwrapped());
  }
  return object;
}

// Declared ahead because the wrappers refer to each other: a geometry hands out points, a point's
// buffer is a geometry again, and a group layer hands out layers.
shared_ptr<host::IGeometry> WrapGeometry(shared_ptr<host::IGeometry> g,
                                         Faults f);
shared_ptr<host::IPoint> WrapPoint(shared_ptr<host::IPoint> p, Faults f);
shared_ptr<host::IRow> WrapRow(shared_ptr<host::IRow> r, Faults f);
shared_ptr<host::ILayer> WrapLayer(shared_ptr<host::ILayer> l, Faults f);
shared_ptr<host::IActiveView> WrapView(shared_ptr<host::IActiveView> v,
                                       Faults f);
shared_ptr<host::IElement> WrapElement(shared_ptr<host::IElement> e, Faults f);

// Implements Wrapper for a class whose inner object is in a member named w. FView keeps its object
// under another name and writes the method out.
#define QUARVIK_UNWRAPPED                                         \
  shared_ptr<host::IHostObject> Unwrapped() const override {      \
    return std::dynamic_pointer_cast<host::IHostObject>(w.inner); \
  }

// For geometries that are not points. WrapGeometry gives a point an FPoint instead.
class FGeometry : public host::IGeometry, public Wrapper {
 public:
  FGeometry(shared_ptr<host::IGeometry> g, Faults f) : w{std::move(g), f} {}
  QUARVIK_UNWRAPPED
  int32_t GeometryType() const override {
    // The tick comes before the forwarded call here and in the wrappers below, so a call chosen to
    // fail throws without reaching the host and leaves the host's state as it was.
    w.Tick("IGeometry.GeometryType");
    return w.inner->GeometryType();
  }
  shared_ptr<host::IGeometry> Buffer(double d) const override {
    w.Tick("IGeometry.Buffer");
    // The result is a new geometry, wrapped with the same fault plan, so calls on the buffer go on
    // with the same count.
    return WrapGeometry(w.inner->Buffer(d), w.faults);
  }
  int32_t PointCount() const override {
    w.Tick("IGeometry.PointCount");
    return w.inner->PointCount();
  }
  shared_ptr<host::IPoint> Point(int32_t i) const override {
    w.Tick("IGeometry.Point");
    return WrapPoint(w.inner->Point(i), w.faults);
  }
  Inner<host::IGeometry> w;
};

// Repeats the geometry methods because a point can be used as a geometry. They tick under
// "IPoint." names, so the recorded list shows which wrapper took the call.
class FPoint : public host::IPoint, public Wrapper {
 public:
  FPoint(shared_ptr<host::IPoint> p, Faults f) : w{std::move(p), f} {}
  QUARVIK_UNWRAPPED
  int32_t GeometryType() const override {
    w.Tick("IPoint.GeometryType");
    return w.inner->GeometryType();
  }
  shared_ptr<host::IGeometry> Buffer(double d) const override {
    w.Tick("IPoint.Buffer");
    return WrapGeometry(w.inner->Buffer(d), w.faults);
  }
  int32_t PointCount() const override {
    w.Tick("IPoint.PointCount");
    return w.inner->PointCount();
  }
  shared_ptr<host::IPoint> Point(int32_t i) const override {
    w.Tick("IPoint.Point");
    return WrapPoint(w.inner->Point(i), w.faults);
  }
  double X() const override {
    // X and Y count separately: reading one position takes two calls, and each of them can be the
    // one that fails.
    w.Tick("IPoint.X");
    return w.inner->X();
  }
  double Y() const override {
    w.Tick("IPoint.Y");
    return w.inner->Y();
  }
  Inner<host::IPoint> w;
};

shared_ptr<host::IPoint> WrapPoint(shared_ptr<host::IPoint> p, Faults f) {
  // A null result must stay null. A wrapper around it would pass the caller's null test and then
  // dereference nothing on its first call.
  if (!p) return p;
  return std::make_shared<FPoint>(std::move(p), std::move(f));
}

shared_ptr<host::IGeometry> WrapGeometry(shared_ptr<host::IGeometry> g,
                                         Faults f) {
  if (!g) return g;
  // The point test comes first because a caller may cast the geometry to IPoint. On an FGeometry
  // that cast would fail, although the host's object is a point.
  if (auto point = std::dynamic_pointer_cast<host::IPoint>(g)) {
    return WrapPoint(std::move(point), std::move(f));
  }
  return std::make_shared<FGeometry>(std::move(g), std::move(f));
}

// Indexes and names pass through unchanged, so a field position found through this wrapper is also
// valid for the Value call of the row it came from.
class FFields : public host::IFields, public Wrapper {
 public:
  FFields(shared_ptr<host::IFields> x, Faults f) : w{std::move(x), f} {}
  QUARVIK_UNWRAPPED
  int32_t FieldCount() const override {
    w.Tick("IFields.FieldCount");
    return w.inner->FieldCount();
  }
  std::string FieldName(int32_t i) const override {
    w.Tick("IFields.FieldName");
    return w.inner->FieldName(i);
  }
  int32_t FindField(std::string_view name) const override {
    w.Tick("IFields.FindField");
    return w.inner->FindField(name);
  }
  Inner<host::IFields> w;
};

shared_ptr<host::IFields> WrapFields(shared_ptr<host::IFields> x, Faults f) {
  if (!x) return x;
  return std::make_shared<FFields>(std::move(x), std::move(f));
}

// For rows without a shape. Rows that are features get an FFeature from WrapRow.
class FRow : public host::IRow, public Wrapper {
 public:
  FRow(shared_ptr<host::IRow> r, Faults f) : w{std::move(r), f} {}
  QUARVIK_UNWRAPPED
  shared_ptr<host::IFields> Fields() const override {
    w.Tick("IRow.Fields");
    return WrapFields(w.inner->Fields(), w.faults);
  }
  platform::Variant Value(int32_t i) const override {
    w.Tick("IRow.Value");
    // The value is returned as plain data with no wrapper, so reading its contents adds no calls
    // to the count.
    return w.inner->Value(i);
  }
  Inner<host::IRow> w;
};

class FFeature : public host::IFeature, public Wrapper {
 public:
  FFeature(shared_ptr<host::IFeature> r, Faults f) : w{std::move(r), f} {}
  QUARVIK_UNWRAPPED
  shared_ptr<host::IFields> Fields() const override {
    w.Tick("IFeature.Fields");
    return WrapFields(w.inner->Fields(), w.faults);
  }
  platform::Variant Value(int32_t i) const override {
    w.Tick("IFeature.Value");
    return w.inner->Value(i);
  }
  shared_ptr<host::IGeometry> Shape() const override {
    w.Tick("IFeature.Shape");
    // Wrapped through WrapGeometry, so a boring's shape arrives as an FPoint and reading its
    // coordinates counts too.
    return WrapGeometry(w.inner->Shape(), w.faults);
  }
  Inner<host::IFeature> w;
};

shared_ptr<host::IFeature> WrapFeature(shared_ptr<host::IFeature> r, Faults f) {
  if (!r) return r;
  return std::make_shared<FFeature>(std::move(r), std::move(f));
}

shared_ptr<host::IRow> WrapRow(shared_ptr<host::IRow> r, Faults f) {
  if (!r) return r;
  // Tests for the more specific interface first, as WrapGeometry does, so that a caller can still
  // cast a row from a cursor to IFeature and ask for its shape.
  if (auto feature = std::dynamic_pointer_cast<host::IFeature>(r)) {
    return WrapFeature(std::move(feature), std::move(f));
  }
  return std::make_shared<FRow>(std::move(r), std::move(f));
}

class FCursor : public host::ICursor, public Wrapper {
 public:
  FCursor(shared_ptr<host::ICursor> c, Faults f) : w{std::move(c), f} {}
  QUARVIK_UNWRAPPED
  shared_ptr<host::IRow> NextRow() override {
    w.Tick("ICursor.NextRow");
    // A null row comes back as null, so a loop that stops on null ends as it would on the host.
    // Over two rows such a loop makes three calls to NextRow, and the last of them can be made to
    // fail like the others.
    return WrapRow(w.inner->NextRow(), w.faults);
  }
  Inner<host::ICursor> w;
};

class FFeatureCursor : public host::IFeatureCursor, public Wrapper {
 public:
  FFeatureCursor(shared_ptr<host::IFeatureCursor> c, Faults f)
      : w{std::move(c), f} {}
  QUARVIK_UNWRAPPED
  shared_ptr<host::IRow> NextRow() override {
    w.Tick("IFeatureCursor.NextRow");
    // Goes through WrapRow, so a feature read by this method still offers IFeature and does not
    // differ from one read by NextFeature.
    return WrapRow(w.inner->NextRow(), w.faults);
  }
  shared_ptr<host::IFeature> NextFeature() override {
    w.Tick("IFeatureCursor.NextFeature");
    return WrapFeature(w.inner->NextFeature(), w.faults);
  }
  Inner<host::IFeatureCursor> w;
};

// A selection's search is typed as ICursor even when the cursor yields features. The run-time test
// keeps IFeatureCursor available to callers that cast for it.
shared_ptr<host::ICursor> WrapCursor(shared_ptr<host::ICursor> c, Faults f) {
  if (!c) return c;
  if (auto features = std::dynamic_pointer_cast<host::IFeatureCursor>(c)) {
    return std::make_shared<FFeatureCursor>(std::move(features), std::move(f));
  }
  return std::make_shared<FCursor>(std::move(c), std::move(f));
}

class FFeatureClass : public host::IFeatureClass, public Wrapper {
 public:
  FFeatureClass(shared_ptr<host::IFeatureClass> c, Faults f)
      : w{std::move(c), f} {}
  QUARVIK_UNWRAPPED
  std::string ShapeFieldName() const override {
    w.Tick("IFeatureClass.ShapeFieldName");
    return w.inner->ShapeFieldName();
  }
  shared_ptr<host::IFields> Fields() const override {
    w.Tick("IFeatureClass.Fields");
    return WrapFields(w.inner->Fields(), w.faults);
  }
  std::string WorkspacePathName() const override {
    w.Tick("IFeatureClass.WorkspacePathName");
    return w.inner->WorkspacePathName();
  }
  shared_ptr<host::IFeatureCursor> Search(const host::SpatialFilter& filter,
                                          bool recycling) override {
    w.Tick("IFeatureClass.Search");
    // The filter belongs to the caller and is const, so the geometry is replaced in a copy. The
    // host then searches with its own geometry, and its calls on that shape do not tick.
    host::SpatialFilter own = filter;
    own.geometry = Unwrap(filter.geometry);
    auto cursor = w.inner->Search(own, recycling);
    if (!cursor) return cursor;
    // No cast is needed here, unlike in WrapCursor, since Search is already typed to give a
    // feature cursor.
    return std::make_shared<FFeatureCursor>(std::move(cursor), w.faults);
  }
  Inner<host::IFeatureClass> w;
};

class FSelectionSet : public host::ISelectionSet, public Wrapper {
 public:
  FSelectionSet(shared_ptr<host::ISelectionSet> s, Faults f)
      : w{std::move(s), f} {}
  QUARVIK_UNWRAPPED
  int32_t Count() const override {
    w.Tick("ISelectionSet.Count");
    return w.inner->Count();
  }
  shared_ptr<host::ICursor> Search(bool recycling) override {
    w.Tick("ISelectionSet.Search");
    // The cursor shares the plan, so the rows read from a selection and their values all count
    // toward the same number.
    return WrapCursor(w.inner->Search(recycling), w.faults);
  }
  Inner<host::ISelectionSet> w;
};

// Layers: one wrapper for each set of interfaces the host's layers offer.
#define QUARVIK_LAYER_MEMBERS(T)      \
  std::string Name() const override { \
    w.Tick(#T ".Name");               \
    return w.inner->Name();           \
  }                                   \
  bool Valid() const override {       \
    w.Tick(#T ".Valid");              \
    return w.inner->Valid();          \
  }                                   \
  QUARVIK_UNWRAPPED                   \
  Inner<host::ILayer> w;

// #T turns the argument into text, so for ITableLayer the recorded name is
// "ITableLayer.SelectionSet". The inner object is held as ILayer and has to be cast for this call.
// The result of the cast is not tested, because WrapLayer picks a class with this member only
// after the same cast succeeded.
#define QUARVIK_SELECTION_MEMBER(T)                                        \
  shared_ptr<host::ISelectionSet> SelectionSet() const override {          \
    w.Tick(#T ".SelectionSet");                                            \
    auto set = std::dynamic_pointer_cast<host::IFeatureSelection>(w.inner) \
                   ->SelectionSet();                                       \
    if (!set) return set;                                                  \
    return std::make_shared<FSelectionSet>(std::move(set), w.faults);      \
  }

// The fallback for a layer that fits none of the other wrappers. It offers only what ILayer has,
// so casts to a selection or a group fail on it as intended.
class FPlainLayer : public virtual host::ILayer, public Wrapper {
 public:
  FPlainLayer(shared_ptr<host::ILayer> l, Faults f) : w{std::move(l), f} {}
  QUARVIK_LAYER_MEMBERS(ILayer)
};

// For layers that have a selection but are not feature layers. A cast to IFeatureLayer gives null
// on this wrapper, so a caller that tells the two kinds apart by casting takes the same branch as
// on the host.
class FTableLayer : public virtual host::IFeatureSelection, public Wrapper {
 public:
  FTableLayer(shared_ptr<host::ILayer> l, Faults f) : w{std::move(l), f} {}
  QUARVIK_LAYER_MEMBERS(ITableLayer)
  QUARVIK_SELECTION_MEMBER(ITableLayer)
};

// Virtual inheritance keeps a base that the two interfaces have in common from appearing twice, so
// the conversion to ILayer in WrapLayer stays unambiguous and one set of the layer members is
// enough.
class FFeatureLayer : public virtual host::IFeatureSelection,
                      public virtual host::IFeatureLayer,
                      public Wrapper {
 public:
  FFeatureLayer(shared_ptr<host::ILayer> l, Faults f) : w{std::move(l), f} {}
  QUARVIK_LAYER_MEMBERS(IFeatureLayer)
  QUARVIK_SELECTION_MEMBER(IFeatureLayer)
  shared_ptr<host::IFeatureClass> FeatureClass() const override {
    w.Tick("IFeatureLayer.FeatureClass");
    auto c =
        std::dynamic_pointer_cast<host::IFeatureLayer>(w.inner)->FeatureClass();
    if (!c) return c;
    return std::make_shared<FFeatureClass>(std::move(c), w.faults);
  }
};

class FGroupLayer : public virtual host::ICompositeLayer, public Wrapper {
 public:
  FGroupLayer(shared_ptr<host::ILayer> l, Faults f) : w{std::move(l), f} {}
  QUARVIK_LAYER_MEMBERS(ICompositeLayer)
  int32_t Count() const override {
    w.Tick("ICompositeLayer.Count");
    return std::dynamic_pointer_cast<host::ICompositeLayer>(w.inner)->Count();
  }
  shared_ptr<host::ILayer> Layer(int32_t i) const override {
    w.Tick("ICompositeLayer.Layer");
    // Children are wrapped when they are asked for, and nested groups in the same way, to any
    // depth. Each call makes a new wrapper, so two pointers to the same child differ and cannot be
    // compared to tell whether the layers are the same.
    return WrapLayer(
        std::dynamic_pointer_cast<host::ICompositeLayer>(w.inner)->Layer(i),
        w.faults);
  }
};

shared_ptr<host::ILayer> WrapLayer(shared_ptr<host::ILayer> l, Faults f) {
  if (!l) return l;
  // Worked out before the pointer is moved from, and used by two of the tests below.
  const bool selection =
      std::dynamic_pointer_cast<host::IFeatureSelection>(l) != nullptr;
  // This test must come before the one for a selection alone. A feature layer has a selection too
  // and would otherwise become an FTableLayer, which has no FeatureClass.
  if (std::dynamic_pointer_cast<host::IFeatureLayer>(l) && selection) {
    return std::make_shared<FFeatureLayer>(std::move(l), std::move(f));
  }
  if (selection) return std::make_shared<FTableLayer>(std::move(l), f);
  if (std::dynamic_pointer_cast<host::ICompositeLayer>(l)) {
    return std::make_shared<FGroupLayer>(std::move(l), std::move(f));
  }
  return std::make_shared<FPlainLayer>(std::move(l), std::move(f));
}

// Stands for a fill symbol the action creates and sets up. When the symbol is handed to an
// element, SetSymbol unwraps it again.
class FSymbol : public host::ISimpleFillSymbol, public Wrapper {
 public:
  FSymbol(shared_ptr<host::ISimpleFillSymbol> s, Faults f)
      : w{std::move(s), f} {}
  QUARVIK_UNWRAPPED
  void SetStyle(int32_t style) override {
    w.Tick("ISimpleFillSymbol.SetStyle");
    w.inner->SetStyle(style);
  }
  int32_t Style() const override {
    w.Tick("ISimpleFillSymbol.Style");
    return w.inner->Style();
  }
  Inner<host::ISimpleFillSymbol> w;
};

// Shared by the two element wrappers. A geometry coming out is wrapped and one going in is
// unwrapped, so the host's element never holds a wrapper made here.
#define QUARVIK_ELEMENT_MEMBERS(T)                                  \
  shared_ptr<host::IGeometry> Geometry() const override {           \
    w.Tick(#T ".Geometry");                                         \
    return WrapGeometry(w.inner->Geometry(), w.faults);             \
  }                                                                 \
  void SetGeometry(shared_ptr<host::IGeometry> geometry) override { \
    w.Tick(#T ".SetGeometry");                                      \
    w.inner->SetGeometry(Unwrap(geometry));                         \
  }                                                                 \
  QUARVIK_UNWRAPPED                                                 \
  Inner<host::IElement> w;

class FElement : public virtual host::IElement, public Wrapper {
 public:
  FElement(shared_ptr<host::IElement> e, Faults f) : w{std::move(e), f} {}
  QUARVIK_ELEMENT_MEMBERS(IElement)
};

// Adds SetSymbol for elements that can be filled. It ticks as IFillShapeElement even for the
// geometry members, which tells it from a plain element in the recorded names.
class FFillElement : public virtual host::IElement,
                     public virtual host::IFillShapeElement,
                     public Wrapper {
 public:
  FFillElement(shared_ptr<host::IElement> e, Faults f) : w{std::move(e), f} {}
  QUARVIK_ELEMENT_MEMBERS(IFillShapeElement)
  void SetSymbol(shared_ptr<host::ISimpleFillSymbol> symbol) override {
    w.Tick("IFillShapeElement.SetSymbol");
    // The cast needs no test, since WrapElement builds this class only for elements that offer
    // IFillShapeElement.
    std::dynamic_pointer_cast<host::IFillShapeElement>(w.inner)->SetSymbol(
        Unwrap(symbol));
  }
};

shared_ptr<host::IElement> WrapElement(shared_ptr<host::IElement> e, Faults f) {
  if (!e) return e;
  // Decides by what the element offers, so a caller that casts a new polygon element to set its
  // symbol succeeds exactly when it would on the host.
  if (std::dynamic_pointer_cast<host::IFillShapeElement>(e)) {
    return std::make_shared<FFillElement>(std::move(e), std::move(f));
  }
  return std::make_shared<FElement>(std::move(e), std::move(f));
}

// Reading and changing a selection method are calls of their own, so an action that saves a
// setting, changes it and puts it back can fail at each of these steps.
class FEnvironment : public host::ISelectionEnvironment, public Wrapper {
 public:
  FEnvironment(shared_ptr<host::ISelectionEnvironment> e, Faults f)
      : w{std::move(e), f} {}
  QUARVIK_UNWRAPPED
  int32_t LinearSelectionMethod() const override {
    w.Tick("ISelectionEnvironment.LinearSelectionMethod");
    return w.inner->LinearSelectionMethod();
  }
  void SetLinearSelectionMethod(int32_t m) override {
    w.Tick("ISelectionEnvironment.SetLinearSelectionMethod");
    w.inner->SetLinearSelectionMethod(m);
  }
  int32_t AreaSelectionMethod() const override {
    w.Tick("ISelectionEnvironment.AreaSelectionMethod");
    return w.inner->AreaSelectionMethod();
  }
  void SetAreaSelectionMethod(int32_t m) override {
    w.Tick("ISelectionEnvironment.SetAreaSelectionMethod");
    w.inner->SetAreaSelectionMethod(m);
  }
  Inner<host::ISelectionEnvironment> w;
};

// Uses a member named view instead of w, because FMap holds the same object under both names with
// different types. The argument is the prefix for the recorded names: "IMap.Refresh" for a map and
// "IActiveView.Refresh" for another view.
#define QUARVIK_VIEW_MEMBERS(T)            \
  host::Envelope Extent() const override { \
    view.Tick(#T ".Extent");               \
    return view.inner->Extent();           \
  }                                        \
  void Refresh() override {                \
    view.Tick(#T ".Refresh");              \
    view.inner->Refresh();                 \
  }                                        \
  bool IsMap() const override {            \
    view.Tick(#T ".IsMap");                \
    return view.inner->IsMap();            \
  }

// For an active view that is not a map. WrapView gives a map an FMap, which offers the other
// interfaces of a map as well.
class FView : public virtual host::IActiveView, public Wrapper {
 public:
  FView(shared_ptr<host::IActiveView> v, Faults f) : view{std::move(v), f} {}
  shared_ptr<host::IHostObject> Unwrapped() const override {
    return std::dynamic_pointer_cast<host::IHostObject>(view.inner);
  }
  QUARVIK_VIEW_MEMBERS(IActiveView)
  Inner<host::IActiveView> view;
};

// A map is also an active view and a graphics container.
class FMap : public virtual host::IMap,
             public virtual host::IActiveView,
             public virtual host::IGraphicsContainer,
             public virtual host::IGraphicsContainerSelect,
             public Wrapper {
 public:
  // All four members point to the same host object through different interfaces, so m is copied
  // and not moved. The object must offer each of them: the casts are not tested, and a member left
  // null would be dereferenced by the first call that uses it.
  FMap(shared_ptr<host::IMap> m, Faults f)
      : w{m, f},
        view{std::dynamic_pointer_cast<host::IActiveView>(m), f},
        container(std::dynamic_pointer_cast<host::IGraphicsContainer>(m)),
        select(std::dynamic_pointer_cast<host::IGraphicsContainerSelect>(m)) {}
  QUARVIK_UNWRAPPED
  QUARVIK_VIEW_MEMBERS(IMap)
  std::string Name() const override {
    w.Tick("IMap.Name");
    return w.inner->Name();
  }
  int32_t LayerCount() const override {
    w.Tick("IMap.LayerCount");
    return w.inner->LayerCount();
  }
  shared_ptr<host::ILayer> Layer(int32_t i) const override {
    w.Tick("IMap.Layer");
    return WrapLayer(w.inner->Layer(i), w.faults);
  }
  int32_t SelectionCount() const override {
    w.Tick("IMap.SelectionCount");
    return w.inner->SelectionCount();
  }
  void SelectByShape(shared_ptr<host::IGeometry> shape,
                     const host::ISelectionEnvironment& environment,
                     bool just_one) override {
    w.Tick("IMap.SelectByShape");
    // The environment comes as a reference, so Unwrap, which takes shared pointers, cannot be
    // used. The pointer form of the cast gives null for an environment that is not wrapped, where
    // the reference form would throw, and that environment is then passed on as it is.
    const auto* wrapped = dynamic_cast<const FEnvironment*>(&environment);
    w.inner->SelectByShape(Unwrap(shape),
                           wrapped ? *wrapped->w.inner : environment, just_one);
  }
  void AddElement(shared_ptr<host::IElement> element,
                  int32_t z_order) override {
    w.Tick("IGraphicsContainer.AddElement");
    // Container and select have no fault plan beside them, so their methods tick through w. The
    // element is unwrapped so that the map stores the host's own object.
    container->AddElement(Unwrap(element), z_order);
  }
  int32_t ElementSelectionCount() const override {
    w.Tick("IGraphicsContainerSelect.ElementSelectionCount");
    return select->ElementSelectionCount();
  }
  shared_ptr<host::IElement> SelectedElement(int32_t i) const override {
    w.Tick("IGraphicsContainerSelect.SelectedElement");
    // Wrapped like a new element, so taking the selected line's geometry counts as a further call
    // after this one.
    return WrapElement(select->SelectedElement(i), w.faults);
  }
  Inner<host::IMap> w;
  Inner<host::IActiveView> view;
  shared_ptr<host::IGraphicsContainer> container;
  shared_ptr<host::IGraphicsContainerSelect> select;
};

shared_ptr<host::IMap> WrapMap(shared_ptr<host::IMap> m, Faults f) {
  if (!m) return m;
  return std::make_shared<FMap>(std::move(m), std::move(f));
}

shared_ptr<host::IActiveView> WrapView(shared_ptr<host::IActiveView> v,
                                       Faults f) {
  if (!v) return v;
  // When the active view is a map, the caller must be able to cast it to IMap or to a graphics
  // container, so it gets the full map wrapper.
  if (auto map = std::dynamic_pointer_cast<host::IMap>(v)) {
    return std::make_shared<FMap>(std::move(map), std::move(f));
  }
  return std::make_shared<FView>(std::move(v), std::move(f));
}

class FDocument : public host::IMxDocument, public Wrapper {
 public:
  FDocument(shared_ptr<host::IMxDocument> d, Faults f) : w{std::move(d), f} {}
  QUARVIK_UNWRAPPED
  shared_ptr<host::IMap> FocusMap() const override {
    w.Tick("IMxDocument.FocusMap");
    // Every call gives a new FMap, also when the active view is the same map. The wrappers differ,
    // but they act on one host object, so an element added through one is in the map seen through
    // the other.
    return WrapMap(w.inner->FocusMap(), w.faults);
  }
  shared_ptr<host::IActiveView> ActiveView() const override {
    w.Tick("IMxDocument.ActiveView");
    return WrapView(w.inner->ActiveView(), w.faults);
  }
  Inner<host::IMxDocument> w;
};

class FTransformation : public host::IDisplayTransformation, public Wrapper {
 public:
  FTransformation(shared_ptr<host::IDisplayTransformation> t, Faults f)
      : w{std::move(t), f} {}
  QUARVIK_UNWRAPPED
  shared_ptr<host::IPoint> ToMapPoint(int32_t x, int32_t y) const override {
    w.Tick("IDisplayTransformation.ToMapPoint");
    // The point is wrapped, so turning a pixel into coordinates is three calls: this one, X and Y.
    return WrapPoint(w.inner->ToMapPoint(x, y), w.faults);
  }
  Inner<host::IDisplayTransformation> w;
};

class FApplication : public host::IApplication, public Wrapper {
 public:
  FApplication(shared_ptr<host::IApplication> a, Faults f)
      : w{std::move(a), f} {}
  QUARVIK_UNWRAPPED
  shared_ptr<host::IHostObject> Document() const override {
    w.Tick("IApplication.Document");
    shared_ptr<host::IHostObject> document = w.inner->Document();
    // The document is typed only as a host object and is wrapped when it is an IMxDocument.
    // Another kind of document is returned as it is, and calls on it are not counted.
    if (auto mx = std::dynamic_pointer_cast<host::IMxDocument>(document)) {
      return std::make_shared<FDocument>(std::move(mx), w.faults);
    }
    return document;
  }
  void SetStatusMessage(int32_t pane, std::string_view text) override {
    w.Tick("IApplication.SetStatusMessage");
    w.inner->SetStatusMessage(pane, text);
  }
  std::string StatusMessage(int32_t pane) const override {
    w.Tick("IApplication.StatusMessage");
    return w.inner->StatusMessage(pane);
  }
  shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override {
    w.Tick("IApplication.DisplayTransformation");
    auto t = w.inner->DisplayTransformation();
    if (!t) return t;
    return std::make_shared<FTransformation>(std::move(t), w.faults);
  }
  host::ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override {
    w.Tick("IApplication.FindExtensionByProgId");
    // The extension is returned without a wrapper. Only the lookup can fail through the plan, not
    // the calls made on the extension afterwards.
    return w.inner->FindExtensionByProgId(prog_id);
  }
  shared_ptr<host::IElement> NewPolygonElement() override {
    w.Tick("IApplication.NewPolygonElement");
    // The new element goes through WrapElement, so it keeps IFillShapeElement if the host's
    // element has it.
    return WrapElement(w.inner->NewPolygonElement(), w.faults);
  }
  shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override {
    w.Tick("IApplication.NewSimpleFillSymbol");
    auto s = w.inner->NewSimpleFillSymbol();
    if (!s) return s;
    return std::make_shared<FSymbol>(std::move(s), w.faults);
  }
  shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment() override {
    w.Tick("IApplication.NewSelectionEnvironment");
    auto e = w.inner->NewSelectionEnvironment();
    if (!e) return e;
    return std::make_shared<FEnvironment>(std::move(e), w.faults);
  }
  Inner<host::IApplication> w;
};

}  // namespace

void HostFaults::Tick(const char* name) {
  // Recorded before the test, so the name of the failing call is in the list too: after a failure
  // at call 7 it is entry 6, which a test can print to say what failed.
  names_.emplace_back(name);
  // Calls are numbered from 1, so a fail_at_ of 0 never matches. With 3, calls one and two pass,
  // the third throws, and the fourth passes again because only equality counts. Code that handles
  // the failure can therefore go on using the host, and one plan gives one fault.
  if (++calls_ == fail_at_) {
    // Thrown as a platform::RuntimeError, with the call's name in the text, so a message shown to
    // the user says which call failed. The code is the general COM failure E_FAIL, which is
    // -2147467259 as a signed 32-bit number.
    throw platform::RuntimeError(kHostFail, "Quarvik2005 map host",
                                 std::string("injected failure of ") + name);
  }
}

// The only entry to the wrappers from outside. The application must not be null, as it is not
// tested here and the first forwarded call uses it. The caller keeps its own pointer to the fault
// plan to arm it and to read the count, while the wrappers share ownership of it.
std::shared_ptr<host::IApplication> WrapApplication(
    std::shared_ptr<host::IApplication> host,
    std::shared_ptr<HostFaults> faults) {
  return std::make_shared<FApplication>(std::move(host), std::move(faults));
}

}  // namespace quarvik::testing
