/*
 * Turns the state of the running stage into one pointer sample per call. Read finds both stage
 * controllers, lets a button press in progress run out, and then shops or steers according to the
 * hole controller's mode. ChooseTarget and ChooseGrass pick a world position that is kept between
 * calls, and Steer turns the way to it into a drag from a fixed screen point. Press times, drag
 * start and release flag carry over between calls, so the times passed in must not run backwards.
 */
#include "app/AutoPlayer.h"

#include <limits>

#include "app/App.h"
#include "common/GameMode.h"
#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/GameView.h"
#include "game/StageController.h"
#include "game/Upgrades.h"
#include "hole/HoleAction.h"
#include "platform/physics/physics.h"
#include "platform/ui/rect.h"
#include "sweep/PlayerAction.h"

namespace {
constexpr float kStickPixels = 160;  // how far from its anchor the bot holds the pointer
constexpr double kPressSeconds = 0.12;

App* FindApp() {
  for (const auto& r : zl::Engine::Current().roots())
    if (auto* app = r->GetComponentInChildren<App>(true)) return app;
  return nullptr;
}

// Takes the larger horizontal scale and ignores height: a scale of (1.2, 3, 0.8) gives 1.2.
float Footprint(const zl::Node* n) {
  zl::Vec3 s = n->lossyScale();
  return std::max(s.x, s.z);
}
}  // namespace

// Searches again on each call until an App is found; without one the result is null and Read
// leaves the pointer up.
StageController* AutoPlayer::Controller(const char* root) const {
  if (!app_) app_ = FindApp();
  App* app = app_.get();
  zl::Node* n = app ? app->node()->Find(std::string(root) + "/GameView/Stages") : nullptr;
  return n ? n->GetComponent<StageController>() : nullptr;
}

// Writes target only when it returns true.
bool AutoPlayer::ChooseTarget(StageController& hole, zl::Vec3& target) const {
  zl::Node* set = hole.fall_obj();
  zl::Node* h = hole.hole_clone();
  if (!set || !h) return false;
  zl::Node* scale = h->Find("Scale");
  float hole_size = scale ? scale->localScale().x : 1;
  zl::Vec3 from = h->position();
  float best = std::numeric_limits<float>::max();
  bool found = false;
  for (const auto& child : set->children()) {
    if (!child->activeInHierarchy() || !child->CompareTag("FallObject")) continue;
    auto* collider = child->GetComponent<zl::Collider>();
    if (collider && collider->isTrigger()) continue;  // already swallowed
    if (child->position().y < -0.05f) continue;
    // Prefer what fits into the hole; anything bigger only counts for much less.
    float d = zl::Distance(from, child->position());
    // With a hole size of 2 the limit is 1.9: a footprint of 2 at distance 3 counts as 12, so it
    // loses to a fitting object at 11 but beats one at 13.
    if (Footprint(child.get()) > hole_size * 0.95f) d *= 4;
    if (d < best) {
      best = d;
      target = child->position();
      found = true;
    }
  }
  return found;
}

bool AutoPlayer::ChooseGrass(StageController& sweep, zl::Vec3& target) const {
  zl::Node* mower = sweep.player_clone();
  if (!mower) return false;
  // Measured from 1.5 units ahead, a tuft 1 unit in front is 0.5 away and one 1 unit behind is
  // 2.5.
  zl::Vec3 from = mower->position() + mower->forward() * 1.5f;  // favour grass ahead
  float best = std::numeric_limits<float>::max();
  bool found = false;
  std::vector<const zl::Node*> stack{sweep.node()};
  while (!stack.empty()) {
    const zl::Node* n = stack.back();
    stack.pop_back();
    // An inactive node cuts off its whole subtree.
    if (!n->activeInHierarchy()) continue;
    if (n->CompareTag("Grass") && !n->IsDestroyPending()) {
      float d = zl::Distance(from, n->position());
      if (d < best) {
        best = d;
        target = n->position();
        found = true;
      }
      continue;
    }
    for (const auto& c : n->children()) stack.push_back(c.get());
  }
  return found;
}

