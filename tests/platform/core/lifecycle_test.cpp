/*
 * Checks when an Engine calls the hooks of components while nodes are created, hidden, paused and
 * destroyed, and also references, node lookup, transforms and game time. Small test components
 * append "label:hook" texts to the list that g_events points at. A test changes the nodes, runs
 * frames where starting or a deferred destruction needs them, and compares the list with the exact
 * order expected. Many tests clear the list first, so that only the step under test is left in it.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"

using namespace zl;

namespace {
// Borrowed from the running test, which must set it back to null before its list goes away. While
// it is null, hooks run but record nothing.
std::vector<std::string>* g_events = nullptr;

// Hooks that mark a change are written down in order; the ones that run every frame are only
// counted, which keeps the lists short enough to compare whole.
class TestRecorder : public Component {
  ZL_COMPONENT(TestRecorder)
 public:
  std::string label = "r";
  void Note(const char* what) {
    // The label is read at the time of the call. On an active node AddComponent runs the create
    // and enable hooks before it returns, so those are noted as "r" even if the test sets another
    // label right after.
    if (g_events) g_events->push_back(label + ":" + what);
  }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnStart() override { Note("start"); }
  void OnPhysicsStep() override { ++steps; }
  void OnUpdate() override { ++updates; }
  void OnLateUpdate() override { ++late_updates; }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnApplicationPause(bool paused) override {
    Note(paused ? "pause" : "play");
    // The field is cleared before the victim goes, so a second pause cannot reach for a component
    // that no longer exists.
    if (paused && victim) DestroyImmediate(std::exchange(victim, nullptr)->node());
  }
  TestRecorder* victim = nullptr;  // destroyed by this one's pause handler
  int steps = 0, updates = 0, late_updates = 0;
};

// Destroys a node at once from its own disable and destroy hooks, as a hook of a tree being
// destroyed may do to part of that tree (or to the tree itself).
class TestDestroyer : public Component {
  ZL_COMPONENT(TestDestroyer)
 public:
  Node* on_disable = nullptr;
  Node* on_destroy = nullptr;
  void OnDisable() override {
    // Cleared before the call, because destroying a node runs further hooks; the request is thus
    // made once even if this hook were entered again.
    if (on_disable) DestroyImmediate(std::exchange(on_disable, nullptr));
  }
  void OnDestroy() override {
    if (on_destroy) DestroyImmediate(std::exchange(on_destroy, nullptr));
  }
};
ZL_REGISTER(TestDestroyer) {}
ZL_REGISTER(TestRecorder) { t.Field("label", &TestRecorder::label); }

// Hides its own node the first time it is enabled, as a fade panel does.
class TestSelfHider : public Component {
  ZL_COMPONENT(TestSelfHider)
 public:
  void OnEnable() override {
    ++enables;
    // Counted before hiding, so only the first showing is undone and the next one lasts.
    if (enables == 1) node()->SetActive(false);
  }
  int enables = 0;
};
ZL_REGISTER(TestSelfHider) {}

// Frame hooks of their own: notes each call, in the order the engine makes them.
class TestUpdater : public Component {
  ZL_COMPONENT(TestUpdater)
 public:
  std::string label = "u";
  void OnUpdate() override {
    if (g_events) g_events->push_back(label + ":update");
  }
};
ZL_REGISTER(TestUpdater) {}

// Overrides only the after-frame hook and inherits the frame hook.
class TestLateUpdater : public TestUpdater {
  ZL_COMPONENT(TestLateUpdater)
 public:
  void OnLateUpdate() override {
    if (g_events) g_events->push_back(label + ":late");
  }
};
ZL_REGISTER(TestLateUpdater) {}

// The list is declared before the engine and so outlives it. TearDown runs before either is
// destroyed, so the hooks of nodes that are still alive when the engine ends go unrecorded.
struct LifecycleTest : ::testing::Test {
  std::vector<std::string> events;
  Engine engine;
  void SetUp() override { g_events = &events; }
  void TearDown() override { g_events = nullptr; }
};
}  // namespace

TEST_F(LifecycleTest, HooksRunInOrderAndStartWaitsForTheFrame) {
  Node* n = Node::Create("A");
  auto* r = n->AddComponent<TestRecorder>();
  EXPECT_EQ(events, (std::vector<std::string>{"r:create", "r:enable"}));
  // A frame of 0.02 s is exactly one physics step at fifty steps per second, hence one call of
  // each frame hook.
  engine.Frame(0.02f);
  EXPECT_EQ(events.back(), "r:start");
  EXPECT_EQ(r->steps, 1);
  EXPECT_EQ(r->updates, 1);
  EXPECT_EQ(r->late_updates, 1);
}

TEST_F(LifecycleTest, InactiveNodeDefersCreationUntilActivated) {
  Node* parent = Node::Create("P");
  parent->SetActive(false);
  Node* child = Node::Create("C", parent);
  // Under a hidden parent not even the create hook runs. The child's own switch stays on, so
  // showing the parent is enough to bring it to life.
  child->AddComponent<TestRecorder>();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"r:create", "r:enable"}));
  parent->SetActive(false);
  EXPECT_EQ(events.back(), "r:disable");
  parent->SetActive(true);
  EXPECT_EQ(events.back(), "r:enable");  // created once only
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:create"), 1);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdates) {
  Node* n = Node::Create("A");
  auto* r = n->AddComponent<TestRecorder>();
  r->SetEnabled(false);
  engine.Frame(0.02f);
  EXPECT_EQ(r->updates, 0);
  // The start hook waits as well: it belongs to the first frame in which the component is enabled.
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:start"), 0);
  r->SetEnabled(true);
  engine.Frame(0.02f);
  EXPECT_EQ(r->updates, 1);
}

TEST_F(LifecycleTest, FrameHooksAreTheOnesATypeOverrides) {
  // FrameHooks gives one bit for each frame hook that a type overrides, and one more for the start
  // hook. TestSelfHider overrides only OnEnable, which has no bit, so it gives 0. TestLateUpdater
  // gives two bits, since an override inherited from TestUpdater counts like its own.
  constexpr unsigned kStep = 1u << kHookPhysicsStep, kUpdate = 1u << kHookUpdate, kLate = 1u << kHookLateUpdate;
  Node* n = Node::Create("A");
  struct Case {
    Component* component;
    unsigned hooks;
  } cases[] = {
      {n->AddComponent<TestRecorder>(), kStep | kUpdate | kLate | kStartHookBit},
      {n->AddComponent<TestSelfHider>(), 0},
      {n->AddComponent<TestUpdater>(), kUpdate},
      {n->AddComponent<TestLateUpdater>(), kUpdate | kLate},
  };
  for (const Case& c : cases) EXPECT_EQ(c.component->FrameHooks(), c.hooks) << c.component->Type().name;
}

TEST_F(LifecycleTest, FrameHooksRunInOrderOfCreationAndStopWithDestruction) {
  auto add = [](const char* label, bool late) {
    TestUpdater* u =
        late ? Node::Create(label)->AddComponent<TestLateUpdater>() : Node::Create(label)->AddComponent<TestUpdater>();
    u->label = label;
    return u;
  };
  TestUpdater* a = add("a", false);
  add("b", true);
  Node::Create("quiet")->AddComponent<TestSelfHider>();
  add("c", false);
  engine.Frame(0.02f);
  // The late hooks form a second pass over all components: b's comes after c's update, although b
  // was created before c.
  EXPECT_EQ(events, (std::vector<std::string>{"a:update", "b:update", "c:update", "b:late"}));
  events.clear();
  Destroy(a->node());
  engine.Frame(0.02f);  // destroyed at the end of this frame
  // Whatever the frame of the destruction recorded is dropped, so the next list shows only who is
  // left.
  events.clear();
  add("d", true);
  engine.Frame(0.02f);
  // The newcomer joins at the end in both passes and does not take the place that a left.
  EXPECT_EQ(events, (std::vector<std::string>{"b:update", "c:update", "d:update", "b:late", "d:late"}));
}

TEST_F(LifecycleTest, DestroyHappensAtTheEndOfTheFrameAndReferencesTurnNull) {
  Node* n = Node::Create("A");
  Node* c = Node::Create("B", n);
  Ref<TestRecorder> ref = c->AddComponent<TestRecorder>();
  Ref<Node> node_ref = n;
  engine.Frame(0.02f);
  Destroy(n);
  EXPECT_TRUE(ref);  // still there until the frame ends
  engine.Frame(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(node_ref);
  // Only the parent was asked to go, yet the child's component gets its disable hook and then its
  // destroy hook.
  EXPECT_EQ(events[events.size() - 2], "r:disable");
  EXPECT_EQ(events.back(), "r:destroy");
  EXPECT_TRUE(engine.roots().empty());
}

// A tree's destruction runs every hook of the tree once, also when a hook destroys part of the
// tree, the tree itself or a node outside it on the way.
TEST_F(LifecycleTest, HooksThatDestroyTheirOwnTreeOnTheWayRunOnce) {
  Node* outside = Node::Create("Outside");
  outside->AddComponent<TestRecorder>()->label = "outside";
  Node* root = Node::Create("Root");
  auto* destroyer = root->AddComponent<TestDestroyer>();
  Node* a = Node::Create("A", root);
  a->AddComponent<TestRecorder>()->label = "a";
  Node* b = Node::Create("B", a);
  b->AddComponent<TestRecorder>()->label = "b";
  destroyer->on_disable = b;     // a grandchild, from the first hooks
  destroyer->on_destroy = root;  // the tree itself, from the last
  a->AddComponent<TestDestroyer>()->on_destroy = outside;
  engine.Frame(0.02f);
  events.clear();
  Ref<Node> gone = b;
  Destroy(root);
  engine.Frame(0.02f);
  // All of the tree's disable hooks come first, then its destroy hooks, parents before children.
  // The root's disable hook asks for b at once, but b already belongs to a tree on its way out, so
  // it keeps its turn after a. The node outside is not part of that tree, so it goes completely
  // within a's destroy hook, between a:destroy and b:destroy. The request to destroy the root
  // again adds nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"a:disable", "b:disable", "a:destroy", "outside:disable",
                                              "outside:destroy", "b:destroy"}));
  EXPECT_FALSE(gone);
  EXPECT_TRUE(engine.roots().empty());
}

TEST_F(LifecycleTest, ReferencesMadeAtAnyTimeTurnNullTogether) {
  Node* n = Node::Create("A");
  TestRecorder* component = n->AddComponent<TestRecorder>();
  Node* unreferenced = Node::Create("B");  // goes without anything ever referring to it
  engine.Frame(0.02f);
  Ref<Node> first = n;
  { Ref<Node> dropped = n; }  // a reference that is gone takes nothing with it
  Ref<Node> later = n;
  Ref<Node> copied = later;
  Ref<TestRecorder> to_component = component;
  Destroy(n);
  Destroy(unreferenced);
  // Between the request and the end of the frame the node is still whole, so a reference made now
  // works and turns null with the others.
  Ref<Node> after_the_ask = n;
  for (const Ref<Node>* r : {&first, &later, &copied, &after_the_ask}) EXPECT_EQ(r->get(), n);
  EXPECT_EQ(to_component.get(), component);
  engine.Frame(0.02f);
  // From here on n points at a destroyed node, so only the references may be asked.
  for (const Ref<Node>* r : {&first, &later, &copied, &after_the_ask}) EXPECT_FALSE(*r);
  EXPECT_FALSE(to_component);
  EXPECT_TRUE(engine.roots().empty());
}

TEST_F(LifecycleTest, DelayedDestroyCountsGameTime) {
  Ref<Node> n = Node::Create("Coin");
  Destroy(n.get(), 0.5f);
  // The two checks fall at 0.45 s and 0.55 s, on either side of the 0.5 s delay, so neither
  // depends on which frame reaches the exact moment.
  engine.RunFor(0.45);
  EXPECT_TRUE(n);
  engine.RunFor(0.1);
  EXPECT_FALSE(n);
}

TEST_F(LifecycleTest, ANodeHidingItselfWhileBeingShownStaysHidden) {
  Node* p = Node::Create("P");
  p->SetActive(false);
  Node* panel = Node::Create("Panel", p);
  auto* h = panel->AddComponent<TestSelfHider>();
  Node* inner = Node::Create("Inner", panel);
  inner->AddComponent<TestRecorder>();
  // Showing P enables the panel, whose own hook hides it again in the middle of the walk down the
  // tree. The walk has to notice this before it reaches the inner node, or that one would be
  // enabled under a hidden parent.
  p->SetActive(true);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(inner->activeInHierarchy());
  EXPECT_TRUE(events.empty());  // the child never became active
  panel->SetActive(true);
  EXPECT_EQ(h->enables, 2);
  EXPECT_TRUE(inner->activeInHierarchy());
}

TEST_F(LifecycleTest, FixedStepRunsFiftyTimesPerSecondOfGameTime) {
  Node* n = Node::Create("A");
  auto* r = n->AddComponent<TestRecorder>();
  engine.RunFor(1.0);
  EXPECT_EQ(r->steps, 50);
  EXPECT_EQ(engine.physicsStepCount(), 50);
  engine.SetTimeScale(0.5f);
  // Sixty frames at half speed make 0.5 s of game time, or 25 more steps: 50 + 25 = 75.
  for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 60);  // one real second at half speed
  EXPECT_EQ(r->steps, 75);
}

TEST_F(LifecycleTest, FindsChildrenByPathAndActiveNodesByName) {
  Node* root = Node::Create("Camera");
  Node* center = Node::Create("Center", root);
  Node* rot = Node::Create("Rot", center);
  Node* zoom = Node::Create("Zoom", rot);
  // The path starts below the node it is asked of, so "Camera" is not part of it. A step that
  // matches no child gives null.
  EXPECT_EQ(root->Find("Center/Rot/Zoom"), zoom);
  EXPECT_EQ(root->Find("Center/Nope"), nullptr);
  EXPECT_EQ(root->childCount(), 1);
  EXPECT_EQ(root->GetChild(0), center);
  EXPECT_EQ(root->GetChild(1), nullptr);
  EXPECT_EQ(FindActiveNode("Zoom"), zoom);
  center->SetActive(false);
  // Zoom's own switch is still on; a hidden node further up is enough to keep it from being found.
  EXPECT_EQ(FindActiveNode("Zoom"), nullptr);
  EXPECT_EQ(root->Find("Center/Rot/Zoom"), zoom);  // paths find hidden nodes too
  EXPECT_EQ(FindActiveNode("zoom"), nullptr);
}

TEST_F(LifecycleTest, WorldTransformsFollowTheParentChain) {
  Node* a = Node::Create("A");
  a->SetLocalPosition({1, 0, 0});
  a->SetLocalEulerAngles({0, 90, 0});
  a->SetLocalScale({2, 2, 2});
  Node* b = Node::Create("B", a);
  b->SetLocalPosition({0, 0, 1});
  Vec3 p = b->position();
  // The local point (0, 0, 1) is scaled to (0, 0, 2), turned by 90 degrees about y to (2, 0, 0)
  // and moved by the parent's (1, 0, 0), which gives x = 3.
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  b->SetPosition({0, 5, 0});
  EXPECT_NEAR(b->position().y, 5, 1e-5);
  // The parent's scale of 2 is divided out: 5 in the world is 2.5 in its space.
  EXPECT_NEAR(b->localPosition().y, 2.5f, 1e-5);
  a->SetLocalPosition({0, 0, 0});  // moving the parent moves the child
  // The child stood at x = 0 with its parent at x = 1; the parent's move by -1 carries it along.
  EXPECT_NEAR(b->position().x, -1, 1e-4);
  b->SetParent(nullptr);
  // Letting go of the parent keeps the place in the world, so the local values have to be worked
  // out anew.
  EXPECT_NEAR(b->position().x, -1, 1e-4);
  EXPECT_NEAR(b->position().y, 5, 1e-4);
  b->LookAt(b->position() + Vec3{0, 0, -3});
  EXPECT_NEAR(b->forward().z, -1, 1e-5);
}

TEST_F(LifecycleTest, RunningForGameTimeWhileTimeStandsStillReturnsAtOnce) {
  zl::LogCapture log;
  engine.SetTimeScale(0);
  engine.RunFor(1);
  // With a scale of 0 no frame adds game time, so waiting for a second of it would never end. No
  // frame is run at all, and the log says why.
  EXPECT_EQ(engine.frameCount(), 0);
  EXPECT_TRUE(log.Contains("time scale"));
}

TEST(EngineLifetime, AnEngineEndsCleanlyWhileANewerOneRuns) {
  auto older = std::make_unique<zl::Engine>();
  std::vector<std::string> events;
  g_events = &events;
  // Nodes are created in the engine that is current: this one in the older, "New" below in the
  // newer.
  zl::Node::Create("Old")->AddComponent<TestRecorder>()->label = "old";
  {
    zl::Engine newer;
    zl::Node::Create("New");
    older.reset();  // must not touch the newer engine's world
    EXPECT_EQ(&zl::Engine::Current(), &newer);
    ASSERT_EQ(newer.roots().size(), 1u);
  }
  // The list is local to this test, so the pointer must not outlive it.
  g_events = nullptr;
  EXPECT_EQ(events.back(), "old:destroy");
  EXPECT_EQ(zl::Engine::CurrentOrNull(), nullptr);
}

TEST_F(LifecycleTest, APauseReachesEveryEnabledComponentOfAnActiveNodeOnce) {
  Node* a = Node::Create("A");
  auto* ra = a->AddComponent<TestRecorder>();
  ra->label = "a";
  Node* hidden = Node::Create("H");
  hidden->AddComponent<TestRecorder>()->label = "hidden";
  hidden->SetActive(false);
  Node* child = Node::Create("C", a);
  auto* rc = child->AddComponent<TestRecorder>();
  rc->label = "child";
  auto* off = Node::Create("D", a)->AddComponent<TestRecorder>();
  off->label = "off";
  off->SetEnabled(false);
  engine.Frame(0.02f);
  events.clear();
  engine.NotifyApplicationPause(true);
  // The hidden node and the disabled component are passed over, and a parent hears of the pause
  // before its child.
  EXPECT_EQ(events, (std::vector<std::string>{"a:pause", "child:pause"}));
  events.clear();
  engine.NotifyApplicationPause(false);
  EXPECT_EQ(events, (std::vector<std::string>{"a:play", "child:play"}));
}

TEST_F(LifecycleTest, APauseHandlerMayDestroyAnotherComponentOnTheWay) {
  Node* a = Node::Create("A");
  auto* first = a->AddComponent<TestRecorder>();
  first->label = "first";
  auto* second = Node::Create("B")->AddComponent<TestRecorder>();
  second->label = "second";
  first->victim = second;
  engine.Frame(0.02f);
  events.clear();
  // The handler removes a component that the same notification has yet to reach, so the engine's
  // walk must cope with losing entries while it runs.
  engine.NotifyApplicationPause(true);
  // Gone before its turn: not told.
  EXPECT_EQ(events, (std::vector<std::string>{"first:pause", "second:disable", "second:destroy"}));
}
