// The uniform helpers the passes share for skinning and shadow lookups, on
// a real program.
#include <array>
#include <memory>

#include "../LinkedProgram.h"
#include "Graphics/Texture.h"
#include "Graphics/RenderPass.h"

namespace tvk::test {
namespace {

// Tests the RenderPass helpers that register and set skinning and shadow uniforms, using a real
// GLSL 330 program that each test's SetUp links. The fixture reads uniform values back from GL and
// compares them with matrices laid out row by row. TearDown restores the program and texture unit
// the helpers change. Each test also registers twice to check that the location count does not
// grow.
constexpr const char* kVertexSource =
    "#version 330 compatibility\n"
    "in vec3 in_Pos;\n"
    "in vec4 in_Weights;\n"
    "in ivec4 in_Index;\n"
    "uniform mat4 uBones[4];\n"
    "uniform mat4 uVtL;\n"
    "uniform mat4 uLsp;\n"
    "out vec4 shadowCoord;\n"
    "void main() {\n"
    "  vec4 p = uBones[in_Index.x] * vec4(in_Pos, 1.0) * in_Weights.x + uBones[in_Index.y] * vec4(in_Pos, 1.0) * "
    "in_Weights.y;\n"
    "  shadowCoord = uLsp * uVtL * p;\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * p;\n"
    "}\n";

constexpr const char* kFragmentSource =
    "#version 330 compatibility\n"
    "in vec4 shadowCoord;\n"
    "uniform sampler2D uDepthMap;\n"
    "uniform float uLightFarPlane;\n"
    "uniform float uTexelSize;\n"
    "out vec4 outColour;\n"
    "void main() { outColour = texture(uDepthMap, shadowCoord.xy + vec2(uTexelSize)) * uLightFarPlane; }\n";

class RenderPassHelperTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_TRUE(mProgram.Build("Helpers", kVertexSource, kFragmentSource));
  }
  // SetShadowParams leaves texture unit 1 active, so the unit is reset to 0 here along with the
  // bound program, keeping later tests from starting in that state.
  void TearDown() override {
    glUseProgram(0);
    Texture::SetActiveUnit(0);
    GLTest::TearDown();
  }

  // The buffer starts zeroed, so a scalar uniform fills only element 0 and the remaining fifteen
  // stay 0.
  std::array<float, 16> Uniform(const char* name) const {
    std::array<float, 16> values{};
    glGetUniformfv(mProgram->mProgram, glGetUniformLocation(mProgram->mProgram, name), values.data());
    return values;
  }

  // Element [row][column] goes to index row*4+column; for example, [1][2] lands at index 6.
  static std::array<float, 16> Flat(const mrl::Matrix4& matrix) {
    std::array<float, 16> values{};
    for (unsigned row = 0; row < 4; ++row)
      for (unsigned column = 0; column < 4; ++column) values[row * 4 + column] = matrix[row][column];
    return values;
  }

  LinkedProgram mProgram;
};

TEST_F(RenderPassHelperTest, ShadowParamsMapLightSpaceThroughTheBiasAndBindTheDepthMapOnUnitOne) {
  RenderPass::RegisterShadowParams(*mProgram);
  RenderPass::RegisterShadowParams(*mProgram);  // registered once
  // Five is one location per shadow uniform the two shaders declare.
  EXPECT_EQ(mProgram->mLocations.Size(), 5u);

  TextureDesc desc;
  desc.mWidth = desc.mHeight = 4;
  const Texture depth(desc);
  const mrl::Matrix4 viewToLight = mrl::Matrix4::Translation(1, 2, 3);
  const mrl::Matrix4 lightSpace = mrl::Matrix4::Scaling(2, 4, 8);
  RenderPass::SetShadowParams(*mProgram, viewToLight, lightSpace, depth, 50.0f, 0.125f);

  EXPECT_EQ(Uniform("uVtL"), Flat(viewToLight));
  // Light space first, then scale 0.5 and offset 0.5: (2, 4, 8) lands on
  // (1.5, 2.5, 4.5) in texture space.
  const std::array<float, 16> lsp = Uniform("uLsp");
  EXPECT_EQ(lsp, Flat(RenderPass::sBiasMatrix.Concatenate(lightSpace)));
  const mrl::Vector3<float> corner = RenderPass::sBiasMatrix.Concatenate(lightSpace) * mrl::Vector3<float>(1, 1, 1);
  EXPECT_FLOAT_EQ(corner.x, 1.5f);
  EXPECT_FLOAT_EQ(corner.y, 2.5f);
  EXPECT_FLOAT_EQ(corner.z, 4.5f);
  EXPECT_FLOAT_EQ(Uniform("uLightFarPlane")[0], 50.0f);
  EXPECT_FLOAT_EQ(Uniform("uTexelSize")[0], 0.125f);
  // Starting at -1 means a readback that writes nothing cannot pass as unit 1.
  GLint unit = -1;
  glGetUniformiv(mProgram->mProgram, glGetUniformLocation(mProgram->mProgram, "uDepthMap"), &unit);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(Texture::sActiveUnit, 1u);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(depth.mName));
  // The depth texture is unbound before it is destroyed at the end of the test.
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(RenderPassHelperTest, BoneParamSetsAsManyMatricesAsTheMeshHasBones) {
  RenderPass::RegisterBoneParam(*mProgram);
  RenderPass::RegisterBoneParam(*mProgram);
  EXPECT_EQ(mProgram->mLocations.Size(), 1u);
  // All four bones are first set to identity, so uBones[2] has a known value when the second call
  // passes a count of 2.
  const std::array<mrl::Matrix4, 4> before = {mrl::Matrix4::IDENTITY, mrl::Matrix4::IDENTITY, mrl::Matrix4::IDENTITY,
                                              mrl::Matrix4::IDENTITY};
  RenderPass::SetBoneParam(*mProgram, before.data(), 4);
  const std::array<mrl::Matrix4, 2> bones = {mrl::Matrix4::Translation(1, 0, 0), mrl::Matrix4::Scaling(3)};
  RenderPass::SetBoneParam(*mProgram, bones.data(), 2);
  EXPECT_EQ(Uniform("uBones[0]"), Flat(bones[0]));
  EXPECT_EQ(Uniform("uBones[1]"), Flat(bones[1]));
  EXPECT_EQ(Uniform("uBones[2]"), Flat(mrl::Matrix4::IDENTITY)) << "bones past the count stay as they were";
}

}  // namespace
}  // namespace tvk::test
