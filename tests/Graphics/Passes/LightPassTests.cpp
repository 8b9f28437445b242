// The light pass on a real context with the game's shaders: the light
// buffer under point and spot lights with a shadow, batches of eight, the
// shadow maps (which lights get one, when they are rendered, who casts into
// them), the directional light's direction, and a broken shader.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "../../Math/MathTestSupport.h"
#include "Core/GlobalLighting.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/LightPass.h"
#include "Graphics/Mesh.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "MeshFileWriter.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Type_Camera.h"
#include "PassTestFixture.h"
#include "mrl/FileSystem.h"

namespace tvk::test {
namespace {

// The window size the fixture sets in SetUp. It is also the size that LightAt, ReadTexels and the
// G-buffer viewport take the light buffer to have: 160 × 120 = 19200 texels, so a full read-back
// holds 76800 floats.
constexpr mrl::Uint32 kWidth = 160;
constexpr mrl::Uint32 kHeight = 120;
// Twenty floats handed to Shapes::CreateQuad in SetUp, so that the quad exists before Start builds
// the passes.
constexpr float kQuad[20] = {-1, 1, -1, 0, 1, -1, -1, -1, 0, 0, 1, 1, -1, 1, 1, 1, -1, -1, 1, 0};

// The game's shader folder, reached from the fixtures folder by going up two levels.
// RegisterGameShaders walks its "vertex" and "fragment" subfolders.
std::filesystem::path GameShaders() { return std::filesystem::path(TVK_FIXTURES_DIR) / ".." / ".." / "game" / "shaders"; }

// "light_volume" gives "LightVolume", as the resource definitions name files.
std::string ResourceName(const std::string& stem) {
  std::string name;
  bool startOfPiece = true;
  // Each underscore is dropped and only marks the next character as the start of a piece. Start
  // characters are upper-cased and all others lower-cased, so "point_LIGHT" gives "PointLight",
  // and a leading or doubled underscore adds nothing.
  for (const char c : stem) {
    if (c == '_') {
      startOfPiece = true;
      continue;
    }
    // Each character goes through unsigned char because toupper and tolower take an unsigned char
    // value or EOF; a negative char would be outside that range.
    name += static_cast<char>(startOfPiece ? std::toupper(static_cast<unsigned char>(c))
                                           : std::tolower(static_cast<unsigned char>(c)));
    startOfPiece = false;
  }
  return name;
}

// These helpers build the XML members that Make parses into components. std::to_string prints six
// decimals, so 0.5f is written as "0.500000".
std::string Float(const char* name, float value) {
  return "<Float32 name=\"" + std::string(name) + "\">" + std::to_string(value) + "</Float32>";
}
std::string Vector(const char* name, float x, float y, float z) {
  return "<Vector3 name=\"" + std::string(name) + "\">" + Float("X", x) + Float("Y", y) + Float("Z", z) + "</Vector3>";
}
std::string Flag(const char* name, bool value) {
  return "<Boolean name=\"" + std::string(name) + "\">" + (value ? "true" : "false") + "</Boolean>";
}
// The light type as a bare integer. The tests use 1 for point lights and 4 for the lights they
// call NPC lights, and leave it out for spot lights.
std::string Type(int type) { return "<LightType name=\"Type\">" + std::to_string(type) + "</LightType>"; }
// Always writes the light's "Diffuse" member, with alpha fixed at 1.
std::string Colour(float r, float g, float b) {
  return "<Colour name=\"Diffuse\">" + Float("R", r) + Float("G", g) + Float("B", b) + Float("A", 1) + "</Colour>";
}

// Writes view-space normals and depth over the far plane into
// "NormalDepthBuffer", and the depth, as the G-buffer pass does: the light
// pass needs nothing else of the G-buffer.
constexpr const char* kFillVertex =
    "#version 330 compatibility\n"
    "uniform mat4 uMVP; uniform mat4 uModelView;\n"
    "in vec3 in_Pos; in vec3 in_Normal;\n"
    "out vec3 vNormal; out float vDepth;\n"
    "void main() { vNormal = mat3(uModelView) * in_Normal; vDepth = -(uModelView * vec4(in_Pos, 1.0)).z;\n"
    "  gl_Position = uMVP * vec4(in_Pos, 1.0); }\n";
// Alpha is view depth over the far plane. A surface 25 units in front of a camera whose far plane
// is 50 stores 0.5, and FillGBuffer's clear leaves 1 wherever no model is drawn.
constexpr const char* kFillFragment =
    "#version 330 compatibility\n"
    "uniform float uFar; in vec3 vNormal; in float vDepth; out vec4 out_Color0;\n"
    "void main() { out_Color0 = vec4(normalize(vNormal), vDepth / uFar); }\n";

// Builds the game's passes on the shared context and makes scene objects from XML. It fills the
// G-buffer with a program of its own, runs the light pass and reads the light buffer back as
// floats.
class LightPassTest : public PassTestFixture {
 protected:
  void SetUp() override {
    PassTestFixture::SetUp();
    SetWindowSize(kWidth, kHeight);
    mGraphics = mrl::Services::Get<GraphicsManager>();
    // GlobalLighting::Current() outlives the test, so a copy is kept and put back in TearDown.
    // Zeroing the directional intensity leaves only a test's own lights in the buffer unless the
    // test turns that light on.
    mSavedLighting = GlobalLighting::Current();
    GlobalLighting::Current().DirLightIntensity = 0.0f;
    // Every box and the floor load this cube mesh through the "box.mdl" resource id, which is
    // registered on the next line.
    ASSERT_TRUE(tools::MeshFileWriter::Cube().Write((mFolder / "box.mdl").string()));
    mrl::FileSystem::Instance().AddResource(mrl::Hash("box.mdl"), (mFolder / "box.mdl").string());
    // The shapes are made before Start, so they exist when the passes are built; they are released
    // in TearDown only after the fixture's own teardown.
    Shapes::CreateQuad(kQuad);
    Shapes::CreateSphere();
    Shapes::CreateCone();
  }
  void TearDown() override {
    // The lighting is restored before the fixture's teardown, so nothing later in this process
    // sees a test's directional light.
    GlobalLighting::Current() = mSavedLighting;
    PassTestFixture::TearDown();
    Shapes::Shutdown();
  }

  void RegisterGameShaders() {
    for (const auto& [folder, prefix] : {std::pair{"vertex", "SHD_VERT_"}, std::pair{"fragment", "SHD_FRAG_"}}) {
      for (const auto& entry : std::filesystem::directory_iterator(GameShaders() / folder)) {
        // A file's stem becomes an id after the folder's prefix, so fragment/point_light.glsl
        // would be registered as "SHD_FRAG_PointLight". The broken-program tests register an id
        // first and rely on it keeping their file.
        const std::string id = prefix + ResourceName(entry.path().stem().string());
        mrl::FileSystem::Instance().AddResource(mrl::Hash(id), entry.path().string());
      }
    }
  }