zl::PointerState AutoPlayer::Steer(double t, zl::Vec3 from, zl::Vec3 to) {
  zl::Engine& e = zl::Engine::Current();
  zl::Vec2 anchor{e.screenWidth() * 0.5f, e.screenHeight() * 0.35f};
  zl::PointerState s;
  if (released_) {
    released_ = false;
    drag_started_ = -1;
    return s;  // let go once, so that the next drag gets a fresh anchor
  }
  s.held = true;
  if (drag_started_ < 0) drag_started_ = t;
  // The stick is anchored where the pointer goes down: touch the anchor first, then lean.
  if (t < drag_started_ + 0.05) {
    s.position = anchor;
    return s;
  }
  zl::Vec3 d = to - from;
  // World x and z become screen x and y: a target 3 along x and 4 along z gives an offset of (96,
  // 128) pixels. Below the tiny length tested next, dividing would be meaningless, so the stick
  // leans along y.
  zl::Vec2 dir{d.x, d.z};
  float len = dir.Length();
  s.position = len > 1e-4f ? anchor + dir / len * kStickPixels : anchor + zl::Vec2{0, kStickPixels};
  return s;
}

zl::PointerState AutoPlayer::Read(double t) {
  zl::PointerState none;
  StageController* hole = Controller("GameHole");
  StageController* sweep = Controller("GameSweep");
  if (!hole || !sweep || !hole->game_hole()) return none;
  const std::string& mode = hole->mode();
  // A target from the other part would be stale, and the held drag must end before a new one
  // starts.
  if (mode != last_mode_) {
    last_mode_ = mode;
    shopped_ = false;
    have_target_ = false;
    released_ = true;
  }
  if (t < press_until_) return {true, press_at_};
  // A press at t = 10 is held until 10.12 and then reported up at the same spot until 10.17. The
  // test for > 0 keeps the initial 0 from counting as a press.
  if (press_until_ > 0 && t < press_until_ + 0.05) return {false, press_at_};  // released on the button
  if (mode == GameMode::kHole) {
    if (hole->finish() || !hole->hole_action_) return none;
    // The flag is set before a button is sought, so a failed attempt is not repeated in this part.
    if (!hole->hole_action_->isstart_ && !shopped_) {
      // Shopping: the cheapest upgrade that the coins cover, once per Hole part.
      shopped_ = true;
      GameView* view = hole->game_hole()->GetGameView();
      zl::Node* group = view ? view->button_upgrade() : nullptr;
      const Upgrade* choice = nullptr;  // the first of the lowest levels, on a tie
      for (const Upgrade& u : Upgrades())
        if (u.Price(u.LevelIn(*hole)) <= hole->get_money_ && (!choice || u.LevelIn(*hole) < choice->LevelIn(*hole)))
          choice = &u;
      zl::Node* button = group && choice && group->activeInHierarchy() ? group->Find(choice->button) : nullptr;
      if (button) {
        zl::Rect r = zl::ComputeUiLayout(button).ScreenRect();
        press_at_ = {r.x + r.width / 2, r.y + r.height / 2};
        press_until_ = t + kPressSeconds;
        released_ = true;
        return {true, press_at_};
      }
    }
    zl::Node* h = hole->hole_clone();
    if (!h) return none;
    if (!have_target_ || t >= retarget_at_) {
      have_target_ = ChooseTarget(*hole, target_);
      retarget_at_ = t + 0.4;
    }
    return Steer(t, h->position(), have_target_ ? target_ : h->position() + zl::Vec3{0, 0, 1});
  }
  if (mode == GameMode::kSweep) {
    if (sweep->finish() || !sweep->player_clone()) return none;
    // While no grass is found the search repeats on every sample and the mower is steered straight
    // ahead.
    if (!have_target_ || t >= retarget_at_) {
      have_target_ = ChooseGrass(*sweep, target_);
      retarget_at_ = t + 0.3;
    }
    zl::Node* m = sweep->player_clone();
    return Steer(t, m->position(), have_target_ ? target_ : m->position() + m->forward());
  }
  return none;
}
