// The first frames of the regular game, drawn offscreen: the stage and the HUD are on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/render/renderer.h"
#include "platform/scene/mesh.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "support/game_world.h"
#include "support/gl_window.h"

using namespace zl;

namespace {

bool Near(Color p, Color c, float tolerance) {
  return std::abs(p.r - c.r) < tolerance && std::abs(p.g - c.g) < tolerance && std::abs(p.b - c.b) < tolerance;
}

int Count(const Bitmap& img, Rect r, Color c, float tolerance = 0.08f) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(img.height, static_cast<int>(r.yMax())); ++y)
    for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(img.width, static_cast<int>(r.xMax())); ++x)
      n += Near(img.At(x, y), c, tolerance);
  return n;
}

int Differing(const Bitmap& a, const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += !Near(a.At(x, y), b.At(x, y), 0.1f);
  return n;
}

struct GameLook : ::testing::Test {
  testing_support::GameWorld world{false};
  Renderer* renderer = nullptr;
  void SetUp() override {
    world.engine.SetScreen(540, 960);
    renderer = &world.engine.AddSystem<Renderer>(testing_support::SharedGlWindow(), 0);
  }
  Bitmap Frames(int n) {
    world.Frames(n);
    return renderer->ReadPixels();
  }
  // Where a HUD graphic is on screen, in pixels from the bottom left.
  Rect ScreenRectOf(const std::string& path) const {
    Node* n = world.Find(path);
    EXPECT_TRUE(n) << path;
    return n ? ComputeUiLayout(n).ScreenRect() : Rect{};
  }
};

}  // namespace

TEST_F(GameLook, FirstFramesShowTheHoleStageAndItsHud) {
  Bitmap img = Frames(30);
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  const Rect screen(0, 0, 540, 960);
  // The stage: much sand-coloured floor, the hole's dark opening, the grass outside.
  EXPECT_GT(Count(img, screen, {0.953f, 0.89f, 0.765f}, 0.12f), 540 * 960 / 8);
  EXPECT_GT(Count(img, screen, {0.02f, 0.02f, 0.04f}, 0.05f), 400);

  // The shop: three upgrade buttons in their colours, inside their rectangles.
  const std::string hud = "GameHole/GameView/GameUI/UI/Canvas/Size/";
  struct Button {
    const char* name;
    Color color;
  };
  for (Button b :
       {Button{"ButtonTimerUpgrade", {0.259f, 0.647f, 0.961f}}, Button{"ButtonSizeUpgrade", {0.4f, 0.733f, 0.416f}},
        Button{"ButtonSpeedUpgrade", {1.0f, 0.655f, 0.149f}}}) {
    SCOPED_TRACE(b.name);
    Rect r = ScreenRectOf(hud + "ButtonUpgrade/" + b.name);
    ASSERT_GT(r.width, 50);
    EXPECT_GT(Count(img, r, b.color), r.width * r.height / 3);
  }
  // The coin counter's label has ink in its colour.
  Rect money = ScreenRectOf(hud + "MoneyBack/TMP_Money");
  EXPECT_GT(Count(img, money, {1.0f, 0.96f, 0.616f}, 0.12f), 20);

  // The energy bar: stored energy fills half of it in green, the other half stays empty.
  world.hole()->AddEnergy(250);
  img = Frames(30);  // the bar's pulse is over
  Rect bar = ScreenRectOf(hud + "EnergyBarBack/EnergyBar");
  ASSERT_GT(bar.width, 100);
  const Color green{0, 1, 0};
  Rect left(bar.x + bar.width * 0.1f, bar.y + bar.height * 0.3f, bar.width * 0.3f, bar.height * 0.4f);
  Rect right(bar.x + bar.width * 0.6f, bar.y, bar.width * 0.4f, bar.height);
  EXPECT_GT(Count(img, left, green), left.width * left.height / 2);
  EXPECT_EQ(Count(img, right, green), 0);
}

