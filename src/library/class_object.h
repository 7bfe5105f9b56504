// SPDX-License-Identifier: MIT
// What a host that loads the library does to make one of its objects: ask
// DllGetClassObject for the class's factory and the factory for an instance.
#ifndef QUARVIK_LIBRARY_CLASS_OBJECT_H_
#define QUARVIK_LIBRARY_CLASS_OBJECT_H_

#include <string>

#include "host/component.h"
#include "library/entry_points.h"
#include "library/interfaces.h"

namespace quarvik::library {

// A new object of the class `clsid` as IUnknown, made through
// `get_class_object` (the library's DllGetClassObject); null when the library
// has no such class.
inline host::ComPtr<host::IUnknown> CreateThroughClassObject(
    DllGetClassObjectFn get_class_object, const std::string& clsid) {
  void* raw = nullptr;
  const int32_t result = get_class_object(
      clsid.c_str(), std::string(IClassFactory::kIid).c_str(), &raw);
  if (result != kSOk || raw == nullptr) return nullptr;
  auto factory =
      host::ComPtr<IClassFactory>::Adopt(static_cast<IClassFactory*>(raw));
  return host::ComPtr<host::IUnknown>::Adopt(static_cast<host::IUnknown*>(
      factory->CreateInstance(host::IUnknown::kIid)));
}

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLASS_OBJECT_H_
