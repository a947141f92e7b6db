#include "hole/HoleCollision.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "sound/GameSound.h"

ZL_REGISTER(HoleCollision) {}

namespace {
struct Scored {
  const char* name;
  float energy;
  bool mesh_collider;  // batteries are swallowed through their mesh collider, the rest their box
};
constexpr Scored kScored[] = {
    {"Battery_1W", 1, true},   {"Battery_5W", 5, true},   {"Battery_10W", 10, true},
    {"CarBattery", 20, false}, {"SolorPanel", 50, false},
};

const Scored* Find(const std::string& name) {
  for (const auto& s : kScored)
    if (name == s.name) return &s;
  return nullptr;
}

void SetTrigger(zl::Collider* c, bool trigger) {
  if (c) c->SetTrigger(trigger);
}
}  // namespace

float HoleCollision::EnergyOf(const std::string& name) {
  const Scored* s = Find(name);
  return s ? s->energy : 0;
}

bool HoleCollision::IsClosing(const zl::Node* piece) const {
  return std::find(closing_.begin(), closing_.end(), piece) != closing_.end();
}

bool HoleCollision::HasRoomFor(const zl::Node* piece) const {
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
    if (piece && !HasRoomFor(piece)) break;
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
  if (!callback_addenergy) return;
  GameSound::PlaySE(GameSound::FallEffectFor(n->name()));
  if (const Scored* s = Find(n->name())) {
    callback_addenergy(s->energy);
    if (s->mesh_collider)
      SetTrigger(n->GetComponent<zl::MeshCollider>(), true);
    else
      SetTrigger(n->GetComponent<zl::BoxCollider>(), true);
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
    if (closing_.empty() && HasRoomFor(n))
      Close(n);
    else
      closing_.emplace_back(n);
  } else if (n->name() == "FloorCollision") {
    if (IsClosing(n->parent())) return;  // it closes with its piece
    SetTrigger(n->GetComponent<zl::BoxCollider>(), false);
  }
}
