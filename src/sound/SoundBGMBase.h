#pragma once
// Background music on an audio source of its own. Every start waits a short delay and fades
// in; every stop fades out and pauses. Once started the music is never rewound: a later start
// resumes it with a short fade-in, the first start plays it from the beginning with a long one.
#include <cstdint>

#include "platform/audio/source.h"
#include "platform/core/component.h"

enum class BgmState : int32_t { Stop = 0, Delay = 1, FadeIn = 2, Play = 3, FadeOut = 4 };

class SoundBGMBase : public zl::Component {
  ZL_COMPONENT(SoundBGMBase)
 public:
  // Seconds.
  float BGM_DELAY_TIME = 0.5f;
  float BGM_FADE_IN_TIME = 5.0f;          // first start, from the beginning
  float BGM_FADE_IN_TIME_UNPAUSE = 1.0f;  // every later start, resumed
  float BGM_FADE_OUT_TIME_DEAD = 3.0f;    // for callers ending a failed play
  float BGM_FADE_OUT_TIME_CLEAR = 0.5f;   // for callers ending a cleared play
  zl::AudioClipRef bgm;
  float max_bgm_vol = 0;  // full volume at the end of a fade-in
  zl::Ref<zl::AudioSource> bgmSource;
  float bgm_vol_timer = 0;  // seconds left in Delay, FadeIn or FadeOut
  float fade_in_duration = 0;
  float fade_out_duration = 0;
  BgmState bgm_state = BgmState::Stop;
  bool isPlayingBGM = false;  // set by the first start, never reset
  bool enableBGM = true;      // the player's music switch

  // Waits BGM_DELAY_TIME, then fades in; does nothing while music is switched off.
  void PlayBgm();
  // Fades out over `duration` seconds, then pauses.
  void StopBgm(float duration);
  // Switching off fades out over 0.2 s; switching on does not start the music.
  void SetEnableBgm(bool isEnableBgm);

  void OnStart() override;
  void OnUpdate() override;

 private:
  // Subtracts the frame's game time from the timer; true when it has run out.
  bool Tick();
  void StepDelay();
  void StepFadeIn();
  void StepFadeOut();
};
