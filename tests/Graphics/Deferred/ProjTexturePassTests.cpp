// Projected textures drawn under the test display: a projector above the
// floor paints its texture inside its footprint only, from outside its
// volume and from inside it; projectors go eight to a stencil clear; the
// later of two overlapping ones shows over the earlier; one out of view or
// without texture paints nothing. Also the component's textures and the
// pass's missing program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../StateCallCounter.h"
#include "DeferredFixture.h"
#include "Graphics/Material.h"
#include "Graphics/ProjTexturePass.h"
#include "ObjectComponents/ProjectiveTexture.h"
#include "ObjectComponents/Transform.h"
#include "mrl/ObjectManager.h"

namespace tvk::test {
namespace {

using Pixel = tools::ImageFileWriter::Pixel;

// Fixture that writes three solid 4×4 textures and an 8×8 two-colour one into the test folder and
// registers them before each test. The scene is lit by white ambient alone, so a painted texel
// shows as its own colour within a few levels.
class ProjTexturePassTest : public DeferredFixture {
 protected:
  // Pure primary colours: each channel on its own tells which projector painted a pixel, and a 50%
  // blend of red and blue lands at about (128, 0, 128).
  static constexpr Pixel kGreen{0, 255, 0, 255};
  static constexpr Pixel kRed{255, 0, 0, 255};
  static constexpr Pixel kBlue{0, 0, 255, 255};

  void SetUp() override {
    DeferredFixture::SetUp();
    // The lighting is set before any frame is drawn, so every frame, including the reference
    // frames without the pass, uses the same light.
    LightByWhiteAmbientAlone();
    WriteSolid("green.tga", kGreen);
    WriteSolid("red.tga", kRed);
    WriteSolid("blue.tga", kBlue);
    // Red on the left half of the image (u below 0.5), blue on the right.
    ASSERT_TRUE(tools::ImageFileWriter::WriteTga((mFolder / "halves.tga").string(), 8, 8,
                                                 [](int x, int) { return x < 4 ? kRed : kBlue; }));
    // Registered like the solid textures, so MakeProjector can name it as a DiffuseFile.
    Register("halves.tga");
  }

  // A failed write returns from this helper only (gtest ASSERT in a void function); the calling
  // test goes on.
  void WriteSolid(const std::string& file, Pixel colour) {
    ASSERT_TRUE(
        tools::ImageFileWriter::WriteTga((mFolder / file).string(), 4, 4, [colour](int, int) { return colour; }));
    Register(file);
  }

  // The scene: the camera at (0, 10, 10) and a grey floor of 6 x 6.
  void StartScene() {
    // Each test calls this only after any change to the registered resources, which is how the
    // broken-shader test gets its program built from the replaced file.
    mManager->Initialise();
    ASSERT_NE(MakeSceneCamera(), nullptr);
    ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(0.5f, 0.5f, 0.5f)), nullptr);
  }

  // A projector at the point looking straight down.
  OC::ProjectiveTexture* MakeProjector(const std::string& name, float x, float y, float z, const std::string& texture,
                                       float fov = 30.0f, const std::string& members = "") {
    // X and W both √½ make a quarter turn about X, the orientation that aims the projector down at
    // the floor.
    const std::string down =
        "<Quaternion name=\"Orientation\"><Float32 name=\"X\">0.7071068</Float32><Float32 name=\"Y\">0</Float32>"
        "<Float32 name=\"Z\">0</Float32><Float32 name=\"W\">0.7071068</Float32></Quaternion>";
    // An empty texture name leaves out DiffuseFile altogether, which the no-texture test uses. A
    // far plane of 10 reaches the floor from every height used here, 2 to 5.
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, y, z) + down +
                       "</Component><Component type=\"ProjectiveTexture\"><Float32 name=\"FOV\">" +
                       std::to_string(fov) + "</Float32><Float32 name=\"FarPlane\">10</Float32>" +
                       (texture.empty() ? "" : "<String name=\"DiffuseFile\">" + texture + "</String>") + members +
                       "</Component></Object>");
    return object ? object->GetComponents().Get<OC::ProjectiveTexture>() : nullptr;
  }

  // Destroys by hashed name, so a name can be reused only once its object is gone. The overlap and
  // wrap tests rely on that to rebuild "Earlier", "Later" and "Wrap" on each case.
  static void Destroy(const char* name) { mrl::ObjectManager::Instance().Destroy(mrl::Hash(name)); }

  ProjTexturePass& Pass() { return *dynamic_cast<ProjTexturePass*>(mManager->GetRenderPass("ProjTexturePass")); }

  // The window's pixels, bottom row first.
  static std::vector<uint8_t> Screen() {
    // The window is read through the default framebuffer. The read binding is then put back to
    // FrameBuffer::sCurrent, so the tracked binding and GL agree for the next pass.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<uint8_t> pixels = ReadPixels(0, 0, kSize, kSize);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FrameBuffer::sCurrent);
    return pixels;
  }

  // The window pixel (column, row) where a world point appears.
  std::pair<int, int> ScreenPointOf(float x, float y, float z) {
    // The translation's product with view-projection holds the point's clip coordinates. Dividing
    // by w and mapping −1…1 to 0…kSize gives the pixel, truncated; for example, NDC (0, 0) lands
    // on (kSize/2, kSize/2).
    const mrl::Matrix4& viewProjection = mScene->GetActiveCamera()->GetViewProjectionMatrix();
    const mrl::Matrix4 clip = viewProjection.Concatenate(mrl::Matrix4::Translation(x, y, z));
    const float w = clip[3][3];
    return {static_cast<int>((clip[3][0] / w * 0.5f + 0.5f) * kSize),
            static_cast<int>((clip[3][1] / w * 0.5f + 0.5f) * kSize)};
  }

  // Compares red, green and blue only; alpha is ignored.
  static void ExpectColour(const Rgba& pixel, Pixel colour, int tolerance = 3) {
    EXPECT_NEAR(pixel.r, colour.r, tolerance) << pixel;
    EXPECT_NEAR(pixel.g, colour.g, tolerance) << pixel;
    EXPECT_NEAR(pixel.b, colour.b, tolerance) << pixel;
  }

  // The frame with and without the pass.
  std::vector<uint8_t> FrameWithoutPass() {
    // Only this pass is switched off for one frame, and it is back on before the screen is read.
    // The next Frame call therefore draws with it while the returned pixels stay the reference.
    Pass().mEnabled = false;
    Frame();
    Pass().mEnabled = true;
    return Screen();
  }
};

TEST_F(ProjTexturePassTest, AProjectorAboveTheFloorPaintsItsTextureInsideItsFootprintOnly) {
  StartScene();
  // 4 above the floor with a field of view of 30 degrees: a square of
  // 2 x 4 tan 15° = 2.14 on the floor.
  OC::ProjectiveTexture* projector = MakeProjector("Projector", 0, 4, 0, "green.tga");
  ASSERT_NE(projector, nullptr);
  const std::vector<uint8_t> without = FrameWithoutPass();
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  EXPECT_TRUE(projector->mVisible);
  // One projector in view makes one batch, and with the camera above its volume nothing is marked
  // from inside.
  EXPECT_EQ(Pass().GetLastFrame().mBatchSizes, std::vector<mrl::Uint32>{1});
  EXPECT_TRUE(Pass().GetLastFrame().mMarkedFromInside.empty()) << "the camera is outside the volume";

  // The sample points lie within ±0.7 of the centre, well inside the footprint's half side of
  // 1.07.
  for (auto [x, z] : {std::pair{0.0f, 0.0f}, {0.7f, 0.7f}, {-0.7f, -0.7f}, {0.7f, -0.7f}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(z));
    ExpectColour(PixelOf(x, 0, z), kGreen);
  }
  // Every pixel that changed lies on the footprint's square on screen.
  int minColumn = kSize, maxColumn = 0, minRow = kSize, maxRow = 0;
  // The footprint's corners at ±1.07 (half of 2.14) are projected to the screen, and their
  // bounding box bounds every changed pixel. The check allows one pixel of margin for the
  // truncation in ScreenPointOf.
  for (auto [x, z] : {std::pair{-1.07f, -1.07f}, {1.07f, -1.07f}, {1.07f, 1.07f}, {-1.07f, 1.07f}}) {
    const auto [column, row] = ScreenPointOf(x, 0, z);
    minColumn = std::min(minColumn, column);
    maxColumn = std::max(maxColumn, column);
    minRow = std::min(minRow, row);
    maxRow = std::max(maxRow, row);
  }
  const std::vector<uint8_t> with = Screen();
  int changed = 0;
  for (int row = 0; row < static_cast<int>(kSize); ++row) {
    for (int column = 0; column < static_cast<int>(kSize); ++column) {
      const size_t at = (static_cast<size_t>(row) * kSize + static_cast<size_t>(column)) * 4;
      // Only RGB is compared, so a change in the alpha byte alone does not count as painted.
      if (std::equal(with.begin() + at, with.begin() + at + 3, without.begin() + at)) continue;
      ++changed;
      EXPECT_TRUE(column >= minColumn - 1 && column <= maxColumn + 1 && row >= minRow - 1 && row <= maxRow + 1)
          << "pixel " << column << ", " << row << " outside the footprint";
    }
  }
  // At least 40 changed pixels, so the bounds check above cannot pass because nothing was painted.
  EXPECT_GT(changed, 40);
}

TEST_F(ProjTexturePassTest, TheImageIsProjectedTurnedHalfATurn) {
  StartScene();
  // Looking down, the projector's X axis is the world's +X and its Y axis
  // the world's +Z; u grows towards its −X (game/shaders/README.md).
  ASSERT_NE(MakeProjector("Projector", 0, 4, 0, "halves.tga"), nullptr);
  Frame();
  for (float z : {-0.6f, 0.0f, 0.6f}) {
    SCOPED_TRACE(z);
    // Red appears at +X and blue at −X, the reverse of the texture's left-to-right halves. The
    // tolerance of 1 fails if the edge between halves is blurred across these points.
    ExpectColour(PixelOf(0.6f, 0, z), kRed, 1);
    ExpectColour(PixelOf(-0.6f, 0, z), kBlue, 1);
  }
}

// From height 5 with 90°, the footprint's half side is 5 · tan 45° = 5, covering the 6×6 floor. At
// height 3 the volume's half width is (5 − 3) · 1 = 2, so the camera at (0, 3, 1) is inside it.
TEST_F(ProjTexturePassTest, WithTheCameraInsideTheVolumeItMarksByDepthFailAndStillPaints) {
  StartScene();
  // A wide projector over the whole floor; the camera at (0, 3, 1), 45
  // degrees down, stands inside its volume.
  OC::ProjectiveTexture* projector = MakeProjector("Projector", 0, 5, 0, "green.tga", 90.0f);
  // "Eye" is the object the fixture's scene camera follows; its lookup result is used without a
  // check.
  OC::Transform* eye = mrl::ObjectManager::Instance().Get(mrl::Hash("Eye"))->GetComponents().Get<OC::Transform>();
  eye->mPosition = {0, 3, 1};
  // Both the transform and the camera are invalidated so the view matrix is rebuilt from the new
  // position before the next frame.
  eye->Invalidate();
  mScene->GetActiveCamera()->Invalidate();
  const std::vector<uint8_t> without = FrameWithoutPass();
  Frame();
  // Exactly this projector is marked from inside, and the screen centre and a point near the
  // bottom edge are still painted green.
  EXPECT_EQ(Pass().GetLastFrame().mMarkedFromInside, std::vector<const OC::ProjectiveTexture*>{projector});
  ExpectColour(ScreenPixel(kSize / 2, kSize / 2), kGreen);
  ExpectColour(ScreenPixel(kSize / 2, 4), kGreen);
  // Above the floor's far edge lies nothing to paint.
  const std::vector<uint8_t> with = Screen();
  // The centre column, two rows from the top, lies above the floor's far edge. All four bytes
  // there must match the frame without the pass.
  const size_t top = (static_cast<size_t>(kSize - 2) * kSize + kSize / 2) * 4;
  EXPECT_TRUE(std::equal(with.begin() + top, with.begin() + top + 4, without.begin() + top));
}

