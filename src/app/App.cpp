/*
 * Switches the program between normal play, the developer menu and single developer stages by
 * showing child nodes and wiring callbacks. StartGame starts both parts together in one mode, and
 * their stage controllers then report part changes to ChangeMode. StartDevTop shows the menu,
 * whose commands come back through CallbackDevTop and may start one part alone. Both ways of
 * starting set the controllers' part-change callback, so whichever ran last decides where a
 * finished part leads.
 */
#include "app/App.h"

#include "common/GameMode.h"
#include "dev/DevTop.h"
#include "game/GameHole.h"
#include "game/GameMain.h"
#include "game/GameSweep.h"
#include "game/GameView.h"
#include "game/StageController.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "sound/GameSound.h"

ZL_REGISTER(App) {
  t.Method("StartGame", &App::StartGame);
  t.Method("StartDevTop", &App::StartDevTop);
}

namespace {
// A missing child is an error of the scene data: say which one and skip the step.
template <class T>
T* ComponentAt(zl::Node* base, const char* path) {
  zl::Node* n = base->Find(path);
  T* c = n ? n->GetComponent<T>() : nullptr;
  if (!c) zl::Log::Error(std::string("App: no ") + T::StaticType().name + " at \"" + path + "\" below " + base->Path());
  return c;
}
}  // namespace

void App::StartGame() {
  if (zl::Node* dev = node()->Find("DevTop")) dev->SetActive(false);
  zl::Node* hole_node = node()->Find("GameHole");
  zl::Node* sweep_node = node()->Find("GameSweep");
  // Starting a developer stage or opening the menu hides the other children, so both parts are
  // switched on again here.
  if (hole_node) hole_node->SetActive(true);
  if (sweep_node) sweep_node->SetActive(true);
  auto* hole = ComponentAt<GameHole>(node(), "GameHole");
  auto* sweep = ComponentAt<GameSweep>(node(), "GameSweep");
  if (!hole || !sweep) return;
  auto* hole_stage = ComponentAt<StageController>(hole->node(), "GameView/Stages");
  auto* sweep_stage = ComponentAt<StageController>(sweep->node(), "GameView/Stages");
  // Runs on both controllers before either part gets its mode or starts. A missing controller is
  // skipped, whereas a missing part has already ended the start.
  for (StageController* c : {hole_stage, sweep_stage})
    if (c) c->AbandonPartChange();
  hole->SetMode(GameMode::kHole);
  sweep->SetMode(GameMode::kHole);
  hole->StartGame(zl::BindWeak(this, &App::CallbackGameStage));
  sweep->StartGame(zl::BindWeak(this, &App::CallbackGameStage));
  // Replaces the callback a developer stage may have left, which would lead to the menu instead of
  // the next part.
  for (StageController* c : {hole_stage, sweep_stage})
    if (c) c->callback_change_part_ = zl::BindWeak(this, &App::ChangeMode);
}

void App::Init() { StartGame(); }

// Both parts get the same mode, and one that is missing does not keep the other from changing.
void App::ChangeMode(const std::string& mode) {
  GameSound::PartChange();
  auto* hole = ComponentAt<GameHole>(node(), "GameHole");
  auto* sweep = ComponentAt<GameSweep>(node(), "GameSweep");
  if (hole) hole->SetMode(mode);
  if (sweep) sweep->SetMode(mode);
}

void App::StartDevTop() {
  zl::Node* dev_node = VisibleChildByName("DevTop");
  if (!dev_node) {
    zl::Log::Error("App: no child \"DevTop\" below " + node()->Path());
    return;
  }
  auto* dev = ComponentAt<DevTop>(node(), "DevTop");
  if (!dev) return;
  dev->SetGameHole(ComponentAt<GameHole>(node(), "GameHole"));
  dev->SetGameSweep(ComponentAt<GameSweep>(node(), "GameSweep"));
  dev->StartDevTop(zl::BindWeak(this, &App::CallbackDevTop));
}

