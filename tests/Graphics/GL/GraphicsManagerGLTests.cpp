// The graphics manager in a real context: GL's state against the render-state
// cache, the viewport and projection of Resize, the frame clear, and the
// texture, material, shader and program caches.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "ColourProgram.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/MaterialTextures.h"
#include "Graphics/SceneManager.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "ImageFileWriter.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "mrl/Services.h"

namespace tvk {
namespace {

using test::LogCapture;

GLint Enabled(GLenum capability) { return glIsEnabled(capability) ? 1 : 0; }

class GraphicsManagerGLTest : public test::GLTest {
 protected:
  static void SetUpTestSuite() { GraphicsManager::StartImageLibrary(); }
  void TearDown() override {
    mGraphics.Shutdown();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    test::GLTest::TearDown();
  }

  // GL holds what the cache records.
  void ExpectGLMatchesTheCache() {
    EXPECT_EQ(Enabled(GL_DEPTH_TEST), mGraphics.mDepthTest);
    EXPECT_EQ(Enabled(GL_CULL_FACE), mGraphics.mCullFace);
    EXPECT_EQ(Enabled(GL_BLEND), mGraphics.mBlend);
    EXPECT_EQ(Enabled(GL_ALPHA_TEST), mGraphics.mAlphaTest);
    EXPECT_EQ(Enabled(GL_TEXTURE_2D), mGraphics.mTexture2D);
    EXPECT_EQ(test::Integer(GL_DEPTH_FUNC), static_cast<GLint>(mGraphics.mDepthFunc));
    EXPECT_EQ(test::Integer(GL_CULL_FACE_MODE), static_cast<GLint>(mGraphics.mCullFaceMode));
    EXPECT_EQ(test::Integer(GL_BLEND_SRC_RGB), static_cast<GLint>(mGraphics.mBlendSrc));
    EXPECT_EQ(test::Integer(GL_BLEND_DST_RGB), static_cast<GLint>(mGraphics.mBlendDst));
    EXPECT_EQ(test::Integer(GL_DEPTH_WRITEMASK), mGraphics.mDepthMask ? 1 : 0);
    GLboolean colourMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    for (GLboolean channel : colourMask) EXPECT_EQ(channel == GL_TRUE, mGraphics.mColourMask);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(colour[i], mGraphics.mColour[i]);
    EXPECT_EQ(test::Integer(GL_MATRIX_MODE), static_cast<GLint>(mGraphics.mMatrixMode));
  }

  static void RegisterFile(const char* id, const std::string& name, const std::string& text) {
    test::WriteTestResource(id, name, text);
  }
  static void RegisterImage(const char* id, const std::string& name) {
    test::WriteTestResource(id, name, tools::ImageFileWriter::TgaBytes(4, 4, [](int, int) {
                              return tools::ImageFileWriter::Pixel{10, 20, 30, 255};
                            }));
  }

