// SPDX-License-Identifier: MIT
#include "library/com/host_bridge.h"

#include <dispex.h>
#include <oleauto.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/error.h"
#include "platform/win32/wide_text.h"

namespace quarvik::library::com {

// {7DB22A76-FAF9-4438-9FC9-C7AA8F128338}
const IID IID_IQuarvikLibraryObject = {
    0x7db22a76,
    0xfaf9,
    0x4438,
    {0x9f, 0xc9, 0xc7, 0xaa, 0x8f, 0x12, 0x83, 0x38}};

namespace {

// IDispatchEx, which MinGW's libraries do not define.
const IID kIidDispatchEx = {0xa6ef9860,
                            0xc720,
                            0x11d0,
                            {0x93, 0x37, 0x00, 0xa0, 0xc9, 0x0d, 0xca, 0xa9}};

// A run-time error from an HRESULT of the automation form 0x800A.... (its
// catalogue number) or any other (the HRESULT itself).
int32_t ErrorNumberOf(HRESULT result) {
  // Compared as unsigned bits, since an HRESULT of a failure is negative. 0x800A01B6 has the
  // automation form and gives 0x01B6, which is 438; 0x80004005 has not and stays the negative
  // number it is. RaiseHostFailure tells the two kinds apart by the sign.
  const auto bits = static_cast<uint32_t>(result);
  if ((bits & 0xFFFF0000u) == 0x800A0000u) {
    return static_cast<int32_t>(bits & 0xFFFF);
  }
  return static_cast<int32_t>(result);
}

// For a member the object does not know. The number is the one scripts know for this error, so a
// handler that tests for it works here too.
[[noreturn]] void RaiseNotSupported() {
  throw platform::RuntimeError(
      438, std::string(kErrorSource),
      "Object doesn't support this property or method");
}

// For an object that is not a wrapper of this bridge and so has no dispatch object to hand to the
// host.
[[noreturn]] void RaiseTypeMismatch() {
  throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
}

// An object argument: the host object's own dispatch interface.
ComVariant ObjectArg(const std::shared_ptr<host::IHostObject>& object) {
  // An empty pointer becomes Nothing; an object that does not wrap a dispatch object raises a type
  // mismatch before the host is called.
  return ComVariant::Object(DispatchOf(object).get());
}

// --- Making host objects of dispatch objects --------------------------------

// A host object made of parts, each implementing one host interface over
// the dispatch object they share.
template <class... Parts>
class Composite final : public Parts... {
 public:
  // DispatchObject is a virtual base of the parts, so the most derived class has to initialize it,
  // here and once. All parts thereby share one dispatch pointer and one store of member
  // identifiers.
  explicit Composite(IDispatch* dispatch) : DispatchObject(dispatch) {}
};

// Carries types and no data; the overloads of Compose are chosen by the lists they are passed.
template <class... Parts>
struct PartList {};

// An object taken as none of the host interfaces.
class PlainPart : public host::IHostObject, public virtual DispatchObject {};

// The composite of the `Chosen` parts and those of `Optional` whose members
// the object answers to (each optional part names them in kMembers).
template <class... Chosen>
std::shared_ptr<host::IHostObject> Compose(IDispatch* object,
                                           const DispatchObject&,
                                           PartList<Chosen...>, PartList<>) {
  // With no part chosen the object still needs a wrapper, so that it can be passed back to the
  // host later.
  if constexpr (sizeof...(Chosen) == 0) {
    return std::make_shared<Composite<PlainPart>>(object);
  } else {
    return std::make_shared<Composite<Chosen...>>(object);
  }
}
// Takes the first optional part, keeps or drops it and goes on with the rest, until the empty list
// selects the overload above. The choice is made at run time, but both branches are compiled:
// three optional parts, as for a layer, make eight composite classes.
template <class... Chosen, class Next, class... Rest>
std::shared_ptr<host::IHostObject> Compose(IDispatch* object,
                                           const DispatchObject& probe,
                                           PartList<Chosen...>,
                                           PartList<Next, Rest...>) {
  // Asks for names and calls none of them, so finding out what an object is does not run its code
  // for those members.
  if (probe.Answers(Next::kMembers)) {
    return Compose(object, probe, PartList<Chosen..., Next>{},
                   PartList<Rest...>{});
  }
  return Compose(object, probe, PartList<Chosen...>{}, PartList<Rest...>{});
}

// A plain dispatch object for asking what an object answers to.
class Probe : public DispatchObject {
 public:
  using DispatchObject::DispatchObject;
};

// The required parts are taken on trust and not probed: an object that lacks one of their members
// is wrapped all the same, and the call of that member raises error 438. The probe has its own
// store of identifiers, so the composite looks its names up again.
template <class... Required, class... Optional>
std::shared_ptr<host::IHostObject> Make(IDispatch* object,
                                        PartList<Required...> required,
                                        PartList<Optional...> optional) {
  if (object == nullptr) return nullptr;
  const Probe probe(object);
  return Compose(object, probe, required, optional);
}

// The object a member returned, as host interface `T` made of `Required`
// and those of `Optional` it answers to; Nothing is empty.
template <class T, class... Required, class... Optional>
std::shared_ptr<T> As(const ComVariant& result, PartList<Required...> required,
                      PartList<Optional...> optional = {}) {
  Ref<IDispatch> object(ToObject(result));
  if (!object) return nullptr;
  return host::QueryHost<T>(Make(object.get(), required, optional));
}

// --- Geometry -------------------------------------------------------------

std::shared_ptr<host::IGeometry> GeometryOf(const ComVariant& result);
// Declared ahead because geometry and point members return wrapped geometries and points
// themselves.
std::shared_ptr<host::IPoint> PointOf(const ComVariant& result);

// Shared by geometries and points, whose interfaces are different types. Each result is wrapped
// anew, so two calls give two wrappers of what may be one host object.
template <class Itf>
class GeometryMembers : public Itf, public virtual DispatchObject {
 public:
  int32_t GeometryType() const override { return ToLong(Get(L"GeometryType")); }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    return GeometryOf(Get(L"Buffer", ComVariant::Double(distance)));
  }
  int32_t PointCount() const override { return ToLong(Get(L"PointCount")); }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    return PointOf(Get(L"Point", ComVariant::Long(index)));
  }
};

