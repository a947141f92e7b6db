#include "platform/render/renderer.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/core/log.h"
#include "platform/scene/mesh.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/test_support.h"
#include "platform/window/window.h"
#include "support/gl_window.h"

using namespace zl;

namespace {

struct RenderTest : ::testing::Test {
  Engine engine;
  Renderer* renderer = nullptr;
  void SetUp() override {
    engine.SetScreen(80, 120);
    renderer = &engine.AddSystem<Renderer>(testing_support::SharedGlWindow(), 0);
  }
  Camera* AddCamera(Vec3 position, Vec3 euler, Color background = {0.2f, 0.4f, 0.8f}) {
    Node* n = Node::Create("Camera");
    n->SetPosition(position);
    n->SetEulerAngles(euler);
    auto* c = n->AddComponent<Camera>();
    c->backgroundColor = background;
    return c;
  }
  MeshRenderer* AddMesh(const char* primitive, Vec3 position, Vec3 scale, Color color, bool unlit = false,
                        Node* parent = nullptr) {
    Node* n = Node::Create(primitive, parent);
    n->SetPosition(position);
    n->SetLocalScale(scale);
    n->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive(primitive));
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetColor(color);
    r->SetUnlit(unlit);
    return r;
  }
  Bitmap Draw() {
    engine.Frame(1.0f / 60);
    return renderer->ReadPixels();
  }
};

