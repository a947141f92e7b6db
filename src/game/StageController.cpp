/*
 * Builds one stage, either a Hole or a Sweep, and runs it on the physics steps until its time or
 * energy is used up, then hands play to the other part. Create builds the stage once; Init only
 * resets it for another round. Energy passes between the parts through the store: the Hole part
 * writes its total when it ends and SetEnergy reads it for the Sweep part. Coins are kept in
 * memory and written to the store from time to time, with a flag for those not yet written.
 * finish_ stops play while an ending routine waits, and change_part_ makes the steps move the
 * camera over to the other part.
 */
#include "game/StageController.h"

#include <algorithm>
#include <cmath>

#include "common/GameMode.h"
#include "common/StoreKeys.h"
#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/GameView.h"
#include "game/PlayReport.h"
#include "game/Upgrades.h"
#include "hole/HoleAction.h"
#include "hole/HoleCollision.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/io/store.h"
#include "platform/scene/fields.h"
#include "platform/scene/loader.h"
#include "sound/GameSound.h"
#include "sweep/EdgeCollision.h"
#include "sweep/PlayerAction.h"
#include "ui/LabelText.h"

ZL_REGISTER(StageController) {
  t.Field("hole_", &StageController::hole_);
  t.Field("floors_hole_", &StageController::floors_hole_);
  t.Field("fallObjects", &StageController::fallObjects);
  t.Field("time", &StageController::time);
  t.Field("player", &StageController::player);
  t.Field("floor_sweep_", &StageController::floor_sweep_);
  t.Field("village_sweep_", &StageController::village_sweep_);
  t.Field("grass", &StageController::grass);
  t.Field("subtruct_energy_", &StageController::subtruct_energy_);
  t.Field("add_money_ui", &StageController::add_money_ui);
  t.Field("add_energy_ui", &StageController::add_energy_ui);
  t.Field("cameraOffset", &StageController::cameraOffset);
}

namespace {
constexpr float kZoomPerSizeLevel = 3.3f;

// The Hole part's countdown: 15 seconds at timer level 1, one more second per level.
float CountdownSeconds(int32_t timer_level) { return static_cast<float>(timer_level) + 15.0f - 1.0f; }

// The helpers below work without a store: reads give their fallback and writes do nothing.
zl::Store* StoreOrNull() { return zl::Store::GetOrNull(); }
// The coins as stored (0 when absent), within what a player can hold.
int32_t StoredMoney() {
  zl::Store* s = StoreOrNull();
  return s ? s->GetIntWithin(StoreKey::kMoney, 0, 0, StageController::kMaxMoney) : 0;
}
float StoredFloat(const char* key, float fallback) {
  zl::Store* s = StoreOrNull();
  return s ? s->GetFloat(key, fallback) : fallback;
}
void StoreInt(const char* key, int32_t v) {
  if (zl::Store* s = StoreOrNull()) s->SetInt(key, v);
}
void StoreFloat(const char* key, float v) {
  if (zl::Store* s = StoreOrNull()) s->SetFloat(key, v);
}
// `count` must not exceed the list's size; StageCount passes the shorter of its two lists.
bool AllSet(const std::vector<zl::Template>& list, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!list[i]) return false;
  return true;
}
}  // namespace

// Which of the two roots is set decides the kind of stage that Create, Init and the steps work on,
// so it must be set before Create, which builds only once.
void StageController::SetGameHole(GameHole* v) { game_hole_ = v; }
void StageController::SetGameSweep(GameSweep* v) { game_sweep_ = v; }
void StageController::SetGameView(GameView* v) { game_view_ = v; }

int32_t StageController::StageCount() const {
  if (!game_hole_ && !game_sweep_) return 0;
  return StageCount(game_hole_ != nullptr);
}