class GeometryPart : public GeometryMembers<host::IGeometry> {};

class PointPart : public GeometryMembers<host::IPoint> {
 public:
  // Both names are needed before a geometry counts as a point.
  static constexpr std::initializer_list<const wchar_t*> kMembers = {L"X",
                                                                     L"Y"};
  double X() const override { return ToDouble(Get(L"X")); }
  double Y() const override { return ToDouble(Get(L"Y")); }
};

// Chooses one part instead of adding an optional one, as Compose would: IPoint is itself an
// IGeometry, so a composite of both parts would have that base twice. RowOf and CursorOf choose in
// the same way and for the same reason.
std::shared_ptr<host::IGeometry> GeometryOf(const ComVariant& result) {
  Ref<IDispatch> object(ToObject(result));
  if (!object) return nullptr;
  const Probe probe(object.get());
  if (probe.Answers(PointPart::kMembers)) {
    return std::make_shared<Composite<PointPart>>(object.get());
  }
  return std::make_shared<Composite<GeometryPart>>(object.get());
}

// Nothing gives an empty pointer. A geometry without X and Y is not an IPoint, which is left to
// QueryHost.
std::shared_ptr<host::IPoint> PointOf(const ComVariant& result) {
  const std::shared_ptr<host::IGeometry> geometry = GeometryOf(result);
  if (!geometry) return nullptr;
  return host::QueryHost<host::IPoint>(geometry);
}

// --- Rows, features, cursors ----------------------------------------------

class FieldsPart : public host::IFields, public virtual DispatchObject {
 public:
  int32_t FieldCount() const override { return ToLong(Get(L"FieldCount")); }
  std::string FieldName(int32_t index) const override {
    return ToText(Get(L"FieldName", ComVariant::Long(index)));
  }
  int32_t FindField(std::string_view name) const override {
    return ToLong(Get(L"FindField", ComVariant::Text(name)));
  }
};

