// The fades and the time-up label across whole cycles on the real scene, frame by frame.
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/graphic.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
// One showing of a view's fade panel: its alpha in its first and last frame, its peak.
struct Showing {
  float first = 0, peak = 0, last = 0;
  int frames = 0;
};
constexpr const char* kSize = "/GameView/GameUI/UI/Canvas/Size/";
}  // namespace

TEST(PartChange, EveryFadePlaysWholeAndTimeUpIsGoneWhenTheMowerShows) {
  GameWorld w;
  const std::string views[2] = {"GameHole", "GameSweep"};
  std::map<std::string, std::vector<Showing>> shown;
  std::map<std::string, bool> open;
  auto watch_fades = [&] {
    for (const std::string& v : views) {
      zl::Node* fade = w.Find(v + kSize + "FadePanel");
      float a = fade->Find("Panel")->GetComponent<zl::Image>()->color.a;
      bool now = fade->activeInHierarchy();
      if (now && !open[v]) shown[v].push_back({a, a, a, 0});
      if (now) {
        Showing& s = shown[v].back();
        s.peak = std::max(s.peak, a);
        s.last = a;
        ++s.frames;
      }
      open[v] = now;
    }
  };
  auto watch_for = [&](double seconds) {
    for (int f = 0; f < 60 * seconds; ++f) {
      w.engine.Frame(1.0f / 60);
      watch_fades();
    }
  };
  int sweep_starts = 0;
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(testing::Message() << "cycle " << cycle);
    watch_for(2);  // the fade of the last change may still play on the Hole stage
    w.Drag(0, 200, 0.3);
    w.hole()->AddEnergy(15);  // a Sweep part of three seconds
    std::string mode = w.mode();
    int label_during_travel = 0;
    for (int f = 0; f < 60 * 40 && mode != "Back"; ++f) {
      w.engine.Frame(1.0f / 60);
      watch_fades();
      if (w.mode() != mode) {
        mode = w.mode() == "Sweep" ? "Sweep" : "Back";
        if (mode == "Sweep") {
          ++sweep_starts;
          for (const std::string& v : views)
            EXPECT_FALSE(w.Find(v + kSize + "TimeUp")->activeInHierarchy()) << v << " as the Sweep part starts";
        }
      }
      // Once the camera leaves the hole for the mower, the hole's label and countdown have gone.
      zl::Node* countdown = w.hole()->hole_clone()->Find("Scale/TimeCanvas");
      if (w.hole()->change_part_ &&
          (w.hole_view()->tmp_timeup()->activeInHierarchy() || countdown->activeInHierarchy()))
        ++label_during_travel;
    }
    ASSERT_EQ(mode, "Back");
    EXPECT_EQ(label_during_travel, 0);
  }
  watch_for(2);
  EXPECT_EQ(sweep_starts, 2);
  for (const std::string& v : views) {
    ASSERT_EQ(shown[v].size(), 2u) << v;
    for (const Showing& s : shown[v]) {
      SCOPED_TRACE(v);
      EXPECT_LT(s.first, 0.05f);  // it opens clear, not black
      EXPECT_GT(s.peak, 0.99f);
      EXPECT_LT(s.last, 0.05f);  // and closes only once it has cleared again
      EXPECT_GE(s.frames, 85);   // the whole clip of 1.5 s
    }
  }
}
