#include "Lib/Billboard.h"

#include "platform/mesh.h"
#include "platform/types.h"

ZL_REGISTER(Billboard) {}

void Billboard::OnUpdate() {
  if (zl::Camera* main = zl::Camera::Main()) node()->SetRotation(main->node()->rotation());
}
