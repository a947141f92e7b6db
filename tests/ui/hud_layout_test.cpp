// The HUD and the sound switches on screens from 9:19.5 to 3:4, with and without bands of
// a notch and a gesture bar: the switches and the countdown keep to the safe area and clear
// every HUD group, and the pause overlay's texts clear them all.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/run/pause_overlay.h"
#include "platform/ui/rect.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
// A screen size in pixels with the part of it that is free of bands.
struct Screen {
  int w, h;
  zl::Rect safe;  // empty: the whole screen
};

// The comparisons are strict, so rectangles that merely touch do not overlap: with x 0, width 10
// beside x 10, the test 10 < 10 fails.
bool Overlap(const zl::Rect& a, const zl::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Each edge may stick out by up to half a pixel: against a safe area starting at y 102, a
// rectangle at 101.6 passes and one at 101.4 does not.
bool Inside(const zl::Rect& in, const zl::Rect& out) {
  const float e = 0.5f;  // rounding of the layout
  return in.x >= out.x - e && in.y >= out.y - e && in.x + in.width <= out.x + out.width + e &&
         in.y + in.height <= out.y + out.height + e;
}
// Puts a rectangle into the failure messages as position, then size.
std::string Str(const zl::Rect& r) {
  std::ostringstream o;
  o << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
  return o.str();
}

// In the first row the safe area ends at 102 + 2202 = 2304 of 2436, which leaves bands of 102 and
// 132 pixels. The last row leaves 40 at both ends, since 40 + 1968 = 2008 of 2048.
const Screen kScreens[] = {
    {1125, 2436, {0, 102, 1125, 2202}},  // 9:19.5 with a notch and a gesture bar
    {1080, 2340, {0, 102, 1080, 2202}},
    {1125, 2436, {}},
    {1080, 1920, {}},  // 9:16
    {1536, 2048, {}},  // 3:4
    {1536, 2048, {0, 40, 1536, 1968}},
};
// Full paths from the scene roots, for the HUD of both game parts. Renaming or moving one of these
// nodes makes the lookups below fail, so the list has to follow the scenes.
const char* const kHud[] = {"GameHole/GameView/GameUI/UI/Canvas/Size/EnergyBarBack",
                            "GameHole/GameView/GameUI/UI/Canvas/Size/MoneyBack",
                            "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/ButtonTimerUpgrade",
                            "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/ButtonSpeedUpgrade",
                            "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/Hint",
                            "GameSweep/GameView/GameUI/UI/Canvas/Size/EnergyBarBack",
                            "GameSweep/GameView/GameUI/UI/Canvas/Size/MoneyBack",
                            "GameSweep/GameView/GameUI/UI/Canvas/Size/ButtonSetting",
                            "GameSweep/GameView/GameUI/UI/Canvas/Size/Hint"};
}  // namespace

TEST(HudLayout, SoundSwitchesAndCountdownStayInTheSafeAreaAndClearOfTheHud) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " safe " << Str(s.safe));
    // A fresh world for each screen, so no layout carries over from the size before.
    GameWorld w(false);
    w.engine.SetScreen(s.w, s.h);
    // An empty rectangle has width 0, so the whole screen becomes the area to stay inside, and
    // SetSafeArea is not called.
    zl::Rect safe = s.safe.width > 0 ? s.safe : zl::Rect{0, 0, float(s.w), float(s.h)};
    if (s.safe.width > 0) w.engine.SetSafeArea(s.safe);
    // The frames come after the size and safe area are set, so the layout is measured with both
    // applied.
    w.Frames(5);
    zl::Node* sound = w.Root("Sound");
    ASSERT_NE(sound, nullptr);
    std::vector<zl::Rect> switches;
    for (const char* name : {"MusicSwitch", "EffectsSwitch"}) {
      zl::Node* n = nullptr;
      // A depth-first search with its own stack, because the switches are looked up by name alone,
      // at whatever depth they sit below the root. It stops once n is set.
      std::vector<zl::Node*> stack{sound};
      while (!stack.empty() && !n) {
        zl::Node* c = stack.back();
        stack.pop_back();
        if (c->name() == name) n = c;
        for (const auto& ch : c->children()) stack.push_back(ch.get());
      }
      ASSERT_NE(n, nullptr) << name;
      zl::Rect r = zl::ComputeUiLayout(n).ScreenRect();
      EXPECT_TRUE(Inside(r, safe)) << name << " " << Str(r);
      switches.push_back(r);
    }
    // The countdown of the Hole part is one more thing the switches must clear.
    zl::Node* countdown = w.hole()->hole_clone()->Find("Scale/TimeCanvas/TMP_Time");
    zl::Rect countdown_rect = zl::ComputeUiLayout(countdown).ScreenRect();
    EXPECT_TRUE(Inside(countdown_rect, safe)) << Str(countdown_rect);
    // Joins the list after its own check, so the HUD loop below compares it with each group just
    // like the two switches.
    switches.push_back(countdown_rect);
    for (const char* path : kHud) {
      zl::Node* n = w.Find(path);
      ASSERT_NE(n, nullptr) << path;
      zl::Rect r = zl::ComputeUiLayout(n).ScreenRect();
      EXPECT_TRUE(Inside(r, safe)) << path << " " << Str(r);
      for (const zl::Rect& sw : switches)
        EXPECT_FALSE(Overlap(sw, r)) << path << " " << Str(r) << " and a switch " << Str(sw);
    }
  }
}

TEST(HudLayout, ThePauseTextsLieClearOfTheHudBeneathThem) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " safe " << Str(s.safe));
    GameWorld w(false);
    w.engine.SetScreen(s.w, s.h);
    if (s.safe.width > 0) w.engine.SetSafeArea(s.safe);
    w.Frames(5);
    zl::PauseOverlay overlay;
    overlay.Show(true);
    // The countdown is represented by its plate here, not by the text measured in the test above.
    // The lookups are stored as they come and checked for null in the loop below.
    std::vector<zl::Node*> beneath = {w.hole()->hole_clone()->Find("Scale/TimeCanvas/Plate")};
    for (const char* path : kHud) beneath.push_back(w.Find(path));
    for (const char* text : {"Title", "Hint"}) {
      zl::Node* label = w.Root(zl::PauseOverlay::kNodeName)->Find(text);
      ASSERT_NE(label, nullptr) << text;
      // No frame runs after Show: the layout is computed from the node when it is asked for.
      zl::Rect r = zl::ComputeUiLayout(label).ScreenRect();
      for (zl::Node* n : beneath) {
        ASSERT_NE(n, nullptr);
        zl::Rect b = zl::ComputeUiLayout(n).ScreenRect();
        // Overlap is symmetric, so the order of the two rectangles does not matter.
        EXPECT_FALSE(Overlap(r, b)) << text << " " << Str(r) << " over " << n->Path() << " " << Str(b);
      }
    }
  }
}