  mrl::Game mGame{"Graphics"};
  GraphicsManager mGraphics{mGame};
};

TEST_F(GraphicsManagerGLTest, GLStateFollowsTheCacheFromTheDefaultsOn) {
  mGraphics.mSettingsPath = test::TemporaryFolder() + "state.cfg";
  mGraphics.SetMatrixMode(GL_MODELVIEW);
  mGraphics.SetDefaultStates();
  EXPECT_TRUE(mGraphics.mDepthTest);
  EXPECT_EQ(mGraphics.mDepthFunc, static_cast<GLenum>(GL_LEQUAL));
  EXPECT_EQ(mGraphics.mBlendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
  ExpectGLMatchesTheCache();

  mGraphics.SetDepthTest(false, GL_ALWAYS);
  mGraphics.SetCullFace(true, GL_FRONT);
  mGraphics.SetBlend(false, GL_ONE, GL_ONE);
  mGraphics.SetAlphaTest(false);
  mGraphics.SetTexture2D(false);
  mGraphics.SetDepthMask(false);
  mGraphics.SetColourMask(false);
  mGraphics.SetColour(0.25f, 0.5f, 0.75f, 1.0f);
  mGraphics.SetMatrixMode(GL_PROJECTION);
  ExpectGLMatchesTheCache();
  EXPECT_EQ(mGraphics.mDepthFunc, static_cast<GLenum>(GL_LEQUAL));
  mGraphics.SetDepthTest(true, GL_LEQUAL);
  mGraphics.SetColourMask(true);
  mGraphics.SetDepthMask(true);
  ExpectGLMatchesTheCache();
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Without a scene manager Resize loads the default projection; with one it
// sets only the viewport.
TEST_F(GraphicsManagerGLTest, ResizeSetsTheViewportAndTheDefaultProjectionOnlyWithoutAScene) {
  mGraphics.mSettingsPath = test::TemporaryFolder() + "resize.cfg";
  mGraphics.Resize(0, 0, 40, 30, 32, 4.0f / 3.0f);
  EXPECT_EQ(mGraphics.mViewport, (std::array<mrl::Int32, 4>{0, 0, 40, 30}));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 30);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_NEAR(projection[0], 1.81066f, 1e-4f);
  EXPECT_NEAR(projection[5], 2.41421f, 1e-4f);
  EXPECT_EQ(mGraphics.mMatrixMode, static_cast<GLenum>(GL_MODELVIEW));

  SceneManager scene(mGame);
  mrl::Services::Add<SceneManager>(&scene);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  mGraphics.Resize(0, 0, 64, 64, 32, 1.0f);
  mrl::Services::Remove<SceneManager>();
  EXPECT_EQ(mGraphics.mViewport, (std::array<mrl::Int32, 4>{0, 0, 64, 64}));
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(projection[0], 1.0f);
  glViewport(0, 0, 64, 64);
}

// Each frame leaves the default frame buffer bound and cleared.
TEST_F(GraphicsManagerGLTest, DrawBindsTheDefaultFrameBufferAndClearsIt) {
  mGraphics.mSettingsPath = test::TemporaryFolder() + "draw.cfg";
  TextureDesc desc;
  desc.mWidth = desc.mHeight = 8;
  Texture target(desc);
  FrameBuffer frame(8, 8, 1);
  frame.AttachTexture(0, target);
  frame.Bind();
  ASSERT_NE(FrameBuffer::sCurrent, 0u);
  mGraphics.SetDepthMask(false);
  mGraphics.SetClearColour(0, 1, 0, 1);
  mGraphics.Draw(mrl::GameTime());
  EXPECT_EQ(FrameBuffer::sCurrent, 0u);
  EXPECT_EQ(test::Integer(GL_FRAMEBUFFER_BINDING), 0);
  EXPECT_TRUE(mGraphics.mDepthMask);
  const std::vector<uint8_t> pixel = test::ReadPixels(1, 1, 1, 1);
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 255);
  mGraphics.SetClearColour(0, 0, 0, 0);
}

// The caches' cases, one after another on one manager.
TEST_F(GraphicsManagerGLTest, CachesShareCountAndUnloadTheirResources) {
  mGraphics.mSettingsPath = test::TemporaryFolder() + "caches.cfg";
  RegisterImage("TEX_GLKept", "kept.tga");
  RegisterImage("TEX_GLLoose", "loose.tga");

  // Textures: shared and counted; a missing file gives null without a line.
  TextureDesc keptDesc;
  keptDesc.mKeep = true;
  Texture* kept = mGraphics.GetTexture("TEX_GLKept", keptDesc);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->mWidth, 4u);
  TextureDesc looseDesc;
  Texture* loose = mGraphics.GetTexture("TEX_GLLoose", looseDesc);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(mGraphics.GetTexture("TEX_GLLoose", looseDesc), loose);
  EXPECT_EQ(loose->mUseCount, 2u);
  {
    LogCapture log;
    EXPECT_EQ(mGraphics.GetTexture("TEX_GLNone", looseDesc), nullptr);
    EXPECT_TRUE(log.Messages().empty());
  }

