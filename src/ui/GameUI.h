#pragma once
// The in-game screen of a part view: the whole UI below "UI", the HUD container
// "UI/Canvas/Size" whose direct children are the HUD groups, and a wait screen on a front
// canvas, "UI/CanvasFront/Size/WaitScreen".
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "ui/UIBase.h"

class GameView;

class GameUI : public UIBase {
  ZL_COMPONENT(GameUI)
 public:
  // Pairs the unlocked and the locked look of one button; its owner creates and fills it.
  class LockButton {
   public:
    zl::Ref<zl::Button> btn_on_;         // shown while unlocked; may be absent
    zl::Ref<zl::Button> btn_off_;        // shown while locked; may be absent
    std::function<bool()> PermitUnLock;  // unset counts as unlocked
    // Brings both looks in line with PermitUnLock.
    void UpdateView();
  };

  // Takes the view's reference as the view makes it (`SetGameView(this)`), so the screen
  // needs no more of the view than its name.
  void SetGameView(zl::Ref<GameView> obj) { game_view_ = std::move(obj); }
  GameView* GetGameView() const { return game_view_.get(); }
  // Once: gathers the widgets and finds the HUD container.
  void Init();
  void SetVisibleUI(bool active);
  void SetVisibleWaitScreen(bool active);
  // Hides every child of the HUD container, then shows the one at `child_name` and returns
  // it; null (everything hidden) when there is none.
  zl::Node* VisibleChildByName(const std::string& child_name);
  zl::Node* GetSize() const { return size_.get(); }

 private:
  zl::Ref<zl::Node> size_;
  zl::Ref<GameView> game_view_;
};