// A stage needs the floor and the set at the same index, so three floors and two sets make two
// stages. A single empty template among those pairs makes the count 0, and Create then refuses
// every index of that kind.
int32_t StageController::StageCount(bool hole_kind) const {
  const auto& floors = hole_kind ? floors_hole_ : floor_sweep_;
  const auto& sets = hole_kind ? fallObjects : village_sweep_;
  size_t n = std::min(floors.size(), sets.size());
  if (!AllSet(floors, n) || !AllSet(sets, n)) return 0;
  return static_cast<int32_t>(n);
}

void StageController::ReadLevels() {
  for (const Upgrade& u : Upgrades()) u.SetLevelIn(*this, u.StoredLevel());
}

// A refused index leaves isCreated_ false, so a later call with a valid one can still build.
void StageController::Create(int32_t num) {
  if (isCreated_) return;
  if ((game_hole_ || game_sweep_) && (num < 0 || num >= StageCount())) {
    // The developer menu can send any index; build nothing rather than read past the lists.
    zl::Log::Error("StageController " + node()->Path() + ": there is no " +
                   (game_hole_ ? GameMode::kHole : GameMode::kSweep) + " stage " + std::to_string(num) +
                   " (stages 0 to " + std::to_string(StageCount() - 1) + "); nothing is built");
    return;
  }
  get_money_ = StoredMoney();
  if (game_hole_) {
    // The levels come first because the countdown, the zoom and the hole's parameters below are
    // worked out from them.
    ReadLevels();
    time = CountdownSeconds(timer_level_);
    zl::Node* floor = zl::Instantiate(floors_hole_[num], node());
    fall_obj_ = zl::Instantiate(fallObjects[num], node());
    hole_clone_ = hole_ ? zl::Instantiate(hole_, node()) : nullptr;
    // Kept, like the camera's position below, so that Init can put both back after a round has
    // moved them.
    if (hole_clone_) initial_hole_pos_ = hole_clone_->position();
    // The camera backs off 3.3 units per size level above 1, below its pivot.
    if (zl::Node* zoom = camera_ ? camera_->Find("Center/Rot/Zoom") : nullptr)
      zoom->SetLocalPosition({0, 0, (1.0f - static_cast<float>(size_level_)) * kZoomPerSizeLevel});
    if (camera_) initial_camera_pos_ = camera_->position();
    hole_action_ = hole_clone_ ? hole_clone_->GetComponent<HoleAction>() : nullptr;
    if (hole_action_) {
      hole_action_->SetParameter(size_level_, speed_level_);
      hole_action_->Init();
      zl::Vec2 floor_min, floor_max;
      if (floor && HoleCollision::FloorExtent(*floor, floor_min, floor_max))
        hole_action_->SetFloorEdges(floor_min, floor_max);
      hole_action_->SetCallBack(zl::BindWeak(this, &StageController::CameraBack));
      hole_action_->TimeCount(time);
    } else {
      zl::Log::Error("StageController " + node()->Path() + ": the hole template has no HoleAction");
    }
    zl::Node* collision = hole_clone_ ? hole_clone_->Find("Scale/HoleCollision") : nullptr;
    if (auto* hc = collision ? collision->GetComponent<HoleCollision>() : nullptr)
      hc->SetCallBack_Energy(zl::BindWeak(this, &StageController::AddEnergy));
  } else if (game_sweep_) {
    // The mower is made before the camera is placed, since the camera's position and aim are taken
    // from it.
    player_clone_ = player ? zl::Instantiate(player, node()) : nullptr;
    zl::Vec3 mower = player_clone_ ? player_clone_->position() : zl::Vec3{};
    if (camera_) {
      // When play begins with the Hole part, this camera stays off until the Hole stage's
      // controller has moved its own camera here and switches over. It is still positioned below,
      // because that position is the target of the move.
      if (mode_ == GameMode::kHole) camera_->SetActive(false);
      camera_->SetPosition(mower + cameraOffset);
      if (zl::Node* pivot = camera_->Find("Center/Rot")) pivot->LookAt(mower);
      initial_camera_pos_ = camera_->position();
    }
    lawn_ = zl::Instantiate(floor_sweep_[num], node());
    zl::Instantiate(village_sweep_[num], node());
    tufts_planted_ = PlantGrass();
    player_action_ = player_clone_ ? player_clone_->GetComponent<PlayerAction>() : nullptr;
    if (player_action_) player_action_->Init();
    add_money_obj = player_clone_ ? player_clone_->Find("AddMoneyObject") : nullptr;
    zl::Node* edges = player_clone_ ? player_clone_->Find("LawnMower/CenterParts/Edges/EdgeCollision") : nullptr;
    if (auto* ec = edges ? edges->GetComponent<EdgeCollision>() : nullptr)
      ec->SetCallBack(zl::BindWeak(this, &StageController::AddMoney));
  }
  isCreated_ = true;
}

