#pragma once
// The debug overlay that a game screen carries for testers: a row of buttons and two popup
// pages on a canvas of its own. Its buttons (bound in the scene data) restart the play
// through the game root and switch panels, each writing a line to the log. Whether the
// canvas shows at all is one process-wide switch that the developer menu toggles.
#include <string>

#include "platform/core/callback.h"
#include "platform/core/object.h"
#include "ui/UIBase.h"

class AppRoot;
class DevTop;
class GameMain;

class DebugUI : public UIBase {
  ZL_COMPONENT(DebugUI)
 public:
  // Whether the canvas shows when the overlay becomes enabled; kept in memory only.
  static inline bool display_ = false;

  void SetCallBack(zl::Callback<const std::string&> func);
  void Init();
  void ClearAll() override;
  bool IsShowPopup() const;
  // Hides every panel of `size_`, then shows the one named `child_name` ("all": none).
  zl::Node* VisibleChildByName(const std::string& child_name);

  void OnOpenPopup1();
  void OnOpenPopup2();
  void ClosePopup();
  void OnRestart();
  void OnBackHome();
  void OnBackSuccess();
  void OnBackFail();
  void OnStartDevTop();

  void OnEnable() override;

 private:
  zl::Ref<AppRoot> app_;
  zl::Ref<DevTop> devtop_;
  zl::Ref<GameMain> game_main_;
  zl::Callback<const std::string&> callback_ = zl::kDoNothing;
  zl::Ref<zl::Node> canvas_;
  zl::Ref<zl::Node> size_;
  zl::Ref<zl::Node> buttons_;
  zl::Ref<zl::Node> popup_ui1_;
  zl::Ref<zl::Node> popup_ui2_;
};
