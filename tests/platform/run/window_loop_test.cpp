#include "platform/run/window_loop.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <fstream>
#include <utility>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/run/pause_overlay.h"
#include "platform/scene/mesh.h"
#include "platform/ui/text.h"
#include "platform/window/window.h"
#include "support/world.h"

using namespace zl;

namespace {

TEST(WindowOptionsTest, ParsesScreenSizesAndSafeAreas) {
  struct SizeCase {
    const char* text;
    bool ok;
    int w, h;
  } sizes[] = {{"1080x2340", true, 1080, 2340}, {"540x960", true, 540, 960}, {"1080", false, 0, 0},
               {"x960", false, 0, 0},           {"0x960", false, 0, 0},      {"1080x-5", false, 0, 0},
               {"1080X2340", false, 0, 0},      {"99999999x2", false, 0, 0}, {"", false, 0, 0}};
  for (const auto& c : sizes) {
    int w = 0, h = 0;
    EXPECT_EQ(ParseScreenSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.text;
    }
  }
  struct AreaCase {
    const char* text;
    bool ok;
    Rect r;
  } areas[] = {{"0,102,1125,2202", true, {0, 102, 1125, 2202}},
               {"0,0,0,10", false, {}},
               {"1,2,3", false, {}},
               {"1,2,3,4,5", false, {}},
               {"a,b,c,d", false, {}},
               {"-1,0,10,10", false, {}}};
  for (const auto& c : areas) {
    Rect r;
    EXPECT_EQ(ParseSafeArea(c.text, r), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r, c.r) << c.text;
    }
  }
}

TEST(WindowOptionsTest, PhoneScreensFitOnTheDesktopInTheirShape) {
  struct Case {
    int w, h, desk_w, desk_h, want_w, want_h;
  } cases[] = {
      {540, 960, 1920, 1080, 540, 960},    // fits as it is
      {1080, 1920, 1280, 1024, 518, 922},  // 90% of the desktop's height
      {2000, 1000, 1000, 2000, 900, 450},  // 90% of its width
      {1125, 2436, 0, 0, 1125, 2436},      // desktop size unknown
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitWindowSize(c.w, c.h, c.desk_w, c.desk_h), std::make_pair(c.want_w, c.want_h)) << c.w << "x" << c.h;
}

TEST(WindowPointerTest, AQuickClickIsOneFrameHeld) {
  WindowPointer m;
  m.OnMove({10, 20});
  m.OnButton(true);
  m.OnButton(false);  // both before the next frame
  m.BeginFrame();
  EXPECT_TRUE(m.Read(0).held);
  EXPECT_EQ(m.Read(0).position, (Vec2{10, 20}));
  m.BeginFrame();
  EXPECT_FALSE(m.Read(0).held);
}

TEST(WindowPointerTest, ReleaseAndPressBetweenFramesShowsTheRelease) {
  WindowPointer m;
  m.OnButton(true);
  m.BeginFrame();
  EXPECT_TRUE(m.Read(0).held);
  m.BeginFrame();
  EXPECT_TRUE(m.Read(0).held);  // still down
  m.OnButton(false);
  m.OnButton(true);
  m.BeginFrame();
  EXPECT_FALSE(m.Read(0).held);
  m.BeginFrame();
  EXPECT_TRUE(m.Read(0).held);
}

TEST(WindowPointerTest, SdlEventsOfTheLeftButtonOnlyAreMappedToScreenPixels) {
  WindowPointer m;
  auto to_screen = [](float x, float y) { return Vec2{x * 2.0f, 960.0f - y * 2.0f}; };
  const Vec2 window{270, 480};
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 5;
  e.button.y = 5;
  m.HandleEvent(e, to_screen, window);
  m.BeginFrame();
  EXPECT_FALSE(m.Read(0).held);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  e.button.y = 30;
  m.HandleEvent(e, to_screen, window);
  m.BeginFrame();
  EXPECT_TRUE(m.Read(0).held);
  EXPECT_EQ(m.Read(0).position, (Vec2{200, 900}));
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 50;
  move.motion.y = 480;
  m.HandleEvent(move, to_screen, window);
  EXPECT_EQ(m.Read(0).position, (Vec2{100, 0}));
}

