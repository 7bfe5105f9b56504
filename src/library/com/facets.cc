// SPDX-License-Identifier: MIT
#include "library/com/facets.h"

#include <oleauto.h>

#include <new>
#include <string>

#include "library/com/com_variant.h"
#include "library/com/host_bridge.h"
#include "library/interfaces.h"
#include "platform/error.h"
#include "platform/value.h"

namespace quarvik::library::com {
namespace {

// IUnknown of the server object, IDispatch of the facet's own interface.
// The layers of members below build on it; each takes the library's object
// and keeps the interface of it that it calls.
template <class Itf>
class FacetBase : public Itf {
 public:
  // Takes over the type_info reference it is given; the destructor releases it. Null is allowed:
  // GetIDsOfNames and Invoke then answer E_UNEXPECTED, while direct calls of the interface's
  // methods still work. The library's object goes unused here. The parameter is there so that each
  // layer can hand the same three arguments to its base, whichever base that is.
  FacetBase(ServerObject& owner, ITypeInfo* type_info, host::IUnknown&)
      : owner_(owner), outer_(owner.Outer()), type_info_(type_info) {}
  // Gives back the reference that AddFacet added for the facet. This runs when the last shared_ptr
  // to the facet goes, not from Release, which counts on the outer object.
  virtual ~FacetBase() {
    if (type_info_ != nullptr) type_info_->Release();
  }
  // A copy would hold type_info_ without a reference of its own, and the second destructor would
  // release it once too often.
  FacetBase(const FacetBase&) = delete;
  FacetBase& operator=(const FacetBase&) = delete;

  // COM wants one identity for the whole object, so the outer object answers for whichever facet
  // is asked. A client can then get from one facet to another.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return outer_->QueryInterface(iid, out);
  }
  // A facet has no count of its own: a client holding just an ICommand pointer holds a reference
  // on the outer object.
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

  // One type description or none; a count of 0 goes with GetTypeInfo refusing index 0 below.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = type_info_ != nullptr ? 1 : 0;
    return S_OK;
  }
  // The interface has a single type description, so index 0 is the one accepted. The output is
  // cleared before the index is checked, so a refused call leaves null and not an old pointer.
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID,
                                        ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0 || type_info_ == nullptr) return DISP_E_BADINDEX;
    // The caller releases what it gets, so it needs a reference apart from the facet's own.
    type_info_->AddRef();
    *info = type_info_;
    return S_OK;
  }
  // The type library maps the names to the identifiers that Invoke takes, so the two stay in step
  // without a table here.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count,
                                          LCID, DISPID* ids) override {
    if (type_info_ == nullptr) return E_UNEXPECTED;
    return type_info_->GetIDsOfNames(names, count, ids);
  }
  // A late-bound call ends in the same methods as a direct one: the type library looks up `id`,
  // converts the arguments and calls through the interface's method table. The error object of
  // this thread is cleared first, so that one left by an earlier call is not taken for this
  // call's.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception,
                                   UINT* bad_argument) override {
    if (type_info_ == nullptr) return E_UNEXPECTED;
    ::SetErrorInfo(0, nullptr);
    // The instance goes to ITypeInfo::Invoke as an untyped pointer, so it must be exactly the
    // `Itf` that the type description lays out; hence the cast before the conversion.
    const HRESULT hr =
        type_info_->Invoke(static_cast<Itf*>(this), id, flags, params, result,
                           exception, bad_argument);
    return AsDispatchResult(hr, exception);
  }

 protected:
  // For the layers above, which reach more of the server object than IUnknown, as OnClick does to
  // show a dialog.
  ServerObject& owner() { return owner_; }

 private:
  ServerObject& owner_;
  // Not counted: neither the constructor nor the destructor touches the reference count, so the
  // facet must not be used once the outer object is gone.
  IUnknown* outer_;
  // Counted, and null when there is no type description of the interface.
  ITypeInfo* type_info_;
};