  // Materials: the key, use counts, and the keep flag outside the key.
  const GLuint keptName = kept->mName;
  const GLuint looseName = loose->mName;
  kept->mName = 3;
  loose->mName = 7;
  Texture* const textures[4] = {kept, nullptr, loose, nullptr};
  EXPECT_EQ(GraphicsManager::MaterialKey(textures, true), "_3_0_7_0_1");
  Texture* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(GraphicsManager::MaterialKey(none, false), "_0_0_0_0_0");
  Material* material = mGraphics.GetMaterial(textures, true, false);
  EXPECT_EQ(material->mUseCount, 1u);
  EXPECT_EQ(material->mTextures[2], loose);
  EXPECT_TRUE(material->mCull);
  EXPECT_EQ(mGraphics.GetMaterial(textures, true, true), material);
  EXPECT_EQ(material->mUseCount, 2u);
  EXPECT_FALSE(material->mKeep);
  Material* unculled = mGraphics.GetMaterial(textures, false, false);
  EXPECT_NE(unculled, material);
  EXPECT_EQ(mGraphics.mMaterials.count("_3_0_7_0_1"), 1u);
  kept->mName = keptName;
  loose->mName = looseName;

  // Unused and not kept goes; kept or used stays, and so does a texture
  // that a material left in the cache points at.
  RegisterImage("TEX_GLAlone", "alone.tga");
  Texture* alone = mGraphics.GetTexture("TEX_GLAlone", looseDesc);
  ASSERT_NE(alone, nullptr);
  const GLuint aloneName = alone->mName;
  kept->mUseCount = 0;
  loose->mUseCount = 0;
  alone->mUseCount = 0;
  unculled->mUseCount = 0;
  LogCapture log;
  mGraphics.UnloadUnusedResources();
  EXPECT_TRUE(log.Contains("Unloaded 1 materials.", mrl::LOG_INFO));
  EXPECT_TRUE(log.Contains("Unloaded 1 textures.", mrl::LOG_INFO));
  EXPECT_EQ(mGraphics.mTextures.count("TEX_GLKept"), 1u);
  EXPECT_EQ(mGraphics.mTextures.count("TEX_GLLoose"), 1u) << "the used material still points at it";
  EXPECT_EQ(mGraphics.mTextures.count("TEX_GLAlone"), 0u);
  EXPECT_FALSE(glIsTexture(aloneName));
  EXPECT_TRUE(glIsTexture(looseName));
  EXPECT_TRUE(glIsTexture(keptName));
  EXPECT_EQ(mGraphics.mMaterials.size(), 1u);
}

// Model A without "CacheAssets" loads a texture first; model B with it and
// another "Cull" shares the texture through a kept material of its own.
// After the level goes, B's material still points at a live texture.
TEST_F(GraphicsManagerGLTest, ATextureAKeptMaterialUsesOutlivesTheUnload) {
  mGraphics.mSettingsPath = test::TemporaryFolder() + "shared.cfg";
  RegisterImage("TEX_GLShared", "shared.tga");
  TextureDesc unkept;
  Texture* texture = mGraphics.GetTexture("TEX_GLShared", unkept);
  ASSERT_NE(texture, nullptr);
  Texture* const textures[4] = {texture, nullptr, nullptr, nullptr};
  Material* first = mGraphics.GetMaterial(textures, true, false);
  TextureDesc keptDesc;
  keptDesc.mKeep = true;
  ASSERT_EQ(mGraphics.GetTexture("TEX_GLShared", keptDesc), texture);
  Material* cached = mGraphics.GetMaterial(textures, false, true);
  ASSERT_NE(cached, first);
  const GLuint name = texture->mName;
  // The level unloads: both models give their uses back.
  MaterialTextures::GiveBack(first);
  Material* given = cached;
  MaterialTextures::GiveBack(given);
  ASSERT_EQ(texture->mUseCount, 0u);
  mGraphics.UnloadUnusedResources();
  ASSERT_EQ(mGraphics.mMaterials.size(), 1u);
  EXPECT_EQ(mGraphics.mTextures.count("TEX_GLShared"), 1u);
  EXPECT_EQ(cached->mTextures[0], texture);
  EXPECT_TRUE(glIsTexture(name));
  EXPECT_EQ(texture->mName, name);
}

class GraphicsProgramTest : public GraphicsManagerGLTest {
 protected:
  void SetUp() override {
    GraphicsManagerGLTest::SetUp();
    mGraphics.mSettingsPath = test::TemporaryFolder() + "programs.cfg";
    RegisterFile("SHD_VERT_GLColour", "gl_colour.vert", test::kColourVertexSource);
    RegisterFile("SHD_FRAG_GLColour", "gl_colour.frag", test::kColourFragmentSource);
    RegisterFile("SHD_FRAG_GLBroken", "gl_broken.frag", "#version 330 compatibility\nvoid main() { nonsense; }\n");
  }
};

TEST_F(GraphicsProgramTest, ProgramsAreBuiltOncePerNameFromCachedShaders) {
  ShaderProgram* program = mGraphics.GetProgram("Colour", "SHD_VERT_GLColour", "SHD_FRAG_GLColour");
  ASSERT_NE(program, nullptr);
  GLint linked = 0;
  glGetProgramiv(program->mProgram, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  EXPECT_EQ(mGraphics.GetProgram("Colour", "SHD_VERT_Other", "SHD_FRAG_Other"), program);
  EXPECT_EQ(mGraphics.GetShader("SHD_VERT_GLColour", 0), mGraphics.GetShader("SHD_VERT_GLColour", 0));
  EXPECT_EQ(mGraphics.mShaders.size(), 2u);

  // Both ids null: an empty program of the name, for the caller to fill.
  ShaderProgram* empty = mGraphics.GetProgram("Empty", nullptr, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(empty, program);
  glGetProgramiv(empty->mProgram, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_FALSE);
  EXPECT_EQ(mGraphics.GetProgram("Empty", nullptr, nullptr), empty);

  mGraphics.RemoveProgram(empty);
  EXPECT_EQ(mGraphics.mPrograms.count("Empty"), 0u);
  EXPECT_EQ(mGraphics.mPrograms.size(), 1u);
}

TEST_F(GraphicsProgramTest, ShadersThatDoNotResolveOrCompileAreNotCached) {
  LogCapture log;
  EXPECT_EQ(mGraphics.GetShader("SHD_VERT_GLNone", 0), nullptr);
  EXPECT_TRUE(log.Contains("Invalid resource: SHD_VERT_GLNone.", mrl::LOG_WARNING));
  EXPECT_EQ(mGraphics.GetShader("SHD_FRAG_GLBroken", 1), nullptr);
  EXPECT_TRUE(mGraphics.mShaders.empty());
  // A program whose shader failed is still linked and returned.
  EXPECT_NE(mGraphics.GetProgram("Broken", "SHD_VERT_GLColour", "SHD_FRAG_GLBroken"), nullptr);
  glGetError();  // linking a vertex shader alone may warn
}

// The caches keep their own copies of ids and names, and two texts with the
// same 32-bit hash get entries of their own.
TEST_F(GraphicsProgramTest, IdsAndNamesAreCopiedAndHashTwinsKeptApart) {
  ASSERT_EQ(mrl::HashFunction<0>::Generate("prog800581"), mrl::HashFunction<0>::Generate("prog1162440"));
  ASSERT_EQ(mrl::HashFunction<0>::Generate("SHD_T20418"), mrl::HashFunction<0>::Generate("SHD_T970146"));
  char name[32];
  std::strcpy(name, "prog800581");
  ShaderProgram* first = mGraphics.GetProgram(name, nullptr, nullptr);
  std::strcpy(name, "prog1162440");
  ShaderProgram* second = mGraphics.GetProgram(name, nullptr, nullptr);
  std::strcpy(name, "overwritten");
  EXPECT_NE(first, second);
  EXPECT_STREQ(first->mName, "prog800581");
  EXPECT_STREQ(second->mName, "prog1162440");

  // The file system itself shares one entry between the twins, so both
  // ids find the same file; the shader cache still tells them apart.
  RegisterFile("SHD_T20418", "twin.vert", test::kColourVertexSource);
  std::strcpy(name, "SHD_T20418");
  Shader* shaderA = mGraphics.GetShader(name, 0);
  std::strcpy(name, "SHD_T970146");
  Shader* shaderB = mGraphics.GetShader(name, 0);
  std::strcpy(name, "overwritten");
  ASSERT_NE(shaderA, nullptr);
  ASSERT_NE(shaderB, nullptr);
  EXPECT_NE(shaderA, shaderB);
  EXPECT_STREQ(shaderA->mResourceId, "SHD_T20418");
  EXPECT_STREQ(shaderB->mResourceId, "SHD_T970146");
}

}  // namespace
}  // namespace tvk
