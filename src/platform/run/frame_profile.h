#pragma once
// Where the frames of a run go: `zestlow --profile FILE` writes one CSV row a frame,
//
//   frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms
//
// frame      the frame's number, from 1
// game_s     game time at its end, seconds
// logic_ms   the game's own work: every component's hooks, routines, delayed calls, UI
// physics_ms the physics steps of the frame (Bullet and the trigger events)
// render_ms  drawing the frame and putting it on the screen (swap included, where a
//            software renderer waits for its threads); 0 headless without screenshots
// frame_ms   the three together: the frame without the wait for the next frame's turn
// at_ms      when the frame was done, milliseconds since the program started; the first
//            row's is the start-up time to the first frame on the screen
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace zl {

class FrameProfile {
 public:
  // Switches the engine's per-system timing on; `started` is when the program started.
  FrameProfile(Engine& engine, std::chrono::steady_clock::time_point started);
  // Around every frame: before Engine::Frame, right after it, and once the frame is shown
  // (or written as a screenshot).
  void BeginFrame();
  void EngineFrameDone();
  void EndFrame();
  // The CSV text of the frames so far, and writing it; false with `error` set when the
  // file cannot be written.
  std::string Csv() const;
  bool Write(const std::filesystem::path& file, std::string* error) const;

  struct Row {
    int64_t frame;
    double game_s, logic_ms, physics_ms, render_ms, frame_ms, at_ms;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  double PhysicsSeconds() const;
  double RenderSeconds() const;

  Engine& engine_;
  std::chrono::steady_clock::time_point started_, frame_begin_, engine_done_;
  double physics_at_begin_ = 0, render_at_begin_ = 0;
  std::vector<Row> rows_;
};

}  // namespace zl
