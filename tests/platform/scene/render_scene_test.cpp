#include "platform/scene/render_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "platform/core/engine.h"

using namespace zl;

namespace {

struct RenderSceneTest : ::testing::Test {
  Engine engine;
  RenderScene& scene = RenderScene::Of(engine);

  MeshRenderer* Add(const char* mesh, Vec3 at, Node* parent = nullptr) {
    Node* n = Node::Create(mesh, parent);
    n->SetPosition(at);
    n->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive(mesh));
    return n->AddComponent<MeshRenderer>();
  }
  // Every copy stands where its renderer's node stands, inside its chunk's bounds, in the
  // batch of its mesh; returns how many there are.
  int CheckCopies() {
    int n = 0;
    for (const auto& b : scene.batches()) {
      if (!b) continue;
      for (const RenderScene::Chunk& c : b->chunks)
        for (size_t i = 0; i < c.size(); ++i, ++n) {
          const Node* node = c.owners[i]->node();
          const float* copy = &c.copies[i * RenderScene::kFloatsPerCopy];
          EXPECT_EQ((Vec3{copy[12], copy[13], copy[14]}), node->position()) << node->Path();
          EXPECT_EQ(b->mesh, node->GetComponent<MeshFilter>()->mesh()) << node->Path();
          const RenderScene::Sphere& s = c.spheres[i];
          for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE((&c.min.x)[axis], (&s.center.x)[axis] - s.radius + 1e-4f) << node->Path();
            EXPECT_GE((&c.max.x)[axis], (&s.center.x)[axis] + s.radius - 1e-4f) << node->Path();
          }
          EXPECT_LE(c.bottom, s.center.y - s.half_height + 1e-4f) << node->Path();
          EXPECT_GE(c.top, s.center.y + s.half_height - 1e-4f) << node->Path();
        }
    }
    EXPECT_EQ(n, scene.copies());
    return n;
  }
};

// A renderer takes part while it is enabled on an active node with a mesh, and leaves at once.
TEST_F(RenderSceneTest, RenderersJoinWhenEnabledAndLeaveAtOnce) {
  MeshRenderer* r = Add("box", {1, 0, 2});
  struct Case {
    const char* what;
    std::function<void()> change;
    int copies;
  } cases[] = {
      {"enabled", [] {}, 1},
      {"disabled", [&] { r->SetEnabled(false); }, 0},
      {"enabled again", [&] { r->SetEnabled(true); }, 1},
      {"node inactive", [&] { r->node()->SetActive(false); }, 0},
      {"node active", [&] { r->node()->SetActive(true); }, 1},
      {"mesh taken away", [&] { r->GetComponent<MeshFilter>()->SetMesh(nullptr); }, 0},
      {"mesh given back", [&] { r->GetComponent<MeshFilter>()->SetMesh(Mesh::Primitive("sphere")); }, 1},
      {"destroyed", [&] { DestroyImmediate(r->node()); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    scene.Sync();
    EXPECT_EQ(CheckCopies(), c.copies);
  }
}

// A copy is written when its renderer joins, moves (itself or a parent) or changes its look,
// and only then: a thousand that stand still cost no writes.
TEST_F(RenderSceneTest, OnlyWhatMovedOrChangedIsWrittenAgain) {
  Node* field = Node::Create("Field");
  for (int i = 0; i < 1000; ++i) Add("box", {static_cast<float>(i % 40), 0, static_cast<float>(i / 40)}, field);
  Node* cart = Node::Create("Cart");
  MeshRenderer* wheel = Add("cylinder", {0, 0, 0}, cart);
  scene.Sync();
  const int64_t joined = scene.copiesWritten();
  EXPECT_EQ(joined, 1001);
  struct Case {
    const char* what;
    std::function<void()> change;
    int64_t writes;
  } cases[] = {
      {"nothing", [] {}, 0},
      {"the cart moves",
       [&] {
         cart->SetPosition({3, 0, 1});
       },
       1},
      {"the wheel turns",
       [&] {
         wheel->node()->Rotate({0, 0, 30});
       },
       1},
      {"the cart moves twice",
       [&] {
         cart->SetPosition({4, 0, 1}), cart->SetPosition({5, 0, 1});
       },
       1},
      {"the wheel's colour",
       [&] {
         wheel->SetColor({1, 0, 0, 1});
       },
       1},
      {"the field moves",
       [&] {
         field->SetPosition({0, 0, -3});
       },
       1000},
  };
  int64_t before = joined;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    scene.Sync();
    EXPECT_EQ(scene.copiesWritten() - before, c.writes);
    before = scene.copiesWritten();
    CheckCopies();
  }
}

// The look decides the batch: the mesh, a mirroring scale, shadows (lit, opaque enough and
// asked for) and see-through colours each draw apart.
TEST_F(RenderSceneTest, CopiesAreBatchedByMeshAndHowTheyAreDrawn) {
  MeshRenderer* r = Add("box", {0, 0, 0});
  struct Case {
    const char* what;
    std::function<void()> change;
    bool mirrored, casts_shadow, see_through;
  } cases[] = {
      {"plain", [] {}, false, true, false},
      {"no shadow", [&] { r->SetCastShadow(false); }, false, false, false},
      {"shadow", [&] { r->SetCastShadow(true); }, false, true, false},
      {"unlit", [&] { r->SetUnlit(true); }, false, false, false},
      {"lit, half see-through",
       [&] {
         r->SetUnlit(false), r->SetColor({1, 1, 1, 0.6f});
       },
       false, true, true},
      {"mostly see-through",
       [&] {
         r->SetColor({1, 1, 1, 0.3f});
       },
       false, false, true},
      {"opaque, mirrored",
       [&] {
         r->SetColor({1, 1, 1, 1}), r->node()->SetLocalScale({-1, 1, 1});
       },
       true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    scene.Sync();
    ASSERT_EQ(CheckCopies(), 1);
    for (const auto& b : scene.batches())
      if (b) {
        EXPECT_EQ(b->mirrored, c.mirrored);
        EXPECT_EQ(b->casts_shadow, c.casts_shadow);
        EXPECT_EQ(b->see_through, c.see_through);
      }
  }
}

// Copies moving across the ground and leaving in any order keep every chunk's list and
// bounds right: each copy where its node is, inside its chunk, the last copy taking the
// place of one that left.
TEST_F(RenderSceneTest, ChunksStayRightAsCopiesWanderAndLeave) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-40, 40);
  std::vector<MeshRenderer*> live;
  for (int i = 0; i < 300; ++i) live.push_back(Add(i % 3 ? "box" : "sphere", {across(random), 0, across(random)}));
  scene.Sync();
  CheckCopies();
  for (int round = 0; round < 20; ++round) {
    for (int k = 0; k < 30; ++k)
      live[random() % live.size()]->node()->SetPosition({across(random), across(random) / 10, across(random)});
    for (int k = 0; k < 10 && !live.empty(); ++k) {
      size_t i = random() % live.size();
      DestroyImmediate(live[i]->node());
      live.erase(live.begin() + static_cast<long>(i));
    }
    scene.Sync();
    EXPECT_EQ(CheckCopies(), static_cast<int>(live.size())) << "round " << round;
  }
}