// The library's object as interface `T`; empty when it does not offer it.
template <class T>
host::ComPtr<T> Query(host::IUnknown& object) {
  return host::QueryInterface<T>(host::ComPtr<host::IUnknown>::Share(&object));
}

// Runs `read` and hands its text out as a BSTR that the caller frees. The output is null before
// anything can fail, so a failing read leaves nothing to free.
template <class F>
HRESULT TextOut(BSTR* out, F&& read) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return Guarded([&] {
    const std::string text = read();
    BSTR bstr = NewBstr(text);
    // A null BSTR is a proper empty string in COM, so null means a lack of memory only when there
    // was text to convert.
    if (bstr == nullptr && !text.empty()) throw std::bad_alloc();
    *out = bstr;
  });
}

// For numbers and enumerations. The null check comes before the read, so the library's member does
// not run when there is nowhere to put its result. When the read throws, the output keeps its old
// value.
template <class F>
HRESULT LongOut(LONG* out, F&& read) {
  if (out == nullptr) return E_POINTER;
  return Guarded([&] { *out = static_cast<LONG>(read()); });
}

// VARIANT_TRUE is -1, not 1, so a C++ bool must be mapped and not cast: a script's `Not` on 1
// gives -2, which still counts as true.
template <class F>
HRESULT BoolOut(VARIANT_BOOL* out, F&& read) {
  if (out == nullptr) return E_POINTER;
  return Guarded([&] { *out = read() ? VARIANT_TRUE : VARIANT_FALSE; });
}

// ICommand's members.
template <class Base>
class CommandMembers : public Base {
 public:
  // The base is built first, then the library's interface is looked up. The members below call
  // through it without a test, so an object for which AddFacet makes a command facet must offer
  // the library's ICommand, also where the facet was chosen by a class interface.
  CommandMembers(ServerObject& owner, ITypeInfo* info, host::IUnknown& object)
      : Base(owner, info, object), c_(Query<library::ICommand>(object)) {}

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
  // The host's hook reaches the library wrapped as a host application; a null hook arrives as an
  // empty pointer.
  HRESULT STDMETHODCALLTYPE OnCreate(IDispatch* hook) override {
    return Guarded([&] { c_->OnCreate(HostApplicationOf(hook)); });
  }
  // The click comes first because it is what may open a dialog in the model. When it throws,
  // Guarded ends the call there and no window is shown.
  HRESULT STDMETHODCALLTYPE OnClick() override {
    return Guarded([&] {
      c_->OnClick();
      // A dialog command's dialog shows as a window of its own.
      this->owner().ShowDialogWindow();
    });
  }

 private:
  host::ComPtr<library::ICommand> c_;
};

// ITool's members.
template <class Base>
class ToolMembers : public Base {
 public:
  // Can be stacked on CommandMembers, as the hotlink tool does, since both take the same arguments
  // and override different members of the interface.
  ToolMembers(ServerObject& owner, ITypeInfo* info, host::IUnknown& object)
      : Base(owner, info, object), t_(Query<library::ITool>(object)) {}

