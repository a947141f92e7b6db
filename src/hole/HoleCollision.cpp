/*
 * Opens the floor where the hole enters, closes it where the hole leaves, and reports swallowed
 * objects through the energy and gauge callbacks. Entering a coarse piece turns its box into a
 * trigger and enables its tiles. Leaving makes the box solid at once, while the tiles close now or
 * wait in closing_, depending on the step's budget. OnPhysicsStep renews that budget and works
 * through the queue.
 */
#include "hole/HoleCollision.h"

#include <algorithm>

#include "hole/FallObject.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "sound/GameSound.h"

ZL_REGISTER(HoleCollision) {}

namespace {
void SetTrigger(zl::Collider* c, bool trigger) {
  if (c) c->SetTrigger(trigger);
}
}  // namespace

bool HoleCollision::IsClosing(const zl::Node* piece) const {
  return std::find(closing_.begin(), closing_.end(), piece) != closing_.end();
}

bool HoleCollision::HasRoomFor(const zl::Node* piece) const {
  // The first piece of a step may exceed the limit; otherwise a piece with more tiles than that
  // would wait for ever and block those behind it. After 100 tiles, a piece of 25 still fits and
  // one of 26 waits.
  return tiles_closed_ == 0 || tiles_closed_ + piece->childCount() <= kTilesClosedPerStep;
}

void HoleCollision::Close(zl::Node* piece) {
  for (int i = 0; i < piece->childCount(); ++i)
    if (auto* box = piece->GetChild(i)->GetComponent<zl::BoxCollider>()) {
      box->SetEnabled(false);
      box->SetTrigger(false);  // an open tile closes with its piece
    }
  tiles_closed_ += piece->childCount();
}

void HoleCollision::OnPhysicsStep() {
  tiles_closed_ = 0;
  while (!closing_.empty()) {
    zl::Node* piece = closing_.front().get();
    // Stops at the first piece that does not fit instead of trying a smaller one, which keeps the
    // queue in order.
    if (piece && !HasRoomFor(piece)) break;
    // A waiting piece whose reference has become null just leaves the queue.
    if (piece) Close(piece);
    closing_.erase(closing_.begin());
  }
}

void HoleCollision::OnTriggerEnter(zl::Collider* other) {
  zl::Node* n = other->node();
  if (n->name() == "FloorCollision_Parent") {
    if (auto waiting = std::find(closing_.begin(), closing_.end(), n); waiting != closing_.end()) {
      // Back before its tiles went: they close now and open afresh, as if it had closed in time.
      closing_.erase(waiting);
      Close(n);
    }
    SetTrigger(n->GetComponent<zl::BoxCollider>(), true);
    for (int i = 0; i < n->childCount(); ++i)
      if (auto* box = n->GetChild(i)->GetComponent<zl::BoxCollider>()) box->SetEnabled(true);
    return;
  }
  if (n->name() == "FloorCollision") {
    SetTrigger(n->GetComponent<zl::BoxCollider>(), true);
    return;
  }
  if (!n->CompareTag("FallObject")) return;
  // Without an energy callback nothing is scored, not even gauge points.
  if (!callback_addenergy) return;
  if (const FallObject* fall = n->GetComponent<FallObject>()) {
    GameSound::PlaySE(fall->sound);
    callback_addenergy(fall->energy);
    other->SetTrigger(true);  // it drops through everything, by the collider it fell in with
    zl::Destroy(n, 5);
    callback_addgauge(evo_Point_);
  } else {
    callback_addgauge(evo_Point_);
  }
}

void HoleCollision::OnTriggerLeave(zl::Collider* other) {
  zl::Node* n = other->node();
  if (n->name() == "FloorCollision_Parent") {
    SetTrigger(n->GetComponent<zl::BoxCollider>(), false);
    // Closing at once is allowed only when no piece waits, or this one would overtake older ones.
    if (closing_.empty() && HasRoomFor(n))
      Close(n);
    else
      closing_.emplace_back(n);
  } else if (n->name() == "FloorCollision") {
    if (IsClosing(n->parent())) return;  // it closes with its piece
    SetTrigger(n->GetComponent<zl::BoxCollider>(), false);
  }
}

bool HoleCollision::FloorExtent(const zl::Node& floor, zl::Vec2& min, zl::Vec2& max) {
  bool any = false;
  for (const auto& piece : floor.children()) {
    if (piece->name() != "FloorCollision" && piece->name() != "FloorCollision_Parent") continue;
    auto* box = piece->GetComponent<zl::BoxCollider>();
    if (!box) continue;
    zl::Vec3 c = piece->position() + box->center(), half = box->size() * 0.5f;
    // The y of each Vec2 holds world z. The box counts as neither turned nor scaled, since only
    // position, centre and size enter the sum.
    zl::Vec2 lo{c.x - half.x, c.z - half.z}, hi{c.x + half.x, c.z + half.z};
    // The first box sets the rectangle and later ones widen it; without a box, min and max stay as
    // the caller left them.
    min = any ? zl::Vec2{std::min(min.x, lo.x), std::min(min.y, lo.y)} : lo;
    max = any ? zl::Vec2{std::max(max.x, hi.x), std::max(max.y, hi.y)} : hi;
    any = true;
  }
  return any;
}
