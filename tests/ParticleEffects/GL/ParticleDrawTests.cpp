// Particles and the screen flash in the whole deferred frame with the sample
// game's shaders, read back from the window: a floor under white ambient
// light seen from above, particles over and under it, both blends, a
// texture; the manager's GL state, program and uniforms; the flash's
// intensity; broken shaders.
#include <fstream>

#include "../../Graphics/Deferred/DeferredFixture.h"
#include "../../Graphics/StateCallCounter.h"
#include "Core/GlobalLighting.h"
#include "Graphics/ScreenFlash.h"
#include "Graphics/ShaderProgram.h"
#include "ObjectComponents/ParticleEffect.h"
#include "ParticleEffects/Emitter.h"
#include "ParticleEffects/ParticleEffectsManager.h"

namespace tvk::test {
namespace {

// Fixture for the deferred-frame particle tests: SetUp lights the scene by white ambient light
// alone and fetches the particle effects manager from the services, and TearDown shuts that
// manager down before the base fixture's own teardown runs.
class ParticleDrawTest : public DeferredFixture {
 protected:
  // 0.2 × 255 = 51 is the red, green and blue read back from the floor wherever nothing covers it.
  // Tests compare against it within ±2 or ±3.
  static constexpr int kFloorGrey = 51;  // tint 0.2 under white ambient light

  void SetUp() override {
    DeferredFixture::SetUp();
    LightByWhiteAmbientAlone();
    mParticles = mrl::Services::Get<ParticleEffectsManager>();
    // A fatal failure in SetUp skips the test body, so the tests use mParticles without checking
    // it again.
    ASSERT_NE(mParticles, nullptr);
  }
  void TearDown() override {
    mParticles->Shutdown();
    DeferredFixture::TearDown();
  }

  // The passes and the particle program; a floor and the camera. The
  // distance fade is off unless a test wants it, so colours are exact.
  void StartScene() {
    mManager->Initialise();
    mParticles->Initialise();
    // A test that checks the fade sets kDefaultAttenuation back itself, as the uniform test does.
    mParticles->mAttenuation = 0.0f;
    ASSERT_NE(MakeSceneCamera(), nullptr);
    // The floor lies in the plane y = 0 at the origin. Its 0.2 tint gives kFloorGrey, and anything
    // below y = 0 is behind it when seen from above.
    ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(0.2f, 0.2f, 0.2f)), nullptr);
  }

  // One motionless particle of the colour, size and blend at the point.
  OC::ParticleEffect* MakeParticle(const std::string& name, float x, float y, float z, const mrl::Colour& colour,
                                   mrl::Uint32 blend, float size = 3.0f, const std::string& extra = "") {
    // Builds the XML of one Colour member from the four channels. std::to_string writes six
    // decimals, so 0.5 becomes "0.500000".
    const auto colourOf = [&colour](const char* member) {
      return std::string("<Colour name=\"") + member + "\"><Float32 name=\"R\">" + std::to_string(colour.r) +
             "</Float32><Float32 name=\"G\">" + std::to_string(colour.g) + "</Float32><Float32 name=\"B\">" +
             std::to_string(colour.b) + "</Float32><Float32 name=\"A\">" + std::to_string(colour.a) +
             "</Float32></Colour>";
    };
    // A maximum and an initial count of 1 with an emission rate of 0 give exactly one particle.
    // Zero speeds keep it at the transform's position. A lifespan of 100 at both ends outlives any
    // test here, since each ParticleFrame advances only 1/60 s.
    std::string members = "<Uint32 name=\"Blend\">" + std::to_string(blend) + "</Uint32>" +
                          "<Uint32 name=\"MaxParticles\">1</Uint32><Uint32 name=\"InitialParticles\">1</Uint32>"
                          "<Float32 name=\"InitEmissionRate\">0</Float32>"
                          "<Float32 name=\"Speed_S\">0</Float32><Float32 name=\"Speed_E\">0</Float32>"
                          "<Float32 name=\"LifeSpan_S\">100</Float32><Float32 name=\"LifeSpan_E\">100</Float32>";
    // Start and end colours are all the same, so the particle keeps one colour over its life. The
    // four sizes below are equal for the same reason.
    for (const char* member : {"InitColor_S", "InitColor_E", "FinalColor_S", "FinalColor_E"})
      members += colourOf(member);
    for (const char* member : {"InitSize_S", "InitSize_E", "FinalSize_S", "FinalSize_E"})
      members += "<Float32 name=\"" + std::string(member) + "\">" + std::to_string(size) + "</Float32>";
    // Extra members, such as Lighted or TextureName, go in before Running.
    members += extra + "<Boolean name=\"Running\">true</Boolean>";
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, y, z) +
                       "</Component><Component type=\"ParticleEffect\"><Emitter name=\"dot\">" + members +
                       "</Emitter></Component></Object>");
    // Null when the object could not be made, which is why callers assert on the result.
    return object ? object->GetComponents().Get<OC::ParticleEffect>() : nullptr;
  }

  // The particle update of the frame, then the frame.
  void ParticleFrame() {
    // The particle update comes first, so the frame draws the particles as this 1/60 s step left
    // them.
    mParticles->Update(mrl::GameTime(0.0, 1.0 / 60.0));
    Frame();
  }

  // Returns the name of the object attached at the attachment point of frameBuffer. It then binds
  // FrameBuffer::sCurrent again, so the binding the fixture expects is left as it was.
  static GLuint Attached(GLuint frameBuffer, GLenum attachment) {
    GLint name = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, FrameBuffer::sCurrent);
    return static_cast<GLuint>(name);
  }

  // Fetched from the services in SetUp; the fixture does not create it.
  ParticleEffectsManager* mParticles = nullptr;
};