// Alpha is not compared.
void ExpectNear(Color got, Color want, float tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST_F(RenderTest, CameraClearsToItsBackgroundAndSeesAlongItsForward) {
  AddCamera({0, 0, 0}, {0, 0, 0});
  AddMesh("box", {0, 0, 5}, {1, 1, 1}, Color::Red(), true);     // straight ahead
  AddMesh("box", {2, 0, 8}, {1, 1, 1}, Color::Green(), true);   // ahead, to the right
  AddMesh("box", {0, 0, -5}, {9, 9, 1}, Color::White(), true);  // behind: never seen
  Bitmap img = Draw();
  ASSERT_EQ(img.width, 80);
  ASSERT_EQ(img.height, 120);
  ExpectNear(img.At(40, 60), Color::Red(), 0.01f, "centre");
  ExpectNear(img.At(2, 2), Color{0.2f, 0.4f, 0.8f}, 0.01f, "corner");
  // +x is to the right on screen, and a box further away is smaller.
  Color right = img.At(40 + static_cast<int>(2.0f / 8 * 60 / std::tan(30 * kDeg2Rad)), 60);
  ExpectNear(right, Color::Green(), 0.01f, "right of centre");
}

// A frame of the window's size, or of its height or width with bars beside it, is drawn into
// the window itself, a frame of another size offscreen and shown scaled; either way it reads
// back the same, also once it was swapped.
TEST_F(RenderTest, FrameReadsBackWhetherDrawnInTheWindowOrOffscreen) {
  AddCamera({0, 0, 0}, {0, 0, 0});
  AddMesh("box", {0, 0, 5}, {1, 1, 1}, Color::Red(), true);
  struct Case {
    int w, h;
    Rect presented;  // in the 64 x 64 window
    const char* what;
  } cases[] = {
      {64, 64, {0, 0, 64, 64}, "the window's size"},
      {80, 120, {10, 0, 43, 64}, "taller than the window"},
      {42, 64, {11, 0, 42, 64}, "narrower than the window: in it, between bars"},
      {64, 64, {0, 0, 64, 64}, "the window's size again"},
  };
  for (const auto& c : cases) {
    engine.SetScreen(c.w, c.h);
    Bitmap drawn = Draw();
    ASSERT_EQ(drawn.width, c.w) << c.what;
    ASSERT_EQ(drawn.height, c.h) << c.what;
    ExpectNear(drawn.At(c.w / 2, c.h / 2), Color::Red(), 0.01f, c.what);
    ExpectNear(drawn.At(1, 1), Color{0.2f, 0.4f, 0.8f}, 0.01f, c.what);
    renderer->PresentToWindow();
    EXPECT_EQ(renderer->presentedRect(), c.presented) << c.what;
    testing_support::SharedGlWindow()->Swap();
    EXPECT_EQ(renderer->ReadPixels().rgba, drawn.rgba) << c.what;
  }
}

TEST_F(RenderTest, LightingShadesFacesAndUnlitKeepsItsColour) {
  // From 4 up and 4 back, a 45 degree pitch aims at the origin, so both the tops and the front
  // faces of the boxes are in view.
  AddCamera({0, 4, -4}, {45, 0, 0});
  AddMesh("box", {-1.2f, 0, 0}, {2, 2, 2}, Color::White());
  AddMesh("box", {1.2f, 0, 0}, {2, 2, 2}, Color::White(), true);
  Bitmap img = Draw();
  // The lit box's top (facing the sun) is brighter than its front face, and no face is
  // as bright as the unlit one.
  Color top = img.Average(Rect(16, 64, 8, 6)), front = img.Average(Rect(16, 38, 8, 6));
  // The margin of 0.05 keeps flat, unshaded lighting from passing through rounding noise.
  EXPECT_GT(top.r, front.r + 0.05f);
  EXPECT_GT(top.r, 0.5f);
  ExpectNear(img.At(60, 50), Color::White(), 0.01f, "unlit box");
}

TEST_F(RenderTest, HoleDiscLooksLikeADarkOpeningInTheFloor) {
  AddCamera({0, 10, 0}, {90, 0, 0});
  AddMesh("plane", {0, 0, 0}, {20, 1, 20}, {0.5f, 0.8f, 0.5f});
  // Raised by 0.01 so that the disc does not share its depth with the floor, which would leave the
  // winner at each pixel to rounding.
  AddMesh("disc", {0, 0.01f, 0}, {4, 1, 4}, Color::Black(), true);
  Bitmap img = Draw();
  ExpectNear(img.At(40, 60), Color::Black(), 0.01f, "inside the hole");
  // 50 pixels above the centre. From a height of 10 a unit is about 10.4 pixels, so this is some
  // 4.8 units from the hole's middle, on bare floor.
  Color floor = img.At(40, 110);
  EXPECT_GT(floor.g, 0.4f);
  EXPECT_GT(floor.g, floor.r);
}

// A floor marks the stencil buffer and the hole shows only there, however much larger it is,
// whether the frame is drawn in the window or offscreen, and whatever is drawn first.
TEST_F(RenderTest, AnInsideMeshShowsOnlyWhereAMarkingMeshIs) {
  AddCamera({0, 10, 0}, {90, 0, 0});
  MeshRenderer* hole = AddMesh("disc", {0, 0.01f, 0}, {40, 1, 40}, Color::Black(), true);
  hole->SetStencil(StencilUse::Inside);
  AddMesh("plane", {0, 0, 0}, {4, 1, 4}, {0.5f, 0.8f, 0.5f})->SetStencil(StencilUse::Mark);
  AddMesh("plane", {0, -0.01f, 0}, {40, 1, 40}, Color::White(), true);  // the grass around, unmarked
  for (auto [w, h] : {std::pair{64, 64}, std::pair{80, 120}}) {
    engine.SetScreen(w, h);
    Bitmap img = Draw();
    ExpectNear(img.At(w / 2, h / 2), Color::Black(), 0.01f, "over the floor");
    ExpectNear(img.At(2, h / 2), Color::White(), 0.01f, "beside the floor");
    ExpectNear(img.At(w / 2, 2), Color::White(), 0.01f, "below the floor");
  }
}

TEST_F(RenderTest, ViewportRectanglesAndDepthOrder) {
  Camera* left = AddCamera({0, 0, 0}, {0, 0, 0}, {1, 0, 0});
  left->rect = Rect(0, 0, 0.5f, 1);
  Camera* right = AddCamera({0, 0, 0}, {0, 0, 0}, {0, 0, 1});
  right->rect = Rect(0.5f, 0, 0.5f, 1);
  Camera* top = AddCamera({0, 0, 0}, {0, 0, 0}, {0, 1, 0});
  // Rectangles are fractions of the screen: the band starts at row 0.75 * 120 = 90, so row 110 is
  // inside it and row 10 below it. The red and blue at row 10 also show that a camera clears no
  // more than its own rectangle.
  top->rect = Rect(0, 0.75f, 1, 0.25f);
  top->depth = 5;
  right->depth = 1;
  // Drawn last despite coming first in the scene: a higher depth.
  Bitmap img = Draw();
  ExpectNear(img.At(10, 10), Color::Red(), 0.01f, "left");
  ExpectNear(img.At(70, 10), Color(0, 0, 1), 0.01f, "right");
  ExpectNear(img.At(10, 110), Color::Green(), 0.01f, "top band over the left");
  ExpectNear(img.At(70, 110), Color::Green(), 0.01f, "top band over the right");
  EXPECT_EQ(renderer->stats().cameras, 3);
}

TEST_F(RenderTest, DisabledCameraAndInactiveNodesDrawNothing) {
  Camera* off = AddCamera({0, 0, 0}, {0, 0, 0}, {1, 0, 0});
  // If the disabled camera were still drawn, this higher depth would put its red over the blue.
  off->depth = 10;
  off->SetEnabled(false);
  AddCamera({0, 0, 0}, {0, 0, 0}, {0, 0, 1});
  // The two white boxes sit at the sampled centre and are switched off in different ways, one
  // through its node and one through its component.
  MeshRenderer* hidden = AddMesh("box", {0, 0, 5}, {1, 1, 1}, Color::White(), true);
  hidden->node()->SetActive(false);
  MeshRenderer* disabled = AddMesh("box", {0, 0, 5}, {1, 1, 1}, Color::White(), true);
  disabled->SetEnabled(false);
  Bitmap img = Draw();
  ExpectNear(img.At(40, 60), Color(0, 0, 1), 0.01f, "nothing in front");
}

TEST_F(RenderTest, OrthographicSizeIsHalfTheVisibleHeight) {
  Camera* cam = AddCamera({0, 0, -10}, {0, 0, 0}, Color::Black());
  cam->orthographic = true;
  cam->orthographicSize = 4;                                   // 8 units over 120 pixels
  AddMesh("box", {0, 0, 0}, {4, 4, 1}, Color::White(), true);  // half the height: 60 pixels
  Bitmap img = Draw();
  int rows = 0;
  for (int y = 0; y < img.height; ++y) rows += img.At(40, y).r > 0.5f;
  EXPECT_NEAR(rows, 60, 1);
  int cols = 0;
  for (int x = 0; x < img.width; ++x) cols += img.At(x, 60).r > 0.5f;
  EXPECT_NEAR(cols, 60, 1);  // same scale across: square pixels
}

TEST_F(RenderTest, ManyCopiesOfOneMeshAreDrawnInAFewBatches) {
  AddCamera({0, 60, 0}, {90, 0, 0}, Color::Black());
  Node* field = Node::Create("Field");
  for (int x = -25; x < 25; ++x)
    for (int z = -40; z < 40; ++z)
      AddMesh("box", {x * 0.8f, 0, z * 0.8f}, {0.7f, 0.3f, 0.7f}, Color::Green(), false, field);
  AddMesh("box", {0, 0, 200}, {1, 1, 1}, Color::Green(), false, field);  // out of sight: culled
  Bitmap img = Draw();
  EXPECT_EQ(renderer->stats().instances, 4000);
  EXPECT_LE(renderer->stats().batches, 2);  // shadow pass and colour pass
  int green = 0, samples = 0;
  for (int y = 30; y < 90; y += 3)
    for (int x = 20; x < 60; x += 3, ++samples) green += img.At(x, y).g > 0.3f;
  EXPECT_GT(green, samples / 2);
}

// Each batch draws its own copies, frame after frame: the copies of a second mesh, and the
// mirrored copies of a mesh after its others, stand where their own nodes are, in their colours.
TEST_F(RenderTest, EveryBatchDrawsItsOwnCopiesFrameAfterFrame) {
  AddCamera({0, 0, 0}, {0, 0, 0}, Color::Black());
  AddMesh("box", {-1.5f, 1.5f, 8}, {1, 1, 1}, Color::Red(), true);
  AddMesh("box", {-1.5f, -1.5f, 8}, {1, 1, 1}, Color{0, 0, 1}, true);
  AddMesh("box", {1.5f, 1.5f, 8}, {-1, 1, 1}, Color::White(), true);  // mirrored: a batch of its own
  AddMesh("sphere", {1.5f, -1.5f, 8}, {1.2f, 1.2f, 1.2f}, Color::Green(), true);
  const float pixels_per_metre = 60 / (8 * std::tan(30 * kDeg2Rad));
  const int dx = static_cast<int>(1.5f * pixels_per_metre), dy = dx;
  for (int frame = 0; frame < 8; ++frame) {
    Bitmap img = Draw();
    ExpectNear(img.At(40 - dx, 60 + dy), Color::Red(), 0.01f, "box up left");
    ExpectNear(img.At(40 - dx, 60 - dy), Color{0, 0, 1}, 0.01f, "box down left");
    ExpectNear(img.At(40 + dx, 60 + dy), Color::White(), 0.01f, "mirrored box up right");
    ExpectNear(img.At(40 + dx, 60 - dy), Color::Green(), 0.01f, "sphere down right");
    ExpectNear(img.At(40, 60), Color::Black(), 0.01f, "nothing in the middle");
  }
  EXPECT_EQ(renderer->stats().batches, 3);  // unlit copies cast no shadow
}

// What was drawn is kept from frame to frame: a node that moves, a colour or a mesh that
// changes and a renderer that comes back are drawn as they are now, not as they were.
TEST_F(RenderTest, KeptCopiesShowMovesAndChangesFrameAfterFrame) {
  AddCamera({0, 0, 0}, {0, 0, 0}, Color::Black());
  Node* cart = Node::Create("Cart");
  MeshRenderer* box = AddMesh("box", {-1.5f, 0, 8}, {1, 1, 1}, Color::Red(), true, cart);
  const int dx = static_cast<int>(1.5f * 60 / (8 * std::tan(30 * kDeg2Rad)));
  struct Case {
    const char* what;
    std::function<void()> change;
    Color left, right;
  } cases[] = {
      {"as made", [] {}, Color::Red(), Color::Black()},
      {"its parent moved right",
       [&] {
         cart->SetPosition({3, 0, 0});
       },
       Color::Black(), Color::Red()},
      {"green", [&] { box->SetColor(Color::Green()); }, Color::Black(), Color::Green()},
      {"a far sphere", [&] { box->GetComponent<MeshFilter>()->SetMesh(Mesh::Primitive("sphere")); }, Color::Black(),
       Color::Green()},
      {"disabled", [&] { box->SetEnabled(false); }, Color::Black(), Color::Black()},
      {"back, moved left",
       [&] {
         box->SetEnabled(true), cart->SetPosition({0, 0, 0});
       },
       Color::Green(), Color::Black()},
  };
  for (const Case& c : cases) {
    c.change();
    Bitmap img = Draw();
    ExpectNear(img.At(40 - dx, 60), c.left, 0.01f, c.what);
    ExpectNear(img.At(40 + dx, 60), c.right, 0.01f, c.what);
  }
}

// A caster out of the camera's sight still shadows what the camera sees (a post beside the
// view, between the sun and the floor in view); one whose shadow falls away from the view is
// left out of the shadow map.
TEST_F(RenderTest, CasterOutsideTheViewStillShadowsWhatIsInIt) {
  AddCamera({0, 10, 0}, {90, 0, 0}, Color::Black());  // looking down, about 11 x 8 m of floor seen
  Node* sun = Node::Create("Sun");
  sun->SetEulerAngles({35, 90, 0});  // low from the west (-x), shining toward +x
  sun->AddComponent<Light>()->shadowStrength = 1;
  AddMesh("plane", {0, 0, 0}, {60, 1, 60}, Color::White());
  MeshRenderer* wall = AddMesh("box", {-12, 5, 0}, {1, 10, 1}, {1, 0, 0});  // a post, its shadow 14 m long
  Bitmap shaded = Draw();
  const int batches = renderer->stats().batches;
  AddMesh("sphere", {9, 1, 0}, {2, 2, 2}, {1, 0, 0});  // east of the view: its shadow goes further east
  EXPECT_EQ(Draw().rgba, shaded.rgba);
  EXPECT_EQ(renderer->stats().batches, batches);  // neither in view nor in the shadow map
  wall->SetEnabled(false);
  Bitmap lit = Draw();
  EXPECT_LT(shaded.Average(Rect(10, 58, 10, 4)).g, lit.Average(Rect(10, 58, 10, 4)).g - 0.15f);
  wall->SetEnabled(true);
  EXPECT_EQ(Draw().rgba, shaded.rgba);
}

// Seen from a slant, as the game's cameras look at a stage: a caster goes into the shadow map
// when its shadow reaches the floor in view, wherever it stands itself, and not when it stands
// beyond what the view shows of the floor with its shadow falling further away.
TEST_F(RenderTest, OnlyCastersWhoseShadowsReachTheFloorInViewAreDrawnIntoTheShadowMap) {
  AddCamera({0, 10, -10}, {45, 0, 0}, Color::Black());  // the floor seen from z -7.3 to 27.3
  Node* sun = Node::Create("Sun");
  sun->SetEulerAngles({55, -35, 0});  // the default sun: down, toward +z and -x
  sun->AddComponent<Light>()->shadowStrength = 1;
  AddMesh("plane", {0, 0, 0}, {200, 1, 200}, Color::White());
  const Bitmap floor = Draw();
  const int batches = renderer->stats().batches;
  struct Case {
    const char* what;
    const char* mesh;
    Vec3 position, scale;
    bool shadow_in_view;
  } cases[] = {
      {"a ball on the floor beyond the view, its shadow further on", "sphere", {0, 1, 40}, {2, 2, 2}, false},
      {"a post behind the camera, its shadow over the near floor", "box", {4, 10, -12}, {1, 20, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshRenderer* caster = AddMesh(c.mesh, c.position, c.scale, {1, 0, 0});
    const Bitmap img = Draw();
    EXPECT_EQ(img.rgba != floor.rgba, c.shadow_in_view);
    EXPECT_EQ(renderer->stats().batches > batches, c.shadow_in_view);
    caster->node()->SetActive(false);
  }
}

// A recorded frame holds what it drew of the world: its view, each mesh once as the GPU got
// it, and every draw in order with its pass and its copies where the nodes stand.
TEST_F(RenderTest, ARecordedFrameHoldsItsViewMeshesAndDraws) {
  AddCamera({0, 0, 0}, {0, 0, 0}, Color::Black());
  AddMesh("box", {-1.5f, 0, 8}, {1, 1, 1}, Color::Red());
  AddMesh("box", {1.5f, 0, 8}, {1, 1, 1}, Color::Red());
  AddMesh("sphere", {0, 1.5f, 8}, {1, 1, 1}, {0, 0, 1, 0.5f});  // see-through, and casting a shadow
  AddMesh("box", {0, 0, -20}, {1, 1, 1}, Color::Red());         // behind the camera, and its shadow too
  FrameRecord record;
  renderer->RecordNextFrame(&record);
  Bitmap drawn = Draw();
  EXPECT_EQ(record.width, 80);
  EXPECT_EQ(record.height, 120);
  ASSERT_EQ(record.views.size(), 1u);
  EXPECT_EQ(record.views[0].w, 80);
  ASSERT_EQ(record.meshes.size(), 2u);
  for (const FrameRecord::Mesh& m : record.meshes) {
    EXPECT_EQ(m.vertices.size() % 6, 0u);
    EXPECT_FALSE(m.indices.empty());
  }
  std::vector<std::pair<FrameRecord::Pass, int>> draws;
  for (const FrameRecord::Draw& d : record.draws) {
    draws.emplace_back(d.pass, d.count);
    ASSERT_EQ(d.copies.size(), static_cast<size_t>(d.count) * 24);
  }
  // The passes in order; within one, meshes as large as each other in either order.
  using P = FrameRecord::Pass;
  std::sort(draws.begin(), draws.begin() + 2);
  EXPECT_EQ(draws,
            (std::vector<std::pair<P, int>>{{P::Shadow, 1}, {P::Shadow, 2}, {P::Opaque, 2}, {P::SeeThrough, 1}}));
  const FrameRecord::Draw& boxes = record.draws[2];
  std::vector<float> xs = {boxes.copies[12], boxes.copies[24 + 12]};
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{-1.5f, 1.5f}));
  EXPECT_FLOAT_EQ(record.draws[3].copies[19], 0.5f);  // the sphere's alpha
  // Only that frame is recorded.
  AddMesh("cone", {0, -1.5f, 8}, {1, 1, 1}, Color::Green());
  Draw();
  EXPECT_EQ(record.draws.size(), 4u);
  EXPECT_FALSE(drawn.empty());
}

TEST_F(RenderTest, GeneratedMeshIsUploadedAgainWhenItsVersionChanges) {
  AddCamera({0, 0, -5}, {0, 0, 0}, Color::Black());
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "strip";
  mesh->vertices = {{-1, -1, 0}, {-1, 1, 0}, {0, 1, 0}, {0, -1, 0}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  Node* n = Node::Create("Strip");
  n->AddComponent<MeshFilter>()->SetMesh(mesh);
  n->AddComponent<MeshRenderer>()->SetUnlit(true);
  Bitmap before = Draw();
  EXPECT_GT(before.At(30, 60).r, 0.9f);
  EXPECT_LT(before.At(50, 60).r, 0.1f);
  for (Vec3& v : mesh->vertices) v.x += 1;  // now right of centre
  ++mesh->version;
  Bitmap after = Draw();
  EXPECT_LT(after.At(30, 60).r, 0.1f);
  EXPECT_GT(after.At(50, 60).r, 0.9f);
}

TEST_F(RenderTest, MeshWithIndicesPastItsVerticesIsReportedNotDrawnFromGarbage) {
  LogCapture log;
  AddCamera({0, 0, -5}, {0, 0, 0}, Color::Black());
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "broken";
  mesh->vertices = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  mesh->indices = {0, 1, 2, 0, 2, 99};
  Node* n = Node::Create("Broken");
  n->AddComponent<MeshFilter>()->SetMesh(mesh);
  n->AddComponent<MeshRenderer>()->SetUnlit(true);
  Bitmap img = Draw();
  EXPECT_TRUE(log.Contains("mesh \"broken\""));
  EXPECT_GT(img.At(30, 70).r, 0.9f);  // the good triangle is still there
}

TEST_F(RenderTest, HalfTransparentColourBlendsWithWhatIsBehind) {
  AddCamera({0, 0, 0}, {0, 0, 0}, Color::White());
  AddMesh("box", {0, 0, 5}, {2, 2, 1}, {1, 0, 0, 0.5f}, true);
  Bitmap img = Draw();
  // Half red over white: 0.5 * (1, 0, 0) + 0.5 * (1, 1, 1) = (1, 0.5, 0.5).
  ExpectNear(img.At(40, 60), Color{1, 0.5f, 0.5f}, 0.02f, "pink");
}

TEST_F(RenderTest, ShadowFallsOnTheFloorAwayFromTheSun) {
  AddCamera({0, 12, 0}, {90, 0, 0}, Color::Black());  // looking down, +z up the screen
  Node* sun = Node::Create("Sun");
  sun->SetEulerAngles({45, 0, 0});  // shines down and toward +z
  sun->AddComponent<Light>()->shadowStrength = 1;
  AddMesh("plane", {0, 0, 0}, {30, 1, 30}, Color::White());
  AddMesh("box", {0, 2, 0}, {2, 0.2f, 2}, {1, 0, 0});  // a table top, its shadow 2 units further on z
  Bitmap img = Draw();
  // The camera sees 2 * 12 * tan 30 = 13.86 floor units over 120 pixels, about 8.66 pixels per
  // unit.
  float px_per_unit = 120 / (2 * 12 * std::tan(30 * kDeg2Rad));
  // 60 + 19 = row 79. The shadow spans z = 1 to 3, roughly rows 69 to 86, while the table top
  // itself ends near row 70, so the sample is clear of the table.
  int shadow_y = 60 + static_cast<int>(2.3f * px_per_unit);
  Color shadowed = img.Average(Rect(37, shadow_y - 2, 6, 4));
  // Same rows but more than 3 units to the left, where the 2 unit wide shadow does not reach.
  Color lit = img.Average(Rect(5, shadow_y - 2, 6, 4));
  EXPECT_LT(shadowed.g, lit.g - 0.15f) << "shadow " << shadowed.g << " lit " << lit.g;
  Color before = img.Average(Rect(37, 60 - static_cast<int>(2.3f * px_per_unit) - 2, 6, 4));
  EXPECT_NEAR(before.g, lit.g, 0.05f);  // no shadow on the sun's side
}

// A wall along either of the world's axes, lit from a slant, casts a shadow whose edge is a
// straight line: every column of the floor behind the wall leaves its shadow at the same row.
TEST_F(RenderTest, AWallAlongEitherAxisCastsAStraightEdgedShadow) {
  engine.SetScreen(240, 240);
  Camera* cam = AddCamera({0, 10, 0}, {90, 0, 0}, Color::Black());  // looking down, +z up the screen
  cam->orthographic = true;
  cam->orthographicSize = 3;  // 40 pixels a unit
  Node* sun = Node::Create("Sun");
  sun->SetEulerAngles({55, -35, 0});  // the default sun: down, toward +z and -x
  sun->AddComponent<Light>()->shadowStrength = 1;
  AddMesh("plane", {0, 0, 0}, {40, 1, 40}, Color::White());
  struct Case {
    const char* wall;
    Vec3 position, scale;
    bool along_x;  // else along z: its shadow's edge runs up the screen
  };
  for (Case c :
       {Case{"along x", {0, 0.5f, -2}, {20, 1, 0.5f}, true}, Case{"along z", {2, 0.5f, 0}, {0.5f, 1, 20}, false}}) {
    SCOPED_TRACE(c.wall);
    MeshRenderer* wall = AddMesh("box", c.position, c.scale, {0.8f, 0.3f, 0.3f});
    Bitmap img = Draw();
    // Where the shadow ends, in each line across the edge: the first lit pixel going away from the wall.
    int lo = 1 << 20, hi = -1;
    for (int line = 20; line < 220; ++line) {
      int edge = -1;
      for (int step = 0; step < 100 && edge < 0; ++step) {
        // The along-x wall's shadow lies above it (toward +z), the along-z wall's left of it
        // (the walls' edges at rows 50 and columns 190).
        Color p = c.along_x ? img.At(line, 51 + step) : img.At(189 - step, line);
        if (p.g > 0.8f) edge = step;
      }
      ASSERT_GE(edge, 0) << "line " << line << ": no lit floor behind the wall's shadow";
      lo = std::min(lo, edge);
      hi = std::max(hi, edge);
    }
    EXPECT_GT(lo, 2) << "the wall casts a shadow";
    EXPECT_EQ(hi, lo) << "the shadow's edge wanders between " << lo << " and " << hi << " pixels from the wall";
    wall->node()->SetActive(false);
  }
}

// Only front faces are drawn: from inside a box its walls are back faces; a mirrored box
// (negative scale) turns its winding over and still shows its outside.
TEST_F(RenderTest, BackFacesAreCulledAlsoOnMirroredNodes) {
  struct Case {
    const char* what;
    Vec3 box_position;
    Vec3 scale;
    bool box_seen;
  };
  // A single negative axis mirrors the box, whichever axis it is, so both x and y are tried.
  for (Case c : {Case{"outside", {0, 0, 5}, {1, 1, 1}, true}, Case{"inside", {0, 0, 0}, {4, 4, 4}, false},
                 Case{"outside, mirrored", {0, 0, 5}, {-1, 1, 1}, true},
                 Case{"inside, mirrored", {0, 0, 0}, {4, -4, 4}, false}}) {
    SCOPED_TRACE(c.what);
    // A separate engine per case keeps the boxes of one case out of the next. The helpers name no
    // engine; their nodes are expected in the one just made, so its own renderer is read, not the
    // fixture's.
    Engine scene;
    scene.SetScreen(80, 120);
    Renderer& r = scene.AddSystem<Renderer>(testing_support::SharedGlWindow(), 0);
    AddCamera({0, 0, 0}, {0, 0, 0}, Color::Black());
    AddMesh("box", c.box_position, c.scale, Color::Red(), true);
    scene.Frame(1.0f / 60);
    ExpectNear(r.ReadPixels().At(40, 60), c.box_seen ? Color::Red() : Color::Black(), 0.01f, c.what);
  }
}

// A very large screen is drawn with fewer pixels of the same shape; the picture is the same.
TEST_F(RenderTest, VeryLargeScreensAreDrawnWithAtMostACappedPixelCount) {
  struct Case {
    int w, h;
    bool capped;
  };
  // The cap is 2560 * 1440 = 3,686,400 pixels. 1440 x 2560 meets it exactly and stays as it is;
  // 2048 x 2732 has 5,595,136 and is reduced.
  for (Case c : {Case{540, 960, false}, Case{1080, 1920, false}, Case{1440, 2560, false}, Case{2048, 2732, true},
                 Case{3840, 2160, true}}) {
    auto [w, h] = Renderer::FrameSize(c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(w == c.w && h == c.h, !c.capped);
    if (c.capped) {  // the largest frame under the cap
      EXPECT_LE(static_cast<int64_t>(w) * h, 2560 * 1440);
      // More than 99 percent of the cap must be used, so shrinking further than needed fails too.
      EXPECT_GT(static_cast<int64_t>(w) * h, 2560 * 1440 * 99 / 100);
    }
    // Whole pixel sizes cannot keep the ratio exactly, hence the small tolerance.
    EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(c.w) / c.h, 0.002);
  }
  engine.SetScreen(2048, 2732);
  AddCamera({0, 0, 0}, {0, 0, 0}, Color::Black());
  AddMesh("box", {0, 0, 5}, {1, 1, 1}, Color::Red(), true);
  Bitmap img = Draw();
  auto [w, h] = Renderer::FrameSize(2048, 2732);
  // The bitmap has the size of the reduced frame, not of the screen, so sample positions must come
  // from FrameSize.
  ASSERT_EQ(img.width, w);
  ASSERT_EQ(img.height, h);
  ExpectNear(img.At(w / 2, h / 2), Color::Red(), 0.01f, "centre");
}

// The 3D world is drawn within a budget of pixels (or at the render scale asked for), in the
// frame's shape; the UI over it at the frame's own pixels.
TEST_F(RenderTest, TheWorldIsDrawnWithinItsPixelBudgetAndTheUiAtTheScreensPixels) {
  struct Case {
    int w, h;
    float scale;
    bool full;  // drawn at the frame's own size
    const char* what;
  } cases[] = {
      {540, 960, Renderer::kAutoRenderScale, true, "a desktop window"},
      {412, 915, Renderer::kAutoRenderScale, true, "a phone at a pixel ratio of 1"},
      {1071, 2378, Renderer::kAutoRenderScale, false, "the same phone at 2.6"},
      {1080, 1920, Renderer::kAutoRenderScale, false, "a desktop window at 1080 x 1920"},
      {1440, 3200, Renderer::kAutoRenderScale, false, "a tall phone at 3.5"},
      {1071, 2378, 1, true, "the phone at 2.6 asked for in full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [w, h] = Renderer::WorldSize(c.w, c.h, c.scale);
    EXPECT_EQ(w == c.w && h == c.h, c.full);
    if (!c.full) {  // the largest of the frame's shape within the budget
      EXPECT_LE(static_cast<int64_t>(w) * h, Renderer::kWorldPixelBudget);
      EXPECT_GT(static_cast<int64_t>(w) * h, Renderer::kWorldPixelBudget * 99 / 100);
      EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(c.w) / c.h, 0.003);
    }
  }
  EXPECT_EQ(Renderer::WorldSize(1080, 1920, 0.5f), std::make_pair(540, 960));
  EXPECT_EQ(Renderer::WorldSize(80, 120, 0.01f), std::make_pair(8, 12)) << "a tenth at least";

  // A red box in the world and a white panel of the UI, with an edge each, on a screen above
  // the budget: drawn in full, both edges are hard; within the budget the box's edge, scaled
  // up, passes through colours between red and black, and the panel's stays hard.
  engine.SetScreen(1080, 1920);
  AddCamera({0, 0, 0}, {0, 0, 0}, Color::Black());
  AddMesh("box", {0, 0, 5}, {1, 1, 1}, Color::Red(), true);
  Canvas* canvas = test::MakeCanvas("Canvas");  // 1080 x 1920 units: one a pixel
  test::MakeBox("Edge", canvas->node(), {301, 0}, {400, 300})->node()->AddComponent<Image>()->color = Color::White();
  // Pixels of a row that are neither red nor black.
  auto between = [](const Bitmap& img, int y, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) {
      const Color p = img.At(x, y);
      n += !((p.r < 0.01f || p.r > 0.99f) && p.g < 0.01f && p.b < 0.01f);
    }
    return n;
  };
  for (float scale : {1.0f, Renderer::kAutoRenderScale}) {
    SCOPED_TRACE(scale == 1 ? "in full" : "within the budget");
    renderer->SetRenderScale(scale);
    Bitmap img = Draw();
    ASSERT_EQ(img.width, 1080);
    ASSERT_EQ(img.height, 1920);
    EXPECT_EQ(renderer->worldSize(), Renderer::WorldSize(1080, 1920, scale));
    ExpectNear(img.At(540, 960), Color::Red(), 0.01f, "the box");
    const int blended = between(img, 960, 540, 1080);
    if (scale == 1) {
      EXPECT_EQ(blended, 0) << "the box's edge";
    } else {
      EXPECT_GT(blended, 0) << "the box's edge";
    }
    ExpectNear(img.At(300, 150), Color::Black(), 0.01f, "left of the panel");
    ExpectNear(img.At(301, 150), Color::White(), 0.01f, "the panel's first column");
  }
}

TEST_F(RenderTest, ScreenshotIsWrittenAsPng) {
  AddCamera({0, 0, 0}, {0, 0, 0}, {1, 0.5f, 0});
  Bitmap img = Draw();
  auto file = std::filesystem::temp_directory_path() / "zl_render_test_shot.png";
  std::string error;
  ASSERT_TRUE(WritePng(img, file, &error)) << error;
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels per pixel whatever the file holds, so data[0] and
  // data[1] are the first pixel's red and green. The picture is one flat colour, so row order does
  // not matter here.
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(data[0], 255);
  // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
  EXPECT_NEAR(data[1], 128, 1);
  stbi_image_free(data);
  std::filesystem::remove(file);
  // An empty bitmap must be refused even though the path can be written; the next call has a good
  // bitmap and a directory that does not exist.
  EXPECT_FALSE(WritePng(Bitmap(), file, &error));
  EXPECT_FALSE(WritePng(img, "/nonexistent-dir/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace
