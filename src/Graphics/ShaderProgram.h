#pragma once
// A linked GLSL program made of shaders, with the fixed vertex attribute
// locations every mesh and shape relies on and a map of uniform locations
// found by the hash of their names. The setters set uniforms of the program
// in use: the caller binds it with glUseProgram first.
#include <GL/glew.h>

#include <array>
#include <vector>

#include "Graphics/SortedVectorMap.h"
#include "mrl/Colour.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "mrl/Vector4.h"

namespace tvk {

class Shader;

class ShaderProgram {
 public:
  // Bound on every program before it links, location i for name i.
  static constexpr std::array<const char*, 7> sAttributeNames{"in_Pos",     "in_Normal", "in_TexCoord", "in_Weights",
                                                              "in_Index",   "in_Tan",    "in_Bin"};

  // The name text is kept by pointer: callers pass texts that outlive it.
  explicit ShaderProgram(const char* name);
  // Detaches the shaders (they stay in their cache) and deletes the program.
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Nothing for a null shader or one already attached.
  void AttachShader(Shader* shader);
  // False, with the info log at level 4, when the program does not link.
  bool Link();
  // Registers the uniform's location (−1 when the linked program lacks it);
  // nothing when the name is registered already.
  void AddParam(const char* name);
  // Registers the vertex attribute's location the same way (−1 when the
  // linked program lacks it); nothing when the name is registered already.
  void AddAttribute(const char* name);
  // Points the vertex attribute array registered under the name at the
  // data (glVertexAttribPointer with the layout given) and enables it. An
  // unregistered name is logged at level 8 and changes nothing; a name the
  // linked program lacks (location −1) changes nothing either.
  void EnableAttribute(const char* name, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                       const void* pointer);
  // glDisableVertexAttribArray of a location registered under the name; an
  // unregistered name is logged at level 8 and changes nothing.
  void DisableAttribute(const char* name);

  // A name that was never registered is logged at level 8 with "Program
  // param: <name> not defined." and sets nothing.
  void SetParam(const char* name, float value);
  void SetParam(const char* name, int value);  // flags
  void SetParam(const char* name, unsigned value);  // texture units
  void SetParam(const char* name, const mrl::Vector2f& value);
  void SetParam(const char* name, const mrl::Vector3f& value);
  void SetParam(const char* name, const mrl::Vector4f& value);
  void SetParam(const char* name, const mrl::Colour& value);
  void SetParam(const char* name, const std::array<float, 9>& matrix3);
  void SetParam(const char* name, const mrl::Matrix4* matrices, int count = 1);

  // The registered location of the name; false when it is not registered.
  bool FindLocation(const char* name, GLint& location) const;

  const char* mName;
  std::vector<Shader*> mShaders;
  GLuint mProgram = 0;
  SortedVectorMap<mrl::Uint32, GLint> mLocations{true};

 private:
  template <class SetUniform>
  void Set(const char* name, SetUniform setUniform) {
    GLint location = -1;
    if (FindLocation(name, location)) setUniform(location);
  }
};

}  // namespace tvk
