#pragma once
// OpenGL through libepoxy. The renderer keeps to what OpenGL ES 3.0 also offers, so the
// same code can drive a phone build; shaders are written once and get the dialect header
// chosen here (build with ZL_GLES for an OpenGL ES context, as the browser build does).
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace zl {

#ifdef ZL_GLES
inline constexpr const char* kGlslHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif

// The name of the device that renders: GL_RENDERER, or in the browser, which hides it
// there, the unmasked name where the browser tells it.
std::string RendererName();

// A linked program from vertex and fragment sources (without the dialect header).
// Throws std::runtime_error with the compiler's log when a stage does not build.
GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment);

}  // namespace zl