template <class Itf>
class RowMembers : public Itf, public virtual DispatchObject {
 public:
  // IFields is made of a required part alone, so whatever object comes back is taken as the
  // fields.
  std::shared_ptr<host::IFields> Fields() const override {
    return As<host::IFields>(Get(L"Fields"), PartList<FieldsPart>{});
  }
  platform::Variant Value(int32_t index) const override {
    // The returned variant lives until the end of this expression, long enough for ValueOf to read
    // it through the pointer.
    return ValueOf(Get(L"Value", ComVariant::Long(index)).get());
  }
};

class RowPart : public RowMembers<host::IRow> {};

class FeaturePart : public RowMembers<host::IFeature> {
 public:
  // A row that has a Shape is a feature, whichever cursor it came from.
  static constexpr std::initializer_list<const wchar_t*> kMembers = {L"Shape"};
  std::shared_ptr<host::IGeometry> Shape() const override {
    return GeometryOf(Get(L"Shape"));
  }
};

std::shared_ptr<host::IRow> RowOf(const ComVariant& result) {
  Ref<IDispatch> object(ToObject(result));
  if (!object) return nullptr;
  const Probe probe(object.get());
  if (probe.Answers(FeaturePart::kMembers)) {
    return std::make_shared<Composite<FeaturePart>>(object.get());
  }
  return std::make_shared<Composite<RowPart>>(object.get());
}

template <class Itf>
class CursorMembers : public Itf, public virtual DispatchObject {
 public:
  // The host returns Nothing after the last row, which RowOf turns into an empty pointer; loops
  // over a cursor end on that.
  std::shared_ptr<host::IRow> NextRow() override {
    return RowOf(Get(L"NextRow"));
  }
};

class CursorPart : public CursorMembers<host::ICursor> {};

class FeatureCursorPart : public CursorMembers<host::IFeatureCursor> {
 public:
  static constexpr std::initializer_list<const wchar_t*> kMembers = {
      L"NextFeature"};
  // Goes through RowOf, so the returned object is probed for Shape like other rows and must prove
  // to be a feature.
  std::shared_ptr<host::IFeature> NextFeature() override {
    const std::shared_ptr<host::IRow> row = RowOf(Get(L"NextFeature"));
    if (!row) return nullptr;
    return host::QueryHost<host::IFeature>(row);
  }
};

std::shared_ptr<host::ICursor> CursorOf(const ComVariant& result) {
  Ref<IDispatch> object(ToObject(result));
  if (!object) return nullptr;
  const Probe probe(object.get());
  if (probe.Answers(FeatureCursorPart::kMembers)) {
    return std::make_shared<Composite<FeatureCursorPart>>(object.get());
  }
  return std::make_shared<Composite<CursorPart>>(object.get());
}

class FeatureClassPart : public host::IFeatureClass,
                         public virtual DispatchObject {
 public:
  std::string ShapeFieldName() const override {
    return ToText(Get(L"ShapeFieldName"));
  }
  std::shared_ptr<host::IFields> Fields() const override {
    return As<host::IFields>(Get(L"Fields"), PartList<FieldsPart>{});
  }
  std::string WorkspacePathName() const override {
    return ToText(Get(L"WorkspacePathName"));
  }
  // The arguments are written in the order of the host's method; Invoke does the reversing. A
  // filter without a geometry passes Nothing. The result has to be a feature cursor, that is, it
  // must answer to NextFeature.
  std::shared_ptr<host::IFeatureCursor> Search(
      const host::SpatialFilter& filter, bool recycling) override {
    const std::shared_ptr<host::ICursor> cursor = CursorOf(Get(
        L"Search", ObjectArg(filter.geometry),
        ComVariant::Text(filter.geometry_field),
        ComVariant::Long(filter.spatial_rel),
        ComVariant::Text(filter.where_clause), ComVariant::Bool(recycling)));
    if (!cursor) return nullptr;
    return host::QueryHost<host::IFeatureCursor>(cursor);
  }
};

