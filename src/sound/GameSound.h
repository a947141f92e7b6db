#pragma once
// The game's sound: its music player and effects player (on the scene's "Sound" node), the
// player's music and effects switches, kept in the persistent store (on by default), and a
// record of what played for the run's summary ("sound": {"effects": {name: count},
// "music": [state, ...]}).
//
// Game code plays through the GameSound functions; they do nothing when the scene has no
// sound node.
#include <map>
#include <string>

#include "sound/SoundBGMBase.h"
#include "sound/SoundSEBase.h"

// Effect names of the game's table that its code plays; a falling object names the effect of
// its fall in its own data (FallObject).
namespace SoundName {
inline constexpr const char* kGrassCut = "grass_cut";
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kPurchase = "purchase";
inline constexpr const char* kPurchaseRefused = "purchase_refused";
inline constexpr const char* kTimeUp = "time_up";
inline constexpr const char* kPartChange = "part_change";
inline constexpr const char* kButtonClick = "button_click";
}  // namespace SoundName

// The effects player of the game: counts what it plays, and lets one effect restart at most
// every `repeat_interval` seconds so that a burst (a mower cutting ten tufts in one step)
// sounds as one cut instead of ten stacked ones.
class GameSE : public SoundSEBase {
  ZL_COMPONENT(GameSE)
 public:
  float repeat_interval = 0.05f;

  void PlaySE(const std::string& se_name) override;
  void OnCreate() override;
  void OnDestroy() override;

 protected:
  void Init() override;

 private:
  std::map<std::string, double> last_played_;
};

// The music player of the game: starts the music when it starts (unless switched off) and
// records every change of its state.
class GameBGM : public SoundBGMBase {
  ZL_COMPONENT(GameBGM)
 public:
  bool play_on_start = true;

  void OnCreate() override;
  void OnDestroy() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  void RecordState();
  bool recorded_ = false;
  BgmState last_state_ = BgmState::Stop;
};

class GameSound {
 public:
  // Persistent store keys of the two switches (1 on, 0 off).
  static constexpr const char* kMusicKey = "EnableBGM";
  static constexpr const char* kEffectsKey = "EnableSE";

  static GameSE* Effects();
  static GameBGM* Music();

  static void PlaySE(const std::string& name);
  // A part has run out of time: the time-up chime, and the music fades out under it.
  static void TimeUp();
  // Play moves to the other part: a whoosh, and the music comes back.
  static void PartChange();

  static bool MusicOn();
  static void SetMusicOn(bool on);
  static bool EffectsOn();
  static void SetEffectsOn(bool on);
};