// Fingers and the mouse share the one finger: the first down holds it until it lifts.
TEST(WindowPointerTest, OneFingerOrTheMouseAtATimeDrivesTheFinger) {
  auto to_screen = [](float x, float y) { return Vec2{x, 100.0f - y}; };  // a 200 x 100 window
  const Vec2 window{200, 100};
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  };
  auto mouse = [](Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  };
  struct Step {
    SDL_Event event;
    bool held;  // what the game reads in the next frame
    Vec2 position;
  } steps[] = {
      {finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), true, {100, 50}},
      {finger(SDL_FINGERMOTION, 7, 0.25f, 0.2f), true, {50, 80}},
      {finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), true, {50, 80}},  // a second finger: ignored
      {finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f), true, {50, 80}},
      {finger(SDL_FINGERUP, 8, 0.9f, 0.9f), true, {50, 80}},                 // its lift too
      {mouse(SDL_MOUSEMOTION, 150, 10, SDL_TOUCH_MOUSEID), true, {50, 80}},  // SDL's copy of a touch
      {mouse(SDL_MOUSEBUTTONDOWN, 150, 10), true, {50, 80}},                 // the mouse during a touch
      {mouse(SDL_MOUSEMOTION, 150, 10), true, {50, 80}},
      {finger(SDL_FINGERUP, 7, 0.5f, 0.0f), false, {100, 100}},
      {mouse(SDL_MOUSEBUTTONUP, 150, 10), false, {100, 100}},  // its press was never taken
      {mouse(SDL_MOUSEBUTTONDOWN, 20, 30, SDL_TOUCH_MOUSEID), false, {100, 100}},
      {mouse(SDL_MOUSEBUTTONDOWN, 20, 30), true, {20, 70}},
      {finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), true, {20, 70}},  // a finger during a click
      {mouse(SDL_MOUSEMOTION, 40, 30), true, {40, 70}},
      {mouse(SDL_MOUSEBUTTONUP, 40, 30), false, {40, 70}},
      {finger(SDL_FINGERUP, 9, 0.5f, 0.5f), false, {40, 70}},
      {finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f), true, {20, 90}},  // a new touch takes it
  };
  WindowPointer p;
  int i = 0;
  for (const auto& s : steps) {
    p.HandleEvent(s.event, to_screen, window);
    p.BeginFrame();
    EXPECT_EQ(p.Read(0).held, s.held) << "step " << i;
    EXPECT_EQ(p.Read(0).position, s.position) << "step " << i;
    ++i;
  }
  p.Release();  // the game paused during the touch: it must go down anew
  p.BeginFrame();
  EXPECT_FALSE(p.Read(0).held);
  p.HandleEvent(finger(SDL_FINGERMOTION, 9, 0.5f, 0.5f), to_screen, window);
  p.HandleEvent(finger(SDL_FINGERUP, 9, 0.5f, 0.5f), to_screen, window);
  p.HandleEvent(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), to_screen, window);
  p.BeginFrame();
  EXPECT_TRUE(p.Read(0).held);
  EXPECT_EQ(p.Read(0).position, (Vec2{100, 50}));
}

