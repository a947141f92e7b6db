/*
 * Clears the vertex helper and adds nothing, leaving the graphic without geometry.
 */
#include "ui/ClickDetector.h"

#include "platform/scene/fields.h"

ZL_REGISTER(ClickDetector) { t.Base<zl::Graphic>(); }

void ClickDetector::OnPopulateMesh(zl::VertexHelper* vh) {
  if (vh) vh->Clear();
}
