/*
 * Tracks the pointer for the UI and turns presses into button clicks. OnEnable and OnDisable keep
 * the component in the UI system's list, from which current() gets its answer. RaycastAll collects
 * hits from the overlay batches, ButtonAt reduces them to one button, and Process compares that
 * button with the one remembered in pressed_ from frame to frame.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/scene/fields.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace zl {

ZL_REGISTER(EventSystem) {}

EventSystem* EventSystem::current() {
  UiSystem* ui = UiSystem::Get();
  return ui ? ui->currentEventSystem() : nullptr;
}

void EventSystem::OnEnable() { UiSystem::GetOrCreate().event_systems_.push_back(Ref<EventSystem>(this)); }

void EventSystem::OnDisable() {
  if (Button* b = pressed_.get()) b->SetPressed(false);
  pressed_ = nullptr;
  // Forgetting the held state means that a pointer still down when the component is enabled again
  // counts as a new press.
  was_held_ = false;
  if (UiSystem* ui = UiSystem::Get()) {
    auto& v = ui->event_systems_;
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Ref<EventSystem>& e) { return !e || e.get() == this; }),
            v.end());
  }
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const {
  UiSystem* ui = UiSystem::Get();
  if (!ui) return;
  auto batches = ui->OverlayBatches();
  // Batches and their graphics come back to front, so both loops run backwards to put the
  // front-most hit first, which ButtonAt relies on.
  for (auto b = batches.rbegin(); b != batches.rend(); ++b) {
    for (int i = static_cast<int>(b->graphics.size()) - 1; i >= 0; --i) {
      Graphic* g = b->graphics[i];
      if (!g->raycastTarget) continue;
      if (!b->layouts[i].ScreenRect().Contains(data.position)) continue;
      RaycastResult r;
      r.graphic = g;
      r.node = g->node();
      r.sortingOrder = b->canvas->EffectiveSortingOrder();
      r.depth = i;
      r.screenPosition = data.position;
      out.push_back(std::move(r));
    }
  }
}

Button* EventSystem::ButtonAt(Vec2 position) const {
  PointerEventData data(const_cast<EventSystem*>(this));
  data.position = position;
  std::vector<RaycastResult> hits;
  RaycastAll(data, hits);
  if (hits.empty()) return nullptr;
  for (Node* n = hits.front().node.get(); n; n = n->parent())
    for (Button* b : n->GetComponents<Button>())
      if (b->IsActiveAndEnabled()) return b;
  return nullptr;
}

bool EventSystem::IsPointerOverGameObject() const {
  PointerEventData data(const_cast<EventSystem*>(this));
  data.position = Input::pointerPosition();
  std::vector<RaycastResult> hits;
  RaycastAll(data, hits);
  return !hits.empty();
}

void EventSystem::Process() {
  const bool held = Input::GetPointer();
  const Vec2 pos = Input::pointerPosition();
  // Only the frame in which the pointer goes down picks a button, so dragging a held pointer onto
  // a button does not press it.
  if (held && !was_held_) {
    Button* b = ButtonAt(pos);
    pressed_ = b && b->IsInteractable() ? b : nullptr;
  }
  was_held_ = held;
  Button* pressed = pressed_.get();
  if (!pressed) return;
  bool over = ButtonAt(pos) == pressed;
  if (held) {
    // Sliding off the button shows it released, and sliding back presses it again.
    pressed->SetPressed(over);
    return;
  }
  // Released: a click when it ends on the button it began on.
  pressed_ = nullptr;
  // pressed_ is already cleared here, so a click handler that disables this component finds no
  // button left to release.
  pressed->SetPressed(false);
  if (over) pressed->Click();
}

}  // namespace zl