TEST_F(ParticleDrawTest, AWhiteParticleShowsWhereItIsProjectedAndTheFloorElsewhere) {
  StartScene();
  ASSERT_NE(MakeParticle("White", 0.0f, 1.0f, 0.0f, mrl::Colour::WHITE, Emitter::kAlpha), nullptr);
  LogCapture log;
  ParticleFrame();
  // Neither log message appears when the pass and program are set up correctly.
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  EXPECT_TRUE(log.Matching("not defined").empty());
  // A white particle of alpha 1 covers the floor completely, so the pixel is exactly white.
  EXPECT_EQ(PixelOf(0.0f, 1.0f, 0.0f), (Rgba{255, 255, 255, 255}));
  // This floor point lies away from the particle, so it keeps the floor's grey.
  const Rgba floor = PixelOf(2.0f, 0.0f, 2.0f);
  EXPECT_NEAR(floor.r, kFloorGrey, 2) << floor;
}

// A red point light on the floor and a dim white ambient: a lit white
// particle above the lit floor takes the light behind it plus the ambient,
// an unlit one keeps its colour.
TEST_F(ParticleDrawTest, ALitParticleTakesTheLightBehindItAndTheAmbient) {
  StartScene();
  GlobalLighting::Current().AmbientIntensity = 0.2f;
  // This light sits at (-1.5, 1, 0) with a sphere radius of 2.5. LitNearTheLight is 0.5 away from
  // it, while LitInTheDark is √(3.5² + 0.5²) ≈ 3.54 away, outside the radius.
  ASSERT_NE(Make("Red", "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", -1.5f, 1.0f, 0.0f) +
                            "</Component><Component type=\"Light\"><LightType name=\"Type\">1</LightType>"
                            "<Float32 name=\"mSphereRadius\">2.5</Float32><Float32 name=\"Intensity\">1</Float32>"
                            "<Colour name=\"Diffuse\"><Float32 name=\"R\">1</Float32><Float32 name=\"G\">0</Float32>"
                            "<Float32 name=\"B\">0</Float32><Float32 name=\"A\">1</Float32></Colour>"
                            "</Component></Object>"),
            nullptr);
  const std::string lit = "<Boolean name=\"Lighted\">true</Boolean>";
  ASSERT_NE(MakeParticle("LitNearTheLight", -1.5f, 0.5f, 0.0f, mrl::Colour::WHITE, Emitter::kAlpha, 1.0f, lit),
            nullptr);
  ASSERT_NE(MakeParticle("LitInTheDark", 2.0f, 0.5f, 0.0f, mrl::Colour::WHITE, Emitter::kAlpha, 1.0f, lit), nullptr);
  ASSERT_NE(MakeParticle("Unlit", 0.0f, 0.5f, 2.0f, mrl::Colour::WHITE, Emitter::kAlpha, 1.0f), nullptr);
  ParticleFrame();
  ParticleFrame();
  const Rgba nearTheLight = PixelOf(-1.5f, 0.5f, 0.0f);
  // Only the red light adds on top of the ambient, so red must clearly exceed green.
  EXPECT_GT(nearTheLight.r, 2 * nearTheLight.g) << nearTheLight;
  // Green comes from the ambient alone: 0.2 × 255 ≈ 51, allowed ±8.
  EXPECT_NEAR(nearTheLight.g, 51, 8) << "white × the ambient of 0.2";
  const Rgba inTheDark = PixelOf(2.0f, 0.5f, 0.0f);
  // Outside the light's radius only the ambient is left, so red and green are both about 51.
  EXPECT_NEAR(inTheDark.r, 51, 3) << inTheDark;
  EXPECT_NEAR(inTheDark.g, 51, 3) << inTheDark;
  // An unlit particle ignores both the light and the ambient of 0.2 and stays pure white.
  EXPECT_EQ(PixelOf(0.0f, 0.5f, 2.0f), (Rgba{255, 255, 255, 255}));
}

