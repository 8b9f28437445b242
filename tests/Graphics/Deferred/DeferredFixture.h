#pragma once
// The game's render passes with the sample game's shaders on a small scene
// seen from above at an angle: a camera at (0, 10, 10) looking at the
// origin, a 64 x 64 window, and helpers that read the passes' targets back.
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../Passes/PassTestFixture.h"
#include "Core/GlobalLighting.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "ImageFileWriter.h"
#include "MeshFileWriter.h"
#include "ObjectComponents/Model.h"
#include "mrl/FileSystem.h"

namespace tvk::test {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& pixel) {
  return out << "(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", " << int(pixel.a) << ")";
}

class DeferredFixture : public PassTestFixture {
 protected:
  static constexpr mrl::Uint32 kSize = 64;
  static constexpr float kFarPlane = 50.0f;

  static void SetUpTestSuite() { GraphicsManager::StartImageLibrary(); }
  static void TearDownTestSuite() { GraphicsManager::ShutdownImageLibrary(); }

  void SetUp() override {
    PassTestFixture::SetUp();
    // Tests change the level's global light; each gets it back afterwards.
    mSavedLighting = GlobalLighting::Current();
    // The shapes the graphics manager builds when it starts.
    static constexpr float kQuad[20] = {-1, 1, -1, 0, 1, -1, -1, -1, 0, 0, 1, 1, -1, 1, 1, 1, -1, -1, 1, 0};
    Shapes::CreateQuad(kQuad);
    Shapes::CreateCone();
    Shapes::CreateSphere();
    Shapes::CreateCube();
    Shapes::CreatePyramid();
    ASSERT_TRUE(tools::MeshFileWriter::FloorPlane(6.0f).Write((mFolder / "floor.mdl").string()));
    ASSERT_TRUE(tools::MeshFileWriter::Cube().Write((mFolder / "cube.mdl").string()));
    ASSERT_TRUE(tools::MeshFileWriter::SkinnedColumn().Write((mFolder / "column.mdl").string()));
    ASSERT_TRUE(tools::ImageFileWriter::WriteTga((mFolder / "glow.tga").string(), 4, 4, [](int, int) {
      return tools::ImageFileWriter::Pixel{255, 128, 0, 255};
    }));
    RegisterResources();
    SetWindowSize(kSize, kSize);
  }

  void TearDown() override {
    GlobalLighting::Current() = mSavedLighting;
    mrl::Services::Get<GraphicsManager>()->SetGamma(1.0f);
    PassTestFixture::TearDown();
    Shapes::Shutdown();
  }

  // The sample game's shaders and the scene's files. A resource registered
  // before stays (a test may put a shader of its own in first).
  void RegisterResources() {
    RegisterGameShaders();
    for (const char* file : {"floor.mdl", "cube.mdl", "column.mdl", "glow.tga"}) Register(file);
  }

  // Every shader of the sample game under its resource id.
  static void RegisterGameShaders() {
    const std::filesystem::path shaders = std::filesystem::path(TVK_GAME_DIR) / "shaders";
    for (const auto& [folder, prefix] : {std::pair{"vertex", "SHD_VERT_"}, std::pair{"fragment", "SHD_FRAG_"}}) {
      for (const auto& entry : std::filesystem::directory_iterator(shaders / folder)) {
        const std::string id = prefix + IdOf(entry.path().stem().string());
        mrl::FileSystem::Instance().AddResource(mrl::Hash(id), entry.path().string());
      }
    }
  }

  // The id part of a file name: "full_screen_quad" gives "FullScreenQuad".
  static std::string IdOf(const std::string& stem) {
    std::string id;
    bool startOfWord = true;
    for (const char c : stem) {
      if (c == '_') {
        startOfWord = true;
        continue;
      }
      id += static_cast<char>(startOfWord ? std::toupper(static_cast<unsigned char>(c))
                                          : std::tolower(static_cast<unsigned char>(c)));
      startOfWord = false;
    }
    return id;
  }

  void Register(const std::string& file) {
    mrl::FileSystem::Instance().AddResource(mrl::Hash(file), (mFolder / file).string());
  }

  static std::string Vector(const char* type, const char* name, float x, float y, float z) {
    return std::string("<") + type + " name=\"" + name + "\"><Float32 name=\"X\">" + std::to_string(x) +
           "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" +
           std::to_string(z) + "</Float32></" + type + ">";
  }

