#pragma once
// Where the frames of a run go: `zestlow --profile FILE` writes one CSV row a frame, as
// each frame ends (in the browser the page offers the file for download),
//
//   frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms
//
// frame      the frame's number, from 1
// game_s     game time at its end, seconds
// logic_ms   the game's own work: every component's hooks, routines, delayed calls, UI
// physics_ms the physics steps of the frame (Bullet and the trigger events)
// render_ms  drawing the frame and putting it on the screen (the swap included: there a
//            software renderer waits for its threads, and with vsync the display for its
//            refresh; --no-vsync leaves that out); 0 headless without screenshots
// frame_ms   the three together: the frame without the wait for the next frame's turn
// at_ms      when the frame was done, milliseconds since the program started; the first
//            row's is the start-up time to the first frame on the screen
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/engine.h"
#include "platform/run/window_loop.h"

class FrameProfile : public zl::FrameObserver {
 public:
  // Switches the engine's per-system timing on; `started` is when the program started.
  FrameProfile(zl::Engine& engine, std::chrono::steady_clock::time_point started);
  // Around every frame: before Engine::Frame, right after it, and once the frame is shown
  // (or written as a screenshot).
  void BeginFrame() override;
  void EngineFrameDone() override;
  void EndFrame() override;
  ~FrameProfile();
  FrameProfile(const FrameProfile&) = delete;
  FrameProfile& operator=(const FrameProfile&) = delete;
  // Starts the file with its header; the rows follow as the frames end. Close() ends it.
  // False with `error` set when the file cannot be written.
  bool Open(const std::filesystem::path& file, std::string* error);
  bool Close(std::string* error);

 private:
  double PhysicsSeconds() const;
  double RenderSeconds() const;
  bool Failed(std::string* error) const;

  zl::Engine& engine_;
  std::chrono::steady_clock::time_point started_, frame_begin_, engine_done_;
  double physics_at_begin_ = 0, render_at_begin_ = 0;
  bool open_ = false;  // a frame has begun and has no row yet
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool write_failed_ = false;
};