TEST_F(ParticleDrawTest, AdditiveParticlesBrightenAlphaParticlesBlendAndTheFloorHidesWhatIsBelowIt) {
  StartScene();
  ASSERT_NE(MakeParticle("Additive", -1.5f, 0.5f, 0.0f, mrl::Colour(0.5f, 0.25f, 0.0f, 1.0f), Emitter::kAdditive),
            nullptr);
  ASSERT_NE(MakeParticle("Half", 1.5f, 0.5f, 0.0f, mrl::Colour(1.0f, 1.0f, 1.0f, 0.5f), Emitter::kAlpha), nullptr);
  ASSERT_NE(MakeParticle("Below", 0.0f, -1.0f, 1.5f, mrl::Colour::WHITE, Emitter::kAlpha), nullptr);
  ParticleFrame();

  const Rgba additive = PixelOf(-1.5f, 0.5f, 0.0f);
  // Additive blending adds the particle to the floor. 0.5 × 255 ≈ 128 gives 51 + 128 = 179 in red,
  // 0.25 × 255 ≈ 64 gives 115 in green, and blue stays 51.
  EXPECT_NEAR(additive.r, kFloorGrey + 128, 3) << additive;
  EXPECT_NEAR(additive.g, kFloorGrey + 64, 3) << additive;
  EXPECT_NEAR(additive.b, kFloorGrey, 3) << additive;

  const Rgba half = PixelOf(1.5f, 0.5f, 0.0f);
  // Alpha 0.5 mixes white with the floor half and half: (51 + 255) / 2 = 153.
  EXPECT_NEAR(half.r, (kFloorGrey + 255) / 2, 3) << half;

  // This particle is at y = -1, under the floor, so the depth test against the G-buffer depth
  // keeps it from covering the floor.
  const Rgba hidden = PixelOf(0.0f, -1.0f, 1.5f);
  EXPECT_NEAR(hidden.r, kFloorGrey, 2) << "the G-buffer's depth hides it " << hidden;
}

TEST_F(ParticleDrawTest, ATexturedParticleShowsItsTextureTimesItsColour) {
  StartScene();
  OC::ParticleEffect* effect = MakeParticle("Textured", 0.0f, 1.0f, 0.0f, mrl::Colour::WHITE, Emitter::kAlpha, 3.0f,
                                            "<String name=\"TextureName\">glow.tga</String>");
  ASSERT_NE(effect, nullptr);
  // The texture is loaded when the effect is made, before any frame.
  ASSERT_NE(effect->GetEmitter("dot")->GetTexture(), nullptr);
  ParticleFrame();
  const Rgba pixel = PixelOf(0.0f, 1.0f, 0.0f);
  // With a white particle colour the pixel equals the texture's own colour there, expected about
  // (255, 128, 0).
  EXPECT_NEAR(pixel.r, 255, 2) << pixel;
  EXPECT_NEAR(pixel.g, 128, 3) << pixel;
  EXPECT_NEAR(pixel.b, 0, 2) << pixel;
}

