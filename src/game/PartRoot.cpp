/*
 * Drives one part: SetMode finds the view, ClearAll wires this root into it once, and a start
 * builds the stage and then lifts the black cover put up at creation. Since wiring needs the view,
 * SetMode has to come before the first start.
 */
#include "game/PartRoot.h"

#include "game/GameView.h"
#include "platform/core/log.h"

zl::Node* CoverWithBlackScreen(zl::Component& root) {
  zl::Node* cover = root.node()->Find("BlackScreen");
  if (cover)
    cover->SetActive(true);
  else
    zl::Log::Error("game root " + root.node()->Path() + " has no child \"BlackScreen\"");
  return cover;
}

// The held callback is kept by reference, so it must be a member of the owner; the weak check
// stops its use after the owner is gone, and a callback replaced later is the one called.
StageCommandCallback ForwardTo(zl::Component& owner, const StageCommandCallback& held) {
  return [alive = zl::Ref<zl::Component>(&owner), &held](const std::string& command, int32_t value) {
    if (alive) held(command, value);
  };
}

void PartRoot::OnCreate() { blackScreen = CoverWithBlackScreen(*this); }

void PartRoot::SetMode(const std::string& mode) {
  mode_ = mode;
  zl::Node* view_node = node()->Find("GameView");
  game_view_ = view_node ? view_node->GetComponent<GameView>() : nullptr;
  if (!game_view_) {
    zl::Log::Error("part root " + node()->Path() + " has no GameView on child \"GameView\"");
    return;
  }
  game_view_->SetMode(mode_);
}

void PartRoot::ClearAll() {
  if (isinit_) return;
  isinit_ = true;
  if (!game_view_) return;
  // The root goes in before ClearAll, because the view's one-time Init chooses its HUD and shop by
  // it.
  WireInto(*game_view_);
  game_view_->ClearAll();
}

void PartRoot::StartGame(StageCommandCallback _callback) {
  ClearAll();
  if (_callback) callback_ = std::move(_callback);
  if (game_view_) game_view_->StartStage(ForwardTo(*this, callback_));
  if (blackScreen) blackScreen->SetActive(false);
}

void PartRoot::StartDevelopGame(int32_t _dev_stage_idx, StageCommandCallback _callback) {
  ClearAll();
  if (_callback) callback_ = std::move(_callback);
  if (game_view_) game_view_->StartDevelopStage(_dev_stage_idx, ForwardTo(*this, callback_));
  if (blackScreen) blackScreen->SetActive(false);
}
