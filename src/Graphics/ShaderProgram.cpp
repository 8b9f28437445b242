/*
 * Builds and drives a GL program. The constructor creates it and fixes the attribute locations,
 * then shaders are attached and linked, and AddParam and AddAttribute record locations keyed by a
 * hash of the name. Setters and attribute calls find the name through FindLocation, so a name is
 * registered after linking and before any use.
 */
#include "Graphics/ShaderProgram.h"

#include <cstring>

#include "Graphics/Shader.h"
#include "mrl/Hash.h"
#include "mrl/LogManager.h"
#include "mrl/LogText.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {

namespace {

constexpr GLsizei kInfoLogSize = 2048;
constexpr size_t kReservedParams = 32;

// Hashes the characters up to the terminator, so equal texts always give the same key whatever
// pointer carries them.
mrl::Uint32 NameHash(const char* name) { return mrl::HashFunction<0>::Generate(name, std::strlen(name)); }

// Registers the location the program query finds under the name, unless
// the name is registered already.
template <class QueryLocation>
void RegisterLocation(SortedVectorMap<mrl::Uint32, GLint>& locations, GLuint program, const char* name,
                      QueryLocation queryLocation) {
  const mrl::Uint32 key = NameHash(name);
  // Registering the same name again keeps the first location and costs only a lookup.
  if (locations.Find(key) != locations.end()) return;
  locations.Insert(key, queryLocation(program, name));
}

// The array setter passes matrices[0][0] as the start of count consecutive blocks of sixteen
// floats, which holds only while a matrix is exactly sixteen packed floats.
static_assert(sizeof(mrl::Matrix4) == 16 * sizeof(float), "matrix arrays are handed to GL as packed floats");

}  // namespace

ShaderProgram::ShaderProgram(const char* name) : mName(name) {
  // The map sorts on insert, so once the names are registered every lookup is a binary search.
  mLocations.Reserve(kReservedParams);
  mProgram = glCreateProgram();
  // Attribute bindings take effect only when the program links, so they are set here, before any
  // Link. This gives in_Pos location 0 and in_TexCoord location 2, the locations Shapes draws
  // with.
  for (GLuint location = 0; location < sAttributeNames.size(); ++location) {
    glBindAttribLocation(mProgram, location, sAttributeNames[location]);
  }
}

ShaderProgram::~ShaderProgram() {
  // Without a current context the program is left as it is.
  if (!vlm::platform::GLContext::HasCurrent()) return;
  for (Shader* shader : mShaders) glDetachShader(mProgram, shader->mName);
  glDeleteProgram(mProgram);
}

void ShaderProgram::AttachShader(Shader* shader) {
  if (!shader) return;
  // Shaders are compared by GL name, so two Shader objects holding the same GL shader count as
  // one.
  for (const Shader* attached : mShaders) {
    if (attached->mName == shader->mName) return;
  }
  glAttachShader(mProgram, shader->mName);
  mShaders.push_back(shader);
}

bool ShaderProgram::Link() {
  glLinkProgram(mProgram);
  GLint status = 0;
  glGetProgramiv(mProgram, GL_LINK_STATUS, &status);
  if (status != 0) return true;
  MRL_LOG(mrl::LOG_WARNING) << "Link errors in program: " << mName << "!";
  GLchar infoLog[kInfoLogSize] = {};
  glGetProgramInfoLog(mProgram, kInfoLogSize, nullptr, infoLog);
  // The linker reports one error a line.
  for (const std::string_view line : mrl::LogText::Lines(infoLog)) MRL_LOG(mrl::LOG_WARNING) << line;
  return false;
}

void ShaderProgram::AddParam(const char* name) { RegisterLocation(mLocations, mProgram, name, glGetUniformLocation); }

void ShaderProgram::AddAttribute(const char* name) {
  RegisterLocation(mLocations, mProgram, name, glGetAttribLocation);
}

bool ShaderProgram::FindLocation(const char* name, GLint& location) const {
  const auto found = mLocations.Find(NameHash(name));
  if (found == mLocations.end()) {
    MRL_LOG(mrl::LOG_ERROR) << "Program param: " << name << " not defined.";
    return false;
  }
  location = found->second;
  return true;
}

void ShaderProgram::EnableAttribute(const char* name, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                                    const void* pointer) {
  GLint location = -1;
  // A location of −1 means the linked program has no such attribute, and −1 cast to GLuint would
  // be an invalid index for GL, so nothing is done.
  if (!FindLocation(name, location) || location < 0) return;
  glVertexAttribPointer(static_cast<GLuint>(location), size, type, normalised, stride, pointer);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
}

void ShaderProgram::DisableAttribute(const char* name) {
  GLint location = -1;
  if (FindLocation(name, location) && location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
}

void ShaderProgram::SetParam(const char* name, float value) {
  // Only registered names are written; a registered location of −1 is still passed, and GL ignores
  // uniform writes to −1.
  Set(name, [value](GLint location) { glUniform1f(location, value); });
}

void ShaderProgram::SetParam(const char* name, int value) {
  Set(name, [value](GLint location) { glUniform1i(location, value); });
}

void ShaderProgram::SetParam(const char* name, unsigned value) {
  // Sampler uniforms take their texture unit through glUniform1i, hence the cast to GLint.
  Set(name, [value](GLint location) { glUniform1i(location, static_cast<GLint>(value)); });
}

void ShaderProgram::SetParam(const char* name, const mrl::Vector2f& value) {
  const GLfloat values[2] = {value.x, value.y};
  // The lambda runs inside Set, so the local array is still alive when GL reads it.
  Set(name, [&values](GLint location) { glUniform2fv(location, 1, values); });
}

void ShaderProgram::SetParam(const char* name, const mrl::Vector3f& value) {
  const GLfloat values[3] = {value.x, value.y, value.z};
  Set(name, [&values](GLint location) { glUniform3fv(location, 1, values); });
}

void ShaderProgram::SetParam(const char* name, const mrl::Vector4f& value) {
  const GLfloat values[4] = {value.x, value.y, value.z, value.w};
  Set(name, [&values](GLint location) { glUniform4fv(location, 1, values); });
}

void ShaderProgram::SetParam(const char* name, const mrl::Colour& value) {
  const GLfloat values[4] = {value.r, value.g, value.b, value.a};
  Set(name, [&values](GLint location) { glUniform4fv(location, 1, values); });
}

void ShaderProgram::SetParam(const char* name, const std::array<float, 9>& matrix3) {
  Set(name, [&matrix3](GLint location) { glUniformMatrix3fv(location, 1, GL_FALSE, matrix3.data()); });
}

void ShaderProgram::SetParam(const char* name, const mrl::Matrix4* matrices, int count) {
  // Uploads count matrices, untransposed, from the first one on; for example, count 3 reads 48
  // floats.
  Set(name, [matrices, count](GLint location) { glUniformMatrix4fv(location, count, GL_FALSE, matrices[0][0]); });
}

}  // namespace tvk
