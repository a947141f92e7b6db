#pragma once
// Running the engine in a window, and the renderer and screenshots of a headless run.
//
// The window loop: pump SDL's events, play one engine frame of the real time that passed
// (or, with fixed steps, the fixed frames that are due, drawing only the last), present it,
// and wait for the next frame at the chosen rate (the engine's target frame rate, 60 when none is set). A stop
// signal ends the run at the end of a frame (see stop_signal.h). The events:
//   the mouse's left button or one finger on a touch screen   the game's finger
//   P or Esc                    pause, and play on
//   focus lost, minimised       pause (until the player plays on: P, Esc or a tap)
//   F11                         fill the screen, and back
//   F1                          asks for the developer menu
//   the close button            ends the run
// While paused no frame is played: game time, the countdowns and the physics stand still,
// and the last scene is shown dimmed below "PAUSED". The game's screen keeps a portrait
// shape however the window is resized: inside a window wider than 3:4 it gets bars left and
// right, inside one narrower than 9:19.5 bars above and below.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/window/window.h"

namespace zl {

class Renderer;

// Writes a PNG of the frame every `every` seconds of game time, starting with the first
// frame: DIR/shot_0001.png, shot_0002.png, ...
class ScreenshotTaker {
 public:
  // Creates the folder; throws std::runtime_error naming it when it cannot.
  ScreenshotTaker(std::filesystem::path dir, double every);
  // After a frame was rendered: writes a shot when one is due. A shot that cannot be
  // written is logged as an error (once) and the run goes on.
  void AfterFrame(const Engine& engine, Renderer& renderer);
  // Whether the frame just played is one to take.
  bool Due(const Engine& engine) const;
  int written() const { return written_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  double every_;
  double next_ = 0;
  int written_ = 0;
  bool failed_ = false;
};

// Told where each frame played in the window begins, where the engine's part of it ends,
// and when it is shown (when a turn plays several fixed frames, after the last of them).
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void BeginFrame() = 0;
  virtual void EngineFrameDone() = 0;
  virtual void EndFrame() = 0;
};

struct WindowRunOptions {
  std::string title;              // the window's title bar
  int width = 540, height = 960;  // the window's size on the desktop
  // The screen the game sees, in pixels (a phone's shape); the window shows it scaled to
  // fit. Unset: the screen is the window's drawable, following its resizes.
  std::optional<std::pair<int, int>> screen;
  std::optional<Rect> safe_area;  // in screen pixels; default: the whole screen
  double seconds = -1;            // game time to play; < 0: until the window closes
  std::optional<std::filesystem::path> screenshots_dir;
  double screenshot_every = 1;
  bool use_mouse = true;  // false when a replay or the bot is the finger
  int fps = 0;            // frames shown per second; 0: the engine's target frame rate (60 when none)
  // Game frames of kFixedFrame each, as a headless run plays them, whatever the frame rate:
  // a replay or the bot then plays the same game in a window as headless.
  bool fixed_steps = false;
  bool offscreen = false;  // a hidden window without a display (tests)
  bool vsync = true;
  int msaa_samples = -1;                   // Renderer::kAutoSamples
  float render_scale = 0;                  // the 3D world's (Renderer::SetRenderScale); 0: within the budget
  std::optional<WindowPlace> place;        // where the window was last time
  std::function<void()> on_developer_key;  // F1 went down: the developer menu
  std::function<void()> after_frame;       // after each frame, before it is shown
  // After each turn of the loop, once the frame (played or paused) is shown.
  std::function<void(bool paused)> after_present;
  std::function<void(bool paused)> on_pause;         // the game paused, or plays on
  std::function<void(const WindowPlace&)> on_close;  // the window's last place, as the run ends
  FrameObserver* frame_observer = nullptr;           // told about every frame played (--profile)
};

// The frames of a reproducible run: kFixedFrame of game time each, the last one shorter so
// that the run ends on `end`.
constexpr double kFixedFrame = 1.0 / 60;
float FixedFrameDelta(double frame_time, double end);

// Turns the real time between shown frames into a number of fixed game frames. A machine
// too slow to keep up plays at most kMaxFramesPerShow per shown frame: the game slows down
// instead of falling ever further behind.
class FixedFrameClock {
 public:
  static constexpr int kMaxFramesPerShow = 4;
  int FramesDue(double real_dt);

 private:
  double owed_ = 0;
};

// Plays the running engine in a window until it closes, `seconds` pass or a stop signal
// comes. Returns the program's exit code: 0, or 3 when the window cannot be opened (the message is logged).
// A window opened beforehand with OpenRunWindow (from the same options) is used instead.
int RunWindow(Engine& engine, const WindowRunOptions& options, std::shared_ptr<GlWindow> window = nullptr);

// Opens the window RunWindow would (its size, place, vsync and the screen's shape), so that a
// caller can do other work while it opens: from `video_started` on (see
// WindowOptions::on_video_started). Throws WindowError.
std::shared_ptr<GlWindow> OpenRunWindow(const WindowRunOptions& options, std::function<void()> video_started = nullptr);

// The game's screen, in pixels, inside a window's drawable of `width` x `height`: the
// drawable itself while its shape is between 9:19.5 and 3:4, else the largest such portrait
// rectangle that fits.
std::pair<int, int> PortraitScreen(int width, int height);

// Window size for a screen of `width` x `height` pixels that fits on a desktop of
// `desktop_w` x `desktop_h` (90% of it at most), keeping the shape.
std::pair<int, int> FitWindowSize(int width, int height, int desktop_w, int desktop_h);

// A renderer drawing offscreen for a headless run (no display needed): opens an offscreen
// OpenGL context and adds the renderer to the engine. Throws WindowError.
Renderer& AddOffscreenRenderer(Engine& engine, int msaa_samples = -1);

// Parses "WxH" (--screen, each side from 1 to kMaxScreenSide) and "X,Y,W,H" (--safe-area);
// false on anything else.
inline constexpr int kMaxScreenSide = 16384;
bool ParseScreenSize(const std::string& text, int& width, int& height);
bool ParseSafeArea(const std::string& text, Rect& out);

}  // namespace zl