TEST_F(ParticleDrawTest, WithoutEffectsThePassStillAttachesTheSceneTextureAndTheGBufferDepth) {
  StartScene();
  // With these passes off, the particle pass runs without the rest of the frame, and no effect
  // exists.
  for (const char* pass : {"GBufferPassStatic", "GBufferPassDynamic", "LightPass", "DynamicObjPass", "CompositePass",
                           "GlowPass", "FinalPass", "HeatHazePass", "GhostObjectPass"})
    mManager->GetRenderPass(pass)->mEnabled = false;
  const FrameBuffer* target = mManager->GetFrameBuffer("ScreenSize_Ubyte_FBO");
  const FrameBuffer* gBuffer = mManager->GetFrameBuffer("GBuffer_FBO");
  ASSERT_TRUE(target && gBuffer);
  ParticleFrame();
  EXPECT_EQ(Attached(target->mName, GL_COLOR_ATTACHMENT0), mManager->GetTexture("SceneTexture")->mName);
  // A G-buffer with stencil shares one depth-stencil buffer, so it is looked up at the combined
  // attachment point. A plain depth buffer is looked up at the depth attachment.
  const GLenum depth = gBuffer->mHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  EXPECT_EQ(Attached(target->mName, depth), gBuffer->mDepthBuffer);
}

TEST_F(ParticleDrawTest, TheManagerDrawsNothingWithoutEffectsOrCameraAndSendsItsUniforms) {
  StartScene();
  GraphicsManager& graphics = *mrl::Services::Get<GraphicsManager>();
  // The graphics manager's state calls go through the counting set, so sStateCalls shows whether
  // Draw touched any GL state before returning.
  graphics.mStateCalls = CountingStateCalls();
  // Program 0 is bound so that any glUseProgram made by Draw shows up in GL_CURRENT_PROGRAM.
  glUseProgram(0);
  sStateCalls = 0;
  mParticles->Draw();
  EXPECT_EQ(sStateCalls, 0) << "no effect";
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);

  ASSERT_NE(MakeParticle("Dot", 0.0f, 1.0f, 0.0f, mrl::Colour::WHITE, Emitter::kAlpha), nullptr);
  OC::Type_Camera* camera = mScene->GetActiveCamera();
  // With an effect but no active camera, Draw must still do nothing.
  mScene->SetActiveCamera(nullptr);
  sStateCalls = 0;
  mParticles->Draw();
  EXPECT_EQ(sStateCalls, 0) << "no camera";
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);

  mScene->SetActiveCamera(camera);
  // The default attenuation is set back so its uniform can be checked; the expectation below
  // requires it to be 0.3.
  mParticles->mAttenuation = ParticleEffectsManager::kDefaultAttenuation;
  // The real state calls are restored for the draw that does work.
  graphics.mStateCalls = GraphicsManager::sGLStateCalls;
  mParticles->Draw();
  const ShaderProgram* program = mParticles->GetProgram();
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), static_cast<GLint>(program->mProgram)) << "the program stays in use";
  float value = 0.0f;
  glGetUniformfv(program->mProgram, glGetUniformLocation(program->mProgram, "uAtten"), &value);
  EXPECT_FLOAT_EQ(value, 0.3f);
  glGetUniformfv(program->mProgram, glGetUniformLocation(program->mProgram, "uHeight"), &value);
  // uHeight receives the fixture's kSize as a float.
  EXPECT_FLOAT_EQ(value, static_cast<float>(kSize));
  // After drawing, the matrix mode is back to GL_MODELVIEW, and point sprites and program point
  // size are switched off again.
  EXPECT_EQ(Integer(GL_MATRIX_MODE), static_cast<GLint>(GL_MODELVIEW));
  EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));
  // Leaves no program bound for the teardown.
  glUseProgram(0);
}

TEST_F(ParticleDrawTest, AShaderReloadFetchesTheProgramAgainKeepingTheLocationsItKnows) {
  StartScene();
  ShaderProgram* program = mParticles->GetProgram();
  ASSERT_NE(program, nullptr);
  GLint size = -1;
  // The particle program knows the aSize attribute location, and it is a valid (non-negative) one.
  ASSERT_TRUE(program->FindLocation("aSize", size));
  EXPECT_GE(size, 0);
  // Locations are keyed by the hash value of the name.
  const mrl::Uint32 atten = mrl::Hash("uAtten").GetValue();
  const mrl::Uint32 tex = mrl::Hash("uTex").GetValue();
  // Removing uAtten and overwriting uTex with 42 makes it possible to tell a location queried
  // again apart from one that was kept.
  program->mLocations.Erase(program->mLocations.Find(atten));
  program->mLocations.Find(tex)->second = 42;

  mrl::Services::Get<GraphicsManager>()->OnReloadShaders.Fire();
  EXPECT_EQ(mParticles->GetProgram(), program) << "the cached program";
  EXPECT_NE(program->mLocations.Find(atten), program->mLocations.end()) << "a missing location is added";
  EXPECT_EQ(program->mLocations.Find(tex)->second, 42) << "a known one stays";
}

