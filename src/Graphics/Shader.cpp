/*
 * Loads one shader stage from a text file. ReadSource gathers the lines, and Load creates the GL
 * shader object once, compiles the text and, on failure, logs the info log line by line.
 */
#include "Graphics/Shader.h"

#include <fstream>

#include "mrl/LogManager.h"
#include "mrl/LogText.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {

namespace {

constexpr GLsizei kInfoLogSize = 2048;

}  // namespace

Shader::~Shader() {
  // GL calls need a current context, so without one the shader object is left undeleted.
  if (mName != 0 && vlm::platform::GLContext::HasCurrent()) glDeleteShader(mName);
}

bool Shader::ReadSource(const std::string& path, std::string& source) {
  std::ifstream file(path);
  if (!file.is_open()) {
    MRL_LOG(mrl::LOG_ERROR) << "Could not open file: " << path;
    return false;
  }
  source.clear();
  std::string line;
  while (std::getline(file, line)) {
    source += '\n';
    source += line;
  }
  return true;
}

bool Shader::Load(const std::string& path, bool fragment) {
  mFragment = fragment;
  // A later Load on the same object reuses the existing shader name and replaces its source.
  if (mName == 0) mName = glCreateShader(fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
  std::string source;
  if (!ReadSource(path, source)) return false;
  const GLchar* text = source.c_str();
  glShaderSource(mName, 1, &text, nullptr);
  glCompileShader(mName);
  GLint status = 0;
  glGetShaderiv(mName, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return true;
  GLchar infoLog[kInfoLogSize] = {};
  // The log is cut to 2047 characters plus its terminator.
  glGetShaderInfoLog(mName, kInfoLogSize, nullptr, infoLog);
  MRL_LOG(mrl::LOG_ERROR) << "Compile errors in: " << path << "!";
  // The compiler reports one error a line.
  for (const std::string_view line : mrl::LogText::Lines(infoLog)) MRL_LOG(mrl::LOG_ERROR) << line;
  return false;
}

}  // namespace tvk