  // The game's shaders (an id registered before keeps its file), the
  // passes, and the camera.
  LightPass* Start() {
    // Registration comes before Initialise, so the passes' programs are built from the game's
    // shader files.
    RegisterGameShaders();
    mManager->Initialise();
    // The dynamic_cast gives null when no pass of that name is a LightPass. Every test's ASSERT_NE
    // on Start stops there in that case.
    mPass = dynamic_cast<LightPass*>(mManager->GetRenderPass("LightPass"));
    mCamera = MakeCamera();
    return mPass;
  }

  // At (0, 10, 10) looking at the origin; near plane 0.5, far plane 50.
  OC::Type_Camera* MakeCamera(mrl::Vector3f position = {0, 10, 10}, mrl::Vector3f target = {0, 0, 0.001f},
                              float farPlane = 50, const std::string& name = "Eye") {
    // SetActive makes this the scene's camera. Tests that want another eye first clear the active
    // camera with SetActiveCamera(nullptr), then call this with a new name.
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Vector("Position", position.x, position.y, position.z) +
                       "</Component><Component type=\"Type_Camera\">" + Float("FOV", 60) + Float("NearPlane", 0.5f) +
                       Float("FarPlane", farPlane) + Vector("Target", target.x, target.y, target.z) +
                       Flag("SetActive", true) + "</Component></Object>");
    return object->GetComponents().Get<OC::Type_Camera>();
  }

  OC::Model* MakeBox(const std::string& name, mrl::Vector3f position, mrl::Vector3f scale, bool dynamic = false) {
    // The unit cube is scaled per box; the floor's position -0.1 and scale 0.2 put its top at y =
    // 0. IsDynamic marks the models that StaticSpotMapsRenderOnce… checks are never shadow
    // casters.
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\">" + Vector("Position", position.x,
                                                                                       position.y, position.z) +
                                         Vector("Scale", scale.x, scale.y, scale.z) +
                                         "</Component><Component type=\"Model\">" + Flag("IsDynamic", dynamic) +
                                         "<String name=\"MeshFile\">box.mdl</String></Component></Object>");
    return object->GetComponents().Get<OC::Model>();
  }
  // A floor whose top is the plane y = 0.
  OC::Model* MakeFloor() { return MakeBox("Floor", {0, -0.1f, 0}, {30, 0.2f, 30}); }

  OC::Light* MakeLight(const std::string& name, mrl::Vector3f position, const std::string& members) {
    // `members` is raw Light component XML. An empty string gives the component's defaults, which
    // the tests treat as a spot light without shadow.
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\">" +
                                         Vector("Position", position.x, position.y, position.z) +
                                         "</Component><Component type=\"Light\">" + members + "</Component></Object>");
    return object->GetComponents().Get<OC::Light>();
  }

  // The scene's cull, the G-buffer of the scene's models, then the pass.
  void Frame() {
    // The order matters. The scene culls and draws first, then FillGBuffer writes the normal-depth
    // texture the pass reads, then the pass draws. Each model is invalidated before every frame.
    for (OC::Model* model : mScene->mModels) model->Invalidate();
    // Every frame gets the same time value, so repeated frames differ only in what a test changed
    // between them.
    mScene->Draw(mrl::GameTime(1.0, 0.016));
    FillGBuffer();
    mPass->Draw(mrl::GameTime(1.0, 0.016));
  }

  void FillGBuffer() {
    // The fill program is built on the first call and kept in mFill for the rest of the test.
    if (!mFill) {
      mFillVertex.Load(WriteTestFile("fill.vert", kFillVertex), false);
      mFillFragment.Load(WriteTestFile("fill.frag", kFillFragment), true);
      mFill = std::make_unique<ShaderProgram>("Fill");
      mFill->AttachShader(&mFillVertex);
      mFill->AttachShader(&mFillFragment);
      ASSERT_TRUE(mFill->Link());
      for (const char* name : {"uMVP", "uModelView", "uFar"}) mFill->AddParam(name);
    }
    FrameBuffer* gBuffer = mManager->GetFrameBuffer("GBuffer_FBO");
    ASSERT_NE(gBuffer, nullptr);
    // The three textures are attached again on every call, so the G-buffer is complete whatever
    // another test or pass left attached.
    gBuffer->ResetDrawBuffers();
    gBuffer->Bind();
    gBuffer->AttachTexture(0, *mManager->GetTexture("NormalDepthBuffer"));
    gBuffer->AttachTexture(1, *mManager->GetTexture("DiffuseSpecBuffer"));
    gBuffer->AttachTexture(2, *mManager->GetTexture("GlowBuffer"));
    glViewport(0, 0, kWidth, kHeight);
    // State is set through the manager rather than with raw GL calls, so its state records stay in
    // step with the context the pass then draws on.
    mGraphics->SetDepthMask(true);
    mGraphics->SetColourMask(true);
    mGraphics->SetDepthTest(true, GL_LEQUAL);
    mGraphics->SetCullFace(false, GL_BACK);
    mGraphics->SetBlend(false, GL_ONE, GL_ZERO);
    // Clearing to alpha 1 puts untouched pixels at depth/far = 1, the far plane, where the light
    // volumes find no surface.
    gBuffer->Clear(0, 0, 0, 1);
    glUseProgram(mFill->mProgram);
    // The same far plane the fragment shader divides by, so the stored alpha matches what the pass
    // expects from the camera.
    mFill->SetParam("uFar", mCamera->mCurFarPlane);
    const mrl::Matrix4& viewProjection = mCamera->GetViewProjectionMatrix();
    for (OC::Model* model : mScene->mModels) {
      // MVP is view-projection times world. ModelView is view times world, which gives the
      // view-space normal and the depth written to alpha.
      const mrl::Matrix4 mvp = viewProjection.Concatenate(model->GetWorldMatrix());
      const mrl::Matrix4 modelView = mCamera->mView.Concatenate(model->GetWorldMatrix());
      mFill->SetParam("uMVP", &mvp);
      mFill->SetParam("uModelView", &modelView);
      model->GetMesh()->Draw(false);
    }
    glUseProgram(0);
  }

  static std::vector<float> ReadTexels(GLuint texture) {
    // Assumes a kWidth × kHeight texture. Floats are read so RGBA16F values arrive without being
    // clamped or rounded to bytes.
    std::vector<float> texels(static_cast<size_t>(kWidth) * kHeight * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
  }
  // Every channel of every texel of the light buffer set to the value.
  void FillLightBuffer(float value) {
    // LightBuffer is attached again first, because ReferenceLightBuffer leaves its own texture
    // attached to the same frame buffer.
    FrameBuffer* lightFrameBuffer = mManager->GetFrameBuffer("LightBuffer_FBO");
    lightFrameBuffer->AttachTexture(0, *mManager->GetTexture("LightBuffer"));
    lightFrameBuffer->Clear(value, value, value, value);
  }
  std::vector<float> ReadLightBuffer() { return ReadTexels(mManager->GetTexture("LightBuffer")->mName); }

  // The light buffer's texel under a point of the world.
  mrl::Vector4f LightAt(mrl::Vector3f world) {
    // World to clip, then to normalised device coordinates, then to a pixel. Clip x/w = 0 and y/w
    // = 0 give column 80 and row 60; rows count from the bottom, as glGetTexImage returns them.
    // The point must lie in view for the index to fall within the texels.
    const mrl::Vector4f clip = mCamera->GetViewProjectionMatrix() * mrl::Vector4f{world.x, world.y, world.z, 1};
    const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
    const int y = static_cast<int>((clip.y / clip.w * 0.5f + 0.5f) * kHeight);
    // The whole buffer is read back on each call, so LightAt always sees the latest frame.
    const std::vector<float> texels = ReadLightBuffer();
    const size_t at = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
  }

  // Nine point lights, a batch of eight and one, 3 apart over the floor.
  std::vector<mrl::Vector3f> MakeNinePointLights() {
    std::vector<mrl::Vector3f> places;
    for (int i = 0; i < 9; ++i) {
      // i % 3 - 1 and i / 3 - 1 each run over -1, 0 and 1, scaled by 3. So i = 0 sits at (-3, 0.5,
      // -3), i = 4 at (0, 0.5, 0) and i = 8 at (3, 0.5, 3).
      const mrl::Vector3f place{static_cast<float>(i % 3 - 1) * 3.0f, 0.5f, static_cast<float>(i / 3 - 1) * 3.0f};
      places.push_back(place);
      // A radius of 1.2 is less than half of the 3-unit spacing, so no two spheres overlap.
      MakeLight("Point" + std::to_string(i), place, Type(1) + Float("mSphereRadius", 1.2f));
    }
    return places;
  }

  static bool Rendered(const LightPass::FrameRecord& frame, const OC::Light* light) {
    // True when the frame record lists the light among the shadow maps rendered in that frame.
    return std::find(frame.mShadowMaps.begin(), frame.mShadowMaps.end(), light) != frame.mShadowMaps.end();
  }
  static bool Cast(const LightPass::FrameRecord& frame, const OC::Light* light, const OC::Model* model) {
    // True when the record lists the model as drawn into that light's shadow map.
    return std::find(frame.mShadowCasters.begin(), frame.mShadowCasters.end(), std::pair<const OC::Light*, const OC::Model*>{light, model}) !=
           frame.mShadowCasters.end();
  }

  // mCamera is replaced by tests that make their own eye. The two shaders are declared before
  // mFill, so the program that holds their addresses is destroyed first.
  GraphicsManager* mGraphics = nullptr;
  LightPass* mPass = nullptr;
  OC::Type_Camera* mCamera = nullptr;
  GlobalLighting mSavedLighting;
  Shader mFillVertex;
  Shader mFillFragment;
  std::unique_ptr<ShaderProgram> mFill;
};