TEST_F(ParticleDrawTest, TheFlashWhitensByItsIntensityAndAValueSetWhileDisabledAppliesOnceEnabled) {
  StartScene();
  // Binding the services gives the scripts the _renderpasses object used below.
  mScripts->BindServices();
  ScreenFlash* flash = mManager->GetScreenFlash();
  ASSERT_NE(flash, nullptr);
  ASSERT_FALSE(flash->mEnabled);
  ParticleFrame();
  // The floor pixel with no flash, used as the reference for every case below.
  const Rgba floor = ScreenPixel(32, 32);

  ASSERT_TRUE(RunScript("_renderpasses.getscreenflash().intensity = 0.5;"));
  ParticleFrame();
  // While the pass is disabled, the intensity the script set changes nothing on screen.
  EXPECT_EQ(ScreenPixel(32, 32), floor) << "disabled";

  // An intensity below 0 here keeps the one the script set while disabled.
  struct Case {
    float intensity;
    int expected;
  };
  // Red is floor.r + (255 − floor.r) × intensity. For a floor of 51 and intensity 0.5, that is 51
  // + 204 / 2 = 153; intensity 1 gives 255 and intensity 0 gives the floor.
  for (const Case& item : {Case{-1.0f, floor.r + (255 - floor.r) / 2}, Case{1.0f, 255}, Case{0.0f, floor.r},
                           Case{0.5f, floor.r + (255 - floor.r) / 2}}) {
    // A negative case leaves mIntensity alone, so the first round shows the 0.5 set by script
    // while the pass was disabled.
    if (item.intensity >= 0.0f) flash->mIntensity = item.intensity;
    // The pass enabled by name through the script is the same object as GetScreenFlash returns,
    // since mIntensity set on that object drives the colour.
    ASSERT_TRUE(RunScript("_renderpasses.getrenderpass(\"ScreenFlash\").enabled = true;"));
    ParticleFrame();
    EXPECT_NEAR(ScreenPixel(32, 32).r, item.expected, 2) << "intensity " << flash->mIntensity;
  }
}

TEST_F(ParticleDrawTest, PassesWhoseProgramsDoNotLinkSayItOnceAndDrawNothing) {
  const std::string broken = (mFolder / "broken.glsl").string();
  // A fragment shader that cannot compile, used for both the particle and the flash programs.
  std::ofstream(broken) << "#version 330 compatibility\nvoid main() { this does not compile }\n";
  // The resources are replaced and registered before StartScene, so both passes load the broken
  // programs when they are initialised.
  mrl::FileSystem::Instance().ClearResources();
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SHD_FRAG_ParticleEffect"), broken);
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SHD_FRAG_Screenflash"), broken);
  RegisterResources();
  StartScene();
  ASSERT_NE(MakeParticle("Dot", 0.0f, 1.0f, 0.0f, mrl::Colour::WHITE, Emitter::kAlpha), nullptr);
  // Enabled, so the flash pass also tries to draw.
  mManager->GetScreenFlash()->mEnabled = true;
  LogCapture log;
  ParticleFrame();
  // A second frame shows that each message is logged once, not once per frame.
  ParticleFrame();
  EXPECT_EQ(log.Matching("ParticlePass draws nothing: program \"particleShader\"").size(), 1u);
  EXPECT_EQ(log.Matching("ScreenFlash draws nothing: program \"ScreenFlash\"").size(), 1u);
  // The floor is still drawn and nothing covers it.
  EXPECT_NEAR(PixelOf(0.0f, 1.0f, 0.0f).r, kFloorGrey, 2) << "the frame goes on without them";
}

}  // namespace
}  // namespace tvk::test
