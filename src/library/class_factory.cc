// SPDX-License-Identifier: MIT
#include "library/class_factory.h"

namespace quarvik::library {

void* ClassFactory::CreateInstance(std::string_view iid) {
  host::ComPtr<host::IUnknown> object = info_.create(library_);
  if (!object) return nullptr;
  // The caller's reference comes from QueryInterface; ours goes with
  // `object`, so a refused interface leaves no object alive.
  return object->QueryInterface(iid);
}

}  // namespace quarvik::library