  HRESULT STDMETHODCALLTYPE get_Cursor(LONG* v) override {
    return LongOut(v, [&] { return t_->Cursor(); });
  }
  // Deactivate acts as well as answers: with a null output it returns E_POINTER and the tool is
  // not asked at all.
  HRESULT STDMETHODCALLTYPE Deactivate(VARIANT_BOOL* v) override {
    return BoolOut(v, [&] { return t_->Deactivate(); });
  }
  // The same holds here: the context menu handler runs inside BoolOut, after the check of the
  // output pointer.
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
  // Button, shift state and position go on as the host gave them; a conversion to map units is not
  // made here.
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

// IExtension's members.
template <class Base>
class ExtensionMembers : public Base {
 public:
  ExtensionMembers(ServerObject& owner, ITypeInfo* info, host::IUnknown& object)
      : Base(owner, info, object), e_(Query<library::IExtension>(object)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override {
    return TextOut(v, [&] { return e_->Name(); });
  }
  // The host's start-up data is converted to the library's own value type before the extension
  // sees it.
  HRESULT STDMETHODCALLTYPE Startup(VARIANT* data) override {
    return Guarded([&] { e_->Startup(ValueOf(data)); });
  }
  HRESULT STDMETHODCALLTYPE Shutdown() override {
    return Guarded([&] { e_->Shutdown(); });
  }

 private:
  host::ComPtr<library::IExtension> e_;
};

// IExtensionConfig's members.
template <class Base>
class ExtensionConfigMembers : public Base {
 public:
  // Sits on top of ExtensionMembers in the class facet and directly on FacetBase in the plain
  // IExtensionConfig one.
  ExtensionConfigMembers(ServerObject& owner, ITypeInfo* info,
                         host::IUnknown& object)
      : Base(owner, info, object),
        c_(Query<library::IExtensionConfig>(object)) {}

  HRESULT STDMETHODCALLTYPE get_ProductName(BSTR* v) override {
    return TextOut(v, [&] { return c_->ProductName(); });
  }
  HRESULT STDMETHODCALLTYPE get_Description(BSTR* v) override {
    return TextOut(v, [&] { return c_->Description(); });
  }
  HRESULT STDMETHODCALLTYPE get_State(LONG* v) override {
    return LongOut(v, [&] { return c_->State(); });
  }
  // A property put for COM clients, a plain setter in the library; a state the library refuses by
  // throwing comes back as a failure.
  HRESULT STDMETHODCALLTYPE put_State(LONG state) override {
    return Guarded([&] { c_->SetState(state); });
  }

 private:
  host::ComPtr<library::IExtensionConfig> c_;
};

// The members of a toolbar's or a menu's definition (the same for both).
template <class Base, class LibraryBar>
class BarMembers : public Base {
 public:
  // `Base` decides which COM interface is implemented, `LibraryBar` which library interface is
  // called. Toolbar and menu have unrelated interfaces with the same members, so one template
  // serves both.
  BarMembers(ServerObject& owner, ITypeInfo* info, host::IUnknown& object)
      : Base(owner, info, object), b_(Query<LibraryBar>(object)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override {
    return TextOut(v, [&] { return b_->Name(); });
  }
  HRESULT STDMETHODCALLTYPE get_Caption(BSTR* v) override {
    return TextOut(v, [&] { return b_->Caption(); });
  }
  HRESULT STDMETHODCALLTYPE get_ItemCount(LONG* v) override {
    return LongOut(v, [&] { return b_->ItemCount(); });
  }
  // The library fills in the host's item through an adapter that lives for this call, so the
  // library must not keep it. A position out of range is left for the library to judge.
  HRESULT STDMETHODCALLTYPE GetItemInfo(LONG pos, ::IItemDef* def) override {
    return Guarded([&] {
      // Raised inside Guarded, so that a script gets the usual run-time error with its description
      // and not a bare E_POINTER.
      if (def == nullptr) {
        throw platform::RuntimeError::FromCatalogue(platform::kObjectNotSet);
      }
      ComItemDef item_def(def);
      b_->GetItemInfo(pos, item_def);
    });
  }

 private:
  host::ComPtr<LibraryBar> b_;
};

// IEnumFeature's members.
template <class Base>
class EnumFeatureMembers : public Base {
 public:
  EnumFeatureMembers(ServerObject& owner, ITypeInfo* info,
                     host::IUnknown& object)
      : Base(owner, info, object), e_(Query<library::IEnumFeature>(object)) {}

  // At the end of the selection the library's Next gives an empty pointer, which becomes a null
  // output with S_OK. Callers must therefore test the feature and not the result code.
  HRESULT STDMETHODCALLTYPE Next(IDispatch** feature) override {
    if (feature == nullptr) return E_POINTER;
    *feature = nullptr;
    // Detach passes the reference on to the caller. A feature that does not wrap a dispatch object
    // raises a type mismatch, and the output stays null.
    return Guarded([&] {
      // A feature goes back as the host object it came from.
      *feature = DispatchOf(e_->Next()).Detach();
    });
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    return Guarded([&] { e_->Reset(); });
  }