TEST(WindowLayoutTest, TheGameScreenKeepsAPortraitShapeInAnyWindow) {
  struct Case {
    int w, h, want_w, want_h;
  } cases[] = {
      {540, 960, 540, 960},     // 9:16 as it is
      {768, 1024, 768, 1024},   // 3:4, the widest kept
      {900, 1920, 900, 1920},   // 9:19.2
      {960, 540, 405, 540},     // landscape: bars left and right
      {1920, 1080, 810, 1080},  // a full HD monitor
      {1000, 1000, 750, 1000},  // square
      {300, 1000, 300, 650},    // narrower than 9:19.5: bars above and below
      {0, 0, 1, 1},             // minimised
  };
  for (const auto& c : cases)
    EXPECT_EQ(PortraitScreen(c.w, c.h), std::make_pair(c.want_w, c.want_h)) << c.w << "x" << c.h;
}

TEST(WindowLayoutTest, ARememberedPlaceOpensWhereItWasWhileADisplayHoldsIt) {
  const std::vector<SDL_Rect> displays = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
  struct Case {
    WindowPlace last;
    std::optional<WindowPlace> want;
  } cases[] = {
      {{100, 50, 540, 960, false}, WindowPlace{100, 50, 540, 960, false}},
      {{2000, 10, 540, 960, true}, WindowPlace{2000, 10, 540, 960, true}},           // on the second monitor
      {{1500, 100, 540, 960, false}, WindowPlace{1920 - 540, 80, 540, 960, false}},  // pulled back whole
      {{10, 10, 800, 1400, false}, WindowPlace{10, 0, 800, 1040, false}},            // cut to the display
      {{4000, 100, 540, 960, false}, WindowPlace{690, 40, 540, 960, false}},         // that monitor is gone
      {{-900, 100, 2000, 1200, false}, WindowPlace{0, 0, 1920, 1040, false}},
      {{100, 50, 0, 960, false}, std::nullopt},
  };
  EXPECT_EQ(PlaceOnDisplays({0, 0, 540, 960, false}, {}), std::nullopt);
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceOnDisplays(c.last, displays), c.want)
        << c.last.x << "," << c.last.y << " " << c.last.width << "x" << c.last.height;
  }
}

TEST(WindowLayoutTest, TheComposeTableIsSkippedOnlyWhenThePlayerChoseNoInputSetUp) {
  struct Case {
    const char* compose_file;  // as the player set them; null: unset
    const char* modifiers;
    const char* want_compose_file;
  } cases[] = {
      {nullptr, nullptr, "/dev/null"},
      {"/home/me/.XCompose", nullptr, "/home/me/.XCompose"},
      {nullptr, "@im=ibus", nullptr},
      {"/home/me/.XCompose", "@im=ibus", "/home/me/.XCompose"},
  };
  auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
  const char* kept_compose = std::getenv("XCOMPOSEFILE");
  const char* kept_modifiers = std::getenv("XMODIFIERS");
  const std::optional<std::string> compose_before =
      kept_compose ? std::optional<std::string>(kept_compose) : std::nullopt;
  const std::optional<std::string> modifiers_before =
      kept_modifiers ? std::optional<std::string>(kept_modifiers) : std::nullopt;
  for (const Case& c : cases) {
    set("XCOMPOSEFILE", c.compose_file);
    set("XMODIFIERS", c.modifiers);
    SkipComposeTable();
    const char* now = std::getenv("XCOMPOSEFILE");
    EXPECT_EQ(now ? std::string(now) : "(unset)", c.want_compose_file ? c.want_compose_file : "(unset)")
        << (c.compose_file ? c.compose_file : "-") << " " << (c.modifiers ? c.modifiers : "-");
    const char* modifiers = std::getenv("XMODIFIERS");
    EXPECT_EQ(modifiers ? std::string(modifiers) : "(unset)", c.modifiers ? c.modifiers : "(unset)");
  }
  set("XCOMPOSEFILE", compose_before ? compose_before->c_str() : nullptr);
  set("XMODIFIERS", modifiers_before ? modifiers_before->c_str() : nullptr);
}