TEST_F(ProjTexturePassTest, AfterResizesItPaintsThroughTheRebuiltTargets) {
  StartScene();
  ASSERT_NE(MakeProjector("Projector", 0, 4, 0, "green.tga"), nullptr);
  Frame();
  // Shrinking the window and growing it back makes the pass draw through resized targets. The
  // projector must still paint, and no "draws nothing" line may appear.
  ApplyWindowSize(32, 32);
  ApplyWindowSize(kSize, kSize);
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  ExpectColour(PixelOf(0, 0, 0), kGreen);
}

TEST_F(ProjTexturePassTest, NineProjectorsMakeTwoBatchesEachWithAStencilClear) {
  StartScene();
  std::vector<std::pair<float, float>> spots;
  for (int i = 0; i < 9; ++i) {
    // A 3×3 grid 1.8 apart from −1.8 to 1.8. At height 2 with 20°, each footprint's half side is 2
    // · tan 10° ≈ 0.35, so no two overlap.
    const float x = -1.8f + 1.8f * static_cast<float>(i % 3);
    const float z = -1.8f + 1.8f * static_cast<float>(i / 3);
    ASSERT_NE(MakeProjector("Projector" + std::to_string(i), x, 2, z, "green.tga", 20.0f), nullptr);
    spots.emplace_back(x, z);
  }
  Frame();
  EXPECT_EQ(Pass().GetLastFrame().mBatchSizes, (std::vector<mrl::Uint32>{8, 1}));
  // One stencil clear per batch: two batches of eight and one give two clears.
  EXPECT_EQ(Pass().GetLastFrame().mStencilClears, 2u);
  // Each paints, the ninth in the second batch too.
  for (size_t i = 0; i < spots.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectColour(PixelOf(spots[i].first, 0, spots[i].second), kGreen);
  }
  // After the whole frame the stencil test is off and the stencil write mask is full again.
  EXPECT_EQ(Integer(GL_STENCIL_TEST), GL_FALSE);
  EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK) & 0xFF, 0xFF);
}

TEST_F(ProjTexturePassTest, OfTwoOverlappingProjectorsTheLaterShowsOverTheEarlier) {
  StartScene();
  struct Case {
    const char* earlier;
    const char* later;
    float laterAlpha;
    Pixel expected;
  };
  // The first two cases swap which texture comes later. The third blends half of the later blue
  // over the earlier red: 0.5 · 255 ≈ 128 in red and blue, within tolerance 2.
  const std::vector<Case> cases{
      {"red.tga", "blue.tga", 1.0f, kBlue},
      {"blue.tga", "red.tga", 1.0f, kRed},
      {"red.tga", "blue.tga", 0.5f, Pixel{128, 0, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.earlier) + " then " + c.later + " at " + std::to_string(c.laterAlpha));
    // Footprints of half side 1.07 centred 0.6 apart overlap from x = −0.77 to 0.77, so the origin
    // gets both. At x = −1.1 only the earlier one, spanning −1.37 to 0.77, reaches.
    ASSERT_NE(MakeProjector("Earlier", -0.3f, 4, 0, c.earlier), nullptr);
    ASSERT_NE(MakeProjector("Later", 0.3f, 4, 0, c.later, 30.0f,
                            "<Float32 name=\"Alpha\">" + std::to_string(c.laterAlpha) + "</Float32>"),
              nullptr);
    Frame();
    ExpectColour(PixelOf(0, 0, 0), c.expected, 2);
    // Where only one of them reaches, that one's own colour.
    ExpectColour(PixelOf(-1.1f, 0, 0), c.earlier == std::string("red.tga") ? kRed : kBlue);
    // Both are destroyed so the next case can reuse the names.
    Destroy("Earlier");
    Destroy("Later");
  }
}

TEST_F(ProjTexturePassTest, OneOutOfViewTakesNoBitAndAloneMakesNoGlCall) {
  StartScene();
  // At x = 200 the projector is culled, so it gets no stencil bit and only the near one makes a
  // batch.
  OC::ProjectiveTexture* away = MakeProjector("Away", 200, 4, 0, "red.tga");
  OC::ProjectiveTexture* near = MakeProjector("Near", 0, 4, 0, "green.tga");
  Frame();
  EXPECT_FALSE(away->mVisible);
  EXPECT_EQ(Pass().GetLastFrame().mBatchSizes, std::vector<mrl::Uint32>{1}) << "only the one in view";
  ExpectColour(PixelOf(0, 0, 0), kGreen);

  // Alone out of view: after the cull, the pass draws with the state cache
  // counting, a primitive query running and the G-buffer's stencil filled
  // with a pattern. The one in view, for contrast, shows on all three.
  GraphicsManager& graphics = *mrl::Services::Get<GraphicsManager>();
  FrameBuffer& gBuffer = *mManager->GetFrameBuffer("GBuffer_FBO");
  GLuint query = 0;
  glGenQueries(1, &query);
  for (bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "alone out of view" : "with one in view");
    near->mOn = !alone;
    // The scene is drawn first so the cull has run; the pass is then driven alone below.
    mScene->Draw(mrl::GameTime(0.0, 1.0 / 60.0));
    glBindFramebuffer(GL_FRAMEBUFFER, gBuffer.mName);
    // A full stencil mask lets the clear write the whole pattern. The clear value goes back to 0
    // so later stencil clears are not affected.
    glStencilMask(0xFF);
    glClearStencil(0x5A);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The tracked binding and the program are reset to match GL, so the untouched check below
    // measures the pass alone.
    FrameBuffer::sCurrent = 0;
    glUseProgram(0);

    // The counting state-call table replaces the real one only while the pass draws and is
    // restored before any result is read.
    graphics.mStateCalls = CountingStateCalls();
    sStateCalls = 0;
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    Pass().Draw(mrl::GameTime(0.0, 1.0 / 60.0));
    glEndQuery(GL_PRIMITIVES_GENERATED);
    graphics.mStateCalls = GraphicsManager::sGLStateCalls;
    GLuint primitives = 0;
    // GL_QUERY_RESULT waits until the query's count is available.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);

    // Untouched means no state call, no primitive, and both the tracked and GL draw framebuffer
    // and the program still at 0. It must hold only when the one projector in view is off; with it
    // on, every part must fail.
    const bool untouched = sStateCalls == 0 && primitives == 0 && FrameBuffer::sCurrent == 0 &&
                           Integer(GL_DRAW_FRAMEBUFFER_BINDING) == 0 && Integer(GL_CURRENT_PROGRAM) == 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gBuffer.mName);
    const std::vector<uint8_t> stencil = ReadStencil(0, 0, kSize, kSize);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const bool patternKept = std::all_of(stencil.begin(), stencil.end(), [](uint8_t s) { return s == 0x5A; });
    EXPECT_EQ(untouched, alone) << sStateCalls << " state calls, " << primitives << " primitives";
    EXPECT_EQ(patternKept, alone);
    // Bindings are reset again so the second iteration starts from the same state as the first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::sCurrent = 0;
    glUseProgram(0);
  }
  glDeleteQueries(1, &query);
}

TEST_F(ProjTexturePassTest, AProjectorWithoutTextureOrTransformPaintsNothing) {
  StartScene();
  const std::vector<uint8_t> without = FrameWithoutPass();
  LogCapture log;
  ASSERT_NE(MakeProjector("NoFile", 0, 4, 0, ""), nullptr);
  ASSERT_NE(MakeProjector("Missing", 0, 4, 0, "missing.tga"), nullptr);
  Frame();
  // A missing DiffuseFile and a file that does not load both keep their stencil bits in one batch
  // of two, yet the screen equals the frame without the pass.
  EXPECT_EQ(Pass().GetLastFrame().mBatchSizes, std::vector<mrl::Uint32>{2}) << "both keep their bits";
  EXPECT_EQ(Screen(), without);

  Destroy("NoFile");
  Destroy("Missing");
  OC::ProjectiveTexture* loose = MakeProjector("Loose", 0, 4, 0, "green.tga");
  Frame();
  ExpectColour(PixelOf(0, 0, 0), kGreen);
  // With its Transform removed, a projector that has just painted green makes no batch and leaves
  // the plain frame. The log check below covers both cases.
  loose->mObject->GetComponents().Remove<OC::Transform>();
  Frame();
  EXPECT_TRUE(Pass().GetLastFrame().mBatchSizes.empty());
  EXPECT_EQ(Screen(), without);
  EXPECT_TRUE(log.Matching("draws nothing").empty());
}

