// SPDX-License-Identifier: MIT
// ComObject: the one implementation of IUnknown that every public class of
// the library derives from. It keeps the reference count, answers
// QueryInterface for IUnknown and for each interface listed, and deletes the
// object with its last reference. The library counts its live objects so
// that it can tell the host whether it may be unloaded.
//
//   class clsMorvaneExt : public ComObject<IExtension, IExtensionConfig> {...};
//   ComPtr<clsMorvaneExt> ext = MakeComObject<clsMorvaneExt>();
#ifndef QUARVIK_LIBRARY_COM_OBJECT_H_
#define QUARVIK_LIBRARY_COM_OBJECT_H_

#include <cstdint>
#include <string_view>
#include <utility>

#include "host/component.h"

namespace quarvik::library {

// Objects of the library's classes that are alive right now.
int32_t LiveObjectCount();

namespace internal {
void CountObject(int32_t delta);
}  // namespace internal

template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  void* QueryInterface(std::string_view iid) override {
    void* found = nullptr;
    if (iid == host::IUnknown::kIid) {
      found = static_cast<host::IUnknown*>(this);
    } else {
      // The first listed interface whose identifier matches.
      (void)((iid == Interfaces::kIid
                  ? (found = static_cast<Interfaces*>(this), true)
                  : false) ||
             ...);
    }
    if (found != nullptr) AddRef();
    return found;
  }

  uint32_t AddRef() override { return ++references_; }

  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() { internal::CountObject(1); }
  ~ComObject() override { internal::CountObject(-1); }

 private:
  uint32_t references_ = 0;
};

// A new object of class T with one reference, owned by the result.
template <class T, class... Args>
host::ComPtr<T> MakeComObject(Args&&... args) {
  return host::ComPtr<T>::Share(new T(std::forward<Args>(args)...));
}

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_COM_OBJECT_H_