TEST_F(LightPassTest, TheGameShadersBuildEveryProgram) {
  LogCapture log;
  // Start alone must link all five programs, log no compile or link error, and give the light
  // buffer nearest filtering and a half-float RGBA format.
  ASSERT_NE(Start(), nullptr);
  for (const char* name : {"PointLight", "SpotLight", "DirLight", "ShadowDepthMapping", "Basic"}) {
    const ShaderProgram* program = mGraphics->GetProgram(name, nullptr, nullptr);
    GLint linked = 0;
    glGetProgramiv(program->mProgram, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked) << name;
  }
  EXPECT_TRUE(log.Matching("Compile errors").empty());
  EXPECT_TRUE(log.Matching("Link errors").empty());
  const Texture* lightBuffer = mManager->GetTexture("LightBuffer");
  EXPECT_EQ(TexParameter(GL_TEXTURE_2D, lightBuffer->mName, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, lightBuffer->mName, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
}

TEST_F(LightPassTest, ARedPointLightLightsTheFloorRedWithinItsRadius) {
  ASSERT_NE(Start(), nullptr);
  MakeFloor();
  // A radius-3 light 1 above the floor. The point under it is 1 away, (1.5, 0, 0) is √3.25 ≈ 1.80
  // away, and (5, 0, 0) is √26 ≈ 5.10 away, beyond the radius.
  MakeLight("Red", {0, 1, 0}, Type(1) + Float("mSphereRadius", 3) + Colour(1, 0, 0));
  Frame();
  const mrl::Vector4f under = LightAt({0, 0, 0});
  const mrl::Vector4f beside = LightAt({1.5f, 0, 0});
  const mrl::Vector4f outside = LightAt({5, 0, 0});
  EXPECT_GT(under.x, 0.3f);
  EXPECT_GT(under.x, beside.x) << "fading with distance";
  EXPECT_GT(beside.x, 0.0f);
  EXPECT_EQ(outside.x, 0.0f) << "nothing beyond the radius";
  EXPECT_EQ(under.y, 0.0f);
  EXPECT_EQ(under.z, 0.0f);
  EXPECT_GT(under.w, 0.0f) << "a specular term in alpha";
  // One light drawn gives a single batch of one.
  EXPECT_EQ(mPass->GetLastFrame().mBatchSizes, std::vector<mrl::Uint32>{1});
}

TEST_F(LightPassTest, NinePointLightsDrawAsBatchesOfEightAndOne) {
  ASSERT_NE(Start(), nullptr);
  MakeFloor();
  const std::vector<mrl::Vector3f> places = MakeNinePointLights();
  // The light that is off and the one 100 units along x are not drawn, so the batches stay at
  // eight and one.
  MakeLight("Off", {0, 0.5f, 0}, Type(1) + Flag("On", false));
  MakeLight("Away", {100, 0.5f, 0}, Type(1));
  Frame();
  EXPECT_EQ(mPass->GetLastFrame().mBatchSizes, (std::vector<mrl::Uint32>{8, 1}));
  // Every light, the ninth of the second batch included, lit the floor
  // below it, and only once: the marks of one batch do not leak into the next.
  const float first = LightAt({places[0].x, 0, places[0].z}).x;
  for (const mrl::Vector3f& place : places) {
    SCOPED_TRACE(::testing::PrintToString(place));
    EXPECT_NEAR(LightAt({place.x, 0, place.z}).x, first, 0.05f);
    EXPECT_GT(LightAt({place.x, 0, place.z}).x, 0.2f);
  }
  // (1.5, 0, 1.5) is at least √(2.25 + 0.25 + 2.25) ≈ 2.18 from every light, more than the 1.2
  // radius.
  EXPECT_EQ(LightAt({1.5f, 0, 1.5f}).x, 0.0f) << "between the lights";
}

TEST_F(LightPassTest, TheOccluderUnderASpotLightCastsAShadow) {
  ASSERT_NE(Start(), nullptr);
  OC::Model* floor = MakeFloor();
  // The crate spans y from 1.25 to 2.75 and x and z from -0.75 to 0.75, so (0, 2.75, 0.5) lies on
  // its top face.
  OC::Model* crate = MakeBox("Crate", {0, 2, 0}, {1.5f, 1.5f, 1.5f});
  OC::Light* spot = MakeLight("Spot", {0, 6, 0}, Float("mOuterAngle", 40) + Float("mInnerAngle", 35) +
                                                     Float("mFarPlane", 10) + Flag("mCastShadow", true));
  Frame();
  EXPECT_TRUE(spot->mVisible);
  const mrl::Vector4f shadowed = LightAt({0, 0, 0});
  const mrl::Vector4f lit = LightAt({3, 0, 0});
  EXPECT_GT(lit.x, 0.5f);
  EXPECT_LT(shadowed.x, lit.x * 0.2f) << "the crate's shadow";
  EXPECT_GT(LightAt({0, 2.75f, 0.5f}).x, 0.5f) << "the crate's top is lit";
  // The floor and the crate are both recorded as casters into the spot's map.
  EXPECT_TRUE(Cast(mPass->GetLastFrame(), spot, floor));
  EXPECT_TRUE(Cast(mPass->GetLastFrame(), spot, crate));

  // Without its shadow the floor under the crate is lit like the rest.
  spot->mCastShadow = false;
  // With mCastShadow cleared, no map is rendered, and the floor under the crate is lit like the
  // rest.
  Frame();
  EXPECT_GT(LightAt({0, 0, 0}).x, 0.5f);
  EXPECT_TRUE(mPass->GetLastFrame().mShadowMaps.empty());
}

TEST_F(LightPassTest, StaticSpotMapsRenderOnceAndDynamicModelsNeverEnterThem) {
  ASSERT_NE(Start(), nullptr);
  OC::Model* floor = MakeFloor();
  OC::Model* walker = MakeBox("Walker", {1, 1, 0}, {1, 1, 1}, true);
  OC::Light* still = MakeLight("Still", {0, 6, 0}, Flag("mStatic", true) + Flag("mCastShadow", true));
  OC::Light* busy = MakeLight("Busy", {2, 6, 0}, Flag("mCastShadow", true));
  OC::Light* plain = MakeLight("Plain", {-2, 6, 0}, "");
  // Three frames. The static light's map is rendered only in the first, the non-static casting
  // light's map in every one, and the dynamic model is never a caster for either.
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Frame();
    const LightPass::FrameRecord& record = mPass->GetLastFrame();
    EXPECT_EQ(Rendered(record, still), frame == 0);
    EXPECT_TRUE(Rendered(record, busy));
    EXPECT_FALSE(Rendered(record, plain)) << "no shadows, no map";
    EXPECT_TRUE(Cast(record, busy, floor));
    EXPECT_FALSE(Cast(record, busy, walker));
    EXPECT_FALSE(Cast(record, still, walker));
  }
  // The static light's flag stays set after its one rendering, which is what keeps it from
  // rendering again.
  EXPECT_TRUE(still->mShadowMapRendered);

  // Initialised again (its old map deleted by Shutdown), it renders its new
  // map once more.
  still->Shutdown();
  // After Shutdown and Initialise the light renders its map in the next frame only, then no more.
  still->Initialise();
  Frame();
  EXPECT_TRUE(Rendered(mPass->GetLastFrame(), still));
  Frame();
  EXPECT_FALSE(Rendered(mPass->GetLastFrame(), still));
}

TEST_F(LightPassTest, ShadowMapsByTypeAndFlag) {
  ASSERT_NE(Start(), nullptr);
  struct Case {
    const char* what;
    std::string members;
    // A size of 0 means the light must have no map, and the loop moves on to the next case.
    GLint size;  // 0: no map
  };
  const std::vector<Case> cases{
      {"a spot light", "", 0},
      {"a casting spot light", Flag("mCastShadow", true), 1024},
      {"an NPC light, whatever its file says", Type(4) + Flag("mCastShadow", false), 256},
      {"a point light", Type(1), 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OC::Light* light = MakeLight("Light" + std::to_string(index++), {0, 5, 0}, c.members);
    if (c.size == 0) {
      EXPECT_TRUE(light->mShadowMaps.empty());
      continue;
    }
    // A light with a map has exactly one. It is square, R32F, linearly filtered and clamped at the
    // edge, 1024 texels for a casting spot light and 256 for type 4 even when its file says not to
    // cast.
    ASSERT_EQ(light->mShadowMaps.size(), 1u);
    const GLuint map = light->GetShadowMap()->mName;
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, map, 0, GL_TEXTURE_WIDTH), c.size);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, map, 0, GL_TEXTURE_HEIGHT), c.size);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, map, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_R32F);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, map, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, map, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  }

  // "setshadowcast" true twice makes one map; false keeps it.
  OC::Light* spot = MakeLight("Switched", {0, 5, 0}, "");
  // Expose hands the light's object to the script, which reaches it as _obj.
  Expose(spot->mObject);
  // The second true must not add a second map.
  ASSERT_TRUE(RunScript("_obj.getLight().setshadowcast(true); _obj.getLight().setshadowcast(true);"));
  EXPECT_EQ(spot->mShadowMaps.size(), 1u);
  ASSERT_TRUE(RunScript("_obj.getLight().setshadowcast(false);"));
  // Setting false clears the flag but keeps the map.
  EXPECT_EQ(spot->mShadowMaps.size(), 1u);
  EXPECT_FALSE(spot->mCastShadow);
}

