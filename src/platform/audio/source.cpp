/*
 * Plays a clip and overlapping one-shots by starting voices in the shared mixer and keeping their
 * ids in voices_. Volume, pause and stop then go to the mixer for each id in that list, while
 * main_ marks the clip's own voice for looping and position. Ended voices are swept out lazily,
 * when a sound starts or IsPlaying is asked.
 */
#include "platform/audio/source.h"

#include <algorithm>
#include <cmath>

namespace zl {

ZL_REGISTER(AudioSource) {
  t.Field("clip", &AudioSource::clip_);
  t.Field("loop", &AudioSource::loop_);
  t.Field("volume", &AudioSource::volume_);
}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  mixer_.SetLoop(main_, loop);
}

// NaN would pass through std::clamp, so it becomes silence. Each voice keeps its own scale: volume
// 0.5 with a one-shot scale of 0.5 gives a gain of 0.25.
void AudioSource::SetVolume(float volume) {
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  for (const Voice& v : voices_) mixer_.SetGain(v.id, volume_ * v.scale);
}

void AudioSource::Play() {
  mixer_.Stop(main_);
  main_ = mixer_.Start(clip_, volume_, loop_);
  voices_.push_back({main_, 1});
  Prune();
}

void AudioSource::PlayOneShot(AudioClipRef clip, float volume_scale) {
  voices_.push_back({mixer_.Start(std::move(clip), volume_ * volume_scale, false), volume_scale});
  Prune();
}

void AudioSource::Pause() {
  for (const Voice& v : voices_) mixer_.SetPaused(v.id, true);
}

void AudioSource::UnPause() {
  for (const Voice& v : voices_) mixer_.SetPaused(v.id, false);
}

void AudioSource::Stop() {
  for (const Voice& v : voices_) mixer_.Stop(v.id);
  voices_.clear();
  main_ = 0;
}

bool AudioSource::IsPlaying() const {
  Prune();
  return std::any_of(voices_.begin(), voices_.end(),
                     [this](const Voice& v) { return mixer_.State(v.id) == AudioMixer::VoiceState::Playing; });
}

int64_t AudioSource::clipPosition() const { return mixer_.Position(main_); }

// A source on a node that is switched off holds its sounds, and continues them when the
// node comes back: music is never rewound by hiding the node that plays it.
void AudioSource::OnDisable() {
  paused_by_disable_.clear();
  for (const Voice& v : voices_) {
    // Only voices that are sounding are noted, so one the game had paused itself stays paused when
    // OnEnable runs.
    if (mixer_.State(v.id) == AudioMixer::VoiceState::Playing) {
      mixer_.SetPaused(v.id, true);
      paused_by_disable_.push_back(v.id);
    }
  }
}

void AudioSource::OnEnable() {
  for (AudioMixer::VoiceId id : paused_by_disable_) mixer_.SetPaused(id, false);
  paused_by_disable_.clear();
}

void AudioSource::Prune() const {
  std::erase_if(voices_, [this](const Voice& v) { return mixer_.State(v.id) == AudioMixer::VoiceState::Ended; });
}

void FieldCodec<AudioClipRef>::Read(const Json& j, AudioClipRef& v, const LoadContext& ctx) {
  // A JSON null clears the clip without an error; a path that fails to load is reported through
  // ctx.
  std::optional<std::string> path = ReadJsonOptionalString(j, ctx, "a sound asset path");
  if (!path) {
    v = nullptr;
    return;
  }
  std::string error;
  v = AudioClip::Load(*path, &error);
  if (!v) ctx.Fail(error);
}

}  // namespace zl