// The positions as a script can read them: an array of variants.
ComVariant PositionArray(const std::vector<int32_t>& positions) {
  // The lower bound is 0, so positions 2 and 5 become elements 0 and 1, each a variant holding a
  // Long. An empty list gives an array without elements.
  SAFEARRAY* array = ::SafeArrayCreateVector(
      VT_VARIANT, 0, static_cast<ULONG>(positions.size()));
  if (array == nullptr) throw std::bad_alloc();
  ComVariant value;
  V_VT(value.get()) = VT_ARRAY | VT_VARIANT;
  // The variant takes the array before it is filled, so a throw in the loop below does not lose
  // it.
  V_ARRAY(value.get()) = array;
  for (size_t i = 0; i < positions.size(); ++i) {
    ComVariant item = ComVariant::Long(positions[i]);
    LONG index = static_cast<LONG>(i);
    // SafeArrayPutElement stores a copy of the variant, so `item` remains the loop's own to clear.
    if (FAILED(::SafeArrayPutElement(array, &index, item.get()))) {
      throw std::bad_alloc();
    }
  }
  return value;
}

class SelectionSetPart : public host::ISelectionSet,
                         public virtual DispatchObject {
 public:
  // Count alone would not tell a selection set from a group layer, which has one too; Search makes
  // the difference.
  static constexpr std::initializer_list<const wchar_t*> kMembers = {L"Count",
                                                                     L"Search"};
  int32_t Count() const override { return ToLong(Get(L"Count")); }
  std::shared_ptr<host::ICursor> Search(bool recycling) override {
    return CursorOf(Get(L"Search", ComVariant::Bool(recycling)));
  }
  // A host without SearchSubFields gives the whole rows.
  std::shared_ptr<host::ICursor> SearchSubFields(
      bool recycling, const std::vector<int32_t>& sub_fields) override {
    // Asked at the call and not listed in kMembers, so that a host without it still has selection
    // sets. Callers must then expect fields beyond those they asked for.
    if (!Answers({L"SearchSubFields"})) return Search(recycling);
    return CursorOf(Get(L"SearchSubFields", ComVariant::Bool(recycling),
                        PositionArray(sub_fields)));
  }
};

// --- Layers -------------------------------------------------------------

std::shared_ptr<host::ILayer> LayerOf(const ComVariant& result);
// Used where the host declares a selection set, so it is not probed; SelectionSetOf, for objects
// from outside, does probe.
std::shared_ptr<host::ISelectionSet> SelectionSetResult(
    const ComVariant& result) {
  return As<host::ISelectionSet>(result, PartList<SelectionSetPart>{});
}

// The required part of a layer; what else the layer can do is added by the optional parts in
// LayerOf.
class LayerPart : public virtual host::ILayer, public virtual DispatchObject {
 public:
  std::string Name() const override { return ToText(Get(L"Name")); }
  bool Valid() const override { return ToBool(Get(L"Valid")); }
};

class FeatureLayerPart : public host::IFeatureLayer,
                         public virtual DispatchObject {
 public:
  static constexpr std::initializer_list<const wchar_t*> kMembers = {
      L"FeatureClass"};
  std::shared_ptr<host::IFeatureClass> FeatureClass() const override {
    return As<host::IFeatureClass>(Get(L"FeatureClass"),
                                   PartList<FeatureClassPart>{});
  }
};

class FeatureSelectionPart : public host::IFeatureSelection,
                             public virtual DispatchObject {
 public:
  // Present when the object has a SelectionSet member at all; the set itself may still be Nothing,
  // which gives an empty pointer.
  static constexpr std::initializer_list<const wchar_t*> kMembers = {
      L"SelectionSet"};
  std::shared_ptr<host::ISelectionSet> SelectionSet() const override {
    return SelectionSetResult(Get(L"SelectionSet"));
  }
};

class CompositeLayerPart : public host::ICompositeLayer,
                           public virtual DispatchObject {
 public:
  static constexpr std::initializer_list<const wchar_t*> kMembers = {L"Count",
                                                                     L"Layer"};
  int32_t Count() const override { return ToLong(Get(L"Count")); }
  // Calls LayerOf, which may build another composite layer. Groups in groups are thus wrapped one
  // level at a time, when they are asked for.
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override {
    return LayerOf(Get(L"Layer", ComVariant::Long(index)));
  }
};

std::shared_ptr<host::ILayer> LayerOf(const ComVariant& result) {
  // The optional parts are independent of each other. A layer that answers to FeatureClass and
  // SelectionSet but not to Layer gets the first two and is no composite layer.
  return As<host::ILayer>(
      result, PartList<LayerPart>{},
      PartList<FeatureLayerPart, FeatureSelectionPart, CompositeLayerPart>{});
}