// A camera on a green background looking at a red box in the middle.
void BuildBoxScene() {
  Node* cam = Node::Create("Camera");
  cam->AddComponent<Camera>()->backgroundColor = {0, 1, 0};
  Node* box = Node::Create("Box");
  box->SetPosition({0, 0, 5});
  box->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive("box"));
  auto* r = box->AddComponent<MeshRenderer>();
  r->SetColor(Color::Red());
  r->SetUnlit(true);
}

struct WindowRunTest : ::testing::Test {
  testing_support::TempDir dir;
  Engine engine;
  void SetUp() override { BuildBoxScene(); }
};

// The program opens the window itself while it builds the scene on another thread.
TEST_F(WindowRunTest, AWindowOpenedBeforehandIsTheOneThatPlays) {
  WindowRunOptions o;
  o.offscreen = true;
  o.seconds = 0.1;
  o.fixed_steps = true;
  int started = 0;
  bool video_was_up = false, window_existed = true;
  std::shared_ptr<GlWindow> window = OpenRunWindow(o, [&] {
    ++started;
    video_was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    window_existed = SDL_GL_GetCurrentWindow() != nullptr;
  });
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(video_was_up);
  EXPECT_FALSE(window_existed);
  int shown = 0;
  o.after_present = [&](bool) { ++shown; };
  ASSERT_EQ(RunWindow(engine, o, window), 0);
  EXPECT_NEAR(engine.frameTime(), 0.1, 1e-6);
  EXPECT_GT(shown, 0);
  EXPECT_GT(window.use_count(), 1);  // the renderer draws into it, and keeps it
}

TEST_F(WindowRunTest, PlaysForTheGivenGameTimeAndTakesScreenshots) {
  WindowRunOptions o;
  o.offscreen = true;
  o.screen = std::make_pair(60, 90);
  o.safe_area = Rect(0, 5, 60, 80);
  o.seconds = 0.5;
  o.screenshots_dir = dir.path / "shots";
  o.screenshot_every = 0.2;
  o.fixed_steps = true;  // frames of 1/60 s whatever the machine's load, so that no shot is skipped
  int frames_seen = 0;
  o.after_frame = [&] { ++frames_seen; };
  ASSERT_EQ(RunWindow(engine, o), 0);
  EXPECT_NEAR(engine.frameTime(), 0.5, 1e-6);
  EXPECT_EQ(frames_seen, engine.frameCount());
  EXPECT_EQ(engine.screenWidth(), 60);
  EXPECT_EQ(engine.safeArea(), Rect(0, 5, 60, 80));
  // Shots at 0, 0.2 and 0.4 s of game time.
  for (const char* name : {"shot_0001.png", "shot_0002.png", "shot_0003.png"}) {
    auto file = (dir.path / "shots" / name).string();
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << file;
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 90);
    EXPECT_EQ(px[1], 255);  // the top left corner: the green background
    size_t centre = (static_cast<size_t>(45) * 60 + 30) * 4;
    EXPECT_EQ(px[centre], 255);  // the red box in the middle
    EXPECT_EQ(px[centre + 1], 0);
    stbi_image_free(px);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / "shots" / "shot_0004.png"));
}

TEST_F(WindowRunTest, F1AsksForTheDeveloperMenuAndOtherKeysDoNot) {
  WindowRunOptions o;
  o.offscreen = true;
  o.seconds = 1;  // enough frames after the second one even on a loaded machine (a frame counts 0.25 s at most)
  int asked = 0;
  o.on_developer_key = [&] { ++asked; };
  o.after_frame = [&] {
    if (engine.frameCount() != 2) return;
    for (SDL_Keycode key : {SDLK_F2, SDLK_F1, SDLK_a}) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = key;
      SDL_PushEvent(&e);
    }
  };
  ASSERT_EQ(RunWindow(engine, o), 0);
  EXPECT_EQ(asked, 1);
}

