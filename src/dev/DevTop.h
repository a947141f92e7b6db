#pragma once
// The developer top menu: a tester steps a stage index with four buttons, starts a
// development stage of either part at that index, starts the regular game, wipes the store
// and switches the debug overlay for later screens. The menu reports the choice to App
// through one callback and decides nothing about stages itself.
#include <cstdint>
#include <string>

#include "common/StageCommand.h"
#include "platform/core/object.h"
#include "ui/UIBase.h"

class GameHole;
class GameSweep;
class GameView;

class DevTop : public UIBase {
  ZL_COMPONENT(DevTop)
 public:
  // Set by the development start buttons and never reset: a stage was started from here.
  static inline bool b_ad_off_ = false;

  void SetGameHole(GameHole* game);
  void SetGameSweep(GameSweep* game);
  // Sets the menu up (once), shows the stage index and the page, then keeps `callback`.
  void StartDevTop(DevTopCallback callback);
  void Init();
  void OnChangeStageIndex(int32_t n);
  void ViewStageName();
  void ViewPage();
  void OnDebugUIDisplay();
  void ViewDebugUIDisplay(bool flg);
  // Shows a one-line notice below the buttons (why a start did nothing); the next change of
  // the stage index or showing of the menu clears it.
  void ShowNotice(const std::string& text);

  int32_t GetStageIndex() const { return stage_index_; }
  GameView* GetGameView() const { return game_view_.get(); }

 private:
  void StartDevelopPart(const std::string& root_name);
  void StartRelease();

  int32_t stage_index_ = 0;
  DevTopCallback callback_ = zl::kDoNothing;
  zl::Ref<GameHole> game_hole_;
  zl::Ref<GameSweep> game_sweep_;
  zl::Ref<GameView> game_view_;            // the view of the part last started from the menu
  [[maybe_unused]] int32_t page_num_ = 2;  // read by nothing
  int32_t current_page_ = 0;               // changed by nothing
};
