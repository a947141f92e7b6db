/*
 * Reacts to what enters and leaves the hole's trigger. Floor colliders become triggers while the
 * hole overlaps them and turn solid again when it leaves. Objects tagged FallObject are looked up
 * by name in a fixed table, which decides their energy and which collider is opened, and the
 * results go to the energy and gauge callbacks.
 */
#include "hole/HoleCollision.h"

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
    {"Battery_1W", 1, true}, {"Battery_5W", 5, true}, {"Battery_10W", 10, true},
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

// A name outside the table is worth 0.
float HoleCollision::EnergyOf(const std::string& name) {
  const Scored* s = Find(name);
  return s ? s->energy : 0;
}

void HoleCollision::OnTriggerEnter(zl::Collider* other) {
  zl::Node* n = other->node();
  if (n->name() == "FloorCollision_Parent") {
    // The parent's box stops blocking and the children's boxes are enabled in its place;
    // OnTriggerLeave swaps them back.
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
  // Without an energy callback the object is passed over entirely: no sound, no gauge points, no
  // removal.
  if (!callback_addenergy) return;
  GameSound::PlaySE(GameSound::FallEffectFor(n->name()));
  // Objects outside the table still fill the gauge, but they bring no energy and are neither
  // opened nor destroyed here.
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
    for (int i = 0; i < n->childCount(); ++i)
      if (auto* box = n->GetChild(i)->GetComponent<zl::BoxCollider>()) box->SetEnabled(false);
  } else if (n->name() == "FloorCollision") {
    SetTrigger(n->GetComponent<zl::BoxCollider>(), false);
  }
}
