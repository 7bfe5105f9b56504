// SPDX-License-Identifier: MIT
#include "script_object.h"

#include <oleauto.h>

#include <utility>

#include "platform/win32/wide_text.h"

namespace quarvik::testing {
namespace {

[[noreturn]] void RaiseTypeMismatch() {
  throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
}

// `value` as `type` without regard to the locale.
VARIANT Changed(const VARIANT& value, VARTYPE type) {
  // VariantChangeTypeEx clears its destination first, so out has to be a valid empty variant
  // before the call.
  VARIANT out;
  ::VariantInit(&out);
  // LOCALE_INVARIANT makes the text "1.5" one and a half whatever decimal separator the user has
  // set. The const_cast serves the API's non-const parameter; the source is not written, since out
  // is a different variant.
  if (FAILED(::VariantChangeTypeEx(&out, const_cast<VARIANT*>(&value),
                                   LOCALE_INVARIANT, 0, type))) {
    RaiseTypeMismatch();
  }
  // The caller owns what comes back: a number needs no release, a VT_BSTR has to go through
  // VariantClear, as in Arguments::Text.
  return out;
}

// The length goes along, so an embedded null character survives and an empty text becomes an
// allocated empty BSTR. Whoever receives the BSTR has to free it.
BSTR Bstr(std::string_view utf8) {
  const std::wstring wide = platform::win32::Utf8ToWideLossy(utf8);
  return ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string Utf8(BSTR text) {
  // By COM convention a null BSTR is an empty string. Otherwise the length comes from
  // SysStringLen, not from the first null character, which may stand inside the text.
  if (text == nullptr) return {};
  return platform::win32::WideToUtf8(
      std::wstring_view(text, ::SysStringLen(text)));
}

// The host object an argument names; a test host object only.
template <class T>
std::shared_ptr<T> HostArgument(const Arguments& args, size_t index) {
  const std::shared_ptr<host::IHostObject> object =
      HostObjectOf(args.Object(index));
  // Nothing, Empty, Null and an object of another kind all end here as an empty pointer, so a
  // member cannot tell them apart. An argument that is no object at all has already raised a type
  // mismatch in Arguments::Object.
  if (!object) return nullptr;
  return host::QueryHost<T>(object);
}

void SetHost(VARIANT* result,
             const std::shared_ptr<host::IHostObject>& object) {
  // A new wrapper is made at each call, so asking twice for one host object gives two COM objects
  // that share it: compare the host objects, not the IDispatch pointers. SetObject adds the
  // result's own reference, which keeps the wrapper alive after given is gone.
  ComRef<ScriptObject> given = HostDispatch(object);
  SetObject(result, given.get());
}

ComRef<ScriptObject> Envelope(const host::Envelope& extent) {
  // No host object stands behind an envelope, so HostObjectOf gives an empty pointer for it. Each
  // member holds its own copy of extent, so the numbers stay those of the call even if the view
  // moves later.
  ComRef<ScriptObject> envelope(ScriptObject::Make());
  envelope->Set(L"XMin", [extent](const Arguments&, VARIANT* r) {
    SetDouble(r, extent.xmin);
  });
  envelope->Set(L"YMin", [extent](const Arguments&, VARIANT* r) {
    SetDouble(r, extent.ymin);
  });
  envelope->Set(L"XMax", [extent](const Arguments&, VARIANT* r) {
    SetDouble(r, extent.xmax);
  });
  envelope->Set(L"YMax", [extent](const Arguments&, VARIANT* r) {
    SetDouble(r, extent.ymax);
  });
  return envelope;
}

// The functions hold a shared_ptr to the geometry, so the host object lives at least as long as
// the wrapper that offers it. The other Add functions work the same way.
void AddGeometry(ScriptObject& o, std::shared_ptr<host::IGeometry> g) {
  o.Set(L"GeometryType",
        [g](const Arguments&, VARIANT* r) { SetLong(r, g->GeometryType()); });
  o.Set(L"Buffer", [g](const Arguments& a, VARIANT* r) {
    SetHost(r, g->Buffer(a.Double(0)));
  });
  o.Set(L"PointCount",
        [g](const Arguments&, VARIANT* r) { SetLong(r, g->PointCount()); });
  o.Set(L"Point", [g](const Arguments& a, VARIANT* r) {
    SetHost(r, g->Point(a.Long(0)));
  });
  // X and Y exist on points alone. For another geometry GetIDsOfNames answers DISP_E_UNKNOWNNAME,
  // which is how a late-binding client learns that an object lacks a member.
  if (auto p = std::dynamic_pointer_cast<host::IPoint>(g)) {
    o.Set(L"X", [p](const Arguments&, VARIANT* r) { SetDouble(r, p->X()); });
    o.Set(L"Y", [p](const Arguments&, VARIANT* r) { SetDouble(r, p->Y()); });
  }
}

void AddRow(ScriptObject& o, std::shared_ptr<host::IRow> row) {
  o.Set(L"Fields",
        [row](const Arguments&, VARIANT* r) { SetHost(r, row->Fields()); });
  o.Set(L"Value", [row](const Arguments& a, VARIANT* r) {
    SetValue(r, row->Value(a.Long(0)));
  });
  if (auto f = std::dynamic_pointer_cast<host::IFeature>(row)) {
    o.Set(L"Shape",
          [f](const Arguments&, VARIANT* r) { SetHost(r, f->Shape()); });
  }
}

// The three casts are independent: one layer can gain the members of several of these interfaces,
// and a layer with none of them still has Name and Valid.
void AddLayer(ScriptObject& o, std::shared_ptr<host::ILayer> layer) {
  o.Set(L"Name",
        [layer](const Arguments&, VARIANT* r) { SetText(r, layer->Name()); });
  o.Set(L"Valid",
        [layer](const Arguments&, VARIANT* r) { SetBool(r, layer->Valid()); });
  if (auto f = std::dynamic_pointer_cast<host::IFeatureLayer>(layer)) {
    o.Set(L"FeatureClass",
          [f](const Arguments&, VARIANT* r) { SetHost(r, f->FeatureClass()); });
  }
  if (auto s = std::dynamic_pointer_cast<host::IFeatureSelection>(layer)) {
    o.Set(L"SelectionSet",
          [s](const Arguments&, VARIANT* r) { SetHost(r, s->SelectionSet()); });
  }
  if (auto c = std::dynamic_pointer_cast<host::ICompositeLayer>(layer)) {
    o.Set(L"Count",
          [c](const Arguments&, VARIANT* r) { SetLong(r, c->Count()); });
    o.Set(L"Layer", [c](const Arguments& a, VARIANT* r) {
      SetHost(r, c->Layer(a.Long(0)));
    });
  }
}

// Tries one host interface after another, not as alternatives, and gathers the members of all that
// fit. Some names, such as Name, Layer, Count and Search, occur in more than one block, and Set
// replaces, so the later block wins: an object that were both IMap and ILayer would answer Name as
// a layer.
void AddMembers(ScriptObject& o,
                const std::shared_ptr<host::IHostObject>& object) {
  using std::dynamic_pointer_cast;
  if (auto app = dynamic_pointer_cast<host::IApplication>(object)) {
    o.Set(L"Document",
          [app](const Arguments&, VARIANT* r) { SetHost(r, app->Document()); });
    // A member that gives nothing back leaves the result alone, and the client receives the
    // VT_EMPTY that Invoke put there.
    o.Set(L"SetStatusMessage", [app](const Arguments& a, VARIANT*) {
      app->SetStatusMessage(a.Long(0), a.Text(1));
    });
    o.Set(L"StatusMessage", [app](const Arguments& a, VARIANT* r) {
      SetText(r, app->StatusMessage(a.Long(0)));
    });
    o.Set(L"DisplayTransformation", [app](const Arguments&, VARIANT* r) {
      SetHost(r, app->DisplayTransformation());
    });
    o.Set(L"NewPolygonElement", [app](const Arguments&, VARIANT* r) {
      SetHost(r, app->NewPolygonElement());
    });
    o.Set(L"NewSimpleFillSymbol", [app](const Arguments&, VARIANT* r) {
      SetHost(r, app->NewSimpleFillSymbol());
    });
    o.Set(L"NewSelectionEnvironment", [app](const Arguments&, VARIANT* r) {
      SetHost(r, app->NewSelectionEnvironment());
    });
    // FindExtensionByProgId is the test's to set: the extension is a COM
    // object.
  }
  if (auto doc = dynamic_pointer_cast<host::IMxDocument>(object)) {
    o.Set(L"FocusMap",
          [doc](const Arguments&, VARIANT* r) { SetHost(r, doc->FocusMap()); });
    o.Set(L"ActiveView", [doc](const Arguments&, VARIANT* r) {
      SetHost(r, doc->ActiveView());
    });
  }
  if (auto map = dynamic_pointer_cast<host::IMap>(object)) {
    o.Set(L"Name",
          [map](const Arguments&, VARIANT* r) { SetText(r, map->Name()); });
    o.Set(L"LayerCount", [map](const Arguments&, VARIANT* r) {
      SetLong(r, map->LayerCount());
    });
    o.Set(L"Layer", [map](const Arguments& a, VARIANT* r) {
      SetHost(r, map->Layer(a.Long(0)));
    });
    o.Set(L"SelectionCount", [map](const Arguments&, VARIANT* r) {
      SetLong(r, map->SelectionCount());
    });
    o.Set(L"SelectByShape", [map](const Arguments& a, VARIANT*) {
      auto environment = HostArgument<host::ISelectionEnvironment>(a, 1);
      // SelectByShape takes the environment by reference, so an empty pointer has to be refused
      // before it is dereferenced. The geometry is handed on as a pointer, empty or not.
      if (!environment) {
        throw platform::RuntimeError::FromCatalogue(platform::kObjectNotSet);
      }
      map->SelectByShape(HostArgument<host::IGeometry>(a, 0), *environment,
                         a.Bool(2));
    });
  }
  if (auto c = dynamic_pointer_cast<host::IGraphicsContainer>(object)) {
    o.Set(L"AddElement", [c](const Arguments& a, VARIANT*) {
      c->AddElement(HostArgument<host::IElement>(a, 0), a.Long(1));
    });
  }
  if (auto c = dynamic_pointer_cast<host::IGraphicsContainerSelect>(object)) {
    o.Set(L"ElementSelectionCount", [c](const Arguments&, VARIANT* r) {
      SetLong(r, c->ElementSelectionCount());
    });
    o.Set(L"SelectedElement", [c](const Arguments& a, VARIANT* r) {
      SetHost(r, c->SelectedElement(a.Long(0)));
    });
  }
  if (auto view = dynamic_pointer_cast<host::IActiveView>(object)) {
    o.Set(L"Extent", [view](const Arguments&, VARIANT* r) {
      // The extent is a plain struct and no host object, so it cannot go through SetHost and gets
      // an object built for it.
      ComRef<ScriptObject> extent = Envelope(view->Extent());
      SetObject(r, extent.get());
    });
    o.Set(L"Refresh", [view](const Arguments&, VARIANT*) { view->Refresh(); });
    o.Set(L"IsMap",
          [view](const Arguments&, VARIANT* r) { SetBool(r, view->IsMap()); });
  }
  if (auto layer = dynamic_pointer_cast<host::ILayer>(object)) {
    AddLayer(o, layer);
  }
  if (auto fc = dynamic_pointer_cast<host::IFeatureClass>(object)) {
    o.Set(L"ShapeFieldName", [fc](const Arguments&, VARIANT* r) {
      SetText(r, fc->ShapeFieldName());
    });
    o.Set(L"Fields",
          [fc](const Arguments&, VARIANT* r) { SetHost(r, fc->Fields()); });
    o.Set(L"WorkspacePathName", [fc](const Arguments&, VARIANT* r) {
      SetText(r, fc->WorkspacePathName());
    });
    // Five arguments in written order; a missing one raises kInvalidProcedureCall in Raw before
    // the search starts. Nothing as the first leaves the filter with an empty geometry pointer.
    o.Set(L"Search", [fc](const Arguments& a, VARIANT* r) {
      host::SpatialFilter filter;
      filter.geometry = HostArgument<host::IGeometry>(a, 0);
      filter.geometry_field = a.Text(1);
      filter.spatial_rel = a.Long(2);
      filter.where_clause = a.Text(3);
      SetHost(r, fc->Search(filter, a.Bool(4)));
    });
  }
  if (auto fields = dynamic_pointer_cast<host::IFields>(object)) {
    o.Set(L"FieldCount", [fields](const Arguments&, VARIANT* r) {
      SetLong(r, fields->FieldCount());
    });
    o.Set(L"FieldName", [fields](const Arguments& a, VARIANT* r) {
      SetText(r, fields->FieldName(a.Long(0)));
    });
    o.Set(L"FindField", [fields](const Arguments& a, VARIANT* r) {
      SetLong(r, fields->FindField(a.Text(0)));
    });
  }
  if (auto row = dynamic_pointer_cast<host::IRow>(object)) AddRow(o, row);
  if (auto cursor = dynamic_pointer_cast<host::ICursor>(object)) {
    o.Set(L"NextRow", [cursor](const Arguments&, VARIANT* r) {
      SetHost(r, cursor->NextRow());
    });
  }
  if (auto cursor = dynamic_pointer_cast<host::IFeatureCursor>(object)) {
    o.Set(L"NextFeature", [cursor](const Arguments&, VARIANT* r) {
      SetHost(r, cursor->NextFeature());
    });
  }
  if (auto set = dynamic_pointer_cast<host::ISelectionSet>(object)) {
    o.Set(L"Count",
          [set](const Arguments&, VARIANT* r) { SetLong(r, set->Count()); });
    o.Set(L"Search", [set](const Arguments& a, VARIANT* r) {
      SetHost(r, set->Search(a.Bool(0)));
    });
    o.Set(L"SearchSubFields", [set](const Arguments& a, VARIANT* r) {
      const VARIANT& list = a.Raw(1);
      // The type has to match exactly. An array of Long, for instance, is refused, because the
      // loop below reads its elements as variants.
      if (V_VT(&list) != (VT_ARRAY | VT_VARIANT)) RaiseTypeMismatch();
      // With these starting values the loop runs zero times when neither bound can be read. An
      // empty array, whose upper bound is one less than its lower, gives no positions either.
      LONG low = 0;
      LONG high = -1;
      ::SafeArrayGetLBound(V_ARRAY(&list), 1, &low);
      ::SafeArrayGetUBound(V_ARRAY(&list), 1, &high);
      std::vector<int32_t> positions;
      // An array may start at any index, so both bounds count: 1 to 3 gives three positions, in
      // the array's order.
      for (LONG i = low; i <= high; ++i) {
        VARIANT item;
        ::VariantInit(&item);
        ::SafeArrayGetElement(V_ARRAY(&list), &i, &item);
        // Elements may differ in type: a 16-bit 4 and the text "4" both become position 4.
        VARIANT number = Changed(item, VT_I4);
        positions.push_back(V_I4(&number));
        ::VariantClear(&item);
      }
      SetHost(r, set->SearchSubFields(a.Bool(0), positions));
    });
  }
  if (auto g = dynamic_pointer_cast<host::IGeometry>(object)) AddGeometry(o, g);
  if (auto s = dynamic_pointer_cast<host::ISimpleFillSymbol>(object)) {
    o.Set(L"SetStyle",
          [s](const Arguments& a, VARIANT*) { s->SetStyle(a.Long(0)); });
    o.Set(L"Style",
          [s](const Arguments&, VARIANT* r) { SetLong(r, s->Style()); });
  }
  if (auto e = dynamic_pointer_cast<host::IElement>(object)) {
    o.Set(L"Geometry",
          [e](const Arguments&, VARIANT* r) { SetHost(r, e->Geometry()); });
    o.Set(L"SetGeometry", [e](const Arguments& a, VARIANT*) {
      e->SetGeometry(HostArgument<host::IGeometry>(a, 0));
    });
  }
  if (auto e = dynamic_pointer_cast<host::IFillShapeElement>(object)) {
    o.Set(L"SetSymbol", [e](const Arguments& a, VARIANT*) {
      e->SetSymbol(HostArgument<host::ISimpleFillSymbol>(a, 0));
    });
  }
  if (auto s = dynamic_pointer_cast<host::ISelectionEnvironment>(object)) {
    o.Set(L"LinearSelectionMethod", [s](const Arguments&, VARIANT* r) {
      SetLong(r, s->LinearSelectionMethod());
    });
    o.Set(L"SetLinearSelectionMethod", [s](const Arguments& a, VARIANT*) {
      s->SetLinearSelectionMethod(a.Long(0));
    });
    o.Set(L"AreaSelectionMethod", [s](const Arguments&, VARIANT* r) {
      SetLong(r, s->AreaSelectionMethod());
    });
    o.Set(L"SetAreaSelectionMethod", [s](const Arguments& a, VARIANT*) {
      s->SetAreaSelectionMethod(a.Long(0));
    });
  }
  if (auto t = dynamic_pointer_cast<host::IDisplayTransformation>(object)) {
    o.Set(L"ToMapPoint", [t](const Arguments& a, VARIANT* r) {
      SetHost(r, t->ToMapPoint(a.Long(0), a.Long(1)));
    });
  }
}

}  // namespace

// Keeps pointers into the caller's array, not copies, so an Arguments is of use only during the
// Invoke that received params. Without params it is empty and each getter throws.
Arguments::Arguments(const DISPPARAMS* params) {
  if (params == nullptr) return;
  // Given last to first.
  for (UINT i = params->cArgs; i > 0; --i) {
    // For a call with (10, 20, 30) rgvarg holds 30, 20, 10; i runs 3, 2, 1 and picks 10 first.
    // Stopping above zero and subtracting one keeps the unsigned index from wrapping.
    values_.push_back(&params->rgvarg[i - 1]);
  }
}

const VARIANT& Arguments::Raw(size_t index) const {
  if (index >= values_.size()) {
    throw platform::RuntimeError::FromCatalogue(
        platform::kInvalidProcedureCall);
  }
  const VARIANT* value = values_[index];
  // A client may pass a variable as a reference to its variant. One such level is undone here, so
  // the getters see the value itself.
  return V_VT(value) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(value) : *value;
}

int32_t Arguments::Long(size_t index) const {
  // This converts rather than checks: the text "12" gives 12, and 2.6 gives 3. A number beyond 32
  // bits, such as 3000000000, fails in Changed and so shows as a type mismatch too.
  VARIANT v = Changed(Raw(index), VT_I4);
  return V_I4(&v);
}
double Arguments::Double(size_t index) const {
  VARIANT v = Changed(Raw(index), VT_R8);
  return V_R8(&v);
}
bool Arguments::Bool(size_t index) const {
  VARIANT v = Changed(Raw(index), VT_BOOL);
  // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
  return V_BOOL(&v) != VARIANT_FALSE;
}
std::string Arguments::Text(size_t index) const {
  VARIANT v = Changed(Raw(index), VT_BSTR);
  // The UTF-8 copy has to be made before VariantClear frees the BSTR it is read from.
  std::string text = Utf8(V_BSTR(&v));
  ::VariantClear(&v);
  return text;
}
IDispatch* Arguments::Object(size_t index) const {
  const VARIANT& v = Raw(index);
  // Empty and Null count as no object, like a VT_DISPATCH holding a null pointer; a number or a
  // text is a type mismatch.
  if (V_VT(&v) == VT_EMPTY || V_VT(&v) == VT_NULL) return nullptr;
  if (V_VT(&v) != VT_DISPATCH) RaiseTypeMismatch();
  return V_DISPATCH(&v);
}

void SetLong(VARIANT* result, int32_t value) {
  // A client that discards the return value passes no result, and the setters then do nothing.
  // They overwrite without releasing old contents, which relies on Invoke having initialised the
  // variant.
  if (result == nullptr) return;
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}
void SetDouble(VARIANT* result, double value) {
  if (result == nullptr) return;
  V_VT(result) = VT_R8;
  V_R8(result) = value;
}
void SetBool(VARIANT* result, bool value) {
  if (result == nullptr) return;
  V_VT(result) = VT_BOOL;
  V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
}
void SetText(VARIANT* result, std::string_view utf8) {
  if (result == nullptr) return;
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = Bstr(utf8);
}
void SetObject(VARIANT* result, IDispatch* object) {
  if (result == nullptr) return;
  // The result owns a reference of its own, which the client releases by clearing the variant. A
  // null object is still stored as VT_DISPATCH, so the client sees Nothing and not Empty.
  if (object != nullptr) object->AddRef();
  V_VT(result) = VT_DISPATCH;
  V_DISPATCH(result) = object;
}

// Chooses the variant type from the exact C++ type held, without widening: an int16_t stays VT_I2
// and does not become VT_I4, and Empty and Null stay distinct.
void SetValue(VARIANT* result, const platform::Variant& value) {
  if (result == nullptr) return;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, platform::Empty>) {
          V_VT(result) = VT_EMPTY;
        } else if constexpr (std::is_same_v<T, platform::Null>) {
          V_VT(result) = VT_NULL;
        } else if constexpr (std::is_same_v<T, int16_t>) {
          V_VT(result) = VT_I2;
          V_I2(result) = v;
        } else if constexpr (std::is_same_v<T, int32_t>) {
          SetLong(result, v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          V_VT(result) = VT_I8;
          V_I8(result) = v;
        } else if constexpr (std::is_same_v<T, double>) {
          SetDouble(result, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          SetText(result, v);
        } else if constexpr (std::is_same_v<T, bool>) {
          SetBool(result, v);
        } else if constexpr (std::is_same_v<T, platform::Date>) {
          // An OLE date counts days from 30 December 1899, with the time as the fraction: 1
          // January 1900 at 06:00 becomes 2.25. Milliseconds stay zero.
          SYSTEMTIME time{};
          time.wYear = static_cast<WORD>(v.year);
          time.wMonth = static_cast<WORD>(v.month);
          time.wDay = static_cast<WORD>(v.day);
          time.wHour = static_cast<WORD>(v.hour);
          time.wMinute = static_cast<WORD>(v.minute);
          time.wSecond = static_cast<WORD>(v.second);
          double date = 0;
          ::SystemTimeToVariantTime(&time, &date);
          V_VT(result) = VT_DATE;
          V_DATE(result) = date;
        } else {
          SetObject(result, nullptr);
        }
      },
      value);
}

ScriptObject* ScriptObject::Make(std::shared_ptr<host::IHostObject> host) {
  return new ScriptObject(std::move(host));
}

// Replacing keeps the entry's place, so a DISPID a client already holds still means the same
// member. A failure set by Fail stays in force after the function is replaced.
void ScriptObject::Set(const std::wstring& name, Member member) {
  for (Entry& entry : members_) {
    if (_wcsicmp(entry.name.c_str(), name.c_str()) == 0) {
      entry.member = std::move(member);
      return;
    }
  }
  members_.push_back({name, std::move(member), nullptr});
}

void ScriptObject::Fail(const std::wstring& name,
                        platform::RuntimeError error) {
  for (Entry& entry : members_) {
    if (_wcsicmp(entry.name.c_str(), name.c_str()) == 0) {
      entry.failure = std::make_shared<platform::RuntimeError>(error);
      return;
    }
  }
  // An unknown name gets a function that does nothing, so that the name can be looked up and the
  // call itself fails with the error, instead of the lookup failing.
  members_.push_back({name, [](const Arguments&, VARIANT*) {},
                      std::make_shared<platform::RuntimeError>(error)});
}

HRESULT ScriptObject::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG ScriptObject::AddRef() { return ++references_; }

ULONG ScriptObject::Release() {
  // The count is taken from the decrement itself: another thread may change references_ right
  // after, and once this is deleted the field is gone.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT ScriptObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT ScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT ScriptObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                    DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_POINTER;
  // Set first, so that each id has a defined value on the error returns below too.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  for (size_t i = 0; i < members_.size(); ++i) {
    if (_wcsicmp(members_[i].name.c_str(), names[0]) == 0) {
      // Ids are the index plus one, because 0 is DISPID_VALUE, the default member, and negative
      // ids are reserved. The first member gets 1, and Invoke subtracts the one again.
      ids[0] = static_cast<DISPID>(i + 1);
      // Names after the first are named arguments, which are not supported; the member's own id is
      // filled in all the same.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// The flags are ignored: a property read and a method call run the same function. A RuntimeError
// thrown on the way becomes an EXCEPINFO.
HRESULT ScriptObject::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception, UINT*) {
  if (id < 1 || static_cast<size_t>(id) > members_.size()) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (result != nullptr) ::VariantInit(result);
  const Entry& entry = members_[static_cast<size_t>(id - 1)];
  try {
    // The failure comes before the call, so a member made to fail has no effect on the host.
    if (entry.failure) throw *entry.failure;
    entry.member(Arguments(params), result);
    return S_OK;
  } catch (const platform::RuntimeError& error) {
    if (exception != nullptr) {
      *exception = EXCEPINFO{};
      exception->bstrSource = Bstr(error.source());
      exception->bstrDescription = Bstr(error.description());
      // A negative number is already an HRESULT and passes unchanged. Others go into the low bits
      // of 0x800A0000: 13 becomes 0x800A000D.
      exception->scode =
          error.number() < 0
              ? static_cast<SCODE>(error.number())
              : static_cast<SCODE>(0x800A0000u |
                                   static_cast<uint32_t>(error.number()));
    }
    return DISP_E_EXCEPTION;
  }
}

ComRef<ScriptObject> HostDispatch(
    const std::shared_ptr<host::IHostObject>& object) {
  // An empty pointer from the host, such as one returned by NextRow, thus reaches the client as
  // Nothing.
  if (!object) return ComRef<ScriptObject>();
  ComRef<ScriptObject> made(ScriptObject::Make(object));
  AddMembers(*made.get(), object);
  return made;
}

std::shared_ptr<host::IHostObject> HostObjectOf(IDispatch* object) {
  // The cast gives null for a null pointer as well as for a foreign object. The shared_ptr is
  // returned as a copy, so the host object can outlive its wrapper.
  auto* own = dynamic_cast<ScriptObject*>(object);
  return own != nullptr ? own->host() : nullptr;
}

}  // namespace quarvik::testing
