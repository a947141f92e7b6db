#pragma once
// Callbacks are plain function objects held in fields. Where a callback must be harmless
// before its owner sets it, the field starts with the shared, stateless DoNothing.
#include <functional>

#include "platform/core/object.h"

namespace zl {

template <class... Args>
using Callback = std::function<void(Args...)>;

struct DoNothing {
  template <class... A>
  void operator()(A&&...) const {}
};
inline constexpr DoNothing kDoNothing{};

// A callback that calls `method` on `object` while the object lives, and does nothing after.
template <class T, class R, class... A>
auto BindWeak(T* object, R (T::*method)(A...)) {
  return [ref = Ref<T>(object), method](A... args) {
    if (T* o = ref.get()) (o->*method)(args...);
  };
}

}  // namespace zl
