// SPDX-License-Identifier: MIT
// The component model between the library and its host: reference-counted
// objects whose interfaces are asked for by identifier.
//
// Every public class of the library implements IUnknown once; each interface
// it offers derives virtually from IUnknown and names its identifier in
// kIid. ComPtr owns one reference.
#ifndef QUARVIK_HOST_COMPONENT_H_
#define QUARVIK_HOST_COMPONENT_H_

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quarvik::host {

class IUnknown {
 public:
  static constexpr std::string_view kIid = "IUnknown";
  // The object as the interface named `iid`, with one reference added for
  // the caller; nullptr when the object does not offer it.
  virtual void* QueryInterface(std::string_view iid) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// Owns one reference of a component object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already owns.
  static ComPtr Adopt(T* raw) {
    ComPtr p;
    p.ptr_ = raw;
    return p;
  }
  // Adds a reference of its own.
  static ComPtr Share(T* raw) {
    if (raw != nullptr) raw->AddRef();
    return Adopt(raw);
  }
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  // From a pointer to a class that derives from T (an object as one of the
  // interfaces it implements).
  template <class U>
  requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>)
      ComPtr(const ComPtr<U>& other)
      : ptr_(other.get()) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  void Reset() {
    if (T* p = std::exchange(ptr_, nullptr)) p->Release();
  }
  T* Detach() { return std::exchange(ptr_, nullptr); }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

// The object as interface `T`; empty when it does not offer it.
template <class T, class U>
ComPtr<T> QueryInterface(const ComPtr<U>& object) {
  if (!object) return nullptr;
  return ComPtr<T>::Adopt(static_cast<T*>(object->QueryInterface(T::kIid)));
}

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_COMPONENT_H_
