#pragma once
// An audio source: plays a clip on a node, plus any number of overlapping one-shots, all
// scaled by the source's volume. Added at run time with AddComponent or set in scene data
// ("clip": "sounds/bgm_loop.ogg", "loop": true, "volume": 0.5).
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/scene/fields.h"

namespace zl {

class AudioSource : public Component {
  ZL_COMPONENT(AudioSource)
 public:
  ~AudioSource() override;

  const AudioClipRef& clip() const { return clip_; }
  void SetClip(AudioClipRef clip) { clip_ = std::move(clip); }
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  float volume() const { return volume_; }
  // Kept in [0, 1]; applies at once to everything the source is playing.
  void SetVolume(float volume);

  // Plays the clip from its beginning (restarting it if it was playing or paused).
  void Play();
  // Plays `clip` once, over whatever the source is already playing.
  void PlayOneShot(AudioClipRef clip, float volume_scale = 1);
  // Pause and UnPause hold and continue everything the source plays, keeping positions.
  void Pause();
  void UnPause();
  void Resume() { UnPause(); }
  // Silences the clip and every one-shot.
  void Stop();
  // True while the clip or a one-shot is sounding (not paused, not ended).
  bool IsPlaying() const;
  // Frames played into the clip; 0 when it is not playing or paused.
  int64_t clipPosition() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Voice {
    AudioMixer::VoiceId id;
    float scale;
  };
  void Prune() const;
  AudioMixer& mixer_ = AudioMixer::Main();
  AudioClipRef clip_;
  bool loop_ = false;
  float volume_ = 1;
  AudioMixer::VoiceId main_ = 0;       // the clip's voice
  mutable std::vector<Voice> voices_;  // the clip's voice and the one-shots
  std::vector<AudioMixer::VoiceId> paused_by_disable_;
};

// A clip in scene data: its asset path, or null for none.
template <>
struct FieldCodec<AudioClipRef> {
  static void Read(const Json& j, AudioClipRef& v, const LoadContext& ctx);
  static void Copy(const AudioClipRef& s, AudioClipRef& d, const CloneContext&) { d = s; }
};

}  // namespace zl