void App::ToggleDevTop() {
  zl::Node* dev = node()->Find("DevTop");
  // A missing menu node takes the other branch, where StartDevTop logs the error.
  if (dev && dev->activeSelf())
    StartGame();
  else
    StartDevTop();
}

void App::CallbackDevTop(const std::string& command, int32_t stage_idx, const std::optional<std::string>& text) {
  if (command == "start") {
    StartGame();
  } else if (command == "stage_dev") {
    StartGameDevelopStage(stage_idx, text.value_or(""));
  }
}

// Plays one stage of the named part on its own; a name other than the two parts does nothing.
void App::StartGameDevelopStage(int32_t stage_idx, const std::string& childName) {
  PartRoot* root = nullptr;
  if (childName == "GameHole")
    root = ComponentAt<GameHole>(node(), "GameHole");
  else if (childName == "GameSweep")
    root = ComponentAt<GameSweep>(node(), "GameSweep");
  else
    return;
  const bool hole = childName == "GameHole";
  auto* controller = root ? ComponentAt<StageController>(root->node(), "GameView/Stages") : nullptr;
  // Checked before any node is hidden, so a refused stage leaves the menu on screen to show the
  // notice.
  if (controller && !StageExists(*root, *controller, stage_idx, hole ? GameMode::kHole : GameMode::kSweep)) return;
  VisibleChildByName(childName);
  if (!root) return;
  if (controller) controller->AbandonPartChange();
  // A stage plays only in its own part's mode, and the menu may have opened in the other part
  // (the Sweep stage idles in mode "Hole") or before any mode was given. Giving the mode again
  // also reloads the HUD and the energy for another run of the same stage.
  root->SetMode(hole ? GameMode::kHole : GameMode::kSweep);
  root->StartDevelopGame(stage_idx, zl::BindWeak(this, &App::CallbackGameStage));
  // A developer stage has no other part to change to: when it ends, the menu comes back.
  if (controller)
    controller->callback_change_part_ = [self = zl::Ref<App>(this)](const std::string&) {
      if (self) self->StartDevTop();
    };
}

bool App::StageExists(PartRoot& root, StageController& controller, int32_t stage_idx, const std::string& part) {
  // A negative index keeps the stage the view started last.
  zl::Node* view_node = root.node()->Find("GameView");
  auto* view = view_node ? view_node->GetComponent<GameView>() : nullptr;
  // With index -1 and a view that last started stage 3, stage 3 is checked. Without a view the
  // negative index stays and is refused below.
  int32_t built = stage_idx >= 0 || !view ? stage_idx : view->GetDevStageIdx();
  int32_t count = controller.StageCount(part == GameMode::kHole);
  if (built >= 0 && built < count) return true;
  std::string notice = "No " + part + " stage " + std::to_string(built) + ": " +
                       (count == 0   ? std::string("there are none")
                        : count == 1 ? std::string("only stage 0")
                                     : "stages 0 to " + std::to_string(count - 1));
  zl::Log::Error("App: " + notice);
  zl::Node* dev_node = node()->Find("DevTop");
  if (auto* dev = dev_node ? dev_node->GetComponent<DevTop>() : nullptr) dev->ShowNotice(notice);
  return false;
}

void App::CallbackGameStage(const std::string& command, int32_t) {
  if (command == "start") {
    StartGame();
  } else if (command == "restart" || command == "clear" || command == "gameover") {
    // All three outcomes go through the same restart function on GameMain; the callback's number
    // is not used.
    if (auto* main = ComponentAt<GameMain>(node(), "GameMain")) main->restart_func_();
  } else if (command == "devtop") {
    StartDevTop();
  }
}

// Hides every direct child before showing the named one, so at most that child stays active. An
// unknown name leaves them all hidden and gives null.
zl::Node* App::VisibleChildByName(const std::string& child_name) {
  for (int i = 0; i < node()->childCount(); ++i) node()->GetChild(i)->SetActive(false);
  zl::Node* child = node()->Find(child_name);
  if (!child) return nullptr;
  child->SetActive(true);
  return child;
}