 private:
  host::ComPtr<library::IEnumFeature> e_;
};

// The enumerator's own member.
template <class Base>
class EnumFeatureClassMembers : public Base {
 public:
  EnumFeatureClassMembers(ServerObject& owner, ITypeInfo* info,
                          host::IUnknown& object)
      : Base(owner, info, object),
        o_(Query<library::IClsEnumFeatureClass>(object)) {}

  HRESULT STDMETHODCALLTYPE Create(IDispatch* selection_set) override {
    return Guarded([&] {
      // Nothing is left to Create to refuse; another object must be a
      // selection set.
      const auto set = SelectionSetOf(selection_set);
      // SelectionSetOf is empty for a null argument alone. An object without Count and Search
      // still gets a wrapper, a plain one, and it is QueryHost that then has to deal with it.
      o_->Create(set ? host::QueryHost<host::ISelectionSet>(set) : nullptr);
    });
  }

 private:
  host::ComPtr<library::IClsEnumFeatureClass> o_;
};

// The hotlink tool's own member.
template <class Base>
class MorvaneHotlinkMembers : public Base {
 public:
  MorvaneHotlinkMembers(ServerObject& owner, ITypeInfo* info,
                        host::IUnknown& object)
      : Base(owner, info, object),
        o_(Query<library::IClsExtMorvaneHotlink>(object)) {}

  HRESULT STDMETHODCALLTYPE MorvaneHotlink(IDispatch* feature) override {
    return Guarded([&] {
      // FeatureOf gives an empty pointer for null and a plain wrapper for an object without a
      // Shape member, so what arrives here need not be a feature.
      o_->MorvaneHotlink(
          host::TryQueryHost<host::IFeature>(FeatureOf(feature)));
    });
  }

