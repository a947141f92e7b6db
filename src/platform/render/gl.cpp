/*
 * Builds a GL program from two shader sources, compiling each stage and then linking them. A
 * failure at any step deletes the GL objects made so far and throws with the driver's log, so
 * callers get either a linked program or an exception.
 */
#include "platform/render/gl.h"

#include <stdexcept>
#include <vector>

namespace zl {

namespace {

// The info log of a shader or program, read with the matching pair of GL calls.
template <class GetIv, class GetLog>
std::string InfoLog(GLuint object, GetIv get_iv, GetLog get_log) {
  GLint len = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &len);
  // Holds at least one zeroed byte, so the result is a terminated string even when the log is
  // empty.
  std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
  get_log(object, len, nullptr, log.data());
  return log.data();
}

GLuint CompileStage(const char* name, GLenum stage, const std::string& body) {
  GLuint s = glCreateShader(stage);
  // The header goes first because GLSL wants #version ahead of the code.
  std::string source = std::string(kGlslHeader) + body;
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string log = InfoLog(s, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader \"") + name + "\" (" +
                             (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + ") does not compile: " + log);
  }
  return s;
}

}  // namespace

GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment) {
  GLuint vs = CompileStage(name, GL_VERTEX_SHADER, vertex);
  GLuint fs = 0;
  try {
    fs = CompileStage(name, GL_FRAGMENT_SHADER, fragment);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The shaders are only marked here: GL keeps them while they are attached and frees them with
  // the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string log = InfoLog(p, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("shader \"") + name + "\" does not link: " + log);
  }
  return p;
}

}  // namespace zl