// --- Graphics -----------------------------------------------------------

class SimpleFillSymbolPart : public host::ISimpleFillSymbol,
                             public virtual DispatchObject {
 public:
  // A method of the host object named SetStyle, not a property put of Style; the other setters of
  // this bridge follow the same pattern.
  void SetStyle(int32_t style) override {
    Call(L"SetStyle", ComVariant::Long(style));
  }
  int32_t Style() const override { return ToLong(Get(L"Style")); }
};

class ElementPart : public host::IElement, public virtual DispatchObject {
 public:
  std::shared_ptr<host::IGeometry> Geometry() const override {
    return GeometryOf(Get(L"Geometry"));
  }
  // The geometry must have come from the host, since its dispatch object is what is passed back.
  void SetGeometry(std::shared_ptr<host::IGeometry> geometry) override {
    Call(L"SetGeometry", ObjectArg(geometry));
  }
};

class FillShapeElementPart : public host::IFillShapeElement,
                             public virtual DispatchObject {
 public:
  static constexpr std::initializer_list<const wchar_t*> kMembers = {
      L"SetSymbol"};
  void SetSymbol(std::shared_ptr<host::ISimpleFillSymbol> symbol) override {
    Call(L"SetSymbol", ObjectArg(symbol));
  }
};

// The element's symbol can be set only if the host object has SetSymbol; otherwise the wrapper is
// an element without IFillShapeElement.
std::shared_ptr<host::IElement> ElementOf(const ComVariant& result) {
  return As<host::IElement>(result, PartList<ElementPart>{},
                            PartList<FillShapeElementPart>{});
}

// An optional part of the focus map, found by AddElement alone.
class GraphicsContainerPart : public host::IGraphicsContainer,
                              public virtual DispatchObject {
 public:
  static constexpr std::initializer_list<const wchar_t*> kMembers = {
      L"AddElement"};
  void AddElement(std::shared_ptr<host::IElement> element,
                  int32_t z_order) override {
    Call(L"AddElement", ObjectArg(element), ComVariant::Long(z_order));
  }
};

class GraphicsContainerSelectPart : public host::IGraphicsContainerSelect,
                                    public virtual DispatchObject {
 public:
  // Both members are needed, as the index of SelectedElement is of use only with the count.
  static constexpr std::initializer_list<const wchar_t*> kMembers = {
      L"ElementSelectionCount", L"SelectedElement"};
  int32_t ElementSelectionCount() const override {
    return ToLong(Get(L"ElementSelectionCount"));
  }
  std::shared_ptr<host::IElement> SelectedElement(
      int32_t index) const override {
    return ElementOf(Get(L"SelectedElement", ComVariant::Long(index)));
  }
};

// --- Maps, views, documents, application --------------------------------

class SelectionEnvironmentPart : public host::ISelectionEnvironment,
                                 public virtual DispatchObject {
 public:
  int32_t LinearSelectionMethod() const override {
    return ToLong(Get(L"LinearSelectionMethod"));
  }
  void SetLinearSelectionMethod(int32_t method) override {
    Call(L"SetLinearSelectionMethod", ComVariant::Long(method));
  }
  int32_t AreaSelectionMethod() const override {
    return ToLong(Get(L"AreaSelectionMethod"));
  }
  void SetAreaSelectionMethod(int32_t method) override {
    Call(L"SetAreaSelectionMethod", ComVariant::Long(method));
  }
};

class ActiveViewPart : public host::IActiveView, public virtual DispatchObject {
 public:
  // The host returns an object, the library wants four numbers, so the corners are read here one
  // by one, in the order minimum X and Y, then maximum X and Y. It is a snapshot: later changes of
  // the view do not show in it.
  host::Envelope Extent() const override {
    Ref<IDispatch> extent(ToObject(Get(L"Extent")));
    // An envelope has no empty state to return, so Nothing has to be an error here, unlike in
    // members that return pointers.
    if (!extent) {
      throw platform::RuntimeError::FromCatalogue(platform::kObjectNotSet);
    }
    const Probe envelope(extent.get());
    return {ToDouble(envelope.Get(L"XMin")), ToDouble(envelope.Get(L"YMin")),
            ToDouble(envelope.Get(L"XMax")), ToDouble(envelope.Get(L"YMax"))};
  }
  void Refresh() override { Call(L"Refresh"); }
  bool IsMap() const override { return ToBool(Get(L"IsMap")); }
};

