/*
 * Checks that shader programs can be built in a separate GL context and then used in the window's
 * own. Each test makes the window's context current, runs a build through the window, and checks
 * that the same context is current afterwards, even when the build throws. A small offscreen draw
 * then proves that the program really works there, since a valid name alone would not.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/render/gl.h"
#include "platform/window/window.h"
#include "support/gl_window.h"

using namespace zl;

namespace {

// The corners come from the vertex index, (-1, -1), (3, -1) and (-1, 3), so no vertex buffer is
// needed.
const char* kCoverVertex = R"(
void main() {
  // One triangle over the whole target.
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* kGreenFragment = R"(
out vec4 frag_color;
void main() { frag_color = vec4(0.0, 1.0, 0.0, 1.0); }
)";

// Draws `program` over a 4 x 4 target of the current context; the colour of its corner.
std::vector<uint8_t> DrawCorner(GLuint program) {
  GLuint fbo = 0, color = 0, vao = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glViewport(0, 0, 4, 4);
  // The context may carry state from earlier drawing, and any of these three could keep the
  // triangle's pixels from being written as they are.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // Red differs from the shader's green, so a draw that does nothing cannot pass for a good one.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // A core profile refuses to draw without a vertex array bound, even when the shader reads no
  // attributes.
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glUseProgram(program);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<uint8_t> px(4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // A program still in use is only marked for deletion, so it is released here for the caller to
  // delete.
  glUseProgram(0);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vao);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &color);
  glDeleteFramebuffers(1, &fbo);
  return px;
}

TEST(CompileAsideTest, AProgramCompiledAsideDrawsInTheWindowsContextCurrentAgain) {
  auto window = testing_support::SharedGlWindow();
  window->MakeCurrent();
  SDL_GLContext own = SDL_GL_GetCurrentContext();
  SDL_GLContext during = nullptr;
  GLuint program = 0;
  // The callback writes to locals by reference, and they are read as soon as the call returns, so
  // the build must have finished by then.
  window->CompileAside([&] {
    during = SDL_GL_GetCurrentContext();
    program = BuildProgram("green", kCoverVertex, kGreenFragment);
  });
  EXPECT_NE(during, nullptr);
  EXPECT_NE(during, own);  // compiled in a context of its own
  EXPECT_EQ(SDL_GL_GetCurrentContext(), own);
  ASSERT_EQ(glIsProgram(program), GL_TRUE);
  EXPECT_EQ(DrawCorner(program), (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteProgram(program);
}

TEST(CompileAsideTest, AShaderThatDoesNotCompileIsReportedWithTheWindowsContextCurrent) {
  auto window = testing_support::SharedGlWindow();
  window->MakeCurrent();
  SDL_GLContext own = SDL_GL_GetCurrentContext();
  // The undeclared name makes the fragment shader fail. The exception has to reach the caller,
  // with the window's context put back on the way out.
  EXPECT_THROW(window->CompileAside([] { BuildProgram("broken", kCoverVertex, "void main() { oops; }"); }),
               std::runtime_error);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), own);
  // The window's context still draws.
  GLuint program = 0;
  window->CompileAside([&] { program = BuildProgram("green", kCoverVertex, kGreenFragment); });
  EXPECT_EQ(DrawCorner(program), (std::vector<uint8_t>{0, 255, 0, 255}));
  glDeleteProgram(program);
}

}  // namespace