// Areas of every lawn that stay without grass: its flower beds (tools/stagegen.py lays them
// out at the same child indices, FLOWER_BEDS).
static bool IsFlowerBed(int area) { return area == 94 || area == 95; }

// A tuft waiting to be destroyed is still among the children until the frame ends, but its spot
// already counts as empty.
static bool HasTuft(const zl::Node* spot) {
  for (const auto& c : spot->children())
    if (c->CompareTag("Grass") && !c->IsDestroyPending()) return true;
  return false;
}

// Fills only the spots without a tuft, so the same code serves the first planting and the
// regrowth. Returns how many were added; Create keeps that number as the measure for
// RegrowLawnIfMown.
int32_t StageController::PlantGrass() {
  if (!grass || !lawn_) return 0;
  int32_t planted = 0;
  float floor_y = lawn_->position().y;
  for (int i = 0; i < lawn_->childCount(); ++i) {
    if (IsFlowerBed(i)) continue;
    zl::Node* area = lawn_->GetChild(i);
    for (int k = 0; k < area->childCount(); ++k) {
      zl::Node* spot = area->GetChild(k);
      if (HasTuft(spot)) continue;
      if (zl::Node* stubble = spot->Find("Stubble")) stubble->SetActive(false);
      zl::Node* tuft = zl::Instantiate(grass, spot);
      zl::Vec3 p = spot->position();
      // Takes the height from the lawn rather than from the spot, so all tufts stand at one level.
      tuft->SetPosition({p.x, floor_y, p.z});
      tuft->SetLocalEulerAngles({0, static_cast<float>(zl::Random::Range(-180, 180)), 0});
      ++planted;
    }
  }
  return planted;
}

// Stops as soon as `enough` tufts are found, so the result is never above it and tells only
// whether that many stand, not the full number.
int32_t StageController::CountTufts(int32_t enough) const {
  if (!lawn_) return 0;
  int32_t n = 0;
  for (int i = 0; i < lawn_->childCount() && n < enough; ++i) {
    if (IsFlowerBed(i)) continue;
    for (const auto& spot : lawn_->GetChild(i)->children()) {
      if (n >= enough) break;
      n += HasTuft(spot.get()) ? 1 : 0;
    }
  }
  return n;
}

void StageController::RegrowLawnIfMown() {
  // A lawn mown down to under a tenth grows back whole, so that later Sweep parts still pay.
  const int32_t tenth = (tufts_planted_ + 9) / 10;  // rounded up
  // With 95 tufts planted the limit is 10: nine left standing bring the grass back, ten do not.
  // With none planted the limit is 0 and nothing happens.
  if (CountTufts(tenth) < tenth) PlantGrass();
}

