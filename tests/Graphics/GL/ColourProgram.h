/*
 * Build it with a GL context current and check IsLinked, since the constructor reports a failed
 * link only through it; Use then binds the program and sets uColour before a draw.
 */
#pragma once
// A program for drawing tests: positions through the fixed-function
// matrices, each fragment in one flat colour.
#include <memory>
#include <string>

#include "../GLTestSupport.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"

namespace tvk::test {

constexpr const char* kColourVertexSource =
    "#version 330 compatibility\n"
    "in vec3 in_Pos;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * vec4(in_Pos, 1.0); }\n";

constexpr const char* kColourFragmentSource =
    "#version 330 compatibility\n"
    "uniform vec4 uColour;\n"
    "out vec4 outColour;\n"
    "void main() { outColour = uColour; }\n";

class ColourProgram {
 public:
  ColourProgram() : mProgram("Colour") {
    mVertex.Load(WriteTestFile("colour.vert", kColourVertexSource), false);
    mFragment.Load(WriteTestFile("colour.frag", kColourFragmentSource), true);
    mProgram.AttachShader(&mVertex);
    mProgram.AttachShader(&mFragment);
    mLinked = mProgram.Link();
    mProgram.AddParam("uColour");
  }

  bool IsLinked() const { return mLinked; }

  void Use(const mrl::Colour& colour) {
    glUseProgram(mProgram.mProgram);
    mProgram.SetParam("uColour", colour);
  }

 private:
  // Declared before mProgram, so they are built before it and destroyed after it; the program is
  // given their addresses.
  Shader mVertex;
  Shader mFragment;
  ShaderProgram mProgram;
  bool mLinked = false;
};

}  // namespace tvk::test
