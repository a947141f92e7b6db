#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/platform.h"

namespace zl {

namespace {
// True when this machine plainly has nothing to play sound on: no sound card and no sound
// server. Asking ALSA then only fills the terminal with its complaints.
bool NothingToPlayOn() {
  if (kInBrowser) return false;  // the browser always has its audio context
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists("/dev/snd", ec)) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime &&
      (fs::exists(fs::path(runtime) / "pulse" / "native", ec) || fs::exists(fs::path(runtime) / "pipewire-0", ec))) {
    return false;
  }
  return !std::getenv("PULSE_SERVER");
}
}  // namespace

AudioDevice::AudioDevice(AudioMixer& mixer) : mixer_(mixer) {
  // An explicit choice of driver is always tried first.
  const char* chosen = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  std::string reason = "no sound card or sound server";
  if ((chosen && *chosen) || !NothingToPlayOn()) {
    if (TryOpen()) return;
    reason = SDL_GetError();
  }
  // No sound device (a server, CI, a container): the dummy driver consumes the mix silently,
  // so that the game behaves the same with and without one.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (TryOpen()) {
    Log::Info("audio: no sound device (" + reason + "), playing on the dummy driver");
  } else {
    Log::Error(std::string("audio: cannot open an audio device: ") + SDL_GetError());
  }
}

AudioDevice::~AudioDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::TryOpen() {
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = AudioFormat::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioFormat::kChannels;
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the hardware wants.
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::SetPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::LeaveToExit() {
  if (device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);  // once this returns, SDL calls no callback of a paused device
  device_ = 0;
  subsystem_ = false;
}

void AudioDevice::SetTap(Tap tap) {
  std::lock_guard lock(tap_mutex_);
  tap_ = std::move(tap);
}

void AudioDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* device = static_cast<AudioDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  int frames = len / static_cast<int>(sizeof(float) * AudioFormat::kChannels);
  device->mixer_.Render(out, frames);
  std::lock_guard lock(device->tap_mutex_);
  if (device->tap_) device->tap_(out, frames);
}

}  // namespace zl