// Readies a built stage for its next round. Levels are read again so that upgrades bought in the
// meantime count.
void StageController::Init() {
  ReadLevels();
  getEnergy = 0;
  time = CountdownSeconds(timer_level_);
  finish_ = false;
  change_part_ = false;
  // The negative value tells NotePartStart and the Sweep's regrowth check that the next step
  // played is the first of a new part.
  part_started_at_ = -1;
  // A Sweep stage keeps its lawn as mown and its mower where it stopped; its energy is loaded by
  // SetEnergy, not here.
  if (game_sweep_) return;
  if (hole_action_) {
    hole_action_->TimeCount(time);
    hole_action_->ClearAll();
  }
  if (hole_clone_) hole_clone_->SetPosition(initial_hole_pos_);
  if (zl::Node* zoom = camera_ ? camera_->Find("Center/Rot/Zoom") : nullptr)
    zoom->SetLocalPosition({0, 0, (1.0f - static_cast<float>(size_level_)) * kZoomPerSizeLevel});
  if (camera_) camera_->SetPosition(initial_camera_pos_);
  if (fall_obj_) {
    // The old set leaves the world now rather than at the frame's end: it would otherwise be
    // simulated once more, around a hole that has just jumped back.
    fall_obj_->SetActive(false);
    zl::Destroy(fall_obj_.get());
  }
  // Does nothing when a step has already prepared the copy; it matters when a reset comes before
  // that.
  CopyNextFallObjects();
  fall_obj_ = next_fall_obj_ ? node()->AdoptChild(std::move(next_fall_obj_)) : nullptr;
  reset_frame_ = zl::Time::frameCount();
}

// Keeps one spare set ready so that a reset can adopt it instead of cloning at that moment. The
// steps call this over and over, so it returns at once while a spare is waiting.
void StageController::CopyNextFallObjects() {
  if (!next_fall_obj_ && !fallObjects.empty() && fallObjects[0]) next_fall_obj_ = zl::CloneTree(*fallObjects[0].root());
}

void StageController::AbandonPartChange() {
  // Hiding the root (the developer menu) stops the routine that would hand play on, which
  // would leave the stage ended for good.
  if (!finish_ && !change_part_) return;
  // The routines must stop before Init, or a waiting ChangeSweep would set change_part_ again on
  // the stage just reset.
  StopAllRoutines();
  Init();
}

// Moves the zoom node back along its own view direction, 0.3 units for a growth of 0.1. The moves
// add up over a round until Init sets the zoom from the size level again.
void StageController::CameraBack(float growth_speed_) {
  zl::Node* zoom = camera_ ? camera_->Find("Center/Rot/Zoom") : nullptr;
  if (!zoom) return;
  zoom->SetPosition(zoom->position() - zoom->forward() * growth_speed_ * 3.0f);
}

// The callback receives the running total, not the gain; the popup shows the gain.
void StageController::AddEnergy(float num) {
  getEnergy += num;
  if (callback_energy_) callback_energy_(getEnergy, max_energy_);
  ShowEnergyGain(num);
}

void StageController::ShowEnergyGain(float num) {
  if (!add_energy_ui || !hole_clone_) return;
  zl::Node* popup = zl::Instantiate(add_energy_ui, hole_clone_.get());
  // Objects swallowed together rise apart: left, middle, right in turn, each a little higher.
  const int slot = energy_popups_++ % 3;
  // The three slots give x of -0.6, 0 and 0.6 with y of 0, 0.3 and 0.6.
  popup->SetLocalPosition({0.6f * static_cast<float>(slot - 1), 0.3f * static_cast<float>(slot), 0});
  // Only the label is rounded, 2.5 showing as +3; the total keeps its fraction.
  SetLabelText(popup->Find("Rise/Canvas/TMP_Energy"), "+" + std::to_string(static_cast<int>(std::lround(num))));
  zl::Destroy(popup, kEnergyPopupSeconds);
}

// Counts one cut tuft. Without ui_active the coin is only noted as unsaved; with it the sound,
// popup, counter and store write come together and cover the coins noted before.
void StageController::AddMoney(bool ui_active) {
  // At the limit no coin is added, but the tuft still counts for the report.
  if (get_money_ < kMaxMoney) get_money_ += 1;
  ++tufts_cut_;
  if (!ui_active) {
    money_unsaved_ = true;
    return;
  }
  GameSound::PlaySE(SoundName::kCoin);
  if (add_money_ui && add_money_obj) {
    zl::Node* popup = zl::Instantiate(add_money_ui, add_money_obj.get());
    zl::Destroy(popup, 0.5f);
  }
  if (callback_money_) callback_money_(get_money_);
  StoreInt(StoreKey::kMoney, get_money_);
  money_unsaved_ = false;
}

