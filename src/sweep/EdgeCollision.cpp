#include "sweep/EdgeCollision.h"

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "sound/GameSound.h"

ZL_REGISTER(EdgeCollision) {}

void EdgeCollision::OnTriggerEnter(zl::Collider* other) {
  zl::Node* n = other->node();
  if (!n->CompareTag("Grass")) return;
  GameSound::PlaySE(SoundName::kGrassCut);
  ++count;
  if (count >= 5) {
    count = 0;
    callback_(true);
  } else {
    callback_(false);
  }
  // The spot shows its stubble where the tuft stood, so that the mown path stays visible.
  if (zl::Node* stubble = n->parent() ? n->parent()->Find("Stubble") : nullptr) stubble->SetActive(true);
  zl::Destroy(n);
}
