#include "app/FrameProfile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

FrameProfile::FrameProfile(zl::Engine& engine, std::chrono::steady_clock::time_point started)
    : engine_(engine), started_(started) {
  engine_.SetProfiling(true);
}

double FrameProfile::PhysicsSeconds() const { return engine_.SystemSeconds<zl::PhysicsWorld>(); }
double FrameProfile::RenderSeconds() const { return engine_.SystemSeconds<zl::Renderer>(); }

void FrameProfile::BeginFrame() {
  if (open_) EndFrame();  // an earlier frame of the same turn, not shown by itself
  open_ = true;
  frame_begin_ = std::chrono::steady_clock::now();
  physics_at_begin_ = PhysicsSeconds();
  render_at_begin_ = RenderSeconds();
}

void FrameProfile::EngineFrameDone() { engine_done_ = std::chrono::steady_clock::now(); }

void FrameProfile::EndFrame() {
  if (!open_) return;  // a turn that played no frame
  open_ = false;
  auto now = std::chrono::steady_clock::now();
  if (engine_done_ < frame_begin_) engine_done_ = now;
  Row r{};
  r.frame = engine_.frameCount();
  r.game_s = engine_.frameTime();
  r.frame_ms = Ms(now - frame_begin_);
  r.physics_ms = (PhysicsSeconds() - physics_at_begin_) * 1000;
  // The renderer's own pass, and what came after the engine's frame: showing it.
  // What follows the engine's frame is showing it (or writing it as a screenshot); without
  // a renderer nothing is drawn and that short rest counts as the game's.
  r.render_ms =
      engine_.GetSystem<zl::Renderer>() ? (RenderSeconds() - render_at_begin_) * 1000 + Ms(now - engine_done_) : 0;
  r.logic_ms = std::max(0.0, r.frame_ms - r.physics_ms - r.render_ms);
  r.at_ms = Ms(now - started_);
  rows_.push_back(r);
}

std::string FrameProfile::Csv() const {
  std::string out = "frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms\n";
  char line[160];
  for (const Row& r : rows_) {
    std::snprintf(line, sizeof line, "%lld,%.4f,%.3f,%.3f,%.3f,%.3f,%.1f\n", static_cast<long long>(r.frame), r.game_s,
                  r.logic_ms, r.physics_ms, r.render_ms, r.frame_ms, r.at_ms);
    out += line;
  }
  return out;
}

bool FrameProfile::Write(const std::filesystem::path& file, std::string* error) const {
  std::ofstream f(file, std::ios::binary);
  f << Csv();
  f.flush();
  if (f) return true;
  if (error) *error = "cannot write the profile to " + file.string();
  return false;
}