// A Hole part starts from nothing. A Sweep part starts with what the last Hole part stored, or 30
// if nothing is stored.
void StageController::SetEnergy() {
  if (!game_sweep_) {
    getEnergy = 0;
    if (callback_energy_) callback_energy_(0, max_energy_);
  } else if (!game_hole_) {
    float e = StoredFloat(StoreKey::kEnergy, 30);
    getEnergy = e;
    remaining_energy_ = e;
    if (callback_energy_) callback_energy_(e, max_energy_);
  }
}

// Replaces the coins in memory with the stored ones, so unsaved coins must be written first, as
// ChangeHole does.
void StageController::SetMoney() {
  get_money_ = StoredMoney();
  money_unsaved_ = false;
  if (callback_money_) callback_money_(get_money_);
}

// The balance is not compared with `num` here; the caller must know that it covers the price.
// Writing the total also saves any coins still unsaved.
void StageController::UseMoney(int32_t num) {
  get_money_ -= num;
  StoreInt(StoreKey::kMoney, get_money_);
  money_unsaved_ = false;
  if (callback_money_) callback_money_(get_money_);
}

void StageController::StoreMoneyIfUnsaved() {
  if (!money_unsaved_) return;
  StoreInt(StoreKey::kMoney, get_money_);
  money_unsaved_ = false;
}

void StageController::OnDestroy() { StoreMoneyIfUnsaved(); }

// A paused app may be ended by the system without further notice, so unsaved coins are written
// now.
void StageController::OnApplicationPause(bool paused) {
  if (paused) StoreMoneyIfUnsaved();
}

void StageController::Follow(zl::Node* followed) {
  if (!followed || !camera_) return;
  zl::Vec3 target = followed->position();
  camera_->SetPosition(target + cameraOffset);
  if (zl::Node* pivot = camera_->Find("Center/Rot")) pivot->LookAt(target);
}

// Called on every step of play, but acts only on the first one after Init.
void StageController::NotePartStart() {
  if (part_started_at_ >= 0) return;
  part_started_at_ = zl::Time::time();
  // Taken before the step's first drain, so it is the full energy the Sweep part began with. As
  // that part ends only when the energy is gone, NotePartEnd reports this as the amount drained.
  part_start_energy_ = remaining_energy_;
  tufts_cut_ = 0;
  mower_top_ = player_clone_ ? player_clone_->position().y : 0;
}

// Must run before Init, which clears the collected energy and the start time used here.
void StageController::NotePartEnd() {
  // Levels as stored: the shop raises them on the Hole stage's controller only.
  PlayReport::Part part{game_hole_ ? GameMode::kHole : GameMode::kSweep,
                        static_cast<float>(zl::Time::time() - part_started_at_),
                        game_hole_ ? getEnergy : part_start_energy_,
                        game_hole_ ? 0 : tufts_cut_,
                        get_money_,
                        {},
                        mower_top_};
  for (const Upgrade& u : Upgrades()) part.levels.emplace_back(u.key, u.StoredLevel());
  PlayReport::PartEnded(part);
}

