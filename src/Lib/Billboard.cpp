/*
 * Copies the main camera's rotation to its node; without one nothing changes.
 */
#include "Lib/Billboard.h"

#include "platform/scene/fields.h"
#include "platform/scene/mesh.h"

ZL_REGISTER(Billboard) {}

void Billboard::OnUpdate() {
  if (zl::Camera* main = zl::Camera::Main()) node()->SetRotation(main->node()->rotation());
}