TEST(FixedFrameClockTest, ASecondOfShownFramesPlaysSixtyGameFramesAtAnyRate) {
  for (int fps : {30, 60, 144, 1000}) {
    FixedFrameClock clock;
    int played = 0, most = 0;
    for (int shown = 0; shown < fps; ++shown) {
      int due = clock.FramesDue(1.0 / fps);
      played += due;
      most = std::max(most, due);
    }
    EXPECT_NEAR(played, 60, 1) << fps << " fps";
    EXPECT_LE(most, fps < 60 ? 60 / fps + 1 : 1) << fps << " fps";
  }
  FixedFrameClock slow;  // a machine that shows a frame per second falls back, not behind
  EXPECT_EQ(slow.FramesDue(1.0), FixedFrameClock::kMaxFramesPerShow);
  EXPECT_EQ(slow.FramesDue(0.0), 0);
}

// A replay or the bot plays the frames a headless run plays, whatever the window's rate.
TEST_F(WindowRunTest, FixedStepsPlayTheHeadlessFramesAtEveryRate) {
  const double end = 0.3;
  std::vector<float> headless;  // as the engine adds them up
  for (double t = 0; t < end - 1e-9; t += headless.back()) headless.push_back(FixedFrameDelta(t, end));
  for (int fps : {30, 144}) {
    Engine engine;  // a fresh one at time 0 for each rate
    WindowRunOptions o;
    o.offscreen = true;
    o.seconds = end;
    o.fps = fps;
    o.fixed_steps = true;
    std::vector<float> played;
    o.after_frame = [&] { played.push_back(engine.deltaTime()); };
    ASSERT_EQ(RunWindow(engine, o), 0);
    EXPECT_EQ(played, headless) << fps << " fps";
  }
}

// A window that falls behind plays the fixed frames that are due and draws only the last, the
// one it shows; a frame a screenshot is due of is drawn too.
TEST_F(WindowRunTest, ATurnThatPlaysSeveralFixedFramesDrawsOnlyTheOneItShows) {
  struct Case {
    double every;  // screenshots; 0: none
    const char* what;
  } cases[] = {{0, "no screenshots"}, {kFixedFrame, "a screenshot of every frame"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    WindowRunOptions o;
    o.offscreen = true;
    o.seconds = 0.25;
    o.fps = 20;  // three fixed frames of 1/60 s a turn
    o.fixed_steps = true;
    if (c.every > 0) {
      o.screenshots_dir = dir.path / "shots";
      o.screenshot_every = c.every;
    }
    int frames = 0, turns = 0;
    o.after_frame = [&] { ++frames; };
    o.after_present = [&](bool) { ++turns; };
    ASSERT_EQ(RunWindow(engine, o), 0);
    const int64_t drawn = engine.GetSystem<Renderer>()->framesDrawn();
    EXPECT_EQ(frames, 15);
    if (c.every > 0) {
      EXPECT_EQ(drawn, frames);
    } else {
      EXPECT_EQ(drawn, turns);
      EXPECT_LT(turns, frames / 2);
    }
  }
}

TEST_F(WindowRunTest, ScreenshotFolderThatCannotBeMadeIsReported) {
  std::ofstream(dir.path / "file") << "x";
  try {
    ScreenshotTaker shots(dir.path / "file" / "shots", 1);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("file/shots"), std::string::npos) << e.what();
  }
  LogCapture log;
  WindowRunOptions o;
  o.offscreen = true;
  o.seconds = 0.1;
  o.screenshots_dir = dir.path / "file" / "shots";
  EXPECT_EQ(RunWindow(engine, o), 2);
  EXPECT_TRUE(log.Contains("screenshot folder"));
}

SDL_Event KeyDown(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  return e;
}

SDL_Event Tap(bool finger) {
  SDL_Event e{};
  if (finger) {
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = e.tfinger.y = 0.5f;
  } else {
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = e.button.y = 20;
  }
  return e;
}

void Push(SDL_Event e) { SDL_PushEvent(&e); }

// Ends a window run as the close button does.
void Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