// Each step first carries on a change of part, then prepares the spare set, and then plays the
// part that mode_ names.
void StageController::OnPhysicsStep() {
  const float dt = zl::Time::fixedDeltaTime();
  if (change_part_) {
    // A Hole stage started alone (from the developer menu) has no Sweep camera to travel to.
    bool arrived = true;
    if (camera_ && other_camera_) {
      zl::Vec3 p = camera_->position();
      // Each step covers a tenth of what is left: from 10 units away the distance goes to 9, then
      // 8.1, and falls below 0.01 after 66 steps.
      camera_->SetPosition(p + (other_camera_->position() - p) * 0.1f);
      if (zl::Node* zoom = camera_->Find("Center/Rot/Zoom")) {
        zl::Vec3 l = zoom->localPosition();
        zoom->SetLocalPosition(l + (zl::Vec3{} - l) * 0.1f);
      }
      // The easing gets ever closer without quite reaching the target, so a small distance has to
      // count as arrival.
      arrived = zl::Distance(camera_->position(), other_camera_->position()) <= 0.01f;
      if (arrived) {
        // The cameras swap once they practically coincide, so the picture does not jump.
        camera_->SetActive(false);
        other_camera_->SetActive(true);
      }
    }
    if (arrived) {
      // Init below clears change_part_, so the callback runs once for each change.
      callback_change_part_(GameMode::kSweep);
      Init();
    }
  }
  // The next reset's set is copied in a later frame than the last reset's.
  if (game_hole_ && isCreated_ && !change_part_ && zl::Time::frameCount() != reset_frame_) CopyNextFallObjects();
  if (!isCreated_ || finish_) return;
  if (mode_ == GameMode::kHole) {
    if (!game_hole_ || !hole_action_) return;
    NotePartStart();
    hole_action_->SelfUpdate();
    Follow(hole_clone_.get());
    // The countdown stands still until isstart_ is set, while the seconds reported for the part
    // already run from NotePartStart.
    if (!hole_action_->isstart_) return;
    // The step that brings the time to zero or under is still played; the next one sets it to
    // exactly 0 and ends the part.
    if (time > 0) {
      time -= dt;
    } else {
      time = 0;
      // Set before the routine starts, so the following steps return early and the part ends only
      // once.
      finish_ = true;
      StoreFloat(StoreKey::kEnergy, getEnergy);
      NotePartEnd();
      StartRoutine(ChangeSweep());
    }
    hole_action_->TimeCount(time);
  } else if (mode_ == GameMode::kSweep) {
    if (!game_sweep_) return;
    // Has to come before NotePartStart, which sets the start time this check relies on.
    if (part_started_at_ < 0) RegrowLawnIfMown();
    NotePartStart();
    Follow(player_clone_.get());
    // subtruct_energy_ is a rate per second: at 2, an energy of 30 lasts 15 seconds.
    remaining_energy_ -= dt * subtruct_energy_;
    if (callback_energy_) callback_energy_(remaining_energy_, max_energy_);
    if (remaining_energy_ >= 0) {
      if (player_action_) player_action_->SelfUpdate();
      if (player_clone_) mower_top_ = std::max(mower_top_, player_clone_->position().y);
    } else {
      finish_ = true;
      remaining_energy_ = 0;
      NotePartEnd();
      StartRoutine(ChangeHole());
    }
    zl::Node* pivot = camera_ ? camera_->Find("Center/Rot") : nullptr;
    // Turns the popups' parent to the camera's direction, so the coin popups keep facing the
    // player as the mower turns.
    if (add_money_obj && pivot) add_money_obj->SetForward(pivot->forward());
  }
}

zl::Routine StageController::ChangeSweep() {
  if (callback_timeup_) callback_timeup_();
  co_await zl::WaitSeconds(3);
  // The screen is black now: the label goes before the camera carries over to the mower.
  if (game_view_) game_view_->HideTimeUp();
  // Only raises the flag; the camera's move and the callback follow in OnPhysicsStep.
  change_part_ = true;
}

zl::Routine StageController::ChangeHole() {
  if (callback_timeup_) callback_timeup_();
  callback_fade_();
  // Coins of the tufts cut since the last fifth would otherwise be lost when the coins reload.
  StoreMoneyIfUnsaved();
  co_await zl::WaitSeconds(3);
  // Going back to the Hole, the cameras are switched at once, with no move between them.
  if (camera_) camera_->SetActive(false);
  if (other_camera_) other_camera_->SetActive(true);
  callback_change_part_(GameMode::kHole);
  Init();
}