// A generated mesh changed in place keeps its copies, their spheres following its new size.
TEST_F(RenderSceneTest, AMeshChangedInPlaceResizesItsCopiesSpheres) {
  auto strip = std::make_shared<Mesh>();
  strip->vertices = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  strip->indices = {0, 1, 2};
  Node* n = Node::Create("Strip");
  n->AddComponent<MeshFilter>()->SetMesh(strip);
  n->AddComponent<MeshRenderer>();
  scene.Sync();
  auto radius = [&] {
    for (const auto& b : scene.batches())
      if (b)
        for (const auto& c : b->chunks)
          if (c.size()) return c.spheres[0].radius;
    return -1.0f;
  };
  const float before = radius();
  for (Vec3& v : strip->vertices) v = v * 3;
  ++strip->version;
  scene.Sync();
  EXPECT_NEAR(radius(), before * 3, 1e-4f);
  CheckCopies();
}

// A copy knows how far its mesh reaches up and down as its node is scaled and turned, and its
// chunk reaches from the lowest copy's bottom to the highest one's top.
TEST_F(RenderSceneTest, ChunksKnowHowHighTheirCopiesReach) {
  struct Case {
    const char* what;
    Vec3 scale, euler;
    float half_height;
  } cases[] = {
      {"a unit box", {1, 1, 1}, {0, 0, 0}, 0.5f},
      {"stretched upward", {1, 3, 1}, {0, 0, 0}, 1.5f},
      {"stretched upward, then laid down", {1, 3, 1}, {90, 0, 0}, 0.5f},
      {"stretched sideways, then stood up", {2, 1, 1}, {0, 0, 90}, 1.0f},
      {"tipped over by half a right angle", {1, 1, 1}, {45, 0, 0}, 0.70711f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshRenderer* r = Add("box", {1, 2, 1});
    r->node()->SetLocalScale(c.scale);
    r->node()->SetEulerAngles(c.euler);
    scene.Sync();
    const RenderScene::Chunk* chunk = nullptr;
    for (const auto& b : scene.batches())
      if (b)
        for (const RenderScene::Chunk& k : b->chunks)
          if (k.size() == 1) chunk = &k;
    ASSERT_NE(chunk, nullptr);
    EXPECT_NEAR(chunk->spheres[0].half_height, c.half_height, 1e-4f);
    EXPECT_NEAR(chunk->bottom, 2 - c.half_height, 1e-4f);
    EXPECT_NEAR(chunk->top, 2 + c.half_height, 1e-4f);
    DestroyImmediate(r->node());
  }
  Add("box", {1, 0, 1});
  Add("box", {2, 5, 2});  // in the same cell
  scene.Sync();
  ASSERT_EQ(CheckCopies(), 2);
  const RenderScene::Chunk* both = nullptr;
  for (const auto& b : scene.batches())
    if (b)
      for (const RenderScene::Chunk& k : b->chunks)
        if (k.size() == 2) both = &k;
  ASSERT_NE(both, nullptr);
  EXPECT_NEAR(both->bottom, -0.5f, 1e-4f);
  EXPECT_NEAR(both->top, 5.5f, 1e-4f);
}

// The cameras that can draw, as they are enabled and disabled; Camera::Main picks among them.
TEST_F(RenderSceneTest, CamerasAreKeptAsTheyComeAndGo) {
  Node* a = Node::Create("A");
  Camera* first = a->AddComponent<Camera>();
  Node* b = Node::Create("B");
  Camera* second = b->AddComponent<Camera>();
  second->main = true;
  EXPECT_EQ(scene.cameras(), (std::vector<Camera*>{first, second}));
  EXPECT_EQ(Camera::Main(), second);
  b->SetActive(false);
  EXPECT_EQ(scene.cameras(), (std::vector<Camera*>{first}));
  EXPECT_EQ(Camera::Main(), first);
  first->SetEnabled(false);
  EXPECT_TRUE(scene.cameras().empty());
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
