// The scene and the model in a real context: the active camera's GL
// projection, the wrap mode of a model's textures, and a model drawn into a
// frame buffer in its diffuse colour.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "../SceneFixture.h"
#include "ImageFileWriter.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Material.h"
#include "Graphics/Mesh.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"

namespace tvk::test {
namespace {

// Runs scene tests against the shared GL context: the image library lives for the whole suite,
// each test starts from reset GL state, and teardown destroys every object before checking that no
// GL error was raised.
class SceneGLTest : public SceneFixture {
 protected:
  // A small image of one colour in the scratch folder, the resource of its
  // own name.
  void WriteTga(const std::string& file, int size, uint8_t red, uint8_t green, uint8_t blue) {
    // Every pixel takes the given colour with full alpha. An ASSERT inside a void helper only
    // returns from the helper, so the calling test carries on after a failed write.
    ASSERT_TRUE(tools::ImageFileWriter::WriteTga((mFolder / file).string(), size, size, [=](int, int) {
      return tools::ImageFileWriter::Pixel{red, green, blue, 255};
    }));
    Register(file);
  }

  // The image library is started once for the suite, not once per test.
  static void SetUpTestSuite() { GraphicsManager::StartImageLibrary(); }
  static void TearDownTestSuite() { GraphicsManager::ShutdownImageLibrary(); }
  void SetUp() override {
    // A missing context fails the test before the fixture builds a scene; ResetState runs after
    // the fixture's setup, so whatever that setup changed is reset before the test body.
    ASSERT_NE(GLTestContext::Get(), nullptr) << "no OpenGL 3.3 context on the test display";
    SceneFixture::SetUp();
    GLTestContext::ResetState();
  }
  void TearDown() override {
    // Objects are destroyed first so the GL resources they hold are released while the context is
    // current, and any error from that release is caught by the check that follows.
    mrl::ObjectManager::Instance().DestroyAll();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    SceneFixture::TearDown();
  }
};

TEST_F(SceneGLTest, ActiveCameraLoadsItsProjection) {
  mWindowSettings.AspectRatio = 4.0f / 3.0f;
  Make("Eye", "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\">"
              "<Float32 name=\"FOV\">45</Float32><Float32 name=\"NearPlane\">0.1</Float32>"
              "<Float32 name=\"FarPlane\">500</Float32><Boolean name=\"SetActive\">true</Boolean>"
              "</Component></Object>");
  ASSERT_NE(mScene->GetActiveCamera(), nullptr);
  GLfloat matrix[16];
  glGetFloatv(GL_PROJECTION_MATRIX, matrix);
  const struct {
    int index;
    float value;
  } expected[] = {{0, 1.81066f}, {5, 2.41421f}, {10, -1.0004f}, {11, -1.0f}, {14, -0.20004f}, {1, 0.0f}, {15, 0.0f}};
  for (const auto& element : expected) EXPECT_NEAR(matrix[element.index], element.value, 1e-5f) << element.index;
  // The camera leaves the projection matrix current, so glLoadIdentity clears the projection for
  // the tests that follow.
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_PROJECTION);
  glLoadIdentity();
}

TEST_F(SceneGLTest, TexWrapOutOfRangeRepeats) {
  struct Case {
    unsigned wrap;
    GLint expected;
  };
  // 0, 1 and 2 select repeat, clamp to edge and clamp; any other value, whether 3 or 70000, falls
  // back to repeat.
  const Case cases[] = {{0, GL_REPEAT}, {1, GL_CLAMP_TO_EDGE}, {2, GL_CLAMP}, {3, GL_REPEAT}, {70000, GL_REPEAT}};
  for (const Case& item : cases) {
    SCOPED_TRACE(item.wrap);
    // A file of its own for each case: the cache would hand back the first.
    const std::string file = "wrap" + std::to_string(item.wrap) + ".tga";
    WriteTga(file, 2, 10, 20, 30);
    OC::Model* model = MakeModel("Wrapped" + std::to_string(item.wrap), 0, 0,
                                 "<String name=\"DiffuseFile\">" + file + "</String><Uint32 name=\"TexWrap\">" +
                                     std::to_string(item.wrap) + "</Uint32>");
    ASSERT_NE(model->GetMaterial(), nullptr);
    const Texture* texture = model->GetMaterial()->mTextures[OC::Model::kDiffuse];
    ASSERT_NE(texture, nullptr);
    // The wrap mode is read from GL, not from the texture object.
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, texture->mName, GL_TEXTURE_WRAP_S), item.expected);
  }
}

// Loading gives the diffuse texture one use; switching to another file moves that use to the new
// texture; a failed switch leaves name and texture alone; destroying the object releases its use.
TEST_F(SceneGLTest, TextureChangesKeepUseCounts) {
  WriteTga("red.tga", 2, 255, 0, 0);
  WriteTga("blue.tga", 2, 0, 0, 255);
  OC::Model* model = MakeModel("Box", 0, 0, "<String name=\"DiffuseFile\">red.tga</String>");
  Texture* red = model->GetMaterial()->mTextures[OC::Model::kDiffuse];
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->mUseCount, 1u);
  EXPECT_TRUE(model->SetTexture("blue.tga", 7));  // any other slot number is the diffuse one
  EXPECT_EQ(model->mDiffuseFile, "blue.tga");
  Texture* blue = model->GetMaterial()->mTextures[OC::Model::kDiffuse];
  ASSERT_NE(blue, nullptr);
  EXPECT_NE(blue, red);
  EXPECT_EQ(red->mUseCount, 0u);
  EXPECT_EQ(blue->mUseCount, 1u);
  // nothing.tga was never written, so the load fails and SetTexture returns false.
  EXPECT_FALSE(model->SetTexture("nothing.tga", 0));
  EXPECT_EQ(model->mDiffuseFile, "blue.tga");
  EXPECT_EQ(model->GetMaterial()->mTextures[OC::Model::kDiffuse], blue);
  mrl::ObjectManager::Instance().Destroy(model->mObject);
  EXPECT_EQ(blue->mUseCount, 0u);
}

