#pragma once
// Base of nodes and components, and the weak references that read as null once their
// target is destroyed. Game code holds Ref<T> wherever it keeps a node or component.
#include <cstddef>
#include <memory>
#include <string>

namespace zl {

class Object {
 public:
  struct Handle {
    Object* ptr;
  };
  Object() = default;
  virtual ~Object() {
    if (handle_) handle_->ptr = nullptr;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Made with the first reference to the object: most nodes and components of a stage
  // (floor tiles, tufts) are never referred to, and a handle apiece would cost them 32 bytes.
  const std::shared_ptr<Handle>& handle() const {
    if (!handle_) handle_ = std::make_shared<Handle>(Handle{const_cast<Object*>(this)});
    return handle_;
  }
  // Destruction was asked for; the object disappears at the end of the frame.
  bool IsDestroyPending() const { return destroy_pending_; }

 private:
  friend class Engine;
  friend class Node;
  mutable std::shared_ptr<Handle> handle_;
  bool destroy_pending_ = false;
  bool dying_ = false;  // its tree is being destroyed: its hooks run, then its memory goes
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), h_(p ? static_cast<const Object*>(p)->handle() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  // Works on an incomplete T, so headers can hold references to classes they only declare.
  T* get() const { return h_ && h_->ptr ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() {
    h_.reset();
    ptr_ = nullptr;
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Object::Handle> h_;
};

}  // namespace zl
