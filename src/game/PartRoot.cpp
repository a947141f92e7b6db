#include "game/PartRoot.h"

#include "game/GameView.h"
#include "platform/log.h"

void PartRoot::OnCreate() {
  blackScreen = node()->Find("BlackScreen");
  if (blackScreen)
    blackScreen->SetActive(true);
  else
    zl::Log::Error("part root " + node()->Path() + " has no child \"BlackScreen\"");
}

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
  WireInto(*game_view_);
  game_view_->ClearAll();
}

StageCommandCallback PartRoot::Forwarder() {
  return [self = zl::Ref<PartRoot>(this)](const std::string& command, int32_t value) {
    if (self) self->callback_(command, value);
  };
}

void PartRoot::StartGame(StageCommandCallback _callback) {
  ClearAll();
  if (_callback) callback_ = std::move(_callback);
  if (game_view_) game_view_->StartStage(Forwarder());
  if (blackScreen) blackScreen->SetActive(false);
}

void PartRoot::StartDevelopGame(int32_t _dev_stage_idx, StageCommandCallback _callback) {
  ClearAll();
  if (_callback) callback_ = std::move(_callback);
  if (game_view_) game_view_->StartDevelopStage(_dev_stage_idx, Forwarder());
  if (blackScreen) blackScreen->SetActive(false);
}
