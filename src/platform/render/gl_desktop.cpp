/*
 * Names the rendering device from GL_RENDERER, or gives an empty string on null.
 */
#include "platform/render/gl.h"

namespace zl {

std::string RendererName() {
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

}  // namespace zl