TEST_F(LightPassTest, ALightSetToCastWithoutAMapIsLitWithoutShadow) {
  ASSERT_NE(Start(), nullptr);
  MakeFloor();
  MakeBox("Crate", {0, 2, 0}, {1.5f, 1.5f, 1.5f});
  OC::Light* spot = MakeLight("Spot", {0, 6, 0}, Float("mOuterAngle", 40) + Flag("mCastShadow", true));
  // Clearing the list leaves the light set to cast but with nothing to render into. The record
  // then lists no map, and the floor under the crate is lit.
  spot->mShadowMaps.clear();  // as when no map could be made
  ASSERT_TRUE(spot->mCastShadow);
  Frame();
  EXPECT_TRUE(mPass->GetLastFrame().mShadowMaps.empty());
  EXPECT_GT(LightAt({0, 0, 0}).x, 0.5f) << "lit, without shadow";
}

TEST_F(LightPassTest, TheDirectionalLightDirectionIsNormalisedOnlyWhenLongerThanOne) {
  struct Case {
    mrl::Vector3f direction;
    mrl::Vector3f towardsLight;
  };
  // Directions are negated to point at the light and normalised only when longer than 1. (0, -3,
  // 0) of length 3 becomes (0, 1, 0), (0, -0.5, 0) stays at length 0.5, and (1, 0, 0) becomes (-1,
  // 0, 0).
  for (const Case& c : {Case{{0, -3, 0}, {0, 1, 0}}, Case{{0, -0.5f, 0}, {0, 0.5f, 0}}, Case{{1, 0, 0}, {-1, 0, 0}}})
    EXPECT_TRUE(Near(LightPass::LightDirectionInView(c.direction, mrl::Matrix4::IDENTITY), c.towardsLight));

  ASSERT_NE(Start(), nullptr);
  MakeFloor();
  GlobalLighting::Current().DirLightDir = {0, -3, 0};
  GlobalLighting::Current().DirLightIntensity = 0.5f;
  Frame();
  const ShaderProgram* dir = mGraphics->GetProgram("DirLight", nullptr, nullptr);
  float uploaded[3] = {};
  glGetUniformfv(dir->mProgram, glGetUniformLocation(dir->mProgram, "uLightDir"), uploaded);
  // The uploaded uniform is the normalised (0, 1, 0) turned into view space by the camera's view
  // matrix.
  const mrl::Vector3f expected = mCamera->mView.TransformDirection({0, 1, 0});
  EXPECT_TRUE(Near(mrl::Vector3f{uploaded[0], uploaded[1], uploaded[2]}, expected));
  // The floor faces the light straight on: white × 0.5 × N·L of 1.
  const mrl::Vector4f floor = LightAt({0, 0, 0});
  // Intensity 0.5 × white × N·L of 1 gives 0.5 in red and green.
  EXPECT_NEAR(floor.x, 0.5f, 0.01f);
  EXPECT_NEAR(floor.y, 0.5f, 0.01f);
}

