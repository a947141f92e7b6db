/*
 * Asks the browser's WebGL context for the renderer's name in inline JavaScript, which returns it
 * as a heap-allocated string that is copied and then freed here.
 */
#include <emscripten.h>

#include <cstdlib>

#include "platform/render/gl.h"

namespace zl {

std::string RendererName() {
  char* name = reinterpret_cast<char*>(EM_ASM_INT({
    var gl = GL.currentContext && GL.currentContext.GLctx;
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    var text = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : (gl ? gl.getParameter(gl.RENDERER) : "");
    return allocateUTF8(String(text));
  }));
  std::string text = name ? name : "";
  std::free(name);
  return text;
}

}  // namespace zl
