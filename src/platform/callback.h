#pragma once
// Callbacks are plain function objects held in fields. Where a callback must be harmless
// before its owner sets it, the field starts with the shared, stateless DoNothing.
#include <functional>

namespace zl {

template <class... Args>
using Callback = std::function<void(Args...)>;

struct DoNothing {
  template <class... A>
  void operator()(A&&...) const {}
};
inline constexpr DoNothing kDoNothing{};

}  // namespace zl