TEST_F(ProjTexturePassTest, WithoutItsProgramThePassDrawsNothingAndSaysSoOnce) {
  // The projection's fragment shader does not compile.
  const std::filesystem::path broken = mFolder / "broken_projective.glsl";
  // A fragment shader that uses an undeclared variable, so the projected-texture program fails to
  // build.
  std::ofstream(broken) << "#version 330 compatibility\nvoid main() { undeclared = 1.0; }\n";
  // Clearing the resources drops the earlier registrations, so green.tga is written and registered
  // again after the broken shader is mapped.
  mrl::FileSystem::Instance().ClearResources();
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SHD_FRAG_ProjectiveTexture"), broken.string());
  RegisterResources();
  WriteSolid("green.tga", kGreen);
  StartScene();
  ASSERT_NE(MakeProjector("Projector", 0, 4, 0, "green.tga"), nullptr);
  const std::vector<uint8_t> without = FrameWithoutPass();
  LogCapture log;
  Frame();
  Frame();
  // Two frames give exactly one error line, which names ProjTextureShader. After it the pass still
  // records no batch and leaves the plain frame.
  const auto lines = log.Matching("ProjTexturePass draws nothing");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("ProjTextureShader"), std::string::npos) << lines[0].text;
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_TRUE(Pass().GetLastFrame().mBatchSizes.empty());
  EXPECT_EQ(Screen(), without);
}

TEST_F(ProjTexturePassTest, TheDiffuseFileAloneGivesAMaterialOfOneTextureGivenBackOnce) {
  StartScene();
  OC::ProjectiveTexture* projector = MakeProjector("Projector", 0, 4, 0, "green.tga");
  Material* material = projector->GetMaterial();
  ASSERT_NE(material, nullptr);
  // Only the diffuse slot is filled; the normal, glow and specular slots stay null.
  Texture* diffuse = material->mTextures[Material::kDiffuse];
  ASSERT_NE(diffuse, nullptr);
  for (unsigned slot : {Material::kNormal, Material::kGlow, Material::kSpecular})
    EXPECT_EQ(material->mTextures[slot], nullptr) << "slot " << slot;
  const mrl::Uint32 textureUses = diffuse->mUseCount;
  const mrl::Uint32 materialUses = material->mUseCount;
  // A second Shutdown must not give anything back again: the texture and the material each lose
  // exactly one use. The projector also leaves the scene's list.
  projector->Shutdown();
  projector->Shutdown();
  EXPECT_EQ(diffuse->mUseCount, textureUses - 1);
  EXPECT_EQ(material->mUseCount, materialUses - 1);
  EXPECT_TRUE(mScene->mProjectiveTextures.empty());
}

TEST_F(ProjTexturePassTest, TexWrapPicksTheTexturesWrapModeAndOutOfRangeRepeats) {
  StartScene();
  const std::vector<std::pair<mrl::Uint32, GLint>> cases{
      {0, GL_REPEAT}, {1, GL_CLAMP_TO_EDGE}, {2, GL_CLAMP}, {3, GL_REPEAT}, {4000000000u, GL_REPEAT}};
  for (const auto& [texWrap, mode] : cases) {
    SCOPED_TRACE(texWrap);
    // A file of its own per case: the texture cache keys by path.
    const std::string file = "wrap" + std::to_string(texWrap) + ".tga";
    WriteSolid(file, kGreen);
    OC::ProjectiveTexture* projector = MakeProjector(
        "Wrap", 0, 4, 0, file, 30.0f, "<Uint32 name=\"TexWrap\">" + std::to_string(texWrap) + "</Uint32>");
    // The wrap mode is read back from the GL texture object itself, on both S and T.
    ASSERT_NE(projector->GetDiffuseTexture(), nullptr);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, projector->GetDiffuseTexture()->mName, GL_TEXTURE_WRAP_S), mode);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, projector->GetDiffuseTexture()->mName, GL_TEXTURE_WRAP_T), mode);
    // Destroyed so the next case can make "Wrap" again with its own file.
    Destroy("Wrap");
  }
}

}  // namespace
}  // namespace tvk::test
