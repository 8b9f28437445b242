/*
 * Builds the records a pass checks before drawing and decides whether all of them hold. Program
 * and Target only fill a record with a kind literal, the caller's name, a problem text and the
 * present flag. Met walks the whole list, clearing the once-log entry of each present record and
 * logging each missing one only when the once-log first sees it.
 */
#include "Graphics/PassRequirements.h"

#include <GL/glew.h>

#include <algorithm>

#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"
#include "mrl/LogManager.h"

namespace tvk {

PassRequirements::Requirement PassRequirements::Program(const ShaderProgram* program, const char* name) {
  return {"program", name, "is missing, lacks a shader or did not link", IsUsable(program)};
}

PassRequirements::Requirement PassRequirements::Target(const Texture* texture, const char* name) {
  return {"texture", name, "is missing", texture != nullptr};
}

PassRequirements::Requirement PassRequirements::Target(const FrameBuffer* frameBuffer, const char* name) {
  return {"frame buffer", name, "is missing", frameBuffer != nullptr};
}

bool PassRequirements::IsUsable(const ShaderProgram* program) {
  if (!program || program->mProgram == 0) return false;
  const auto isFragment = [](const Shader* shader) { return shader->mFragment; };
  const bool hasFragment = std::any_of(program->mShaders.begin(), program->mShaders.end(), isFragment);
  // A vertex shader counts as present when any shader is not a fragment one: a list of only
  // fragment shaders fails here, and an empty list fails both checks.
  const bool hasVertex = !std::all_of(program->mShaders.begin(), program->mShaders.end(), isFragment);
  if (!hasFragment || !hasVertex) return false;
  GLint linked = GL_FALSE;
  // Queries GL, so a context must be current.
  glGetProgramiv(program->mProgram, GL_LINK_STATUS, &linked);
  return linked == GL_TRUE;
}

bool PassRequirements::Met(std::initializer_list<Requirement> requirements) {
  bool met = true;
  for (const Requirement& requirement : requirements) {
    if (requirement.mPresent) {
      mReported.Clear(requirement.mKind, requirement.mName);
      continue;
    }
    met = false;
    if (!mReported.First(requirement.mKind, requirement.mName)) continue;
    MRL_LOG(mrl::LOG_ERROR) << mPassName << " draws nothing: " << requirement.mKind << " \"" << requirement.mName
                            << "\" " << requirement.mProblem << ".";
  }
  return met;
}

}  // namespace tvk
