// SPDX-License-Identifier: MIT
#include "library/com/host_bridge.h"

#include <dispex.h>
#include <oleauto.h>

#include <string>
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
  const auto bits = static_cast<uint32_t>(result);
  if ((bits & 0xFFFF0000u) == 0x800A0000u) {
    return static_cast<int32_t>(bits & 0xFFFF);
  }
  return static_cast<int32_t>(result);
}

// A VARIANT cleared when it goes.
class Variant {
 public:
  Variant() { ::VariantInit(&v_); }
  ~Variant() { ::VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

// Calls member `name` of `object` by late binding; `args` in their written
// order. A missing member raises 438, a failing one the host's error.
void CallByName(IDispatch* object, const wchar_t* name, WORD flags,
                std::vector<VARIANT> args, VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT found =
      object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(found)) {
    // Script objects may know their members by IDispatchEx only.
    Ref<IDispatchEx> extended;
    if (SUCCEEDED(object->QueryInterface(
            kIidDispatchEx, reinterpret_cast<void**>(extended.Out())))) {
      BSTR bstr = ::SysAllocString(name);
      found = extended->GetDispID(bstr, fdexNameCaseInsensitive, &id);
      ::SysFreeString(bstr);
    }
  }
  if (FAILED(found)) {
    throw platform::RuntimeError(
        438, std::string(kErrorSource),
        "Object doesn't support this property or method");
  }
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  DISPID named = DISPID_PROPERTYPUT;
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  UINT bad_argument = 0;
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags,
                                    &params, result, &exception, &bad_argument);
  if (FAILED(hr)) RaiseHostFailure(hr, &exception);
}

VARIANT LongArg(int32_t value) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

// The argument borrows `text`, which must outlive the call.
VARIANT TextArg(BSTR text) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = text;
  return v;
}

class BstrHolder {
 public:
  explicit BstrHolder(std::string_view utf8) : b_(NewBstr(utf8)) {}
  ~BstrHolder() { ::SysFreeString(b_); }
  BstrHolder(const BstrHolder&) = delete;
  BstrHolder& operator=(const BstrHolder&) = delete;
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

[[noreturn]] void RaiseNotSupported() {
  throw platform::RuntimeError(
      438, std::string(kErrorSource),
      "Object doesn't support this property or method");
}

class DispatchApplication : public host::IApplication, public DispatchObject {
 public:
  using DispatchObject::DispatchObject;

  std::shared_ptr<host::IHostObject> Document() const override {
    Variant result;
    CallByName(dispatch(), L"Document", DISPATCH_PROPERTYGET | DISPATCH_METHOD,
               {}, result.get());
    return ObjectOf(result.get());
  }

  void SetStatusMessage(int32_t pane, std::string_view text) override {
    BstrHolder bstr(text);
    Variant result;
    CallByName(dispatch(), L"SetStatusMessage", DISPATCH_METHOD,
               {LongArg(pane), TextArg(bstr.get())}, result.get());
  }

  std::string StatusMessage(int32_t pane) const override {
    Variant result;
    CallByName(dispatch(), L"StatusMessage",
               DISPATCH_PROPERTYGET | DISPATCH_METHOD, {LongArg(pane)},
               result.get());
    if (FAILED(::VariantChangeType(result.get(), result.get(), 0, VT_BSTR))) {
      throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
    }
    return BstrToUtf8(V_BSTR(result.get()));
  }

  std::shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override {
    RaiseNotSupported();
  }

  host::ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override {
    BstrHolder bstr(prog_id);
    Variant result;
    CallByName(dispatch(), L"FindExtensionByProgId", DISPATCH_METHOD,
               {TextArg(bstr.get())}, result.get());
    // Only an extension of this server can serve the commands.
    IUnknown* unknown = nullptr;
    if (V_VT(result.get()) == VT_DISPATCH) unknown = V_DISPATCH(result.get());
    if (V_VT(result.get()) == VT_UNKNOWN) unknown = V_UNKNOWN(result.get());
    if (unknown == nullptr) return nullptr;
    Ref<IQuarvikLibraryObject> own;
    if (FAILED(unknown->QueryInterface(IID_IQuarvikLibraryObject,
                                       reinterpret_cast<void**>(own.Out())))) {
      return nullptr;
    }
    return host::ComPtr<host::IUnknown>::Share(own->LibraryObject());
  }

  std::shared_ptr<host::IElement> NewPolygonElement() override {
    RaiseNotSupported();
  }
  std::shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override {
    RaiseNotSupported();
  }
  std::shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment()
      override {
    RaiseNotSupported();
  }

 private:
  static std::shared_ptr<host::IHostObject> ObjectOf(VARIANT* value) {
    if (V_VT(value) == VT_DISPATCH) return HostObjectOf(V_DISPATCH(value));
    if (V_VT(value) == VT_EMPTY || V_VT(value) == VT_NULL) return nullptr;
    throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
  }
};

}  // namespace

DispatchObject::DispatchObject(IDispatch* dispatch) {
  if (dispatch != nullptr) dispatch->AddRef();
  dispatch_ = Ref<IDispatch>(dispatch);
}

std::shared_ptr<host::IHostObject> HostObjectOf(IDispatch* object) {
  if (object == nullptr) return nullptr;
  return std::make_shared<DispatchHostObject>(object);
}

std::shared_ptr<host::IHostObject> HostApplicationOf(IDispatch* hook) {
  if (hook == nullptr) return nullptr;
  return std::make_shared<DispatchApplication>(hook);
}

void ComItemDef::SetId(std::string_view prog_id) {
  BstrHolder bstr(prog_id);
  const HRESULT hr = item_def_->put_ID(bstr.get());
  if (FAILED(hr)) RaiseHostFailure(hr);
}

void RaiseHostFailure(HRESULT result, const EXCEPINFO* exception) {
  std::string source;
  std::string description;
  HRESULT code = result;
  if (exception != nullptr && result == DISP_E_EXCEPTION) {
    if (exception->pfnDeferredFillIn != nullptr) {
      exception->pfnDeferredFillIn(const_cast<EXCEPINFO*>(exception));
    }
    source = BstrToUtf8(exception->bstrSource);
    description = BstrToUtf8(exception->bstrDescription);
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
    if (::GetErrorInfo(0, info.Out()) == S_OK && info) {
      BSTR text = nullptr;
      if (SUCCEEDED(info->GetSource(&text))) source = BstrToUtf8(text);
      ::SysFreeString(text);
      text = nullptr;
      if (SUCCEEDED(info->GetDescription(&text))) {
        description = BstrToUtf8(text);
      }
      ::SysFreeString(text);
    }
  }
  const int32_t number = ErrorNumberOf(code);
  if (description.empty()) {
    description =
        number > 0 ? platform::ErrorDescription(number) : "Automation error";
  }
  throw platform::RuntimeError(number, source, description);
}

}  // namespace quarvik::library::com
