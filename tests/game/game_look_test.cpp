// The first frames of the regular game, drawn offscreen: the stage and the HUD are on screen.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/renderer.h"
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