Node* Root(const Engine& engine, const std::string& name) {
  for (const auto& r : engine.roots())
    if (r->name() == name) return r.get();
  return nullptr;
}

// While paused no frame plays: game time and the physics steps stand still, the scene shows
// dimmed under the overlay, and the first frame after it is one frame long, not the pause.
TEST(WindowPauseTest, PauseFreezesGameTimeUntilThePlayerPlaysOn) {
  struct Case {
    const char* name;
    SDL_Event pause, resume;
  } cases[] = {
      {"focus lost, P", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), KeyDown(SDLK_p)},
      {"minimised, a tap", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), Tap(false)},
      {"P, Esc", KeyDown(SDLK_p), KeyDown(SDLK_ESCAPE)},
      {"Esc, a finger", KeyDown(SDLK_ESCAPE), Tap(true)},
  };
  for (const auto& c : cases) {
    Engine engine;
    BuildBoxScene();
    WindowRunOptions o;
    o.offscreen = true;
    o.screen = std::make_pair(60, 90);
    o.seconds = 30;  // a bound; the run ends with the first frame after the pause
    std::vector<bool> pauses;
    o.on_pause = [&](bool paused) { pauses.push_back(paused); };
    int paused_turns = 0;
    double paused_at = -1, resumed_frame_dt = -1;
    int64_t steps_at_pause = 0, frames_at_pause = 0;
    float playing_red = 0, paused_red = 0;
    o.after_present = [&](bool paused) {
      float red = engine.GetSystem<Renderer>()->ReadPixels().At(30, 45).r;  // the red box
      Node* overlay = Root(engine, PauseOverlay::kNodeName);
      ASSERT_NE(overlay, nullptr);
      EXPECT_EQ(overlay->activeSelf(), paused) << c.name;
      if (!paused) {
        if (paused_at >= 0 && resumed_frame_dt < 0) {
          resumed_frame_dt = engine.frameTime() - paused_at;
          Quit();
        }
        if (engine.frameCount() == 3 && paused_at < 0) {
          playing_red = red;
          paused_at = engine.frameTime();
          steps_at_pause = engine.physicsStepCount();
          frames_at_pause = engine.frameCount();
          Push(c.pause);
        }
        return;
      }
      ++paused_turns;
      paused_red = red;
      EXPECT_EQ(engine.frameTime(), paused_at) << c.name;
      EXPECT_EQ(engine.physicsStepCount(), steps_at_pause) << c.name;
      EXPECT_EQ(engine.frameCount(), frames_at_pause) << c.name;
      if (paused_turns == 2) Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));  // focus back: still paused
      if (paused_turns == 4) Push(c.resume);
    };
    ASSERT_EQ(RunWindow(engine, o), 0) << c.name;
    EXPECT_EQ(paused_turns, 4) << c.name;
    EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << c.name;
    EXPECT_NEAR(resumed_frame_dt, 1.0 / 60, 1e-6) << c.name;
    EXPECT_FLOAT_EQ(playing_red, 1) << c.name;
    EXPECT_GT(paused_red, 0.15f) << c.name;  // dimmed, not blacked out
    EXPECT_LT(paused_red, 0.5f) << c.name;
    EXPECT_EQ(Root(engine, PauseOverlay::kNodeName), nullptr) << c.name;  // gone with the run
  }
}

