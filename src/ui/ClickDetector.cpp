#include "ui/ClickDetector.h"

#include "platform/types.h"

ZL_REGISTER(ClickDetector) { t.Base<zl::Graphic>(); }

void ClickDetector::OnPopulateMesh(zl::VertexHelper* vh) {
  if (vh) vh->Clear();
}