// Transforms by the world matrix and then the view-projection matrix, and passes the texture
// coordinate on.
constexpr const char* kVertexSource =
    "#version 330 core\n"
    "in vec3 in_Pos;\n"
    "in vec2 in_TexCoord;\n"
    "uniform mat4 uViewProj;\n"
    "uniform mat4 uWorld;\n"
    "out vec2 vTexCoord;\n"
    "void main() { vTexCoord = in_TexCoord; gl_Position = uViewProj * uWorld * vec4(in_Pos, 1.0); }\n";

// Outputs the sampled colour unchanged, so every covered pixel of a one-colour texture shows
// exactly that colour.
constexpr const char* kFragmentSource =
    "#version 330 core\n"
    "in vec2 vTexCoord;\n"
    "uniform sampler2D uDiffuse;\n"
    "out vec4 outColour;\n"
    "void main() { outColour = texture(uDiffuse, vTexCoord); }\n";

TEST_F(SceneGLTest, AModelIsDrawnInItsDiffuseColour) {
  constexpr mrl::Uint32 kSize = 64;
  // An aspect of 1 matches the square render target.
  mWindowSettings.AspectRatio = 1.0f;
  WriteTga("diffuse.tga", 4, 200, 40, 60);
  Make("Eye", "<Object><Component type=\"Transform\">" + Position(0, 0, 3) +
                  "</Component><Component type=\"Type_Camera\"><Float32 name=\"FOV\">45</Float32>"
                  "<Float32 name=\"NearPlane\">0.1</Float32><Float32 name=\"FarPlane\">50</Float32>"
                  "<Boolean name=\"SetActive\">true</Boolean></Component></Object>");
  OC::Model* model = MakeModel("Box", 0, 0, "<String name=\"DiffuseFile\">diffuse.tga</String>");
  ASSERT_NE(model->GetMesh(), nullptr);
  // The quad tree is built before Frame, and the model must come out of that frame marked in view,
  // or the bucket walk below would draw nothing.
  mScene->BuildQuadTree();
  Frame();
  ASSERT_TRUE(model->mInView);

  Shader vertex, fragment;
  ASSERT_TRUE(vertex.Load(WriteTestFile("model.vert", kVertexSource), false));
  ASSERT_TRUE(fragment.Load(WriteTestFile("model.frag", kFragmentSource), true));
  ShaderProgram program("ModelTest");
  program.AttachShader(&vertex);
  program.AttachShader(&fragment);
  ASSERT_TRUE(program.Link());
  // SetParam acts only on registered names, so all three uniforms are registered before any is
  // set.
  for (const char* name : {"uViewProj", "uWorld", "uDiffuse"}) program.AddParam(name);

  TextureDesc targetDesc;
  targetDesc.mWidth = targetDesc.mHeight = kSize;
  targetDesc.mFilter = GL_NEAREST;
  Texture target(targetDesc);
  FrameBuffer frame(kSize, kSize, 1);
  frame.AttachTexture(0, target);
  // The depth buffer gives the enabled depth test something to test against; it is cleared
  // together with colour.
  frame.CreateDepthBuffer();
  frame.Bind();
  glViewport(0, 0, kSize, kSize);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);

  glUseProgram(program.mProgram);
  program.SetParam("uViewProj", &mScene->GetActiveCamera()->GetViewProjectionMatrix());
  // Walk the buckets as a pass does: the material's diffuse texture on unit 0.
  mScene->mRenderBuckets.Begin();
  while (OC::Model* drawn = mScene->mRenderBuckets.Next()) {
    const Texture* diffuse = drawn->GetMaterial()->mTextures[OC::Model::kDiffuse];
    Texture::SetActiveUnit(0);
    glBindTexture(diffuse->mTarget, diffuse->mName);
    // Unit 0 matches the texture bound just above.
    program.SetParam("uDiffuse", 0u);
    program.SetParam("uWorld", &drawn->GetWorldMatrix());
    drawn->GetMesh()->Draw(false);
  }
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);

  // Pixels are read while the frame buffer is still bound; unbinding afterwards returns to the
  // default frame buffer.
  const std::vector<uint8_t> pixels = ReadPixels(0, 0, kSize, kSize);
  frame.Unbind();
  glBindTexture(GL_TEXTURE_2D, 0);
  const auto pixel = [&pixels](int x, int y) {
    // RGBA, 4 bytes per pixel in rows of kSize.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The box's front face spans about ±15 pixels around the centre.
  for (int y = 20; y < 44; y += 3)
    for (int x = 20; x < 44; x += 3) EXPECT_EQ(pixel(x, y), (std::vector<int>{200, 40, 60})) << x << ", " << y;
  // Pixels (i, i) and (63 − i, i) are near two corners of the target and must keep the black clear
  // colour.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(pixel(i, i), (std::vector<int>{0, 0, 0})) << "corner " << i;
    EXPECT_EQ(pixel(kSize - 1 - i, i), (std::vector<int>{0, 0, 0})) << "corner " << i;
  }
}

}  // namespace
}  // namespace tvk::test
