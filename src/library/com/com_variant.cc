// SPDX-License-Identifier: MIT
#include "library/com/com_variant.h"

#include <oleauto.h>

#include <new>
#include <utility>

#include "library/com/com_support.h"
#include "platform/error.h"

namespace quarvik::library::com {
namespace {

[[noreturn]] void RaiseTypeMismatch() {
  throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
}

// `value` changed to `type` without regard to the user's locale; a number
// that does not fit raises error 6, any other failure error 13.
ComVariant Changed(const ComVariant& value, VARTYPE type) {
  ComVariant out;
  const HRESULT hr = ::VariantChangeTypeEx(
      out.get(), const_cast<VARIANT*>(value.get()), LOCALE_INVARIANT, 0, type);
  if (hr == DISP_E_OVERFLOW) {
    throw platform::RuntimeError::FromCatalogue(platform::kOverflow);
  }
  if (FAILED(hr)) RaiseTypeMismatch();
  return out;
}

}  // namespace

ComVariant::ComVariant() { ::VariantInit(&v_); }
ComVariant::~ComVariant() { ::VariantClear(&v_); }
// The bits are taken over as they are, so the source has to become empty: otherwise both
// destructors would free the same string or release the same object.
ComVariant::ComVariant(ComVariant&& other) noexcept : v_(other.v_) {
  ::VariantInit(&other.v_);
}
ComVariant& ComVariant::operator=(ComVariant&& other) noexcept {
  // Moving a value onto itself would clear it before it is copied.
  if (this != &other) {
    ::VariantClear(&v_);
    v_ = other.v_;
    ::VariantInit(&other.v_);
  }
  return *this;
}

ComVariant ComVariant::Long(int32_t value) {
  ComVariant v;
  V_VT(&v.v_) = VT_I4;
  V_I4(&v.v_) = value;
  return v;
}

ComVariant ComVariant::Double(double value) {
  ComVariant v;
  V_VT(&v.v_) = VT_R8;
  V_R8(&v.v_) = value;
  return v;
}

ComVariant ComVariant::Bool(bool value) {
  ComVariant v;
  V_VT(&v.v_) = VT_BOOL;
  // Automation's true is -1, with all bits set, not 1.
  V_BOOL(&v.v_) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

ComVariant ComVariant::Text(std::string_view utf8) {
  ComVariant v;
  BSTR text = NewBstr(utf8);
  // Raised before v takes the pointer, because a null BSTR would pass for an empty text.
  if (text == nullptr) throw std::bad_alloc();
  V_VT(&v.v_) = VT_BSTR;
  V_BSTR(&v.v_) = text;
  return v;
}

ComVariant ComVariant::Object(IDispatch* object) {
  ComVariant v;
  // The destructor of v releases one reference, so v needs its own; the caller keeps the one it
  // had.
  if (object != nullptr) object->AddRef();
  V_VT(&v.v_) = VT_DISPATCH;
  V_DISPATCH(&v.v_) = object;
  return v;
}

int32_t ToLong(const ComVariant& value) {
  // A fraction is rounded, halves to the even number: 2.5 gives 2 and 3.5 gives 4.
  return V_I4(Changed(value, VT_I4).get());
}

double ToDouble(const ComVariant& value) {
  return V_R8(Changed(value, VT_R8).get());
}

bool ToBool(const ComVariant& value) {
  return V_BOOL(Changed(value, VT_BOOL).get()) != VARIANT_FALSE;
}

std::string ToText(const ComVariant& value) {
  // Checked first, because the conversion to text would report Null as a mere type mismatch.
  if (V_VT(value.get()) == VT_NULL) {
    throw platform::RuntimeError::FromCatalogue(platform::kInvalidUseOfNull);
  }
  return BstrToUtf8(V_BSTR(Changed(value, VT_BSTR).get()));
}

IDispatch* ToObject(const ComVariant& value) {
  const VARIANT* v = value.get();
  if (V_VT(v) == (VT_BYREF | VT_VARIANT)) {
    ComVariant direct;
    if (FAILED(::VariantCopyInd(direct.get(), const_cast<VARIANT*>(v)))) {
      RaiseTypeMismatch();
    }
    // The result outlives direct, since the QueryInterface call below took a reference for the
    // caller.
    return ToObject(direct);
  }
  IUnknown* unknown = nullptr;
  switch (V_VT(v)) {
    case VT_EMPTY:
    case VT_NULL:
      return nullptr;
    case VT_DISPATCH:
      unknown = V_DISPATCH(v);
      break;
    case VT_UNKNOWN:
      unknown = V_UNKNOWN(v);
      break;
    default:
      RaiseTypeMismatch();
  }
  if (unknown == nullptr) return nullptr;
  IDispatch* object = nullptr;
  // Asked even of a VT_DISPATCH value: the call also adds the reference that the caller has to
  // release.
  if (FAILED(unknown->QueryInterface(IID_IDispatch,
                                     reinterpret_cast<void**>(&object)))) {
    RaiseTypeMismatch();
  }
  return object;
}

platform::Variant ValueOf(const VARIANT* value) {
  if (value == nullptr) return platform::Empty{};
  if ((V_VT(value) & VT_BYREF) != 0) {
    ComVariant direct;
    if (FAILED(::VariantCopyInd(direct.get(), const_cast<VARIANT*>(value)))) {
      RaiseTypeMismatch();
    }
    // The copy no longer carries VT_BYREF, so the recursion goes one level deep.
    return ValueOf(direct.get());
  }
  switch (V_VT(value)) {
    case VT_EMPTY:
    case VT_ERROR:  // an argument left out
      return platform::Empty{};
    case VT_NULL:
      return platform::Null{};
    case VT_I1:
      return static_cast<int16_t>(V_I1(value));
    case VT_UI1:
      return static_cast<int16_t>(V_UI1(value));
    case VT_I2:
      return static_cast<int16_t>(V_I2(value));
    case VT_UI2:
      // Widened because the upper half of the unsigned range, such as 65535, does not fit int16_t.
      // VT_UI4 becomes 64 bits wide for the same reason.
      return static_cast<int32_t>(V_UI2(value));
    case VT_I4:
    case VT_INT:
      return static_cast<int32_t>(V_I4(value));
    case VT_UI4:
    case VT_UINT:
      return static_cast<int64_t>(V_UI4(value));
    case VT_I8:
      return static_cast<int64_t>(V_I8(value));
    case VT_R4:
      return static_cast<double>(V_R4(value));
    case VT_R8:
      return V_R8(value);
    case VT_CY:
    case VT_DECIMAL: {
      ComVariant in;
      if (FAILED(::VariantCopy(in.get(), const_cast<VARIANT*>(value)))) {
        RaiseTypeMismatch();
      }
      return ToDouble(in);
    }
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
      // The pointer is not carried over; the result tells only that an object was given.
      return platform::ObjectRef{};
    // A type without a case of its own becomes text: an unsigned 64-bit 42 arrives as "42".
    default: {
      ComVariant in;
      if (FAILED(::VariantCopy(in.get(), const_cast<VARIANT*>(value)))) {
        RaiseTypeMismatch();
      }
      return ToText(in);
    }
  }
}

}  // namespace quarvik::library::com
