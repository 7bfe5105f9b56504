// SPDX-License-Identifier: MIT
#include "library/com/facets.h"

#include <oleauto.h>

#include <new>
#include <string>

#include "library/interfaces.h"
#include "platform/error.h"
#include "platform/value.h"

namespace quarvik::library::com {
namespace {

// IUnknown of the server object, IDispatch of the facet's own interface.
template <class Itf>
class FacetBase : public Itf {
 public:
  FacetBase(IUnknown* outer, ITypeInfo* type_info)
      : outer_(outer), type_info_(type_info) {}
  virtual ~FacetBase() {
    if (type_info_ != nullptr) type_info_->Release();
  }
  FacetBase(const FacetBase&) = delete;
  FacetBase& operator=(const FacetBase&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return outer_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = type_info_ != nullptr ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID,
                                        ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0 || type_info_ == nullptr) return DISP_E_BADINDEX;
    type_info_->AddRef();
    *info = type_info_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count,
                                          LCID, DISPID* ids) override {
    if (type_info_ == nullptr) return E_UNEXPECTED;
    return type_info_->GetIDsOfNames(names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception,
                                   UINT* bad_argument) override {
    if (type_info_ == nullptr) return E_UNEXPECTED;
    return type_info_->Invoke(static_cast<Itf*>(this), id, flags, params,
                              result, exception, bad_argument);
  }

 private:
  IUnknown* outer_;
  ITypeInfo* type_info_;
};

template <class F>
HRESULT TextOut(BSTR* out, F&& read) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return Guarded([&] {
    const std::string text = read();
    BSTR bstr = NewBstr(text);
    if (bstr == nullptr && !text.empty()) throw std::bad_alloc();
    *out = bstr;
  });
}

template <class F>
HRESULT LongOut(LONG* out, F&& read) {
  if (out == nullptr) return E_POINTER;
  return Guarded([&] { *out = static_cast<LONG>(read()); });
}

template <class F>
HRESULT BoolOut(VARIANT_BOOL* out, F&& read) {
  if (out == nullptr) return E_POINTER;
  return Guarded([&] { *out = read() ? VARIANT_TRUE : VARIANT_FALSE; });
}

// A value given by COM as a value of the platform.
platform::Variant ValueOf(const VARIANT* value) {
  if (value == nullptr) return platform::Empty{};
  if (V_VT(value) == (VT_BYREF | VT_VARIANT))
    return ValueOf(V_VARIANTREF(value));
  switch (V_VT(value)) {
    case VT_EMPTY:
      return platform::Empty{};
    case VT_NULL:
      return platform::Null{};
    case VT_I2:
      return static_cast<int16_t>(V_I2(value));
    case VT_I4:
      return static_cast<int32_t>(V_I4(value));
    case VT_I8:
      return static_cast<int64_t>(V_I8(value));
    case VT_R4:
      return static_cast<double>(V_R4(value));
    case VT_R8:
      return V_R8(value);
    case VT_BOOL:
      return V_BOOL(value) != VARIANT_FALSE;
    case VT_BSTR:
      return BstrToUtf8(V_BSTR(value));
    case VT_DATE: {
      SYSTEMTIME time{};
      if (!::VariantTimeToSystemTime(V_DATE(value), &time)) {
        throw platform::RuntimeError::FromCatalogue(platform::kOverflow);
      }
      return platform::Date{time.wYear, time.wMonth,  time.wDay,
                            time.wHour, time.wMinute, time.wSecond};
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return platform::ObjectRef{};
    default: {
      VARIANT text;
      ::VariantInit(&text);
      if (FAILED(::VariantChangeType(&text, const_cast<VARIANT*>(value), 0,
                                     VT_BSTR))) {
        throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
      }
      std::string utf8 = BstrToUtf8(V_BSTR(&text));
      ::VariantClear(&text);
      return utf8;
    }
  }
}

class CommandFacet : public FacetBase<::ICommand> {
 public:
  CommandFacet(IUnknown* outer, ITypeInfo* info,
               host::ComPtr<library::ICommand> command)
      : FacetBase(outer, info), c_(std::move(command)) {}

  HRESULT STDMETHODCALLTYPE get_Bitmap(LONG* v) override {
    return LongOut(v, [&] { return c_->Bitmap(); });
  }
  HRESULT STDMETHODCALLTYPE get_Caption(BSTR* v) override {
    return TextOut(v, [&] { return c_->Caption(); });
  }
  HRESULT STDMETHODCALLTYPE get_Category(BSTR* v) override {
    return TextOut(v, [&] { return c_->Category(); });
  }
  HRESULT STDMETHODCALLTYPE get_Checked(VARIANT_BOOL* v) override {
    return BoolOut(v, [&] { return c_->Checked(); });
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* v) override {
    return BoolOut(v, [&] { return c_->Enabled(); });
  }
  HRESULT STDMETHODCALLTYPE get_HelpContextID(LONG* v) override {
    return LongOut(v, [&] { return c_->HelpContextID(); });
  }
  HRESULT STDMETHODCALLTYPE get_HelpFile(BSTR* v) override {
    return TextOut(v, [&] { return c_->HelpFile(); });
  }
  HRESULT STDMETHODCALLTYPE get_Message(BSTR* v) override {
    return TextOut(v, [&] { return c_->Message(); });
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override {
    return TextOut(v, [&] { return c_->Name(); });
  }
  HRESULT STDMETHODCALLTYPE get_Tooltip(BSTR* v) override {
    return TextOut(v, [&] { return c_->Tooltip(); });
  }
  HRESULT STDMETHODCALLTYPE OnCreate(IDispatch* hook) override {
    return Guarded([&] { c_->OnCreate(HostApplicationOf(hook)); });
  }
  HRESULT STDMETHODCALLTYPE OnClick() override {
    return Guarded([&] { c_->OnClick(); });
  }

 private:
  host::ComPtr<library::ICommand> c_;
};

class ToolFacet : public FacetBase<::ITool> {
 public:
  ToolFacet(IUnknown* outer, ITypeInfo* info, host::ComPtr<library::ITool> tool)
      : FacetBase(outer, info), t_(std::move(tool)) {}

  HRESULT STDMETHODCALLTYPE get_Cursor(LONG* v) override {
    return LongOut(v, [&] { return t_->Cursor(); });
  }
  HRESULT STDMETHODCALLTYPE Deactivate(VARIANT_BOOL* v) override {
    return BoolOut(v, [&] { return t_->Deactivate(); });
  }
  HRESULT STDMETHODCALLTYPE OnContextMenu(LONG x, LONG y,
                                          VARIANT_BOOL* v) override {
    return BoolOut(v, [&] { return t_->OnContextMenu(x, y); });
  }
  HRESULT STDMETHODCALLTYPE OnDblClick() override {
    return Guarded([&] { t_->OnDblClick(); });
  }
  HRESULT STDMETHODCALLTYPE OnKeyDown(LONG key, LONG shift) override {
    return Guarded([&] { t_->OnKeyDown(key, shift); });
  }
  HRESULT STDMETHODCALLTYPE OnKeyUp(LONG key, LONG shift) override {
    return Guarded([&] { t_->OnKeyUp(key, shift); });
  }
  HRESULT STDMETHODCALLTYPE OnMouseDown(LONG button, LONG shift, LONG x,
                                        LONG y) override {
    return Guarded([&] { t_->OnMouseDown(button, shift, x, y); });
  }
  HRESULT STDMETHODCALLTYPE OnMouseMove(LONG button, LONG shift, LONG x,
                                        LONG y) override {
    return Guarded([&] { t_->OnMouseMove(button, shift, x, y); });
  }
  HRESULT STDMETHODCALLTYPE OnMouseUp(LONG button, LONG shift, LONG x,
                                      LONG y) override {
    return Guarded([&] { t_->OnMouseUp(button, shift, x, y); });
  }
  HRESULT STDMETHODCALLTYPE Refresh(LONG device_context) override {
    return Guarded([&] { t_->Refresh(device_context); });
  }

 private:
  host::ComPtr<library::ITool> t_;
};

class ExtensionFacet : public FacetBase<::IExtension> {
 public:
  ExtensionFacet(IUnknown* outer, ITypeInfo* info,
                 host::ComPtr<library::IExtension> extension)
      : FacetBase(outer, info), e_(std::move(extension)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override {
    return TextOut(v, [&] { return e_->Name(); });
  }
  HRESULT STDMETHODCALLTYPE Startup(VARIANT* data) override {
    return Guarded([&] { e_->Startup(ValueOf(data)); });
  }
  HRESULT STDMETHODCALLTYPE Shutdown() override {
    return Guarded([&] { e_->Shutdown(); });
  }

 private:
  host::ComPtr<library::IExtension> e_;
};

class ExtensionConfigFacet : public FacetBase<::IExtensionConfig> {
 public:
  ExtensionConfigFacet(IUnknown* outer, ITypeInfo* info,
                       host::ComPtr<library::IExtensionConfig> config)
      : FacetBase(outer, info), c_(std::move(config)) {}

  HRESULT STDMETHODCALLTYPE get_ProductName(BSTR* v) override {
    return TextOut(v, [&] { return c_->ProductName(); });
  }
  HRESULT STDMETHODCALLTYPE get_Description(BSTR* v) override {
    return TextOut(v, [&] { return c_->Description(); });
  }
  HRESULT STDMETHODCALLTYPE get_State(LONG* v) override {
    return LongOut(v, [&] { return c_->State(); });
  }
  HRESULT STDMETHODCALLTYPE put_State(LONG state) override {
    return Guarded([&] { c_->SetState(state); });
  }

 private:
  host::ComPtr<library::IExtensionConfig> c_;
};

// The toolbar's and the menu's definitions have the same members.
template <class ComBar, class LibraryBar>
class BarFacet : public FacetBase<ComBar> {
 public:
  BarFacet(IUnknown* outer, ITypeInfo* info, host::ComPtr<LibraryBar> bar)
      : FacetBase<ComBar>(outer, info), b_(std::move(bar)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override {
    return TextOut(v, [&] { return b_->Name(); });
  }
  HRESULT STDMETHODCALLTYPE get_Caption(BSTR* v) override {
    return TextOut(v, [&] { return b_->Caption(); });
  }
  HRESULT STDMETHODCALLTYPE get_ItemCount(LONG* v) override {
    return LongOut(v, [&] { return b_->ItemCount(); });
  }
  HRESULT STDMETHODCALLTYPE GetItemInfo(LONG pos, ::IItemDef* def) override {
    return Guarded([&] {
      if (def == nullptr) {
        throw platform::RuntimeError(
            91, {}, "Object variable or With block variable not set");
      }
      ComItemDef item_def(def);
      b_->GetItemInfo(pos, item_def);
    });
  }

 private:
  host::ComPtr<LibraryBar> b_;
};

class EnumFeatureFacet : public FacetBase<::IEnumFeature> {
 public:
  EnumFeatureFacet(IUnknown* outer, ITypeInfo* info,
                   host::ComPtr<library::IEnumFeature> enumerator)
      : FacetBase(outer, info), e_(std::move(enumerator)) {}

  HRESULT STDMETHODCALLTYPE Next(IDispatch** feature) override {
    if (feature == nullptr) return E_POINTER;
    *feature = nullptr;
    return Guarded([&] {
      const std::shared_ptr<host::IFeature> next = e_->Next();
      if (!next) return;
      // A feature goes back as the host object it came from.
      auto* given = dynamic_cast<DispatchObject*>(next.get());
      if (given == nullptr) {
        throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
      }
      given->dispatch()->AddRef();
      *feature = given->dispatch();
    });
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    return Guarded([&] { e_->Reset(); });
  }

 private:
  host::ComPtr<library::IEnumFeature> e_;
};

class EnumFeatureClassFacet : public FacetBase<::_clsEnumFeatureClass> {
 public:
  EnumFeatureClassFacet(IUnknown* outer, ITypeInfo* info,
                        host::ComPtr<library::IClsEnumFeatureClass> own)
      : FacetBase(outer, info), o_(std::move(own)) {}

  HRESULT STDMETHODCALLTYPE Create(IDispatch* selection_set) override {
    return Guarded([&] {
      o_->Create(
          host::QueryHost<host::ISelectionSet>(HostObjectOf(selection_set)));
    });
  }

 private:
  host::ComPtr<library::IClsEnumFeatureClass> o_;
};

class MorvaneHotlinkFacet : public FacetBase<::_clsExtMorvaneHotlink> {
 public:
  MorvaneHotlinkFacet(IUnknown* outer, ITypeInfo* info,
                      host::ComPtr<library::IClsExtMorvaneHotlink> own)
      : FacetBase(outer, info), o_(std::move(own)) {}

  HRESULT STDMETHODCALLTYPE MorvaneHotlink(IDispatch* feature) override {
    return Guarded([&] {
      o_->MorvaneHotlink(
          host::TryQueryHost<host::IFeature>(HostObjectOf(feature)));
    });
  }

 private:
  host::ComPtr<library::IClsExtMorvaneHotlink> o_;
};

// An interface without members of its own.
template <class ComInterface>
class EmptyFacet : public FacetBase<ComInterface> {
 public:
  EmptyFacet(IUnknown* outer, ITypeInfo* info, host::ComPtr<host::IUnknown>)
      : FacetBase<ComInterface>(outer, info) {}
};

template <class FacetType, class ComInterface, class LibraryInterface>
void AddFacet(IUnknown* outer, host::IUnknown& object, REFIID iid,
              std::vector<ServerObject::Facet>* facets) {
  auto shared = host::ComPtr<host::IUnknown>::Share(&object);
  host::ComPtr<LibraryInterface> library_interface =
      host::QueryInterface<LibraryInterface>(shared);
  if (!library_interface) return;
  ITypeInfo* info = TypeInfoOf(iid);
  ITypeInfo* facet_info = info;
  if (facet_info != nullptr) facet_info->AddRef();  // one for the facet
  auto facet = std::make_shared<FacetType>(outer, facet_info,
                                           std::move(library_interface));
  ServerObject::Facet entry{iid, static_cast<ComInterface*>(facet.get()), info,
                            facet};
  facets->push_back(std::move(entry));
}

}  // namespace

std::vector<ServerObject::Facet> MakeFacets(IUnknown* outer,
                                            host::IUnknown& object) {
  std::vector<ServerObject::Facet> facets;
  // The class's own interface first: it is the default one.
  AddFacet<EmptyFacet<::_clsMorvaneExt>, ::_clsMorvaneExt,
           library::IClsMorvaneExt>(outer, object, IID__clsMorvaneExt, &facets);
  AddFacet<EmptyFacet<::_clsExtToolBar>, ::_clsExtToolBar,
           library::IClsExtToolBar>(outer, object, IID__clsExtToolBar, &facets);
  AddFacet<EmptyFacet<::_clsExtMenuBar>, ::_clsExtMenuBar,
           library::IClsExtMenuBar>(outer, object, IID__clsExtMenuBar, &facets);
  AddFacet<EmptyFacet<::_clsExtSelectByLine>, ::_clsExtSelectByLine,
           library::IClsExtSelectByLine>(outer, object, IID__clsExtSelectByLine,
                                         &facets);
  AddFacet<EmptyFacet<::_clsExtInsertSelection>, ::_clsExtInsertSelection,
           library::IClsExtInsertSelection>(
      outer, object, IID__clsExtInsertSelection, &facets);
  AddFacet<EnumFeatureClassFacet, ::_clsEnumFeatureClass,
           library::IClsEnumFeatureClass>(outer, object,
                                          IID__clsEnumFeatureClass, &facets);
  AddFacet<MorvaneHotlinkFacet, ::_clsExtMorvaneHotlink,
           library::IClsExtMorvaneHotlink>(outer, object,
                                           IID__clsExtMorvaneHotlink, &facets);
  // Then the interfaces it implements for the host.
  AddFacet<CommandFacet, ::ICommand, library::ICommand>(outer, object,
                                                        IID_ICommand, &facets);
  AddFacet<ToolFacet, ::ITool, library::ITool>(outer, object, IID_ITool,
                                               &facets);
  AddFacet<ExtensionFacet, ::IExtension, library::IExtension>(
      outer, object, IID_IExtension, &facets);
  AddFacet<ExtensionConfigFacet, ::IExtensionConfig, library::IExtensionConfig>(
      outer, object, IID_IExtensionConfig, &facets);
  AddFacet<BarFacet<::IToolBarDef, library::IToolBarDef>, ::IToolBarDef,
           library::IToolBarDef>(outer, object, IID_IToolBarDef, &facets);
  AddFacet<BarFacet<::IMenuDef, library::IMenuDef>, ::IMenuDef,
           library::IMenuDef>(outer, object, IID_IMenuDef, &facets);
  AddFacet<EmptyFacet<::IRootLevelMenu>, ::IRootLevelMenu,
           library::IRootLevelMenu>(outer, object, IID_IRootLevelMenu, &facets);
  AddFacet<EnumFeatureFacet, ::IEnumFeature, library::IEnumFeature>(
      outer, object, IID_IEnumFeature, &facets);
  return facets;
}

}  // namespace quarvik::library::com