// The directional light's quad stands in for the light buffer's clear: what
// the buffer held before never shows, lit or not.
TEST_F(LightPassTest, TheDirectionalLightLeavesNothingOfWhatTheBufferHeld) {
  ASSERT_NE(Start(), nullptr);
  MakeFloor();
  GlobalLighting::Current().DirLightDir = {0, -1, 0};
  GlobalLighting::Current().DirLightIntensity = 0.5f;
  const auto frameOver = [&](float stale) {
    FillLightBuffer(stale);
    Frame();
    return ReadLightBuffer();
  };
  // The same frame is drawn over a buffer cleared to 0 and over one filled with 0.7; the two
  // results must be identical.
  const std::vector<float> overZero = frameOver(0.0f);
  const std::vector<float> overStale = frameOver(0.7f);
  EXPECT_TRUE(overStale == overZero) << "the same texels over a cleared buffer and a stale one";
  // The camera looks down over the floor's far edge: the top row is sky.
  const size_t topRow = static_cast<size_t>(kHeight - 1) * kWidth * 4;
  EXPECT_EQ(std::count(overStale.begin() + topRow, overStale.end(), 0.0f), kWidth * 4) << "nothing lit in the sky";
  EXPECT_NEAR(LightAt({0, 0, 0}).x, 0.5f, 0.01f) << "the floor lit";
}

// The directional light starts the buffer once, whatever the batches: it
// and both batches of volumes add up to the sum of their own frames.
TEST_F(LightPassTest, TheDirectionalLightAndTwoBatchesOfVolumesAddUp) {
  ASSERT_NE(Start(), nullptr);
  MakeFloor();
  MakeNinePointLights();
  GlobalLighting::Current().DirLightDir = {1, -1, 0};
  const auto frameWith = [&](bool directional, bool volumes) {
    // Only intensity and the point lights' mOn change between the three frames; the lights
    // themselves stay in place.
    GlobalLighting::Current().DirLightIntensity = directional ? 0.5f : 0.0f;
    for (OC::Light* light : mScene->mPointLights) light->mOn = volumes;
    Frame();
    return ReadLightBuffer();
  };
  const std::vector<float> directional = frameWith(true, false);
  const std::vector<float> volumes = frameWith(false, true);
  const std::vector<float> both = frameWith(true, true);
  // Checks the batches of the last frame, the one with the directional light and the volumes
  // together.
  ASSERT_EQ(mPass->GetLastFrame().mBatchSizes, (std::vector<mrl::Uint32>{8, 1}));
  size_t apart = 0, litByBoth = 0;
  for (size_t i = 0; i < both.size(); ++i) {
    const float sum = directional[i] + volumes[i];
    // The tolerance is relative above 1. A sum of 0.3 allows 0.002 and a sum of 4 allows 0.008.
    apart += std::fabs(both[i] - sum) > 2e-3f * std::max(1.0f, sum) ? 1u : 0u;
    // Only red channels are counted, so each texel lit by both counts once; more than 1000 of the
    // 19200 texels must be.
    litByBoth += i % 4 == 0 && directional[i] > 0.0f && volumes[i] > 0.0f ? 1u : 0u;
  }
  EXPECT_EQ(apart, 0u) << "texels that are not the sum of the two";
  EXPECT_GT(litByBoth, 1000u) << "the directional light and the nine volumes lit the floor together";
}

// One program made to fail. shaderId is the resource replaced by a broken file, and logged is the
// error line expected once. The flags say whether the point and spot lights still light the floor
// and whether a shadow map is rendered.
struct BrokenProgramCase {
  const char* name;
  const char* shaderId;
  const char* logged;
  bool pointLit;
  bool spotLit;
  bool shadowMaps;
};

class LightPassBrokenProgramTest : public LightPassTest, public ::testing::WithParamInterface<BrokenProgramCase> {};