// How to play on is told as the player last played: after a finger, a tap alone; after keys
// or the mouse (and at first, on the desktop), a tap, P or Esc.
TEST(WindowPauseTest, ThePauseSaysHowToPlayOnAsThePlayerLastPlayed) {
  struct Step {
    SDL_Event pause;
    const char* hint;  // shown while paused
    SDL_Event resume;
  } steps[] = {
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), PauseOverlay::kHint, Tap(true)},
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), PauseOverlay::kTouchHint, Tap(false)},
      {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), PauseOverlay::kHint, Tap(true)},
      {KeyDown(SDLK_ESCAPE), PauseOverlay::kHint, Tap(true)},
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), PauseOverlay::kTouchHint, KeyDown(SDLK_p)},
  };
  Engine engine;
  BuildBoxScene();
  WindowRunOptions o;
  o.offscreen = true;
  o.screen = std::make_pair(60, 90);
  o.seconds = 30;
  std::vector<std::string> hints;
  size_t step = 0;
  int frames_played = 0;
  bool resuming = false;
  o.after_present = [&](bool paused) {
    if (paused) {
      if (std::exchange(resuming, true)) return;  // its resume is on its way
      Node* hint = Root(engine, PauseOverlay::kNodeName)->Find("Hint");
      ASSERT_NE(hint, nullptr);
      hints.push_back(hint->GetComponent<Text>()->text);
      Push(steps[step++].resume);
      return;
    }
    if (std::exchange(resuming, false)) frames_played = 0;
    if (++frames_played != 3) return;
    if (step < std::size(steps))
      Push(steps[step].pause);
    else
      Quit();
  };
  ASSERT_EQ(RunWindow(engine, o), 0);
  ASSERT_EQ(hints.size(), std::size(steps));
  for (size_t i = 0; i < hints.size(); ++i) EXPECT_EQ(hints[i], steps[i].hint) << "pause " << i + 1;
}

// The built-in player or a replay drives the game (no mouse): leaving the window pauses
// nothing, while P still does.
TEST(WindowPauseTest, AGameNobodyDrivesPlaysOnWhenTheWindowIsLeft) {
  Engine engine;
  BuildBoxScene();
  WindowRunOptions o;
  o.offscreen = true;
  o.use_mouse = false;
  o.screen = std::make_pair(60, 90);
  o.seconds = 30;
  std::vector<bool> pauses;
  o.on_pause = [&](bool paused) { pauses.push_back(paused); };
  int64_t frames_at_leaving = -1;
  bool pressed_p = false;
  o.after_present = [&](bool paused) {
    if (engine.frameCount() == 3 && frames_at_leaving < 0) {
      frames_at_leaving = engine.frameCount();
      for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN})
        Push(WindowEvent(what));
    }
    if (engine.frameCount() == 10 && !std::exchange(pressed_p, true)) Push(KeyDown(SDLK_p));
    if (paused) Quit();
  };
  ASSERT_EQ(RunWindow(engine, o), 0);
  EXPECT_EQ(pauses, (std::vector<bool>{true}));  // the P only
  EXPECT_GE(engine.frameCount(), 10);
}

