// SPDX-License-Identifier: MIT
#include "library/com/server_object.h"

#include <new>

#include "library/com/facets.h"

namespace quarvik::library::com {
namespace {

// The server object's dispatch identifiers: the facet's index times this,
// plus the member's identifier in its interface (the default interface's
// members keep theirs).
constexpr DISPID kFacetStride = 1000;

}  // namespace

ServerObject::ServerObject(host::ComPtr<host::IUnknown> object)
    : object_(std::move(object)) {
  LockServer(true);
  facets_ = MakeFacets(static_cast<IDispatch*>(this), *object_);
}

ServerObject::~ServerObject() {
  for (Facet& facet : facets_) {
    if (facet.type_info != nullptr) facet.type_info->Release();
  }
  facets_.clear();
  object_.Reset();
  LockServer(false);
}

HRESULT ServerObject::Create(host::ComPtr<host::IUnknown> object, REFIID iid,
                             void** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  if (!object) return E_UNEXPECTED;
  ServerObject* created = nullptr;
  try {
    created = new ServerObject(std::move(object));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = created->QueryInterface(iid, result);
  created->Release();  // the caller's reference is QueryInterface's
  return hr;
}

HRESULT ServerObject::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
  } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
    *out = static_cast<ISupportErrorInfo*>(this);
  } else if (IsEqualIID(iid, IID_IQuarvikLibraryObject)) {
    *out = static_cast<IQuarvikLibraryObject*>(this);
  } else {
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
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT ServerObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = !facets_.empty() && facets_.front().type_info != nullptr ? 1 : 0;
  return S_OK;
}

HRESULT ServerObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0 || facets_.empty() || facets_.front().type_info == nullptr) {
    return DISP_E_BADINDEX;
  }
  // The default interface describes the object.
  facets_.front().type_info->AddRef();
  *info = facets_.front().type_info;
  return S_OK;
}

HRESULT ServerObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                    DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_POINTER;
  // The first facet that knows the member's name answers for all names.
  for (size_t index = 0; index < facets_.size(); ++index) {
    ITypeInfo* info = facets_[index].type_info;
    if (info == nullptr) continue;
    if (SUCCEEDED(info->GetIDsOfNames(names, count, ids))) {
      ids[0] += static_cast<DISPID>(index) * kFacetStride;
      return S_OK;
    }
  }
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT ServerObject::Invoke(DISPID id, REFIID, LCID, WORD flags,
                             DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, UINT* bad_argument) {
  if (id < 0) return DISP_E_MEMBERNOTFOUND;
  const auto index = static_cast<size_t>(id / kFacetStride);
  if (index >= facets_.size() || facets_[index].type_info == nullptr) {
    return DISP_E_MEMBERNOTFOUND;
  }
  ::SetErrorInfo(0, nullptr);
  const HRESULT hr = facets_[index].type_info->Invoke(
      facets_[index].dispatch, id % kFacetStride, flags, params, result,
      exception, bad_argument);
  if (FAILED(hr) && hr != DISP_E_EXCEPTION && exception != nullptr &&
      (static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x800A0000u) {
    // The member's own failure: hand its error object to the caller.
    Ref<IErrorInfo> info;
    if (::GetErrorInfo(0, info.Out()) == S_OK && info) {
      *exception = EXCEPINFO{};
      info->GetSource(&exception->bstrSource);
      info->GetDescription(&exception->bstrDescription);
      exception->scode = hr;
      return DISP_E_EXCEPTION;
    }
  }
  return hr;
}

HRESULT ServerObject::InterfaceSupportsErrorInfo(REFIID iid) {
  for (const Facet& facet : facets_) {
    if (IsEqualIID(iid, facet.iid)) return S_OK;
  }
  return IsEqualIID(iid, IID_IDispatch) ? S_OK : S_FALSE;
}

}  // namespace quarvik::library::com