 private:
  host::ComPtr<library::IClsExtMorvaneHotlink> o_;
};

// Adds the facet `FacetType` (interface `ComInterface`, identifier `iid`)
// when the library's object offers `LibraryInterface`.
template <class FacetType, class ComInterface, class LibraryInterface>
void AddFacet(ServerObject& owner, host::IUnknown& object, REFIID iid,
              std::vector<ServerObject::Facet>* facets) {
  // Without a facet the server object has no entry for this interface, so the test decides what a
  // client can be offered.
  if (!Query<LibraryInterface>(object)) return;
  ITypeInfo* info = TypeInfoOf(iid);
  ITypeInfo* facet_info = info;
  // The facet releases its reference in its destructor; `info` itself goes into the entry. Sharing
  // one reference between the two would release it twice.
  if (facet_info != nullptr) facet_info->AddRef();  // one for the facet
  auto facet = std::make_shared<FacetType>(owner, facet_info, object);
  // The cast fixes which interface pointer belongs to `iid` before the type is lost. The raw
  // pointer stays valid because the shared_ptr in the same entry keeps the facet alive.
  ServerObject::Facet entry{iid, static_cast<ComInterface*>(facet.get()), info,
                            facet};
  facets->push_back(std::move(entry));
}

// Used for the plain ICommand as well as for the command classes. A method that no layer
// implements would leave the facet abstract, and make_shared in AddFacet would not compile.
template <class Itf>
using Command = CommandMembers<FacetBase<Itf>>;
// Has the tool members alone; a tool's command members are reached through its ICommand facet.
template <class Itf>
using Tool = ToolMembers<FacetBase<Itf>>;

}  // namespace

// Tries each known interface in turn and keeps those the object offers; an object that offers none
// gets an empty list. The hotlink tool, for example, has its class facet first, then one for
// ICommand and one for ITool.
std::vector<ServerObject::Facet> MakeFacets(ServerObject& owner,
                                            host::IUnknown& object) {
  std::vector<ServerObject::Facet> facets;
  // The class's own interface first: it is the default one, with every
  // member of the class.
  AddFacet<ExtensionConfigMembers<ExtensionMembers<FacetBase<_clsMorvaneExt>>>,
           _clsMorvaneExt, library::IClsMorvaneExt>(
      owner, object, IID__clsMorvaneExt, &facets);
  // The class interface decides whether the facet is made, while the calls go through the
  // library's IToolBarDef, which holds the members.
  AddFacet<BarMembers<FacetBase<_clsExtToolBar>, library::IToolBarDef>,
           _clsExtToolBar, library::IClsExtToolBar>(
      owner, object, IID__clsExtToolBar, &facets);
  AddFacet<BarMembers<FacetBase<_clsExtMenuBar>, library::IMenuDef>,
           _clsExtMenuBar, library::IClsExtMenuBar>(
      owner, object, IID__clsExtMenuBar, &facets);
  AddFacet<Command<_clsExtSelectByLine>, _clsExtSelectByLine,
           library::IClsExtSelectByLine>(owner, object, IID__clsExtSelectByLine,
                                         &facets);
  AddFacet<Command<_clsExtInsertSelection>, _clsExtInsertSelection,
           library::IClsExtInsertSelection>(
      owner, object, IID__clsExtInsertSelection, &facets);
  // Create comes from the outer layer, Next and Reset from the inner one; together they fill the
  // class interface.
  AddFacet<EnumFeatureClassMembers<
               EnumFeatureMembers<FacetBase<_clsEnumFeatureClass>>>,
           _clsEnumFeatureClass, library::IClsEnumFeatureClass>(
      owner, object, IID__clsEnumFeatureClass, &facets);
  // Three layers on one interface: the tool's own member, the tool members and the command
  // members. Each keeps its own pointer to the same library object.
  AddFacet<MorvaneHotlinkMembers<
               ToolMembers<CommandMembers<FacetBase<_clsExtMorvaneHotlink>>>>,
           _clsExtMorvaneHotlink, library::IClsExtMorvaneHotlink>(
      owner, object, IID__clsExtMorvaneHotlink, &facets);
  // Then the interfaces it implements for the host.
  AddFacet<Command<::ICommand>, ::ICommand, library::ICommand>(
      owner, object, IID_ICommand, &facets);
  // A separate facet from the ICommand one above, though both call the same object.
  AddFacet<Tool<::ITool>, ::ITool, library::ITool>(owner, object, IID_ITool,
                                                   &facets);
  AddFacet<ExtensionMembers<FacetBase<::IExtension>>, ::IExtension,
           library::IExtension>(owner, object, IID_IExtension, &facets);
  AddFacet<ExtensionConfigMembers<FacetBase<::IExtensionConfig>>,
           ::IExtensionConfig, library::IExtensionConfig>(
      owner, object, IID_IExtensionConfig, &facets);
  AddFacet<BarMembers<FacetBase<::IToolBarDef>, library::IToolBarDef>,
           ::IToolBarDef, library::IToolBarDef>(owner, object, IID_IToolBarDef,
                                                &facets);
  AddFacet<BarMembers<FacetBase<::IMenuDef>, library::IMenuDef>, ::IMenuDef,
           library::IMenuDef>(owner, object, IID_IMenuDef, &facets);
  // This interface has no members beyond IDispatch, so the base is enough. Offering it is itself
  // the information for the host.
  AddFacet<FacetBase<::IRootLevelMenu>, ::IRootLevelMenu,
           library::IRootLevelMenu>(owner, object, IID_IRootLevelMenu, &facets);
  AddFacet<EnumFeatureMembers<FacetBase<::IEnumFeature>>, ::IEnumFeature,
           library::IEnumFeature>(owner, object, IID_IEnumFeature, &facets);
  return facets;
}

}  // namespace quarvik::library::com