class MapPart : public host::IMap, public virtual DispatchObject {
 public:
  std::string Name() const override { return ToText(Get(L"Name")); }
  int32_t LayerCount() const override { return ToLong(Get(L"LayerCount")); }
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override {
    return LayerOf(Get(L"Layer", ComVariant::Long(index)));
  }
  int32_t SelectionCount() const override {
    return ToLong(Get(L"SelectionCount"));
  }
  void SelectByShape(std::shared_ptr<host::IGeometry> shape,
                     const host::ISelectionEnvironment& environment,
                     bool just_one) override {
    // The environment comes as a reference and not as a shared pointer, so ObjectArg cannot take
    // it; the cast finds the wrapper's dispatch object directly. One that this bridge did not make
    // raises a type mismatch.
    const auto* given = dynamic_cast<const DispatchObject*>(&environment);
    if (given == nullptr) RaiseTypeMismatch();
    Call(L"SelectByShape", ObjectArg(shape),
         ComVariant::Object(given->dispatch()), ComVariant::Bool(just_one));
  }
};

class MxDocumentPart : public host::IMxDocument, public virtual DispatchObject {
 public:
  // These two tell a map document from other documents, for which Document returns a plain object.
  static constexpr std::initializer_list<const wchar_t*> kMembers = {
      L"FocusMap", L"ActiveView"};
  std::shared_ptr<host::IMap> FocusMap() const override {
    // The map part is required; drawing on the map and reading selected elements are there only
    // when the host object answers to their members.
    return As<host::IMap>(
        Get(L"FocusMap"), PartList<MapPart>{},
        PartList<GraphicsContainerPart, GraphicsContainerSelectPart>{});
  }
  std::shared_ptr<host::IActiveView> ActiveView() const override {
    return As<host::IActiveView>(Get(L"ActiveView"),
                                 PartList<ActiveViewPart>{});
  }
};

class DisplayTransformationPart : public host::IDisplayTransformation,
                                  public virtual DispatchObject {
 public:
  // Window coordinates in, a map point out; the host does the conversion.
  std::shared_ptr<host::IPoint> ToMapPoint(int32_t x,
                                           int32_t y) const override {
    return PointOf(
        Get(L"ToMapPoint", ComVariant::Long(x), ComVariant::Long(y)));
  }
};

class ApplicationPart : public host::IApplication,
                        public virtual DispatchObject {
 public:
  std::shared_ptr<host::IHostObject> Document() const override {
    // An IMxDocument for a map document.
    Ref<IDispatch> document(ToObject(Get(L"Document")));
    // Without required parts, a document of another kind still comes back as an object that can be
    // tested, and a missing one as an empty pointer.
    return Make(document.get(), PartList<>{}, PartList<MxDocumentPart>{});
  }

  void SetStatusMessage(int32_t pane, std::string_view text) override {
    Call(L"SetStatusMessage", ComVariant::Long(pane), ComVariant::Text(text));
  }

  std::string StatusMessage(int32_t pane) const override {
    return ToText(Get(L"StatusMessage", ComVariant::Long(pane)));
  }

  std::shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override {
    return As<host::IDisplayTransformation>(
        Get(L"DisplayTransformation"), PartList<DisplayTransformationPart>{});
  }

  host::ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override {
    const ComVariant result =
        Get(L"FindExtensionByProgId", ComVariant::Text(prog_id));
    // Only an extension of this server can serve the commands.
    IUnknown* unknown = nullptr;
    // The host may return the extension as either kind of object variant. Other types, an empty
    // variant among them, leave the pointer null and count as not found.
    if (V_VT(result.get()) == VT_DISPATCH) unknown = V_DISPATCH(result.get());
    if (V_VT(result.get()) == VT_UNKNOWN) unknown = V_UNKNOWN(result.get());
    if (unknown == nullptr) return nullptr;
    Ref<IQuarvikLibraryObject> own;
    // This interface is the server's own, so an extension of another server refuses it and is
    // reported as not found. Behind it is the library's object itself, which commands then call
    // directly and not through IDispatch.
    if (FAILED(unknown->QueryInterface(IID_IQuarvikLibraryObject,
                                       reinterpret_cast<void**>(own.Out())))) {
      return nullptr;
    }
    return host::ComPtr<host::IUnknown>::Share(own->LibraryObject());
  }

  // New objects are made by the host, never here, because they have to be dispatch objects the
  // host can take back.
  std::shared_ptr<host::IElement> NewPolygonElement() override {
    return ElementOf(Get(L"NewPolygonElement"));
  }
  std::shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override {
    return As<host::ISimpleFillSymbol>(Get(L"NewSimpleFillSymbol"),
                                       PartList<SimpleFillSymbolPart>{});
  }
  std::shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment()
      override {
    return As<host::ISelectionEnvironment>(
        Get(L"NewSelectionEnvironment"), PartList<SelectionEnvironmentPart>{});
  }
};

}  // namespace

