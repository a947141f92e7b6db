#include "app/FrameProfile.h"

#include <algorithm>
#include <cstdio>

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
  const double frame_ms = Ms(now - frame_begin_);
  const double physics_ms = (PhysicsSeconds() - physics_at_begin_) * 1000;
  // The renderer's own pass, and what came after the engine's frame: showing it (or writing
  // it as a screenshot); without a renderer nothing is drawn and that short rest counts as
  // the game's.
  const double render_ms =
      engine_.GetSystem<zl::Renderer>() ? (RenderSeconds() - render_at_begin_) * 1000 + Ms(now - engine_done_) : 0;
  const double logic_ms = std::max(0.0, frame_ms - physics_ms - render_ms);
  // Written and flushed as the frame ends, so that the file holds every frame played so far
  // (the browser's page offers it while the game runs).
  if (file_ && !write_failed_) {
    write_failed_ =
        std::fprintf(file_, "%lld,%.4f,%.3f,%.3f,%.3f,%.3f,%.1f\n", static_cast<long long>(engine_.frameCount()),
                     engine_.frameTime(), logic_ms, physics_ms, render_ms, frame_ms, Ms(now - started_)) < 0 ||
        std::fflush(file_) != 0;
  }
}

FrameProfile::~FrameProfile() {
  if (file_) std::fclose(file_);
}

bool FrameProfile::Open(const std::filesystem::path& file, std::string* error) {
  path_ = file;
  file_ = std::fopen(file.c_str(), "wb");
  write_failed_ = !file_ || std::fputs("frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms\n", file_) < 0 ||
                  std::fflush(file_) != 0;
  return !Failed(error);
}

bool FrameProfile::Close(std::string* error) {
  if (file_ && std::fclose(file_) != 0) write_failed_ = true;
  file_ = nullptr;
  return !Failed(error);
}

bool FrameProfile::Failed(std::string* error) const {
  if (write_failed_ && error) *error = "cannot write the profile to " + path_.string();
  return write_failed_;
}
