/*
 * Binds the developer menu's buttons and turns presses into calls of one callback. StartDevTop
 * sets up the buttons and labels before it stores the callback, and the start buttons then report
 * a command, a stage index and, for a development stage, the name of the part root. The two roots
 * have to be handed over beforehand, because the menu reads the started view from them.
 */
#include "dev/DevTop.h"

#include "common/StoreKeys.h"
#include "dev/DebugUI.h"
#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/GameView.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/scene/fields.h"

ZL_REGISTER(DevTop) {
  t.Method("OnChangeStageIndex", &DevTop::OnChangeStageIndex);
  t.Method("ViewStageName", &DevTop::ViewStageName);
  t.Method("ViewPage", &DevTop::ViewPage);
  t.Method("OnDebugUIDisplay", &DevTop::OnDebugUIDisplay);
}

void DevTop::SetGameHole(GameHole* game) { game_hole_ = game; }
void DevTop::SetGameSweep(GameSweep* game) { game_sweep_ = game; }

void DevTop::StartDevTop(DevTopCallback callback) {
  Init();
  ViewStageName();
  ViewPage();
  if (callback) callback_ = std::move(callback);  // an empty one would fail on the first press
}

void DevTop::Init() {
  // StartDevTop comes through here at every showing of the menu; the guard binds the buttons on
  // the first pass alone.
  if (IsSetuped()) return;
  SetupUI();
  // The handlers hold the menu weakly: a button that outlives it does nothing.
  auto on = [self = zl::Ref<DevTop>(this)](auto action) -> zl::Callback<> {
    // Wraps an action on the menu into a callback without arguments, so each button below states
    // just its own step.
    return [self, action] {
      if (DevTop* menu = self.get()) action(*menu);
    };
  };
  AddButtonCallback("StageMinus10", on([](DevTop& m) { m.OnChangeStageIndex(-10); }));
  AddButtonCallback("StageMinus1", on([](DevTop& m) { m.OnChangeStageIndex(-1); }));
  AddButtonCallback("StagePlus1", on([](DevTop& m) { m.OnChangeStageIndex(1); }));
  AddButtonCallback("StagePlus10", on([](DevTop& m) { m.OnChangeStageIndex(10); }));
  AddButtonCallback("SweepGameStartButton", on([](DevTop& m) { m.StartDevelopPart("GameSweep"); }));
  AddButtonCallback("HoleGameStartButton", on([](DevTop& m) { m.StartDevelopPart("GameHole"); }));
  AddButtonCallback("GameStartButton_Release", on([](DevTop& m) { m.StartRelease(); }));
  AddButtonCallback("ClearButton", on([](DevTop&) {
                      if (zl::Store* store = zl::Store::GetOrNull())
                        store->DeleteAll();
                      else
                        zl::Log::Error("DevTop: no persistent store to clear");
                    }));
  AddButtonCallback("NextButton", on([](DevTop& m) { m.ViewPage(); }));
  AddButtonCallback("DebugUIDisplay", on([](DevTop& m) { m.OnDebugUIDisplay(); }));
}

void DevTop::StartDevelopPart(const std::string& root_name) {
  // Set before the callback, so that whatever the callback starts already sees the flag.
  b_ad_off_ = true;
  callback_("stage_dev", stage_index_, root_name);
  PartRoot* root = nullptr;
  // Any name other than "GameSweep" selects the Hole root.
  if (root_name == "GameSweep")
    root = game_sweep_.get();
  else
    root = game_hole_.get();
  if (!root) {
    zl::Log::Error("DevTop: the part root " + root_name + " was not given to the menu");
    // Cleared so that GetGameView does not go on returning the view of an earlier start.
    game_view_ = nullptr;
    return;
  }
  // Read after the callback has returned, so this is the view the root has once the start was
  // reported.
  game_view_ = root->GetGameView();
}

void DevTop::StartRelease() {
  zl::Store* store = zl::Store::GetOrNull();
  // The regular game takes the saved stage index, not the one stepped in the menu, and 0 when
  // there is no store. The empty last argument means that no part root is named.
  callback_("start", store ? store->GetInt(StoreKey::kStageIndex, 0) : 0, std::nullopt);
}

void DevTop::OnChangeStageIndex(int32_t n) {
  stage_index_ += n;
  ViewStageName();
}

void DevTop::ViewStageName() {
  zl::Text* label = GetText("TextStageName");
  if (!label) {
    zl::Log::Error("DevTop " + node()->Path() + " has no label \"TextStageName\"");
    return;
  }
  label->text = "Stage No." + std::to_string(stage_index_);
  ShowNotice("");
}

void DevTop::ShowNotice(const std::string& text) {
  if (zl::Text* notice = GetText("TextNotice")) notice->text = text;
}

void DevTop::ViewPage() {
  // Both the menu's start and NextButton come here; on page 0 the grid is simply shown, so
  // pressing again changes nothing.
  if (current_page_ != 0) return;
  zl::Node* grid = node()->Find("Canvas/Size/Grid");
  if (!grid) {
    zl::Log::Error("DevTop " + node()->Path() + " has no node \"Canvas/Size/Grid\"");
    return;
  }
  grid->SetActive(true);
}

void DevTop::OnDebugUIDisplay() {
  // Flips the shared flag, which an overlay reads when it is next enabled; here just the menu's
  // own label follows at once.
  DebugUI::display_ = !DebugUI::display_;
  ViewDebugUIDisplay(DebugUI::display_);
}

void DevTop::ViewDebugUIDisplay(bool flg) {
  zl::Text* label = GetText("TextDebugUIDisplay");
  if (!label) {
    zl::Log::Error("DevTop " + node()->Path() + " has no label \"TextDebugUIDisplay\"");
    return;
  }
  label->text = flg ? "表示中" : "非表示中";
}
