#include "platform/run/window_loop.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <fstream>

#include "platform/core/log.h"
#include "platform/scene/mesh.h"
#include "platform/render/renderer.h"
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
               {"x960", false, 0, 0},           {"0x960", false, 0, 0},    {"1080x-5", false, 0, 0},
               {"1080X2340", false, 0, 0},      {"99999999x2", false, 0, 0}, {"", false, 0, 0}};
  for (const auto& c : sizes) {
    int w = 0, h = 0;
    EXPECT_EQ(ParseScreenSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.text;
  }
  struct AreaCase {
    const char* text;
    bool ok;
    Rect r;
  } areas[] = {{"0,102,1125,2202", true, {0, 102, 1125, 2202}}, {"0,0,0,10", false, {}}, {"1,2,3", false, {}},
               {"1,2,3,4,5", false, {}},                        {"a,b,c,d", false, {}}, {"-1,0,10,10", false, {}}};
  for (const auto& c : areas) {
    Rect r;
    EXPECT_EQ(ParseSafeArea(c.text, r), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(r, c.r) << c.text;
  }
}

TEST(WindowOptionsTest, PhoneScreensFitOnTheDesktopInTheirShape) {
  struct Case {
    int w, h, desk_w, desk_h, want_w, want_h;
  } cases[] = {
      {540, 960, 1920, 1080, 540, 960},     // fits as it is
      {1080, 1920, 1280, 1024, 518, 922},   // 90% of the desktop's height
      {2000, 1000, 1000, 2000, 900, 450},   // 90% of its width
      {1125, 2436, 0, 0, 1125, 2436},       // desktop size unknown
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitWindowSize(c.w, c.h, c.desk_w, c.desk_h), std::make_pair(c.want_w, c.want_h)) << c.w << "x" << c.h;
}

TEST(MousePointerTest, AQuickClickIsOneFrameHeld) {
  MousePointer m;
  m.OnMove({10, 20});
  m.OnButton(true);
  m.OnButton(false);  // both before the next frame
  m.BeginFrame();
  EXPECT_TRUE(m.Read(0).held);
  EXPECT_EQ(m.Read(0).position, (Vec2{10, 20}));
  m.BeginFrame();
  EXPECT_FALSE(m.Read(0).held);
}

TEST(MousePointerTest, ReleaseAndPressBetweenFramesShowsTheRelease) {
  MousePointer m;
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

TEST(MousePointerTest, SdlEventsOfTheLeftButtonOnlyAreMappedToScreenPixels) {
  MousePointer m;
  auto to_screen = [](int x, int y) { return Vec2{x * 2.0f, 960.0f - y * 2.0f}; };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 5;
  e.button.y = 5;
  m.HandleEvent(e, to_screen);
  m.BeginFrame();
  EXPECT_FALSE(m.Read(0).held);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  e.button.y = 30;
  m.HandleEvent(e, to_screen);
  m.BeginFrame();
  EXPECT_TRUE(m.Read(0).held);
  EXPECT_EQ(m.Read(0).position, (Vec2{200, 900}));
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 50;
  move.motion.y = 480;
  m.HandleEvent(move, to_screen);
  EXPECT_EQ(m.Read(0).position, (Vec2{100, 0}));
}

struct WindowRunTest : ::testing::Test {
  testing_support::TempDir dir;
  Engine engine;
  void SetUp() override {
    Node* cam = Node::Create("Camera");
    cam->AddComponent<Camera>()->backgroundColor = {0, 1, 0};
    Node* box = Node::Create("Box");
    box->SetPosition({0, 0, 5});
    box->AddComponent<MeshFilter>()->mesh = Mesh::Primitive("box");
    auto* r = box->AddComponent<MeshRenderer>();
    r->color = Color::Red();
    r->unlit = true;
  }
};

TEST_F(WindowRunTest, PlaysForTheGivenGameTimeAndTakesScreenshots) {
  WindowRunOptions o;
  o.offscreen = true;
  o.screen = std::make_pair(60, 90);
  o.safe_area = Rect(0, 5, 60, 80);
  o.seconds = 0.5;
  o.screenshots_dir = dir.path / "shots";
  o.screenshot_every = 0.2;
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

}  // namespace
