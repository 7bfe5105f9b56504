// SPDX-License-Identifier: MIT
// Values across COM: a VARIANT owned and cleared (ComVariant), made from the
// library's values for a call into the host, and read back as the type a
// member's result must have. Conversions of text and numbers do not depend
// on the user's locale.
#ifndef QUARVIK_LIBRARY_COM_COM_VARIANT_H_
#define QUARVIK_LIBRARY_COM_COM_VARIANT_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace quarvik::library::com {

class ComVariant {
 public:
  ComVariant();
  ~ComVariant();
  ComVariant(ComVariant&& other) noexcept;
  ComVariant& operator=(ComVariant&& other) noexcept;
  ComVariant(const ComVariant&) = delete;
  ComVariant& operator=(const ComVariant&) = delete;

  static ComVariant Long(int32_t value);
  static ComVariant Double(double value);
  static ComVariant Bool(bool value);
  static ComVariant Text(std::string_view utf8);
  // VT_DISPATCH holding `object` (a reference of its own; nullptr is
  // Nothing).
  static ComVariant Object(IDispatch* object);

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }

 private:
  VARIANT v_;
};

// A member's result as the type the library wants; a value that cannot be
// that type raises error 13, a number out of its range error 6.
int32_t ToLong(const ComVariant& value);
double ToDouble(const ComVariant& value);
bool ToBool(const ComVariant& value);
std::string ToText(const ComVariant& value);
// The object a result holds (one reference for the caller, nullptr for
// Nothing, Empty or Null); anything else raises error 13.
IDispatch* ToObject(const ComVariant& value);

// A value given by COM as a value of the platform: each automation type as
// its own kind, an object as an object reference.
platform::Variant ValueOf(const VARIANT* value);

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_COM_VARIANT_H_
