// SPDX-License-Identifier: MIT
#include "library/com/server_object.h"

#include <new>

#include "host/dialog.h"
#include "library/com/facets.h"

namespace quarvik::library::com {

// Takes over the caller's reference to the library object. Create checks for an empty one first,
// because the body dereferences it to build the facets.
ServerObject::ServerObject(host::ComPtr<host::IUnknown> object, REFCLSID clsid)
    : clsid_(clsid), object_(std::move(object)) {
  // Held for the object's whole life and undone as the destructor's last step, so the server's
  // lock covers the teardown too.
  LockServer(true);
  facets_ = MakeFacets(*this, *object_);
}

ServerObject::~ServerObject() {
  // The window goes before the dialog object it shows.
  window_.reset();
  for (Facet& facet : facets_) {
    if (facet.type_info != nullptr) facet.type_info->Release();
  }
  // The facets were built over the library object, so they go before the reference to it is
  // dropped.
  facets_.clear();
  object_.Reset();
  LockServer(false);
}

HRESULT ServerObject::Create(host::ComPtr<host::IUnknown> object,
                             REFCLSID clsid, REFIID iid, void** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  if (!object) return E_UNEXPECTED;
  ServerObject* created = nullptr;
  try {
    created = new ServerObject(std::move(object), clsid);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The new object starts with one reference. On success QueryInterface makes it two and the
  // Release below leaves one for the caller; on E_NOINTERFACE the same Release takes it from one
  // to zero and deletes the object.
  const HRESULT hr = created->QueryInterface(iid, result);
  created->Release();  // the caller's reference is QueryInterface's
  return hr;
}

HRESULT ServerObject::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Both identifiers get the same pointer, as COM requires a single IUnknown address for an
  // object's identity.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
  } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
    *out = static_cast<ISupportErrorInfo*>(this);
  } else if (IsEqualIID(iid, IID_IProvideClassInfo)) {
    *out = static_cast<IProvideClassInfo*>(this);
  } else if (IsEqualIID(iid, IID_IQuarvikLibraryObject)) {
    *out = static_cast<IQuarvikLibraryObject*>(this);
  } else {
    // A facet's pointer is handed out as it is, but the reference is counted on this object, which
    // keeps all its facets alive.
    for (const Facet& facet : facets_) {
      if (IsEqualIID(iid, facet.iid)) {
        *out = facet.dispatch;
        break;
      }
    }
  }
  if (*out == nullptr) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG ServerObject::AddRef() { return ++references_; }

ULONG ServerObject::Release() {
  // The count is copied first, since no member may be read after the delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// The first facet is what late-bound callers see, so the order MakeFacets gives matters. Without
// type information there is no default, and the IDispatch methods fail.
const ServerObject::Facet* ServerObject::Default() const {
  if (facets_.empty() || facets_.front().type_info == nullptr) return nullptr;
  return &facets_.front();
}

HRESULT ServerObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = Default() != nullptr ? 1 : 0;
  return S_OK;
}

HRESULT ServerObject::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  const Facet* facet = Default();
  if (index != 0 || facet == nullptr) return DISP_E_BADINDEX;
  return facet->dispatch->GetTypeInfo(0, locale, info);
}

HRESULT ServerObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                    LCID locale, DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_POINTER;
  const Facet* facet = Default();
  if (facet == nullptr) return E_UNEXPECTED;
  // Names are resolved by the same facet that Invoke calls, so the identifiers agree.
  return facet->dispatch->GetIDsOfNames(iid, names, count, locale, ids);
}

HRESULT ServerObject::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, UINT* bad_argument) {
  const Facet* facet = Default();
  if (facet == nullptr) return E_UNEXPECTED;
  return facet->dispatch->Invoke(id, iid, locale, flags, params, result,
                                 exception, bad_argument);
}

HRESULT ServerObject::InterfaceSupportsErrorInfo(REFIID iid) {
  for (const Facet& facet : facets_) {
    if (IsEqualIID(iid, facet.iid)) return S_OK;
  }
  // S_FALSE also passes SUCCEEDED, so a caller must compare with S_OK.
  return IsEqualIID(iid, IID_IDispatch) ? S_OK : S_FALSE;
}

HRESULT ServerObject::GetClassInfo(ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = TypeInfoOf(clsid_);
  return *info != nullptr ? S_OK : TYPE_E_ELEMENTNOTFOUND;
}

void ServerObject::ShowDialogWindow() {
  auto command = host::QueryInterface<host::IDialogCommand>(object_);
  if (!command) return;
  host::DialogModel& dialog = command->Dialog();
  if (!dialog.Loaded()) return;  // the click did not load it
  // Made on first use and kept, so later calls show the same window again.
  if (!window_) window_ = std::make_unique<DialogWindow>(dialog);
  window_->Show();
}

}  // namespace quarvik::library::com
