/*
 * Compiles a vertex and a fragment stage from GLSL text and links them into a program that the
 * caller then owns. CompileStage puts kGlslHeader before each body. A compile or link that fails
 * throws std::runtime_error with the driver's log, after the GL objects made so far are deleted.
 */
#include "platform/gl.h"

#include <stdexcept>
#include <vector>

namespace zl {
namespace {

GLuint CompileStage(const char* name, GLenum stage, const std::string& body) {
  GLuint s = glCreateShader(stage);
  std::string source = std::string(kGlslHeader) + body;
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // Holds at least one zero byte, so log.data() is a valid empty string when the driver reports
    // a log length of 0.
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader \"") + name + "\" (" +
                             (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + ") does not compile: " + log.data());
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
  // The shaders are still attached, so GL only marks them here and frees them together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetProgramInfoLog(p, len, nullptr, log.data());
    glDeleteProgram(p);
    throw std::runtime_error(std::string("shader \"") + name + "\" does not link: " + log.data());
  }
  return p;
}

}  // namespace zl
