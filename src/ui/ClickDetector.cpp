#include "ui/ClickDetector.h"

#include "platform/core/registry.h"

ZL_REGISTER(ClickDetector) { t.Base<zl::Graphic>(); }

void ClickDetector::OnPopulateMesh(zl::VertexHelper* vh) {
  if (vh) vh->Clear();
}
