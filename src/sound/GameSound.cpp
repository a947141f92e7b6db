/*
 * Keeps one current effects player and one current music player: each enters itself on creation,
 * and the static calls look it up afresh, so without a player nothing sounds. The switches live in
 * the store and are copied into the players during their set-up; a setter writes the store first
 * and then the live player, so that both agree. On the way the players add effect counts and music
 * states to the run's summary.
 */
#include "sound/GameSound.h"

#include "platform/core/engine.h"
#include "platform/io/store.h"
#include "platform/io/summary.h"

namespace {

zl::Ref<GameSE>& CurrentEffects() {
  static zl::Ref<GameSE> effects;
  return effects;
}
zl::Ref<GameBGM>& CurrentMusic() {
  static zl::Ref<GameBGM> music;
  return music;
}

// Without a store, or with nothing saved, the switch reads as on.
bool StoredSwitch(const char* key) {
  zl::Store* store = zl::Store::GetOrNull();
  return !store || store->GetInt(key, 1) != 0;
}
void StoreSwitch(const char* key, bool on) {
  if (zl::Store* store = zl::Store::GetOrNull()) store->SetInt(key, on ? 1 : 0);
}

// Mends the section's shape on each call, so callers can index it without checks.
nlohmann::json& SoundSummary() {
  nlohmann::json& sound = zl::Summary::Section("sound");
  if (!sound.is_object()) sound = nlohmann::json::object();
  if (!sound.contains("effects")) sound["effects"] = nlohmann::json::object();
  if (!sound.contains("music")) sound["music"] = nlohmann::json::array();
  return sound;
}

const char* StateName(BgmState state) {
  switch (state) {
    case BgmState::Stop:
      return "Stop";
    case BgmState::Delay:
      return "Delay";
    case BgmState::FadeIn:
      return "FadeIn";
    case BgmState::Play:
      return "Play";
    case BgmState::FadeOut:
      return "FadeOut";
  }
  return "?";
}

}  // namespace

// ---- effects ----

ZL_REGISTER(GameSE) {
  t.Base<SoundSEBase>();
  t.Field("repeat_interval", &GameSE::repeat_interval);
}

void GameSE::OnCreate() {
  CurrentEffects() = this;
  SoundSummary();
}

// A newer player may have entered itself already; clearing only its own entry keeps that one
// reachable.
void GameSE::OnDestroy() {
  if (CurrentEffects() == this) CurrentEffects() = nullptr;
}

void GameSE::Init() { enableSe = StoredSwitch(GameSound::kEffectsKey); }

void GameSE::PlaySE(const std::string& se_name) {
  if (!enableSe || !seSource) return;
  if (FindSeInfo(se_name)) {
    double now = zl::Engine::Current().frameTime();
    auto last = last_played_.find(se_name);
    // A dropped call leaves the stored time alone: at 0.05 s, calls at 1.00, 1.03 and 1.06 sound
    // the first and third.
    if (last != last_played_.end() && now - last->second < repeat_interval) return;
    last_played_[se_name] = now;
    nlohmann::json& count = SoundSummary()["effects"][se_name];
    count = count.is_number() ? count.get<int>() + 1 : 1;
  }
  SoundSEBase::PlaySE(se_name);  // a missing name is logged there
}

// ---- music ----

ZL_REGISTER(GameBGM) {
  t.Base<SoundBGMBase>();
  t.Field("play_on_start", &GameBGM::play_on_start);
}

void GameBGM::OnCreate() {
  CurrentMusic() = this;
  SoundSummary();
}

void GameBGM::OnDestroy() {
  if (CurrentMusic() == this) CurrentMusic() = nullptr;
}

void GameBGM::OnStart() {
  SoundBGMBase::OnStart();
  // The switch must be read before PlayBgm, which returns at once while enableBGM is false.
  enableBGM = StoredSwitch(GameSound::kMusicKey);
  if (play_on_start) PlayBgm();
  RecordState();
}

void GameBGM::OnUpdate() {
  RecordState();  // a change that a caller made since the last frame
  // One step can move Delay on to FadeIn, so recording only afterwards would lose the Delay.
  SoundBGMBase::OnUpdate();
  RecordState();
}

void GameBGM::OnLateUpdate() { RecordState(); }

void GameBGM::RecordState() {
  if (recorded_ && bgm_state == last_state_) return;
  // The first state worth reporting is the first one the music leaves Stop for.
  if (!recorded_ && bgm_state == BgmState::Stop) return;
  recorded_ = true;
  last_state_ = bgm_state;
  SoundSummary()["music"].push_back(StateName(bgm_state));
}

// ---- what the game calls ----

GameSE* GameSound::Effects() { return CurrentEffects().get(); }
GameBGM* GameSound::Music() { return CurrentMusic().get(); }

void GameSound::PlaySE(const std::string& name) {
  if (GameSE* se = Effects()) se->PlaySE(name);
}

void GameSound::TimeUp() {
  PlaySE(SoundName::kTimeUp);
  GameBGM* bgm = Music();
  // StopBgm does not test the switch, so without this check silent music would enter FadeOut again
  // and be recorded.
  if (bgm && bgm->enableBGM) bgm->StopBgm(bgm->BGM_FADE_OUT_TIME_CLEAR);  // switched off, it is silent already
}

void GameSound::PartChange() {
  PlaySE(SoundName::kPartChange);
  if (GameBGM* bgm = Music()) bgm->PlayBgm();
}

bool GameSound::MusicOn() {
  if (GameBGM* bgm = Music()) return bgm->enableBGM;
  return StoredSwitch(kMusicKey);
}

void GameSound::SetMusicOn(bool on) {
  StoreSwitch(kMusicKey, on);
  GameBGM* bgm = Music();
  if (!bgm) return;
  // The flag has to be set first, or PlayBgm below would return without starting anything.
  bgm->SetEnableBgm(on);
  if (on) bgm->PlayBgm();  // switching on brings the music back
}

bool GameSound::EffectsOn() {
  if (GameSE* se = Effects()) return se->enableSe;
  return StoredSwitch(kEffectsKey);
}

void GameSound::SetEffectsOn(bool on) {
  StoreSwitch(kEffectsKey, on);
  if (GameSE* se = Effects()) se->SetEnableSe(on);
}
