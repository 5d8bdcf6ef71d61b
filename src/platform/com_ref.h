// ComRef<T>: holds exactly one counted reference to a COM object, or none.
// Copying takes a further reference, moving transfers it, and destruction or
// Reset gives it back, so every stored pointer is counted by construction.
#ifndef VUROZIZI3R_PLATFORM_COM_REF_H_
#define VUROZIZI3R_PLATFORM_COM_REF_H_

#include <utility>

namespace quillon {
namespace av {

template <typename T>
class ComRef {
 public:
  ComRef() noexcept = default;
  ComRef(const ComRef& other) noexcept : pointer_(other.pointer_) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComRef(ComRef&& other) noexcept : pointer_(other.pointer_) {
    other.pointer_ = nullptr;
  }
  ~ComRef() { Reset(); }

  // Assigning a different object takes the new reference first and gives the
  // old one back after; assigning the same object changes no count.
  ComRef& operator=(const ComRef& other) noexcept {
    if (this == &other) return *this;
    if (pointer_ != other.pointer_) {
      T* old = pointer_;
      pointer_ = other.pointer_;
      if (pointer_ != nullptr) pointer_->AddRef();
      if (old != nullptr) old->Release();
    }
    return *this;
  }
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      T* old = pointer_;
      pointer_ = other.pointer_;
      other.pointer_ = nullptr;
      if (old != nullptr) old->Release();
    }
    return *this;
  }

  // Takes over a reference that the caller already holds (no AddRef).
  static ComRef Adopt(T* pointer) noexcept {
    ComRef ref;
    ref.pointer_ = pointer;
    return ref;
  }

  T* Get() const noexcept { return pointer_; }
  T* operator->() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }

  // The address of the held pointer, for a platform call that writes a new
  // reference into it. Only valid while empty.
  T** GetAddressOf() noexcept { return &pointer_; }

  // Releases the held reference and answers the emptied slot for an
  // out-parameter.
  T** ReleaseAndGetAddressOf() noexcept {
    Reset();
    return &pointer_;
  }

  void Reset() noexcept {
    if (pointer_ != nullptr) {
      T* old = pointer_;
      pointer_ = nullptr;
      old->Release();
    }
  }

 private:
  T* pointer_ = nullptr;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PLATFORM_COM_REF_H_