// Resized into any shape, the game's screen stays portrait with bars around it, and the
// mouse still lands on the same spot of the game.
TEST_F(WindowRunTest, AResizedWindowKeepsTheScreenPortraitWithBars) {
  struct Case {
    int window_w, window_h;
    Rect presented;  // where the game's screen sits in the window
  } cases[] = {
      {900, 500, {262, 0, 375, 500}},   // landscape: bars left and right
      {300, 1000, {0, 175, 300, 650}},  // very narrow: bars above and below
      {450, 800, {0, 0, 450, 800}},     // 9:16: no bars
  };
  WindowRunOptions o;
  o.offscreen = true;
  o.seconds = 30;  // a bound; the run ends once every shape was seen
  size_t next = 0;
  int64_t resized_at = -1;
  std::vector<Vec2> clicks;
  o.after_present = [&](bool) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (resized_at >= 0 && engine.frameCount() == resized_at + 1) {
      const Case& c = cases[next];
      Rect r = engine.GetSystem<Renderer>()->presentedRect();
      EXPECT_EQ(engine.screenWidth(), static_cast<int>(c.presented.width)) << c.window_w << "x" << c.window_h;
      EXPECT_EQ(engine.screenHeight(), static_cast<int>(c.presented.height)) << c.window_w << "x" << c.window_h;
      EXPECT_EQ(r, c.presented) << c.window_w << "x" << c.window_h;
      ++next;
      resized_at = -1;
      // A click in the middle of the window is a click in the middle of the game's screen.
      SDL_Event click{};
      click.type = SDL_MOUSEBUTTONDOWN;
      click.button.button = SDL_BUTTON_LEFT;
      click.button.x = c.window_w / 2;
      click.button.y = c.window_h / 2;
      SDL_PushEvent(&click);
      click.type = SDL_MOUSEBUTTONUP;
      SDL_PushEvent(&click);
      return;
    }
    if (engine.frameCount() >= 2 && resized_at < 0 && next < std::size(cases)) {
      SDL_SetWindowSize(window, cases[next].window_w, cases[next].window_h);
      resized_at = engine.frameCount();
    } else if (next == std::size(cases) && clicks.size() == next) {
      Quit();
    }
  };
  o.after_frame = [&] {
    if (engine.pointerDown()) clicks.push_back(engine.pointerPosition());
  };
  ASSERT_EQ(RunWindow(engine, o), 0);
  EXPECT_EQ(next, std::size(cases));
  ASSERT_EQ(clicks.size(), std::size(cases));
  for (size_t i = 0; i < clicks.size(); ++i) {
    EXPECT_NEAR(clicks[i].x, cases[i].presented.width / 2, 1) << i;
    EXPECT_NEAR(clicks[i].y, cases[i].presented.height / 2, 1) << i;
  }
}

// F11 fills the screen and gives the window its place back; the place the run ends with is
// the window's own, also when it ends filling the screen, and a next run opens there.
TEST_F(WindowRunTest, F11FillsTheScreenAndTheWindowsPlaceIsRemembered) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_InitSubSystem(SDL_INIT_VIDEO);  // for the display's size
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
  WindowRunOptions o;
  o.offscreen = true;
  o.seconds = 30;  // a bound; the run ends after the last change
  o.place = WindowPlace{40, 30, 300, 500, false};
  std::vector<std::string> seen;
  std::optional<WindowPlace> closed_at;
  o.on_close = [&](const WindowPlace& p) { closed_at = p; };
  o.after_present = [&](bool) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_ShowWindow(window);  // as on a desktop: a hidden window would fill the screen only once shown
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    std::string state = std::to_string(w) + "x" + std::to_string(h) +
                        (full ? " full" : " at " + std::to_string(x) + "," + std::to_string(y)) + ", screen " +
                        std::to_string(engine.screenWidth()) + "x" + std::to_string(engine.screenHeight());
    int64_t f = engine.frameCount();
    if (f == 1 || f == 3 || f == 6 || f == 10 || f == 14) seen.push_back(state);  // two frames after each change
    if (f == 2) SDL_SetWindowPosition(window, 60, 20);                            // the player moves it
    if (f == 4 || f == 8 || f == 12) Push(KeyDown(SDLK_F11));
    if (f == 14) Quit();
  };
  ASSERT_EQ(RunWindow(engine, o), 0);
  const std::string full = std::to_string(display.w) + "x" + std::to_string(display.h) + " full, screen " +
                           std::to_string(PortraitScreen(display.w, display.h).first) + "x" + std::to_string(display.h);
  EXPECT_EQ(seen, (std::vector<std::string>{"300x500 at 40,30, screen 300x500", "300x500 at 60,20, screen 300x500",
                                            full, "300x500 at 60,20, screen 300x500", full}));
  ASSERT_TRUE(closed_at);
  EXPECT_EQ(*closed_at, (WindowPlace{60, 20, 300, 500, true}));

  // The next launch opens there, filling the screen again.
  Engine next;
  BuildBoxScene();
  o.place = closed_at;
  o.after_present = [&](bool) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    Quit();
  };
  closed_at.reset();
  ASSERT_EQ(RunWindow(next, o), 0);
  EXPECT_EQ(*closed_at, (WindowPlace{60, 20, 300, 500, true}));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