  // The camera of the scene, made active: turned 45 degrees down about X.
  OC::Type_Camera* MakeSceneCamera() {
    const std::string orientation =
        "<Quaternion name=\"Orientation\"><Float32 name=\"X\">-0.3826834</Float32><Float32 name=\"Y\">0</Float32>"
        "<Float32 name=\"Z\">0</Float32><Float32 name=\"W\">0.9238795</Float32></Quaternion>";
    mrl::Object* object =
        Make("Eye", "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", 0, 10, 10) +
                        orientation + "</Component><Component type=\"Type_Camera\">"
                        "<Float32 name=\"FOV\">45</Float32><Float32 name=\"NearPlane\">1</Float32>"
                        "<Float32 name=\"FarPlane\">" +
                        std::to_string(kFarPlane) + "</Float32><Boolean name=\"SetActive\">true</Boolean>" +
                        "</Component></Object>");
    return object ? object->GetComponents().Get<OC::Type_Camera>() : nullptr;
  }

  // An initialised model of the mesh file at the position; extra members go
  // into the model's element.
  OC::Model* MakeModel(const std::string& name, const char* mesh, float x, float y, float z,
                       const std::string& members = "", bool dynamic = false) {
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, y, z) +
                       "</Component><Component type=\"Model\"><Boolean name=\"IsDynamic\">" +
                       (dynamic ? "true" : "false") + "</Boolean><String name=\"MeshFile\">" + mesh + "</String>" +
                       members + "</Component></Object>");
    return object ? object->GetComponents().Get<OC::Model>() : nullptr;
  }

  static std::string Tint(float r, float g, float b) { return Vector("Vector3", "Tint", r, g, b); }

  // Switches off every pass after the G-buffer passes, so that the final
  // pass does not reuse "DiffuseSpecBuffer" before the test reads it.
  void OnlyGBufferPasses() {
    for (const char* pass : {"LightPass", "DynamicObjPass", "CompositePass", "ProjTexturePass", "TranslucentPass",
                             "FogLayer", "GlowPass", "ParticlePass", "FinalPass", "BulletTimePass", "HeatHazePass",
                             "GammaControlPass", "ScreenFlash"})
      mManager->GetRenderPass(pass)->mEnabled = false;
  }

  // One frame: the graphics manager's clear, the cull, every pass.
  void Frame() {
    mrl::Services::Get<GraphicsManager>()->SetClearColour(0.0f, 0.0f, 0.0f, 0.0f);
    for (OC::Model* model : mScene->mModels) model->Invalidate();
    // The static models are culled through the tree, built after a level
    // load in the game.
    mScene->BuildQuadTree();
    mScene->Draw(mrl::GameTime(0.0, 1.0 / 60.0));
    mManager->Draw(mrl::GameTime(0.0, 1.0 / 60.0));
  }

  // A texel of a byte target; x and y from the bottom left.
  Rgba Texel(const char* name, int x, int y) const {
    const Texture* target = mManager->GetTexture(name);
    if (!target) {
      ADD_FAILURE() << "no target " << name;
      return {};
    }
    const Texture& texture = *target;
    const std::vector<uint8_t> image = TextureImage(texture.mName, static_cast<GLsizei>(texture.mWidth),
                                                    static_cast<GLsizei>(texture.mHeight));
    const size_t at = (static_cast<size_t>(y) * texture.mWidth + static_cast<size_t>(x)) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
  }

  // A texel of a float target.
  std::vector<float> FloatTexel(const char* name, int x, int y) const {
    const Texture* target = mManager->GetTexture(name);
    if (!target) {
      ADD_FAILURE() << "no target " << name;
      return std::vector<float>(4, 0.0f);
    }
    const Texture& texture = *target;
    std::vector<float> image(static_cast<size_t>(texture.mWidth) * texture.mHeight * 4);
    glBindTexture(GL_TEXTURE_2D, texture.mName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, image.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const size_t at = (static_cast<size_t>(y) * texture.mWidth + static_cast<size_t>(x)) * 4;
    return {image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(at + 4)};
  }

  // The column and row of the window pixel where a world point appears.
  std::pair<int, int> PixelAt(float x, float y, float z) {
    const mrl::Matrix4& viewProjection = mScene->GetActiveCamera()->GetViewProjectionMatrix();
    const mrl::Matrix4 clip = viewProjection.Concatenate(mrl::Matrix4::Translation(x, y, z));
    const float w = clip[3][3];
    return {static_cast<int>((clip[3][0] / w * 0.5f + 0.5f) * kSize),
            static_cast<int>((clip[3][1] / w * 0.5f + 0.5f) * kSize)};
  }

  // The window pixel where a world point appears.
  Rgba PixelOf(float x, float y, float z) {
    const auto [column, row] = PixelAt(x, y, z);
    return ScreenPixel(column, row);
  }

  // White ambient light alone, and the window showing the image as composed
  // (gamma 0.95 makes the gamma pass scale by 1), so a surface's pixel is
  // its colour times the ambient intensity.
  static void LightByWhiteAmbientAlone() {
    GlobalLighting::Current().AmbientLight = mrl::Colour::WHITE;
    GlobalLighting::Current().AmbientIntensity = 1.0f;
    GlobalLighting::Current().DirLightIntensity = 0.0f;
    mrl::Services::Get<GraphicsManager>()->SetGamma(0.95f);
  }

  // Each channel within the tolerance (blending rounds either way).
  static void ExpectNearPixel(const Rgba& actual, const Rgba& expected, int tolerance = 1) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << actual << " against " << expected;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << actual << " against " << expected;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << actual << " against " << expected;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << actual << " against " << expected;
  }

  // A pixel of the window's frame buffer.
  static Rgba ScreenPixel(int x, int y) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const std::vector<uint8_t> pixel = ReadPixels(x, y, 1, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FrameBuffer::sCurrent);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }

  GlobalLighting mSavedLighting;
};

}  // namespace tvk::test