TEST_F(GameLook, TheCountdownIsDrawn) {
  Bitmap with = Frames(30);
  Node* digits = world.hole()->hole_clone()->Find("Scale/TimeCanvas/TMP_Time");
  ASSERT_TRUE(digits);
  digits->SetActive(false);
  Bitmap without = Frames(1);
  EXPECT_GT(Differing(with, without), 150);
}

namespace {
// The frame with the floor's ground and stripes in flat magenta: where the floor is on screen.
Bitmap FloorOnScreen(Renderer& renderer, const std::vector<MeshRenderer*>& floor) {
  const Color magenta{1, 0, 1, 1};
  std::vector<std::pair<Color, bool>> looks;
  for (MeshRenderer* r : floor) {
    looks.push_back({r->color(), r->unlit()});
    r->SetColor(magenta);
    r->SetUnlit(true);
  }
  renderer.Render();
  Bitmap mask = renderer.ReadPixels();
  for (size_t i = 0; i < floor.size(); ++i) {
    floor[i]->SetColor(looks[i].first);
    floor[i]->SetUnlit(looks[i].second);
  }
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      size_t i = (static_cast<size_t>(mask.height - 1 - y) * mask.width + x) * 4;
      mask.rgba[i + 3] = Near(mask.At(x, y), magenta, 0.02f) ? 255 : 0;  // alpha: on the floor
    }
  return mask;
}

// On the floor, or at its very edge (a pixel from it).
bool OnFloor(const Bitmap& mask, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int px = std::clamp(x + dx, 0, mask.width - 1), py = std::clamp(y + dy, 0, mask.height - 1);
      if (mask.At(px, py).a > 0.5f) return true;
    }
  return false;
}
}  // namespace

TEST_F(GameLook, TheHoleShowsOnlyOnItsFloorAtEveryWall) {
  world.store.SetInt("SizeLevel", 4);  // a hole wider than the walls are thick
  Frames(5);
  Node* hole = world.hole()->hole_clone();
  ASSERT_TRUE(hole);
  hole->Find("Scale/Canvas/ImgGauge")->GetComponent<Image>()->fillAmount = 1;  // the gauge's ring in full
  std::vector<Node*> drawn = {hole->Find("Scale/Rim"), hole->Find("Scale/Opening"), hole->Find("Scale/Canvas")};
  std::vector<MeshRenderer*> floor;
  for (const auto& c : world.Find("GameHole/GameView/Stages/HoleFloor")->children())
    if (c->name() == "Ground" || c->name() == "Stripe") floor.push_back(c->GetComponent<MeshRenderer>());
  ASSERT_GE(floor.size(), 2u);
  struct Spot {
    const char* where;
    float x, z;
  };
  for (Spot s : {Spot{"left wall", -5.7f, -3}, Spot{"right wall", 5.7f, 2}, Spot{"far wall", 0, 9.7f},
                 Spot{"near wall", 1, -9.7f}, Spot{"far left corner", -5.7f, 9.7f}}) {
    SCOPED_TRACE(s.where);
    hole->SetPosition({s.x, hole->position().y, s.z});
    world.Steps(1);  // the camera follows
    renderer->Render();
    Bitmap with = renderer->ReadPixels();
    for (Node* n : drawn) n->SetActive(false);
    renderer->Render();
    Bitmap without = renderer->ReadPixels();
    Bitmap mask = FloorOnScreen(*renderer, floor);
    for (Node* n : drawn) n->SetActive(true);
    // Every pixel the hole changes is on the floor.
    int on = 0, off = 0;
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x)
        if (!Near(with.At(x, y), without.At(x, y), 0.02f)) ++(OnFloor(mask, x, y) ? on : off);
    EXPECT_GT(on, 2000) << "the hole is on the screen";
    EXPECT_EQ(off, 0) << "pixels of the hole off its floor";
  }
}
