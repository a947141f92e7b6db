#pragma once
// What the Hole and Sweep part roots share: a black cover until started, the mode string
// handed to the view, wiring into the view once, and forwarding the view's stage commands.
#include <cstdint>
#include <string>

#include "common/StageCommand.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class GameView;

// What every root of the game does at creation: finds its child "BlackScreen" and shows it.
zl::Node* CoverWithBlackScreen(zl::Component& root);
// A callback that passes stage commands on to whatever `held` holds when they arrive, while
// `owner` lives.
StageCommandCallback ForwardTo(zl::Component& owner, const StageCommandCallback& held);

class PartRoot : public zl::Component {
 public:
  void OnCreate() override;

  GameView* GetGameView() const { return game_view_.get(); }
  void SetCallBack(StageCommandCallback func) { callback_ = std::move(func); }
  void SetMode(const std::string& mode);
  void ClearAll();
  void StartGame(StageCommandCallback _callback);
  void StartDevelopGame(int32_t _dev_stage_idx, StageCommandCallback _callback);

  const std::string& mode() const { return mode_; }
  bool isinit() const { return isinit_; }
  zl::Node* GetBlackScreen() const { return blackScreen.get(); }

 protected:
  // Makes the view serve this root (sets the view's Hole or Sweep root reference).
  virtual void WireInto(GameView& view) = 0;

  StageCommandCallback callback_ = zl::kDoNothing;
  zl::Ref<GameView> game_view_;
  bool isinit_ = false;
  zl::Ref<zl::Node> blackScreen;
  std::string mode_;
};