// One program that does not link leaves its part out: the light buffer is
// still cleared every frame and the other lights are drawn.
TEST_P(LightPassBrokenProgramTest, IsLoggedOnceAndTheOtherLightsAreDrawn) {
  const BrokenProgramCase& c = GetParam();
  // The broken file is registered under the case's id before Start, so the game's file of that id
  // does not replace it.
  const std::string path = WriteTestFile("broken.glsl", "#version 330 compatibility\nvoid main() { nonsense; }\n");
  mrl::FileSystem::Instance().AddResource(mrl::Hash(c.shaderId), path);
  LogCapture log;
  ASSERT_NE(Start(), nullptr);
  MakeFloor();
  MakeLight("Point", {-4, 1, 0}, Type(1) + Float("mSphereRadius", 2));
  MakeLight("Spot", {4, 6, 0}, Float("mOuterAngle", 20) + Float("mInnerAngle", 15) + Float("mFarPlane", 10) +
                                   Flag("mCastShadow", true));
  // What an earlier frame left in the buffer must not survive the next.
  FillLightBuffer(0.7f);
  // Two frames are drawn, so an error logged every frame would show up twice.
  Frame();
  Frame();
  EXPECT_EQ(log.Matching("Compile errors in: " + path).size(), 1u) << "the compiler's complaint names the file";
  const auto missing = log.Matching(c.logged);
  ASSERT_EQ(missing.size(), 1u) << "logged once, not every frame";
  EXPECT_EQ(missing.front().level, mrl::LOG_ERROR);
  EXPECT_EQ(LightAt({-4, 0, 0}).x > 0.1f, c.pointLit);
  EXPECT_EQ(LightAt({4, 0, 0}).x > 0.1f, c.spotLit);
  // (0, 0, 4) is √33 ≈ 5.74 from the point light, beyond its radius of 2, and must read 0 despite
  // the 0.7 fill.
  EXPECT_EQ(LightAt({0, 0, 4}).x, 0.0f) << "cleared where no light reaches";
  EXPECT_EQ(mPass->GetLastFrame().mShadowMaps.size(), c.shadowMaps ? 1u : 0u);
}

