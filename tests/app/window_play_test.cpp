// The real game in a window (SDL's offscreen driver), its finger driven by SDL's touch events
// as a touch screen sends them, and paused as a player leaves it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "hole/HoleAction.h"
#include "platform/run/window_loop.h"
#include "platform/ui/rect.h"
#include "support/game_world.h"

namespace {

using testing_support::GameWorld;

struct WindowGame : GameWorld {
  WindowGame() : GameWorld(false) {}

  // Plays in a window until Quit, or 30 s of game time on a machine too slow for the test;
  // `turn` runs after each shown frame.
  void Play(std::function<void(bool paused)> turn) {
    zl::WindowRunOptions o;
    o.offscreen = true;
    o.seconds = 30;
    o.after_present = std::move(turn);
    ASSERT_EQ(zl::RunWindow(engine, o), 0);
  }

  // A finger event at a point of the game's screen (pixels from the bottom left); the window
  // shows the screen whole, so the point is that fraction of the window.
  void Finger(Uint32 type, SDL_FingerID id, zl::Vec2 at) const {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / engine.screenWidth();
    e.tfinger.y = 1 - at.y / engine.screenHeight();
    SDL_PushEvent(&e);
  }
  void Quit() const {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  void Key(SDL_Keycode key) const {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  void FocusLost() const {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
  }
  zl::Vec2 Centre(const std::string& path) const {
    zl::Rect r = zl::ComputeUiLayout(Find(path)).ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // Where a drag starts: below the middle of the screen, clear of the shop's buttons.
  zl::Vec2 Anchor() const { return {engine.screenWidth() * 0.5f, engine.screenHeight() * 0.36f}; }
  zl::Vec3 HolePosition() const { return hole()->hole_clone()->position(); }
};

const std::string kTimerButton = "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/ButtonTimerUpgrade";

// A tap on the shop's timer button buys it; then a drag of one finger moves the hole and
// starts the countdown, while a second finger on the screen changes nothing.
TEST(WindowPlay, TouchEventsBuyInTheShopAndPlayAHolePart) {
  WindowGame w;
  w.store.SetInt("Money", 250);
  enum { kBoot, kTapped, kBought, kDragging, kDone } phase = kBoot;
  int64_t phase_frame = 0, steps_at_down = 0;
  double drag_started = 0;
  zl::Vec3 hole_at;
  float countdown = 0;
  auto next = [&](auto p) {
    phase = p;
    phase_frame = w.engine.frameCount();
  };
  w.Play([&](bool) {
    int64_t since = w.engine.frameCount() - phase_frame;
    switch (phase) {
      case kBoot:
        if (w.engine.frameCount() < 8) return;
        w.Finger(SDL_FINGERDOWN, 1, w.Centre(kTimerButton));
        w.Finger(SDL_FINGERUP, 1, w.Centre(kTimerButton));
        next(kTapped);
        return;
      case kTapped:
        if (since < 3) return;
        EXPECT_EQ(w.store.GetInt("Money"), 150);
        EXPECT_EQ(w.store.GetInt("TimerLevel"), 2);
        EXPECT_FALSE(w.hole()->hole_action_->isstart_);  // a tap on the shop is no drag
        countdown = w.hole()->time;
        hole_at = w.HolePosition();
        w.Finger(SDL_FINGERDOWN, 1, w.Anchor());
        steps_at_down = w.engine.physicsStepCount();
        next(kBought);
        return;
      case kBought:
        // The game reads the finger once a physics step: move it only once the press was read.
        if (w.engine.physicsStepCount() == steps_at_down) return;
        // Up the screen; a second finger goes down elsewhere and pulls the other way.
        w.Finger(SDL_FINGERMOTION, 1, w.Anchor() + zl::Vec2{0, 150});
        w.Finger(SDL_FINGERDOWN, 2, w.Anchor() + zl::Vec2{200, -300});
        w.Finger(SDL_FINGERMOTION, 2, w.Anchor() + zl::Vec2{250, -400});
        drag_started = w.engine.frameTime();
        next(kDragging);
        return;
      case kDragging:
        if (w.engine.frameTime() < drag_started + 1.5) return;
        EXPECT_LT(w.hole()->time, countdown - 1) << "the countdown runs from the first drag";
        EXPECT_GT(w.HolePosition().z - hole_at.z, 1) << "the hole heads up the screen";
        EXPECT_NEAR(w.HolePosition().x, hole_at.x, 0.3f) << "the second finger pulls nothing";
        w.Finger(SDL_FINGERUP, 2, w.Anchor());
        w.Finger(SDL_FINGERUP, 1, w.Anchor());
        next(kDone);
        return;
      case kDone:
        if (since < 2) return;
        EXPECT_FALSE(w.engine.pointerHeld());
        w.Quit();
        return;
    }
  });
  EXPECT_EQ(phase, kDone);
}

// Leaving the window pauses the game: the countdown and game time are the same before and
// after however long the player is away; focus coming back does not resume it, P does.
TEST(WindowPlay, FocusLossFreezesTheCountdownUntilThePlayerPlaysOn) {
  WindowGame w;
  enum { kBoot, kDown, kDragging, kPaused, kPlaying } phase = kBoot;
  double drag_started = 0, paused_at = 0;
  int64_t steps_at_down = 0;
  float countdown_at_pause = 0, countdown_before_drag = 0;
  int paused_turns = 0;
  w.Play([&](bool paused) {
    switch (phase) {
      case kBoot:
        if (w.engine.frameCount() < 8) return;
        countdown_before_drag = w.hole()->time;
        w.Finger(SDL_FINGERDOWN, 1, w.Anchor());
        steps_at_down = w.engine.physicsStepCount();
        phase = kDown;
        return;
      case kDown:
        // The game reads the finger once a physics step: move it only once the press was read.
        if (w.engine.physicsStepCount() == steps_at_down) return;
        w.Finger(SDL_FINGERMOTION, 1, w.Anchor() + zl::Vec2{0, 150});
        drag_started = w.engine.frameTime();
        phase = kDragging;
        return;
      case kDragging:
        if (w.engine.frameTime() < drag_started + 0.5) return;
        // No frame plays between this and the pause.
        countdown_at_pause = w.hole()->time;
        paused_at = w.engine.frameTime();
        w.FocusLost();
        phase = kPaused;
        return;
      case kPaused:
        EXPECT_TRUE(paused);
        ++paused_turns;
        EXPECT_EQ(w.hole()->time, countdown_at_pause);
        EXPECT_EQ(w.engine.frameTime(), paused_at);
        if (paused_turns == 3) {
          SDL_Event back{};
          back.type = SDL_WINDOWEVENT;
          back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
          SDL_PushEvent(&back);
        }
        if (paused_turns == 6) {
          w.Key(SDLK_p);
          phase = kPlaying;
        }
        return;
      case kPlaying:
        EXPECT_FALSE(paused);
        if (w.engine.frameTime() > paused_at + 0.3) w.Quit();
        return;
    }
  });
  ASSERT_EQ(phase, kPlaying);
  EXPECT_EQ(paused_turns, 6);
  EXPECT_LT(countdown_at_pause, countdown_before_drag - 0.4f);  // it had run for the drag
  // Game time went on from where it stood: the countdown lost exactly what was played since.
  double played_since = w.engine.frameTime() - paused_at;
  EXPECT_NEAR(w.hole()->time, countdown_at_pause - played_since, 0.03);
}

// Coins reach the disk every fifth tuft; a player who leaves in between (and may never come
// back: the browser tab is closed) keeps the ones since.
TEST(WindowPlay, LeavingTheGameMidSweepStoresTheCoinsSinceTheLastFifth) {
  WindowGame w;
  w.store.SetInt("Money", 40);
  w.app()->ChangeMode("Sweep");
  enum { kBoot, kPaused, kDone } phase = kBoot;
  int32_t counted = 0;
  w.Play([&](bool paused) {
    switch (phase) {
      case kBoot:
        if (w.engine.frameCount() < 8) return;
        w.sweep()->SetMoney();
        for (int i = 0; i < 3; ++i) w.sweep()->AddMoney(false);  // three tufts, no fifth
        counted = w.sweep()->get_money_;
        EXPECT_EQ(w.store.GetInt("Money"), 40);
        w.FocusLost();
        phase = kPaused;
        return;
      case kPaused:
        if (!paused) return;
        EXPECT_EQ(w.store.GetInt("Money"), counted);
        phase = kDone;
        w.Quit();
        return;
      case kDone:
        return;
    }
  });
  EXPECT_EQ(phase, kDone);
  EXPECT_EQ(counted, 43);
}

}  // namespace
