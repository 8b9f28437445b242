#pragma once
// A program linked from a vertex and a fragment source written to the test
// folder, for tests that set and read uniforms. Build it once the context
// exists; it is in use afterwards.
#include <memory>
#include <string>

#include "GLTestSupport.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"

namespace tvk::test {

class LinkedProgram {
 public:
  // False when a source does not compile or the program does not link.
  bool Build(const char* name, const std::string& vertexSource, const std::string& fragmentSource) {
    mProgram = std::make_unique<ShaderProgram>(name);
    if (!mVertex.Load(WriteTestFile(std::string(name) + ".vert", vertexSource), false)) return false;
    if (!mFragment.Load(WriteTestFile(std::string(name) + ".frag", fragmentSource), true)) return false;
    mProgram->AttachShader(&mVertex);
    mProgram->AttachShader(&mFragment);
    if (!mProgram->Link()) return false;
    glUseProgram(mProgram->mProgram);
    return true;
  }

  ShaderProgram* operator->() const { return mProgram.get(); }
  ShaderProgram& operator*() const { return *mProgram; }

 private:
  Shader mVertex;
  Shader mFragment;
  std::unique_ptr<ShaderProgram> mProgram;
};

}  // namespace tvk::test
