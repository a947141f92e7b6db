#pragma once
// Routines: C++20 coroutines that the engine resumes from its frame loop.
//
//   zl::Routine StageController::ChangeHole() {
//     callback_timeup_();
//     co_await zl::WaitSeconds(3);   // game time
//     ...
//   }
//   StartRoutine(ChangeHole());      // runs at once up to the first wait
//
// Waits: WaitSeconds (scaled game time), NextFrame, WaitUntil(predicate, polled once a
// frame), and another Routine (runs inside this one until it ends).
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/coroutine.h"

namespace zl {

// Resumes the routine that awaited one that has ended. Out of line on purpose: a resumption
// written inside the coroutine is turned into a tail call by the compiler.
void ResumeAwaitingRoutine(std::coroutine_handle<> caller);

class Routine {
 public:
  // A routine that awaits another runs it at once; when the inner one ends on that first run,
  // the outer goes on without suspending; when it ends later (resumed by the engine), it
  // resumes the outer. Plain resumption rather than a handle returned from await_suspend
  // (symmetric transfer), which the browser build's compiler can only make with wasm tail
  // calls that older phone browsers lack; routines nest only a few levels deep.
  struct promise_type {
    std::coroutine_handle<> continuation;  // the routine that awaits this one, if any
    bool first_run = false;                // running inside the awaiting routine's co_await
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        // The outer routine may destroy this one as it goes on: nothing of it is touched after.
        promise_type& p = h.promise();
        if (p.continuation && !p.first_run) ResumeAwaitingRoutine(p.continuation);
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  bool Done() const { return !h_ || h_.done(); }

  // Awaiting a routine runs it inside the caller.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  bool await_suspend(std::coroutine_handle<> caller) noexcept {
    promise_type& p = h_.promise();
    p.continuation = caller;
    p.first_run = true;
    h_.resume();
    p.first_run = false;
    return !h_.done();  // ended at once: the caller goes on
  }
  void await_resume() {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  Handle h_;
};

// Records what the suspended routine waits for; the engine resumes it when that holds.
void SuspendCurrentRoutine(std::coroutine_handle<> h, double until_game_time, std::function<bool()> until);

struct WaitSeconds {
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

}  // namespace zl
