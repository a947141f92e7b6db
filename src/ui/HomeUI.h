#pragma once
// A home screen: the whole UI below "UI", three anchor areas "Center", "Right" and "Left"
// in "UI/Canvas/Size", and a wait screen "UI/CanvasFront/Size/WaitScreen".
#include <string>

#include "platform/core/callback.h"
#include "platform/core/object.h"
#include "ui/UIBase.h"

class GameView;

class HomeUI : public UIBase {
  ZL_COMPONENT(HomeUI)
 public:
  // Takes the view's reference as the view makes it (`SetGameView(this)`), so the screen
  // needs no more of the view than its name.
  void SetGameView(zl::Ref<GameView> obj) { game_view_ = std::move(obj); }
  GameView* GetGameView() const { return game_view_.get(); }
  // Held for the owner; the screen itself never calls it.
  void SetCallBack(zl::Callback<const std::string&> func);
  void Init();
  void SetVisibleUI(bool active);
  void SetVisibleWaitScreen(bool active);

  zl::Node* GetCenter() const { return ui_center_.get(); }
  zl::Node* GetRight() const { return ui_right_.get(); }
  zl::Node* GetLeft() const { return ui_left_.get(); }

 private:
  zl::Callback<const std::string&> callback_ = zl::kDoNothing;
  zl::Ref<zl::Node> ui_center_;
  zl::Ref<zl::Node> ui_right_;
  zl::Ref<zl::Node> ui_left_;
  zl::Ref<GameView> game_view_;
};