// Takes a reference of its own for as long as the wrapper lives. A null dispatch is accepted and
// behaves like an object without members.
DispatchObject::DispatchObject(IDispatch* dispatch)
    : dispatch_(Ref<IDispatch>::Share(dispatch)) {}

DispatchObject::~DispatchObject() = default;

// Finds the identifier of a member and remembers it, since wrappers ask for the same few names
// again and again. This relies on an object keeping its identifiers for life. On false, `id` holds
// nothing of use.
bool DispatchObject::IdOf(const wchar_t* name, DISPID* id) const {
  for (const auto& [known, known_id] : ids_) {
    if (known == name) {
      *id = known_id;
      return true;
    }
  }
  if (!dispatch_) return false;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT found =
      dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
  if (FAILED(found)) {
    // Script objects may know their members by IDispatchEx only.
    Ref<IDispatchEx> extended;
    if (SUCCEEDED(dispatch_->QueryInterface(
            kIidDispatchEx, reinterpret_cast<void**>(extended.Out())))) {
      BSTR bstr = ::SysAllocString(name);
      // The flag asks for the name without regard to case, as script languages treat names.
      found = extended->GetDispID(bstr, fdexNameCaseInsensitive, id);
      ::SysFreeString(bstr);
    }
  }
  if (FAILED(found)) return false;
  // Only names that were found are stored. A missing one is asked for again each time, so a member
  // that a script object gains later is noticed.
  ids_.emplace_back(name, *id);
  return true;
}

// True when the object knows each of the names, hence also for an empty list. Knowing a name says
// nothing about its arguments or result.
bool DispatchObject::Answers(
    std::initializer_list<const wchar_t*> names) const {
  for (const wchar_t* name : names) {
    DISPID id = DISPID_UNKNOWN;
    if (!IdOf(name, &id)) return false;
  }
  return true;
}

// The one place where host members are called. The result is the caller's, and failure leaves as a
// RuntimeError, never as an HRESULT.
ComVariant DispatchObject::Invoke(const wchar_t* name, WORD flags,
                                  std::vector<ComVariant> args) const {
  DISPID id = DISPID_UNKNOWN;
  // A wrapper of a null dispatch ends here as well, so the pointer needs no check before the call
  // below.
  if (!IdOf(name, &id)) RaiseNotSupported();
  // Arguments go last to first.
  std::vector<VARIANT> reversed;
  reversed.reserve(args.size());
  // IDispatch wants the last argument first: ToMapPoint with 10 and 20 puts 20 at index 0 and 10
  // at index 1.
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
    // A bitwise copy without references of its own: it must not be cleared, and `args` must live
    // until the call has returned.
    reversed.push_back(*arg->get());  // still owned by `args`
  }
  // The count of named arguments stays 0. A property put needs one, so this function serves
  // methods and property reads.
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  ComVariant result;
  // Zeroed, so that fields the host leaves alone are null strings, which can be freed without
  // harm.
  EXCEPINFO exception{};
  UINT bad_argument = 0;
  const HRESULT hr =
      dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                        result.get(), &exception, &bad_argument);
  if (FAILED(hr)) RaiseHostFailure(hr, &exception);
  return result;
}

