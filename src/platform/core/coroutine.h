#pragma once
// The standard coroutine types. The browser build's standard library (libc++ 13) still keeps
// them under <experimental/coroutine>; its compiler finds them there too.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
