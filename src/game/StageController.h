#pragma once
// One stage of the game, the Hole stage or the Sweep stage (told by which root reference is
// set): builds the stage from templates, holds its coin, energy, timer, size and speed
// counters, reports coins and energy through callbacks, reads and writes the persistent store,
// and runs the per-physics-step game logic with the change between parts.
//
// Its persistent store keys stand in common/StoreKeys.h.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/StageCommand.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class GameView;
class GameHole;
class GameSweep;
class HoleAction;
class PlayerAction;

class StageController : public zl::Component {
  ZL_COMPONENT(StageController)
 public:
  void SetGameHole(GameHole* v);
  void SetGameSweep(GameSweep* v);
  void SetGameView(GameView* v);
  void SetCamera(zl::Node* v) { camera_ = v; }
  void SetOtherCamera(zl::Node* v) { other_camera_ = v; }
  void SetCallBackMoney(zl::Callback<int32_t> f) { callback_money_ = std::move(f); }
  void SetCallBackEnergy(zl::Callback<float, float> f) { callback_energy_ = std::move(f); }
  void SetCallBackTimeUp(zl::Callback<> f) { callback_timeup_ = std::move(f); }
  void SetCallBackChangePart(ModeCallback f) { callback_change_part_ = std::move(f); }
  void SetCallBackFade(zl::Callback<> f) { callback_fade_ = std::move(f); }
  void SetMode(const std::string& mode) { mode_ = mode; }

  void Create(int32_t num);
  void Init();
  // Ends a part change under way (a part's end on show, or the camera travel) without
  // handing play on: the stage waits for a fresh part. A start calls it.
  void AbandonPartChange();
  void CameraBack(float growth_speed_);
  void AddEnergy(float num);
  // How long a "+N" rises over the hole for a swallowed object's energy.
  static constexpr float kEnergyPopupSeconds = 0.8f;
  void AddMoney(bool ui_active);
  void SetEnergy();
  void SetMoney();
  void UseMoney(int32_t num);
  zl::Routine ChangeSweep();
  zl::Routine ChangeHole();
  void OnPhysicsStep() override;  // the step loop
  void OnDestroy() override;
  // The player left the game, which may end now: the coins of the tufts since the last fifth.
  void OnApplicationPause(bool paused) override;

  // Number of stages this controller can build (the shortest of its template lists).
  int32_t StageCount() const;
  // The same for a controller of the given kind, before the view has told it its kind.
  int32_t StageCount(bool hole_kind) const;
  // Tufts standing on the lawn (counted up to `enough`), and how many the lawn holds when whole.
  int32_t CountTufts(int32_t enough = std::numeric_limits<int32_t>::max()) const;
  int32_t tufts_planted() const { return tufts_planted_; }

  const std::string& mode() const { return mode_; }
  bool isCreated() const { return isCreated_; }
  bool finish() const { return finish_; }
  float energy() const { return getEnergy; }              // collected (Hole) or loaded (Sweep) this part
  int32_t coins_this_part() const { return tufts_cut_; }  // earned in this Sweep part: a coin a tuft
  float remaining_energy() const { return remaining_energy_; }
  float max_energy() const { return max_energy_; }
  float subtruct_energy() const { return subtruct_energy_; }
  zl::Node* hole_clone() const { return hole_clone_.get(); }
  zl::Node* player_clone() const { return player_clone_.get(); }
  zl::Node* fall_obj() const { return fall_obj_.get(); }
  zl::Node* other_camera() const { return other_camera_.get(); }
  PlayerAction* player_action() const { return player_action_.get(); }
  GameHole* game_hole() const { return game_hole_.get(); }
  GameSweep* game_sweep() const { return game_sweep_.get(); }

  zl::Ref<HoleAction> hole_action_;
  zl::Ref<zl::Node> camera_;
  std::vector<zl::Template> floors_hole_;
  float time = 30;
  int32_t timer_level_ = 1;
  int32_t size_level_ = 1;
  int32_t speed_level_ = 1;
  std::vector<zl::Template> floor_sweep_;
  int32_t get_money_ = 0;  // at most kMaxMoney: stored coins are read within it, and more stop there
  static constexpr int32_t kMaxMoney = INT32_MAX;
  bool change_part_ = false;
  ModeCallback callback_change_part_ = zl::kDoNothing;

 private:
  void ReadLevels();
  void Follow(zl::Node* followed);
  void StoreMoneyIfUnsaved();
  void NotePartStart();
  void NotePartEnd();
  // Plants a tuft on every spot of the lawn that has none; returns how many.
  int32_t PlantGrass();
  void RegrowLawnIfMown();
  void ShowEnergyGain(float num);
  void CopyNextFallObjects();

  zl::Ref<GameView> game_view_;
  zl::Ref<GameHole> game_hole_;
  zl::Ref<GameSweep> game_sweep_;
  zl::Ref<PlayerAction> player_action_;
  zl::Ref<zl::Node> other_camera_;
  zl::Template hole_;
  std::vector<zl::Template> fallObjects;
  zl::Ref<zl::Node> fall_obj_;
  // The set the next reset puts out, copied in a frame of its own (the reset's has enough to do).
  std::unique_ptr<zl::Node> next_fall_obj_;
  int64_t reset_frame_ = -1;
  zl::Ref<zl::Node> hole_clone_;
  zl::Vec3 initial_hole_pos_;
  float getEnergy = 0;
  zl::Template player;
  std::vector<zl::Template> village_sweep_;
  zl::Template grass;
  zl::Ref<zl::Node> lawn_;
  int32_t tufts_planted_ = 0;
  zl::Ref<zl::Node> player_clone_;
  zl::Callback<float, float> callback_energy_;
  zl::Callback<int32_t> callback_money_;
  float remaining_energy_ = 0;
  float subtruct_energy_ = 0;
  zl::Template add_money_ui;
  zl::Template add_energy_ui;  // the "+N" over the hole for each swallowed object's energy
  int32_t energy_popups_ = 0;
  zl::Ref<zl::Node> add_money_obj;
  zl::Vec3 cameraOffset;
  zl::Vec3 initial_camera_pos_;
  bool isCreated_ = false;
  bool finish_ = false;
  std::string mode_;
  float max_energy_ = 500;
  zl::Callback<> callback_timeup_;
  zl::Callback<> callback_fade_ = zl::kDoNothing;

  bool money_unsaved_ = false;  // coins counted in memory since the last write of "Money"
  double part_started_at_ = -1;
  float part_start_energy_ = 0;
  int32_t tufts_cut_ = 0;
  float mower_top_ = 0;  // the highest the mower stood during this Sweep part
};