// A hook is taken as the application unprobed; members it lacks show when they are first called.
// Null gives an empty pointer.
std::shared_ptr<host::IHostObject> HostApplicationOf(IDispatch* hook) {
  return Make(hook, PartList<ApplicationPart>{}, PartList<>{});
}

// For objects a script passes in: one without Count and Search comes back as a plain object, not
// as null, so the caller can tell it from Nothing.
std::shared_ptr<host::IHostObject> SelectionSetOf(IDispatch* object) {
  return Make(object, PartList<>{}, PartList<SelectionSetPart>{});
}

std::shared_ptr<host::IHostObject> FeatureOf(IDispatch* object) {
  return Make(object, PartList<>{}, PartList<FeaturePart>{});
}

// The way back from a wrapper to the host's object. The reference returned is separate from the
// wrapper's, so it outlives the wrapper if need be.
Ref<IDispatch> DispatchOf(const std::shared_ptr<host::IHostObject>& object) {
  if (!object) return Ref<IDispatch>();
  const auto* given = dynamic_cast<const DispatchObject*>(object.get());
  if (given == nullptr) RaiseTypeMismatch();
  return Ref<IDispatch>::Share(given->dispatch());
}

void ComItemDef::SetId(std::string_view prog_id) {
  BSTR bstr = NewBstr(prog_id);
  // The callee copies a string argument if it keeps it, so ours is freed at once, and before the
  // check, which may throw.
  const HRESULT hr = item_def_->put_ID(bstr);
  ::SysFreeString(bstr);
  if (FAILED(hr)) RaiseHostFailure(hr);
}

// Turns a failed call into a RuntimeError and does not return. The details come from the exception
// record when the host filled one, otherwise from the thread's error object. The record's strings
// are freed here, so the caller must not use or free them afterwards.
void RaiseHostFailure(HRESULT result, const EXCEPINFO* exception) {
  std::string source;
  std::string description;
  HRESULT code = result;
  if (exception != nullptr && result == DISP_E_EXCEPTION) {
    // A host may put off filling in the record until someone wants it; this has to happen before
    // the fields are read.
    if (exception->pfnDeferredFillIn != nullptr) {
      exception->pfnDeferredFillIn(const_cast<EXCEPINFO*>(exception));
    }
    source = BstrToUtf8(exception->bstrSource);
    description = BstrToUtf8(exception->bstrDescription);
    // The record carries its code in one of two fields. A full scode is used as it is; a short
    // wCode is put into the automation form, so 91 becomes 0x800A005B, which ErrorNumberOf turns
    // back into 91. With neither, the code stays DISP_E_EXCEPTION.
    if (exception->scode != 0) {
      code = exception->scode;
    } else if (exception->wCode != 0) {
      code = static_cast<HRESULT>(0x800A0000u | exception->wCode);
    }
    ::SysFreeString(exception->bstrSource);
    ::SysFreeString(exception->bstrDescription);
    ::SysFreeString(exception->bstrHelpFile);
  } else {
    Ref<IErrorInfo> info;
    // Fetching the error object also removes it from the thread, so it cannot be taken for a later
    // failure's. S_FALSE, a success code, means there is none; hence the comparison with S_OK.
    if (::GetErrorInfo(0, info.Out()) == S_OK && info) {
      BSTR text = nullptr;
      if (SUCCEEDED(info->GetSource(&text))) source = BstrToUtf8(text);
      ::SysFreeString(text);
      // Reset after the free, so that a failing GetDescription does not leave the old string to be
      // freed twice.
      text = nullptr;
      if (SUCCEEDED(info->GetDescription(&text))) {
        description = BstrToUtf8(text);
      }
      ::SysFreeString(text);
    }
  }
  const int32_t number = ErrorNumberOf(code);
  // A text from the host wins. Without one, a positive number is looked up in the catalogue; a
  // negative one is a raw HRESULT, which gets the general text.
  if (description.empty()) {
    description =
        number > 0 ? platform::ErrorDescription(number) : "Automation error";
  }
  throw platform::RuntimeError(number, source, description);
}

}  // namespace quarvik::library::com
