#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

using namespace zl;

namespace {

// Reads the node's matrix whenever it is told, as a listener must to hear every change.
struct MoveLog : TransformListener {
  std::vector<Node*> told;
  // When false, the matrix stays unread and later changes should go unannounced.
  bool read_back = true;
  void OnTransformChanged(Node* node) override {
    told.push_back(node);
    if (read_back) pending.push_back(node);
  }
  void ReadPending() {
    for (Node* n : pending) n->LocalToWorld();
    pending.clear();
  }
  std::vector<Node*> pending;
};

TEST(TransformListenerTest, HearsEveryChangeOfTheNodeAndItsParents) {
  Engine engine;
  Node* parent = Node::Create("Parent");
  Node* child = Node::Create("Child", parent);
  Node* other = Node::Create("Other");
  MoveLog log;
  child->AddTransformListener(&log);
  child->LocalToWorld();
  struct Case {
    const char* name;
    std::function<void()> change;
    size_t told;
  };
  const Case cases[] = {
      {"own position",
       [&] {
         child->SetLocalPosition({1, 0, 0});
       },
       1},
      {"parent position",
       [&] {
         parent->SetPosition({0, 2, 0});
       },
       1},
      {"parent rotation",
       [&] {
         parent->Rotate({0, 90, 0});
       },
       1},
      {"parent scale",
       [&] {
         parent->SetLocalScale({2, 2, 2});
       },
       1},
      {"new parent", [&] { child->SetParent(other); }, 1},
      {"another node",
       [&] {
         parent->SetPosition({5, 5, 5});
       },
       0},  // no longer its parent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.told.clear();
    c.change();
    log.ReadPending();
    EXPECT_EQ(log.told.size(), c.told);
    if (c.told) {
      EXPECT_EQ(log.told[0], child);
    }
  }
}

TEST(TransformListenerTest, TellsOncePerChangeUntilTheMatrixIsReadAndNothingOnceRemoved) {
  Engine engine;
  Node* n = Node::Create("N");
  MoveLog log;
  log.read_back = false;
  n->AddTransformListener(&log);
  n->LocalToWorld();
  n->SetPosition({1, 0, 0});
  n->SetLocalPosition({2, 0, 0});  // not read in between: the first notice stands
  EXPECT_EQ(log.told.size(), 1u);
  n->LocalToWorld();
  n->SetLocalPosition({3, 0, 0});
  EXPECT_EQ(log.told.size(), 2u);
  n->RemoveTransformListener(&log);
  n->LocalToWorld();
  n->SetLocalPosition({4, 0, 0});
  EXPECT_EQ(log.told.size(), 2u);
}

// Two listeners on one node (the physics world's and the renderer's) each hear every change
// they read after, whichever of them read the matrix; one that leaves takes only itself away.
TEST(TransformListenerTest, SeveralListenersOnOneNodeEachHearEveryChange) {
  Engine engine;
  Node* parent = Node::Create("Parent");
  Node* n = Node::Create("N", parent);
  MoveLog first, second, third;
  for (MoveLog* log : {&first, &second, &third}) n->AddTransformListener(log);
  n->LocalToWorld();
  parent->SetLocalPosition({1, 0, 0});
  first.ReadPending();  // only one of them reads: the node tells all three of the next change
  parent->SetLocalPosition({2, 0, 0});
  EXPECT_EQ(first.told.size(), 2u);
  EXPECT_EQ(second.told.size(), 2u);
  EXPECT_EQ(third.told.size(), 2u);
  n->RemoveTransformListener(&second);
  n->LocalToWorld();
  n->SetLocalPosition({0, 1, 0});
  EXPECT_EQ(first.told.size(), 3u);
  EXPECT_EQ(second.told.size(), 2u);
  EXPECT_EQ(third.told.size(), 3u);
}

}  // namespace
