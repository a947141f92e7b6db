#pragma once
// An invisible area that takes pointer hits: a UI graphic that draws nothing.
#include "platform/ui/graphic.h"

class ClickDetector : public zl::Graphic {
  ZL_COMPONENT(ClickDetector)
 protected:
  void OnPopulateMesh(zl::VertexHelper* vh) override;
};