// Each case's name becomes the test's suffix. A broken point program leaves only the spot lit. A
// broken depth-map program lights both without a map. A broken directional program still lights
// both.
INSTANTIATE_TEST_SUITE_P(
    Programs, LightPassBrokenProgramTest,
    ::testing::Values(
        BrokenProgramCase{"PointLight", "SHD_FRAG_PointLight",
                          "LightPass (point lights) draws nothing: program \"PointLight\"", false, true, true},
        BrokenProgramCase{"ShadowDepthMapping", "SHD_FRAG_ShadowDepthMap",
                          "LightPass (shadow maps) draws nothing: program \"ShadowDepthMapping\"", true, true, false},
        BrokenProgramCase{"DirLight", "SHD_FRAG_DirLight",
                          "LightPass (directional light) draws nothing: program \"DirLight\"", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightPassTest, TheShadowQualityPicksThePcfShaderUntilThePassShutsDown) {
  ASSERT_NE(Start(), nullptr);
  // Joins the ids of every SpotLight shader starting "SHD_FRAG_Pcf". Two such shaders attached at
  // once would give a longer string and fail the checks.
  const auto pcfOf = [this] {
    std::string found;
    for (const Shader* shader : mGraphics->GetProgram("SpotLight", nullptr, nullptr)->mShaders)
      if (std::string(shader->mResourceId).rfind("SHD_FRAG_Pcf", 0) == 0) found += shader->mResourceId;
    return found;
  };
  // With no quality set, Start picks the 3×3 shader; qualities 0 and 1 pick 1×1 and 2×2.
  EXPECT_EQ(pcfOf(), "SHD_FRAG_Pcf3x3");
  mGraphics->SetShadowQuality(0);
  EXPECT_EQ(pcfOf(), "SHD_FRAG_Pcf1x1");
  mGraphics->SetShadowQuality(1);
  EXPECT_EQ(pcfOf(), "SHD_FRAG_Pcf2x2");
  // After shutdown the pass is gone; the graphics manager's event must not
  // reach it.
  mManager->Shutdown();
  mGraphics->SetShadowQuality(2);
  // After Shutdown the event has no subscribers left, so the quality change reaches no pass.
  EXPECT_EQ(mGraphics->OnShadowQualityChanged.Size(), 0u);
}

// The light volumes against a reference kept here: each light marks its
// stencil bit with two draws, the front faces setting it and the back faces
// clearing it where they lie before the scene (or, where the near plane cuts
// the volume, the back faces setting it where they lie behind the scene and
// the front faces clearing it where they lie behind it), and is then lit
// over its bit with culling off, each pixel once. The light buffer the pass
// fills must match it texel for texel.
class LightVolumeSequenceTest : public LightPassTest {
 protected:
  void MarkReference(OC::Light& light, GLuint bit) {
    ShaderProgram* basic = mGraphics->GetProgram("Basic", nullptr, nullptr);
    glUseProgram(basic->mProgram);
    // The volume is drawn with the Basic program, its MVP being the camera's view-projection times
    // the light's volume matrix.
    const mrl::Matrix4 modelViewProjection = mCamera->GetViewProjectionMatrix().Concatenate(light.GetVolumeMatrix());
    basic->SetParam("uMVP", &modelViewProjection);
    mGraphics->SetColourMask(false);
    mGraphics->SetDepthMask(false);
    mGraphics->SetDepthTest(true, GL_LESS);
    // Writes are limited to the light's bit, and reference 0xFF under that mask makes REPLACE set
    // just that bit.
    glStencilMask(bit);
    glStencilFunc(GL_ALWAYS, 0xFF, bit);
    // Uncrossed: front faces passing depth set the bit, then back faces passing depth clear it.
    // The bit survives only where the scene lies between the two faces.
    if (!light.mNearPlaneCrossed) {
      mGraphics->SetCullFace(true, GL_BACK);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      LightPass::DrawVolume(light);
      mGraphics->SetCullFace(true, GL_FRONT);
      glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
      LightPass::DrawVolume(light);
    } else {
      // Crossed: back faces failing depth set the bit. Front faces then clear it where they too
      // fail depth, tested only where the bit is set, since LESS with reference 0 passes when 0 <
      // stencil & bit.
      mGraphics->SetCullFace(true, GL_FRONT);
      glStencilOp(GL_KEEP, GL_REPLACE, GL_KEEP);
      LightPass::DrawVolume(light);
      mGraphics->SetCullFace(true, GL_BACK);
      glStencilFunc(GL_LESS, 0, bit);
      glStencilOp(GL_KEEP, GL_ZERO, GL_KEEP);
      LightPass::DrawVolume(light);
    }
  }

  // With the uniforms the pass left in the light's program.
  void LightReference(const OC::Light& light, GLuint bit) {
    const bool point = light.mLightType == OC::Light::kPointLight;
    glUseProgram(mGraphics->GetProgram(point ? "PointLight" : "SpotLight", nullptr, nullptr)->mProgram);
    mGraphics->SetColourMask(true);
    // Only the enable flags change. The manager's current mode and function are passed back so its
    // records stay as they were.
    mGraphics->SetCullFace(false, mGraphics->mCullFaceMode);
    // With depth testing off, every fragment that passes the stencil test takes the ZERO
    // operation, so the first face drawn over a pixel clears its bit.
    mGraphics->SetDepthTest(false, mGraphics->mDepthFunc);
    // Additive blending lets each light add to what earlier lights wrote.
    mGraphics->SetBlend(true, GL_ONE, GL_ONE);
    glStencilMask(bit);
    // A pixel is lit only while its bit is set. Clearing it on the first fragment means a pixel
    // covered by both faces is lit only once.
    glStencilFunc(GL_EQUAL, 0xFF, bit);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    LightPass::DrawVolume(light);
  }

  // The lights the pass draws, in its order: point lights, then spot lights.
  std::vector<OC::Light*> DrawnLights() const {
    // Only lights that are on and that the last cull left visible are drawn.
    std::vector<OC::Light*> lights;
    for (const auto* kind : {&mScene->mPointLights, &mScene->mSpotLights})
      for (OC::Light* light : *kind)
        if (light->mOn && light->mVisible) lights.push_back(light);
    return lights;
  }

  // The reference light buffer: each light in turn drawn alone by the pass
  // (which leaves its uniforms in its program), then marked and lit by the
  // reference into a buffer of its own that sums them all.
  std::vector<float> ReferenceLightBuffer() {
    // The reference texture matches the light buffer's size, half-float format and filter, so its
    // sums round as the pass's do and can be compared for exact equality.
    TextureDesc desc;
    desc.mWidth = kWidth;
    desc.mHeight = kHeight;
    desc.mInternalFormat = GL_RGBA16F;
    desc.mType = GL_FLOAT;
    desc.mFilter = GL_NEAREST;
    Texture reference(desc);
    FrameBuffer* lightFrameBuffer = mManager->GetFrameBuffer("LightBuffer_FBO");
    lightFrameBuffer->AttachTexture(0, reference);
    lightFrameBuffer->Clear(0, 0, 0, 0);
    const std::vector<OC::Light*> lights = DrawnLights();
    for (OC::Light* light : lights) {
      // Only the current light is on, so the pass's Draw leaves that light's uniforms in its
      // program for LightReference to use.
      for (OC::Light* other : lights) other->mOn = other == light;
      mPass->Draw(mrl::GameTime(1.0, 0.016));
      // The reference is attached again after the pass's Draw and before this light's marking and
      // lighting.
      lightFrameBuffer->AttachTexture(0, reference);
      glEnable(GL_STENCIL_TEST);
      glStencilMask(0xFF);
      // The whole stencil is cleared for each light, so bit 1 starts empty every time.
      glClear(GL_STENCIL_BUFFER_BIT);
      MarkReference(*light, 1);
      LightReference(*light, 1);
      glStencilMask(0xFF);
      glDisable(GL_STENCIL_TEST);
    }
    // Every light the loop switched off is turned back on.
    for (OC::Light* light : lights) light->mOn = true;
    return ReadTexels(reference.mName);
  }

  static size_t LitTexels(const std::vector<float>& texels) {
    size_t lit = 0;
    // A texel counts as lit when its red, green and blue add up to more than 0; alpha is left out.
    for (size_t i = 0; i < texels.size(); i += 4) lit += texels[i] + texels[i + 1] + texels[i + 2] > 0.0f ? 1 : 0;
    return lit;
  }

  // Where the two differ: the texel's column and row, and both values.
  static std::string FirstDifference(const std::vector<float>& actual, const std::vector<float>& expected,
                                     size_t& count) {
    std::string first;
    count = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
      if (actual[i] == expected[i]) continue;
      // Only the first differing channel is described, while count goes on totalling them all.
      // Float index 645 is texel 161, so column 1, row 1, channel 1.
      if (count++ == 0) {
        const size_t texel = i / 4;
        first = "texel (" + std::to_string(texel % kWidth) + ", " + std::to_string(texel / kWidth) + ") channel " +
                std::to_string(i % 4) + ": " + std::to_string(actual[i]) + " against " + std::to_string(expected[i]);
      }
    }
    return first;
  }
};

struct VolumeScene {
  const char* name;
  mrl::Vector3f eye;
  mrl::Vector3f target;
  float farPlane;
  std::vector<std::pair<mrl::Vector3f, std::string>> lights;
  // Whether the near plane cuts a volume; whether the eye is inside one.
  bool nearPlaneCut;
  bool eyeInside;
};

// Test parameters are printed by their name, as this overload is found for VolumeScene.
void PrintTo(const VolumeScene& scene, std::ostream* out) { *out << scene.name; }

class LightVolumeSceneTest : public LightVolumeSequenceTest, public ::testing::WithParamInterface<VolumeScene> {};

TEST_P(LightVolumeSceneTest, LightsTheTexelsOfTheTwoDrawMarking) {
  const VolumeScene& scene = GetParam();
  ASSERT_NE(Start(), nullptr);
  // The default eye is made inactive first, so the scene's own camera becomes active.
  mScene->SetActiveCamera(nullptr);
  mCamera = MakeCamera(scene.eye, scene.target, scene.farPlane, "SceneEye");
  MakeFloor();
  MakeBox("Crate", {0.5f, 0.6f, 0.5f}, {0.6f, 0.6f, 0.6f});
  MakeBox("Pillar", {-2, 1.5f, -1}, {0.5f, 1.5f, 0.5f});
  int index = 0;
  for (const auto& [position, members] : scene.lights) MakeLight("Light" + std::to_string(index++), position, members);
  Frame();
  const std::vector<OC::Light*> lights = DrawnLights();
  ASSERT_EQ(lights.size(), scene.lights.size()) << "every light in view";
  const auto cut = [this](OC::Light* light) {
    if (light->mLightType != OC::Light::kPointLight) return light->mNearPlaneCrossed;
    const Frustum::Plane& near = mCamera->mFrustum.mPlanes[Frustum::kNear];
    const mrl::Vector3f centre = light->GetWorldPosition();
    return std::fabs(near.x * centre.x + near.y * centre.y + near.z * centre.z + near.w) < light->mSphereRadius;
  };
  EXPECT_EQ(std::any_of(lights.begin(), lights.end(), cut), scene.nearPlaneCut);
  const auto holdsEye = [this](OC::Light* light) {
    return light->mLightType == OC::Light::kPointLight &&
           (mCamera->GetPosition() - light->GetWorldPosition()).Length() < light->mSphereRadius;
  };
  EXPECT_EQ(std::any_of(lights.begin(), lights.end(), holdsEye), scene.eyeInside);

  const std::vector<float> actual = ReadLightBuffer();
  // More than 19200 / 50 = 384 texels must be lit, so the comparison below is not between two
  // empty buffers.
  EXPECT_GT(LitTexels(actual), static_cast<size_t>(kWidth * kHeight / 50)) << "the lights reach the scene";
  // The frame's buffer is read before the reference is built, because building the reference
  // redraws the pass one light at a time.
  const std::vector<float> expected = ReferenceLightBuffer();
  size_t differing = 0;
  const std::string first = FirstDifference(actual, expected, differing);
  EXPECT_EQ(differing, 0u) << first;
}

std::string PointAt(float radius) { return Type(1) + Float("mSphereRadius", radius) + Colour(1, 0.5f, 0.25f); }
// The inner angle is always 5 degrees less than the outer one.
std::string SpotAt(float outer, float farPlane, bool shadow) {
  return Float("mOuterAngle", outer) + Float("mInnerAngle", outer - 5) + Float("mFarPlane", farPlane) +
         Flag("mCastShadow", shadow) + Colour(0.25f, 0.5f, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, LightVolumeSceneTest,
    ::testing::Values(
        VolumeScene{"EyeOutsideEveryVolume", {0, 10, 10}, {0, 0, 0.001f}, 50,
                    {{{0, 1, 0}, PointAt(3)}, {{-3, 1, -2}, PointAt(2)}}, false, false},
        VolumeScene{"NearPlaneCutsAVolume", {0, 1, 6}, {0, 0.5f, 0}, 50, {{{0, 0.8f, 3.6f}, PointAt(2)}}, true,
                    false},
        VolumeScene{"EyeInsideAVolume", {0, 1, 6}, {0, 0.5f, 0}, 50, {{{0, 1, 5}, PointAt(3)}}, true, true},
        VolumeScene{"OverlappingVolumes", {0, 10, 10}, {0, 0, 0.001f}, 50,
                    {{{0, 1, 0}, PointAt(2.5f)}, {{1, 1, 0.5f}, PointAt(2.5f)}, {{0.5f, 5, 0}, SpotAt(35, 10, true)}},
                    false, false},
        VolumeScene{"SpotLightsWithAndWithoutShadow", {0, 10, 10}, {0, 0, 0.001f}, 50,
                    {{{0, 6, 0}, SpotAt(40, 10, true)}, {{-3, 4, 2}, SpotAt(25, 8, false)}}, false, false},
        VolumeScene{"EyeInsideASpotCone", {0, 1, 6}, {0, 0.5f, 0}, 50, {{{0, 6, 6}, SpotAt(40, 10, false)}}, true,
                    false},
        VolumeScene{"VolumePastTheNearAndFarPlanes", {0, 1, 6}, {0, 0.5f, 0}, 7,
                    {{{0, 1, 4}, PointAt(12)}, {{0, 0.8f, 3.6f}, PointAt(2)}}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The marking alone, which the NPC lights' shadow pass shares: one batch of
// every kind of volume, inside and outside, leaves each light's bit where
// the reference's two draws leave it.
TEST_F(LightVolumeSequenceTest, MarkingLeavesTheBitsOfTheTwoDrawMarking) {
  ASSERT_NE(Start(), nullptr);
  mScene->SetActiveCamera(nullptr);
  mCamera = MakeCamera({0, 1, 6}, {0, 0.5f, 0}, 50, "LowEye");
  MakeFloor();
  MakeBox("Crate", {0.5f, 0.6f, 0.5f}, {0.6f, 0.6f, 0.6f});
  // Six volumes in one batch, so the reference below gives light i the bit 1 << i, from bit 0 to
  // bit 5.
  std::vector<OC::Light*> lights{
      MakeLight("Outside", {-1, 1, 0}, PointAt(2)),
      MakeLight("CutByTheNearPlane", {0, 0.8f, 3.6f}, PointAt(2)),
      MakeLight("AroundTheEye", {0.5f, 1, 5.5f}, PointAt(1.5f)),
      MakeLight("Spot", {1, 4, 0}, SpotAt(30, 8, false)),
      MakeLight("Npc", {-1, 3, 1}, Type(4) + Float("mOuterAngle", 50) + Float("mFarPlane", 6)),
      MakeLight("NpcAroundTheEye", {0, 3, 6}, Type(4) + Float("mOuterAngle", 60) + Float("mFarPlane", 8)),
  };
  Frame();
  // The light cut by the near plane and the NPC light around the eye must be marked as crossed;
  // the spot light must not.
  EXPECT_TRUE(lights[1]->mNearPlaneCrossed);
  EXPECT_TRUE(lights[5]->mNearPlaneCrossed);
  EXPECT_FALSE(lights[3]->mNearPlaneCrossed);

  const auto readStencil = [] {
    // The stencil of the bound read frame buffer, one byte a pixel; packing alignment 1 keeps the
    // 160-byte rows tight.
    std::vector<mrl::Uint8> stencil(static_cast<size_t>(kWidth) * kHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    return stencil;
  };
  FrameBuffer* lightFrameBuffer = mManager->GetFrameBuffer("LightBuffer_FBO");
  // Binding the light frame buffer points both the marking and the stencil read-backs at the light
  // buffer's stencil.
  lightFrameBuffer->Bind();
  const std::vector<float> lit = ReadLightBuffer();
  glEnable(GL_STENCIL_TEST);
  const auto count = static_cast<mrl::Uint32>(lights.size());
  // Marking only: the stencil is read right after, before anything is lit.
  mPass->MarkLightVolumes(lights.data(), count, mCamera->GetViewProjectionMatrix(), *lightFrameBuffer);
  const std::vector<mrl::Uint8> marked = readStencil();
  // The marking leaves the light buffer as the frame lit it, and the light
  // buffer drawn to again.
  EXPECT_EQ(ReadLightBuffer(), lit);
  EXPECT_GT(LitTexels(lit), 0u);
  // The marking must leave drawing aimed at attachment 0, the light buffer.
  EXPECT_EQ(test::Integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
  glStencilMask(0xFF);
  glClear(GL_STENCIL_BUFFER_BIT);
  // Each reference call limits writes to its own bit, so the six marks do not disturb one another.
  for (mrl::Uint32 i = 0; i < count; ++i) MarkReference(*lights[i], 1u << i);
  const std::vector<mrl::Uint8> expected = readStencil();
  glStencilMask(0xFF);
  glDisable(GL_STENCIL_TEST);

  for (mrl::Uint32 i = 0; i < count; ++i) {
    SCOPED_TRACE("light " + std::to_string(i));
    size_t setBits = 0;
    size_t differing = 0;
    for (size_t texel = 0; texel < marked.size(); ++texel) {
      // The XOR keeps only bits where the pass and the reference disagree. Each light must have
      // more than 20 texels marked and no disagreement.
      setBits += (expected[texel] >> i) & 1u;
      differing += ((marked[texel] ^ expected[texel]) >> i) & 1u;
    }
    EXPECT_GT(setBits, 20u) << "the volume holds some of the scene";
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
}  // namespace tvk::test
