#pragma once
// The application root. Its node holds the part roots "GameHole", "GameSweep", "GameMain" and
// the developer menu "DevTop"; every operation finds them anew by name. It starts the regular
// game, switches the mode string of both part roots, opens the developer menu and dispatches
// the stage commands that reach it.
#include <cstdint>
#include <optional>
#include <string>

#include "common/AppRoot.h"
#include "common/StageCommand.h"
#include "platform/core/component.h"

class PartRoot;
class StageController;

class App : public AppRoot {
  ZL_COMPONENT(App)
 public:
  void StartGame();
  void Init();
  void ChangeMode(const std::string& mode);
  void StartDevTop();
  // F1 in the window: opens the developer menu, and closes it again into the regular game,
  // as the menu's own start button does.
  void ToggleDevTop();
  void CallbackDevTop(const std::string& command, int32_t stage_idx, const std::optional<std::string>& text);
  void StartGameDevelopStage(int32_t stage_idx, const std::string& childName);
  void CallbackGameStage(const std::string& command, int32_t value);
  zl::Node* VisibleChildByName(const std::string& child_name);

 private:
  // Whether `root` has a stage at `stage_idx`; when not, says so on the developer menu.
  bool StageExists(PartRoot& root, StageController& controller, int32_t stage_idx, const std::string& part);
};
