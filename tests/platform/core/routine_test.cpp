/*
 * Runs coroutines on a component and checks when they start, resume and stop. A routine appends to
 * a log at each step, so a test starts it, advances the engine by frames or seconds and compares
 * the log's contents and order. The same component also covers delayed and immediate calls of a
 * method by its registered name. An engine is created before any node in each test, and only its
 * frames move game time on.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/scene/fields.h"

using namespace zl;

namespace {
class TestRoutineOwner : public Component {
  ZL_COMPONENT(TestRoutineOwner)
 public:
  std::vector<std::string> own_log;
  std::vector<std::string>& log = own_log;  // tests may point it at a log that outlives us
  int fades = 0;
  // This initializer replaces the default one on log. With null, the log is the component's own
  // vector and dies with it.
  explicit TestRoutineOwner(std::vector<std::string>* outside = nullptr) : log(outside ? *outside : own_log) {}
  Routine Waits(float seconds) {
    log.push_back("begin");
    co_await WaitSeconds(seconds);
    log.push_back("after wait");
    co_await NextFrame();
    log.push_back("next frame");
  }
  Routine Inner() {
    log.push_back("inner");
    co_await WaitSeconds(1);
    log.push_back("inner done");
  }
  Routine Outer() {
    co_await Inner();
    log.push_back("outer done");
  }
  Routine Instant() {
    log.push_back("instant");
    co_return;
  }
  // Inner routines one after the other: one that ends at once, one that waits, one that
  // awaits another in turn.
  Routine Chain() {
    co_await Instant();
    log.push_back("after instant");
    co_await Inner();
    log.push_back("after inner");
    co_await Outer();
    log.push_back("chain done");
  }
  void Fade() { ++fades; }
};
ZL_REGISTER(TestRoutineOwner) { t.Method("Fade", &TestRoutineOwner::Fade); }
}  // namespace

TEST(Routine, RunsAtOnceUpToItsWaitAndResumesOnGameTime) {
  Engine engine;
  auto* c = Node::Create("A")->AddComponent<TestRoutineOwner>();
  c->StartRoutine(c->Waits(3));
  EXPECT_EQ(c->log, (std::vector<std::string>{"begin"}));
  engine.RunFor(2.9);
  // The loop below goes on in single frames to find the one in which the wait ends; its limit of 4
  // s turns a routine that never wakes into a failure instead of a hang.
  EXPECT_EQ(c->log.size(), 1u);
  while (c->log.size() == 1 && engine.time() < 4) engine.Frame(1.0f / 60);
  EXPECT_EQ(c->log.back(), "after wait");
  // The wake must fall in the first frame that reaches 3 s, so less than one frame past it; 1e-6
  // absorbs rounding in the summed frame times.
  EXPECT_GE(engine.time(), 3.0 - 1e-6);
  EXPECT_LT(engine.time(), 3.0 + 1.0 / 60);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(c->log.back(), "next frame");
}

TEST(Routine, WaitsFollowTheTimeScale) {
  Engine engine;
  engine.SetTimeScale(0.5f);
  auto* c = Node::Create("A")->AddComponent<TestRoutineOwner>();
  c->StartRoutine(c->Waits(1));
  for (int i = 0; i < 114; ++i) engine.Frame(1.0f / 60);  // 1.9 real seconds: 0.95 s of game time
  EXPECT_EQ(c->log.size(), 1u);
  // Six more frames make 120 in all: 2 real seconds, or 1 s of game time at half scale, which is
  // when the wait is due.
  for (int i = 0; i < 6; ++i) engine.Frame(1.0f / 60);
  ASSERT_GE(c->log.size(), 2u);
  EXPECT_EQ(c->log[1], "after wait");
}

TEST(Routine, AwaitedRoutineRunsInsideItsCaller) {
  Engine engine;
  auto* c = Node::Create("A")->AddComponent<TestRoutineOwner>();
  c->StartRoutine(c->Outer());
  EXPECT_EQ(c->log, (std::vector<std::string>{"inner"}));
  engine.RunFor(1.05);
  EXPECT_EQ(c->log, (std::vector<std::string>{"inner", "inner done", "outer done"}));
}

TEST(Routine, AwaitedRoutinesEndingAtOnceOrLaterOrNestedResumeTheirCallerInOrder) {
  Engine engine;
  auto* c = Node::Create("A")->AddComponent<TestRoutineOwner>();
  bool ended = false;
  // The lambda takes its pointers as parameters because a coroutine copies those into its own
  // frame. Captures would live in the temporary closure, which is gone after this statement while
  // the routine is still waiting.
  c->StartRoutine([](TestRoutineOwner* owner, bool* done) -> Routine {
    co_await owner->Chain();
    *done = true;
  }(c, &ended));
  EXPECT_EQ(c->log, (std::vector<std::string>{"instant", "after instant", "inner"}));
  engine.RunFor(1.05);
  // The first wait ends near 1 s, and in the same run Chain goes on into Outer, whose Inner starts
  // a new one-second wait. The second run, to 2.1 s, adds the last three entries: inner done,
  // outer done and chain done, nine in all.
  EXPECT_EQ(c->log,
            (std::vector<std::string>{"instant", "after instant", "inner", "inner done", "after inner", "inner"}));
  EXPECT_FALSE(ended);
  engine.RunFor(1.05);
  EXPECT_EQ(c->log.back(), "chain done");
  EXPECT_EQ(c->log.size(), 9u);
  EXPECT_TRUE(ended);
}

TEST(Routine, StopsWhenItsNodeIsHiddenOrDestroyed) {
  Engine engine;
  Node* n = Node::Create("A");
  auto* c = n->AddComponent<TestRoutineOwner>();
  c->StartRoutine(c->Waits(1));
  // Hiding the node ends the routine for good: showing it again at once, with no frame between,
  // does not bring the wait back.
  n->SetActive(false);
  n->SetActive(true);
  engine.RunFor(2);
  EXPECT_EQ(c->log, (std::vector<std::string>{"begin"}));

  // This log must outlive the component, since it is read after the node has been destroyed.
  std::vector<std::string> outside;
  Node* m = Node::Create("B");
  auto* d = m->AddComponent<TestRoutineOwner>(&outside);
  d->StartRoutine(d->Waits(1));
  Destroy(m);
  engine.RunFor(2);
  EXPECT_EQ(outside, (std::vector<std::string>{"begin"}));
}

TEST(Routine, DelayedCallByMethodName) {
  Engine engine;
  auto* c = Node::Create("A")->AddComponent<TestRoutineOwner>();
  c->Invoke("Fade", 2);
  // The two runs bracket the delay: nothing at 1.95 s, one call by 2.05 s.
  engine.RunFor(1.95);
  EXPECT_EQ(c->fades, 0);
  engine.RunFor(0.1);
  EXPECT_EQ(c->fades, 1);
  // A call by name runs at once, without a frame, and takes fades from 1 to 2; an unknown name
  // returns false and changes nothing.
  EXPECT_TRUE(c->CallMethod("Fade", MethodArg::None()));
  EXPECT_FALSE(c->CallMethod("NoSuchMethod", MethodArg::None()));
  EXPECT_EQ(c->fades, 2);
}
