#include "sound/SoundBGMBase.h"

#include "platform/core/engine.h"

ZL_REGISTER(SoundBGMBase) {
  t.Field("BGM_DELAY_TIME", &SoundBGMBase::BGM_DELAY_TIME);
  t.Field("BGM_FADE_IN_TIME", &SoundBGMBase::BGM_FADE_IN_TIME);
  t.Field("BGM_FADE_IN_TIME_UNPAUSE", &SoundBGMBase::BGM_FADE_IN_TIME_UNPAUSE);
  t.Field("BGM_FADE_OUT_TIME_DEAD", &SoundBGMBase::BGM_FADE_OUT_TIME_DEAD);
  t.Field("BGM_FADE_OUT_TIME_CLEAR", &SoundBGMBase::BGM_FADE_OUT_TIME_CLEAR);
  t.Field("bgm", &SoundBGMBase::bgm);
  t.Field("max_bgm_vol", &SoundBGMBase::max_bgm_vol);
  t.Field("enableBGM", &SoundBGMBase::enableBGM);
  t.Method("PlayBgm", &SoundBGMBase::PlayBgm);
  t.Method("StopBgm", &SoundBGMBase::StopBgm);
}

void SoundBGMBase::OnStart() {
  bgmSource = node()->AddComponent<zl::AudioSource>();
  bgmSource->SetClip(bgm);
  bgmSource->SetLoop(true);
}

void SoundBGMBase::PlayBgm() {
  if (!enableBGM) return;
  bgm_state = BgmState::Delay;
  bgm_vol_timer = BGM_DELAY_TIME;
  // Called before the source exists, the music simply starts once it does.
  if (bgmSource && bgmSource->IsPlaying()) bgmSource->Pause();
}

void SoundBGMBase::StopBgm(float duration) {
  bgm_vol_timer = duration;
  fade_out_duration = duration;
  bgm_state = BgmState::FadeOut;
}

void SoundBGMBase::SetEnableBgm(bool isEnableBgm) {
  enableBGM = isEnableBgm;
  if (!isEnableBgm) StopBgm(0.2f);
}

void SoundBGMBase::OnUpdate() {
  if (!bgmSource) return;  // its source was destroyed by someone else
  switch (bgm_state) {
    case BgmState::Delay:
      StepDelay();
      break;
    case BgmState::FadeIn:
      StepFadeIn();
      break;
    case BgmState::FadeOut:
      StepFadeOut();
      break;
    case BgmState::Stop:
    case BgmState::Play:
      break;
  }
}

bool SoundBGMBase::Tick() {
  bgm_vol_timer -= zl::Time::deltaTime();
  return bgm_vol_timer <= 0;
}

void SoundBGMBase::StepDelay() {
  if (!Tick()) return;
  bgm_state = BgmState::FadeIn;
  bgmSource->SetVolume(0);
  if (isPlayingBGM) {
    bgm_vol_timer = fade_in_duration = BGM_FADE_IN_TIME_UNPAUSE;
    bgmSource->UnPause();
  } else {
    isPlayingBGM = true;
    bgm_vol_timer = fade_in_duration = BGM_FADE_IN_TIME;
    bgmSource->Play();
  }
}

void SoundBGMBase::StepFadeIn() {
  if (Tick()) {
    bgm_vol_timer = 0;
    bgm_state = BgmState::Play;
  }
  // A fade-in of no length goes straight to full volume instead of dividing by zero.
  float rise = fade_in_duration > 0 ? (fade_in_duration - bgm_vol_timer) / fade_in_duration : 1.0f;
  bgmSource->SetVolume(max_bgm_vol * rise);
}

void SoundBGMBase::StepFadeOut() {
  if (Tick()) {
    bgm_vol_timer = 0;
    bgm_state = BgmState::Stop;
    bgmSource->Pause();
  }
  // The falling line never raises the volume; with no fade length it is not a number and
  // the volume stays as it is.
  float target = bgm_vol_timer / fade_out_duration * max_bgm_vol;
  if (bgmSource->volume() >= target) bgmSource->SetVolume(target);
}
