// The render-pass manager: its pass table, the named targets and their
// sizes across a resize, the registries, the frame's draw, and shutdown.
#include <string>
#include <vector>

#include "Core/LevelManager.h"
#include "Graphics/BulletTimePass.h"
#include "Graphics/FogLayer.h"
#include "Graphics/GammaControl.h"
#include "Graphics/ScreenFlash.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "PassTestFixture.h"

namespace tvk::test {
namespace {

using RenderPassManagerTest = PassTestFixture;

// One expected pass: the name GetRenderPass finds it by, its draw order and whether it starts
// enabled.
struct PassRow {
  const char* name;
  mrl::Int32 drawOrder;
  bool enabled;
};

// The seventeen passes Initialise is expected to make, listed by rising draw order; BulletTimePass
// and ScreenFlash are the only two that start disabled.
const std::vector<PassRow> kPassTable = {
    {"GBufferPassStatic", 0, true},  {"Lava", 2, true},           {"GhostObjectPass", 5, true},
    {"GBufferPassDynamic", 10, true}, {"LightPass", 20, true},     {"DynamicObjPass", 22, true},
    {"CompositePass", 30, true},     {"ProjTexturePass", 40, true}, {"TranslucentPass", 50, true},
    {"FogLayer", 51, true},          {"GlowPass", 60, true},       {"ParticlePass", 70, true},
    {"FinalPass", 100, true},        {"BulletTimePass", 101, false}, {"HeatHazePass", 110, true},
    {"GammaControlPass", 120, true}, {"ScreenFlash", 300, false},
};

TEST_F(RenderPassManagerTest, CreatesTheSeventeenPassesFoundByPassName) {
  mManager->Initialise();
  // The Lava pointer is kept so the second Initialise can be shown to keep the very same pass
  // object rather than make a new one.
  const RenderPass* lava = mManager->GetRenderPass("Lava");
  {
    // LogCapture collects what is logged in its scope; a repeated Initialise must log nothing at
    // all, so no pass is offered a second time and refused by name.
    LogCapture log;
    mManager->Initialise();  // a second call makes nothing twice
    EXPECT_TRUE(log.Messages().empty());
  }
  EXPECT_EQ(mManager->GetRenderPass("Lava"), lava);
  for (const PassRow& row : kPassTable) {
    SCOPED_TRACE(row.name);
    const RenderPass* pass = mManager->GetRenderPass(row.name);
    // A missing pass ends the test here, since every check below would read through a null
    // pointer.
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(pass->GetName(), row.name);
    EXPECT_EQ(pass->GetDrawOrder(), row.drawOrder);
    EXPECT_EQ(pass->mEnabled, row.enabled);
  }
  // The gamma pass goes by its pass name, not its class name.
  EXPECT_EQ(mManager->GetRenderPass("GammaControl"), nullptr);
  // The pass found under "GammaControlPass" is a GammaControl object, so the name lookup and the
  // class are checked together.
  EXPECT_NE(dynamic_cast<GammaControl*>(mManager->GetRenderPass("GammaControlPass")), nullptr);
  EXPECT_EQ(mManager->GetRenderPass("NoSuchPass"), nullptr);
  // The typed getters return the same objects that lookup by name finds, not instances of their
  // own.
  EXPECT_EQ(mManager->GetFogLayer(), mManager->GetRenderPass("FogLayer"));
  EXPECT_EQ(mManager->GetBulletTimePass(), mManager->GetRenderPass("BulletTimePass"));
  EXPECT_EQ(mManager->GetScreenFlash(), mManager->GetRenderPass("ScreenFlash"));
  // ScreenFlash starts at intensity 1 even though the pass itself starts disabled.
  EXPECT_FLOAT_EQ(mManager->GetScreenFlash()->mIntensity, 1.0f);

  // Shutdown empties the named texture and framebuffer registries as well as the pass table, as
  // the last two checks show.
  mManager->Shutdown();
  for (const PassRow& row : kPassTable) EXPECT_EQ(mManager->GetRenderPass(row.name), nullptr) << row.name;
  EXPECT_EQ(mManager->GetFogLayer(), nullptr);
  EXPECT_EQ(mManager->GetBulletTimePass(), nullptr);
  EXPECT_EQ(mManager->GetScreenFlash(), nullptr);
  EXPECT_EQ(mManager->GetTexture("SceneTexture"), nullptr);
  EXPECT_EQ(mManager->GetFrameBuffer("GBuffer_FBO"), nullptr);
}

// One expected named texture: whether it is half the window's size, its internal format and its
// minifying filter.
struct TextureRow {
  const char* name;
  bool halfSize;
  GLint internalFormat;
  GLint filter;
};

// The G-buffer, light and scene textures are full size and nearest-filtered; the two blur textures
// are half size and linear.
const std::vector<TextureRow> kTextureTable = {
    {"NormalDepthBuffer", false, GL_RGBA16F, GL_NEAREST}, {"DiffuseSpecBuffer", false, GL_RGBA8, GL_NEAREST},
    {"GlowBuffer", false, GL_RGBA8, GL_NEAREST},          {"GhostObjectTexture", false, GL_RGBA8, GL_NEAREST},
    {"LightBuffer", false, GL_RGBA16F, GL_NEAREST},       {"SceneTexture", false, GL_RGBA8, GL_NEAREST},
    {"HBlurTexture", true, GL_RGBA8, GL_LINEAR},          {"VBlurTexture", true, GL_RGBA8, GL_LINEAR},
};

// Any width other than 0 or 1 is a fixed square size in pixels, used for the height too (see the
// height worked out in ExpectTargetsFor).
struct FrameBufferRow {
  const char* name;
  mrl::Uint32 width;  // 0: the window's, 1: half the window's
  size_t attachments;
  GLenum ownDepth;  // GL_NONE when it has no renderbuffer of its own
};

// GBuffer_FBO alone has three attachments and its own depth-stencil renderbuffer; the two shadow
// targets are fixed squares of 1024 and 256 with a 24-bit depth renderbuffer.
const std::vector<FrameBufferRow> kFrameBufferTable = {
    {"GBuffer_FBO", 0, 3, GL_DEPTH24_STENCIL8},       {"ScreenSize_Ubyte_FBO", 0, 1, GL_NONE},
    {"LightBuffer_FBO", 0, 1, GL_NONE},                {"Spotlight_FBO", 1024, 1, GL_DEPTH_COMPONENT24},
    {"NPClight_FBO", 256, 1, GL_DEPTH_COMPONENT24},    {"GlowFBO", 1, 1, GL_NONE},
};

// Reads a renderbuffer's internal format by binding it, querying it and binding 0 again, so no
// renderbuffer stays bound after the query.
GLint RenderbufferFormat(GLuint renderbuffer) {
  GLint format = 0;
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return format;
}

// Returns the GL name of the object attached at one attachment point of a framebuffer.
GLint AttachedRenderbuffer(GLuint frameBuffer, GLenum attachment) {
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
  GLint name = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  // Rebinding FrameBuffer::sCurrent rather than 0 keeps GL's binding in agreement with the binding
  // FrameBuffer records as current.
  glBindFramebuffer(GL_FRAMEBUFFER, FrameBuffer::sCurrent);
  return name;
}

// Every named target at the sizes of a window of width x height.
void ExpectTargetsFor(const RenderPassManager& manager, mrl::Uint32 width, mrl::Uint32 height) {
  for (const TextureRow& row : kTextureTable) {
    SCOPED_TRACE(row.name);
    const Texture* texture = manager.GetTexture(row.name);
    ASSERT_NE(texture, nullptr);
    // Half size is a right shift, so odd sizes round down: a window of 801 x 601 gives 400 x 300.
    const GLint expectedWidth = static_cast<GLint>(row.halfSize ? width >> 1 : width);
    const GLint expectedHeight = static_cast<GLint>(row.halfSize ? height >> 1 : height);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, texture->mName, 0, GL_TEXTURE_WIDTH), expectedWidth);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, texture->mName, 0, GL_TEXTURE_HEIGHT), expectedHeight);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, texture->mName, 0, GL_TEXTURE_INTERNAL_FORMAT), row.internalFormat);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, texture->mName, GL_TEXTURE_MIN_FILTER), row.filter);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, texture->mName, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  }
  for (const FrameBufferRow& row : kFrameBufferTable) {
    SCOPED_TRACE(row.name);
    const FrameBuffer* frameBuffer = manager.GetFrameBuffer(row.name);
    ASSERT_NE(frameBuffer, nullptr);
    // For example at 801 x 601, GlowFBO (1) is 400 x 300 while Spotlight_FBO (1024) stays 1024 x
    // 1024 whatever the window.
    const mrl::Uint32 expectedWidth = row.width == 0 ? width : row.width == 1 ? width >> 1 : row.width;
    const mrl::Uint32 expectedHeight = row.width == 0 ? height : row.width == 1 ? height >> 1 : row.width;
    EXPECT_EQ(frameBuffer->mWidth, expectedWidth);
    EXPECT_EQ(frameBuffer->mHeight, expectedHeight);
    EXPECT_EQ(frameBuffer->mAttachments.size(), row.attachments);
    // GL_NONE means no renderbuffer of its own, which the framebuffer shows as an mDepthBuffer of
    // 0.
    if (row.ownDepth == GL_NONE) {
      EXPECT_EQ(frameBuffer->mDepthBuffer, 0u);
    } else {
      ASSERT_NE(frameBuffer->mDepthBuffer, 0u);
      EXPECT_EQ(RenderbufferFormat(frameBuffer->mDepthBuffer), static_cast<GLint>(row.ownDepth));
    }
  }
  // The light volumes are tested against the G-buffer's depth and stencil.
  const FrameBuffer* gBuffer = manager.GetFrameBuffer("GBuffer_FBO");
  // LightBuffer_FBO has no renderbuffer of its own, yet its depth-stencil attachment must be the
  // G-buffer's renderbuffer, compared here by GL name.
  const FrameBuffer* light = manager.GetFrameBuffer("LightBuffer_FBO");
  ASSERT_TRUE(gBuffer && light);
  EXPECT_EQ(AttachedRenderbuffer(light->mName, GL_DEPTH_STENCIL_ATTACHMENT), static_cast<GLint>(gBuffer->mDepthBuffer));
}

TEST_F(RenderPassManagerTest, WindowTargetsFollowTheWindowAndShadowMapsKeepTheirSize) {
  mManager->Initialise();
  {
    SCOPED_TRACE("800 x 600");
    ExpectTargetsFor(*mManager, 800, 600);
  }
  // The old SceneTexture name and the Spotlight pointer are kept to show, after the resize, which
  // targets were replaced and which kept.
  const GLuint oldScene = mManager->GetTexture("SceneTexture")->mName;
  const FrameBuffer* spotlight = mManager->GetFrameBuffer("Spotlight_FBO");

  // Odd sizes exercise the round-down of the half-size targets.
  ApplyWindowSize(801, 601);
  {
    SCOPED_TRACE("801 x 601");
    ExpectTargetsFor(*mManager, 801, 601);
  }
  // Window-sized targets are made anew: the old texture name is no longer a texture once deleted.
  EXPECT_FALSE(glIsTexture(oldScene)) << "the old target is released";
  // Pointer equality shows the fixed-size framebuffer was neither rebuilt nor resized.
  EXPECT_EQ(mManager->GetFrameBuffer("Spotlight_FBO"), spotlight) << "the shadow maps are kept";
}

TEST_F(RenderPassManagerTest, WindowAndShaderEventsReachEveryPassUntilShutdown) {
  mManager->Initialise();
  // A disabled recording pass at draw order 7, which no built-in pass uses; it appends one journal
  // entry per event it receives.
  RecordingPass probe("Probe", 7, false, mJournal);
  // Added after Initialise, the probe is initialised at once, which gives the "init Probe" entry.
  mManager->AddPass(&probe);
  ApplyWindowSize(1024, 768);
  // Fired on the graphics manager; reaching the probe shows the render-pass manager forwards it to
  // its passes, disabled ones included.
  mrl::Services::Get<GraphicsManager>()->OnReloadShaders.Fire();
  EXPECT_EQ(mJournal, (std::vector<std::string>{"init Probe", "resize 1024x768 Probe", "shaders Probe"}));

  mManager->Shutdown();
  // Cleared after Shutdown so the probe's own shutdown entry does not count; only events fired
  // afterwards are checked.
  mJournal.clear();
  ApplyWindowSize(640, 480);
  mrl::Services::Get<GraphicsManager>()->OnReloadShaders.Fire();
  EXPECT_TRUE(mJournal.empty()) << "the manager has left both events";
}

TEST_F(RenderPassManagerTest, ASecondTargetOfANameIsRefusedAndTheFirstKept) {
  // Default description apart from a 4 x 4 size.
  TextureDesc desc;
  desc.mWidth = desc.mHeight = 4;
  Texture* first = mManager->CreateTexture("Scratch", desc);
  ASSERT_NE(first, nullptr);
  // A second CreateTexture of the same name returns null and leaves the first texture registered.
  EXPECT_EQ(mManager->CreateTexture("Scratch", desc), nullptr);
  EXPECT_EQ(mManager->GetTexture("Scratch"), first);
  const GLuint textureName = first->mName;
  // DestroyTexture deletes the GL texture and drops the name; a call for a name no longer known
  // does nothing.
  mManager->DestroyTexture("Scratch");
  mManager->DestroyTexture("Scratch");  // unknown now: nothing happens
  EXPECT_EQ(mManager->GetTexture("Scratch"), nullptr);
  EXPECT_FALSE(glIsTexture(textureName));

  // Two attachments and no renderbuffer of its own, going by the checks below.
  FrameBuffer* frameBuffer = mManager->CreateFrameBuffer("ScratchFBO", 4, 4, 2);
  ASSERT_NE(frameBuffer, nullptr);
  EXPECT_EQ(frameBuffer->mAttachments.size(), 2u);
  EXPECT_EQ(frameBuffer->mDepthBuffer, 0u);
  // Refused though the size differs: only the name decides.
  EXPECT_EQ(mManager->CreateFrameBuffer("ScratchFBO", 8, 8, 1), nullptr);
  EXPECT_EQ(mManager->GetFrameBuffer("ScratchFBO"), frameBuffer);
  mManager->DestroyFrameBuffer("ScratchFBO");
  mManager->DestroyFrameBuffer("Missing");
  EXPECT_EQ(mManager->GetFrameBuffer("ScratchFBO"), nullptr);
}

// The manager is not initialised here, so only the four recording passes are in its table; entries
// made while adding them are cleared in SetUp.
class RenderPassDrawTest : public PassTestFixture {
 protected:
  void SetUp() override {
    PassTestFixture::SetUp();
    for (RecordingPass& pass : mPasses) mManager->AddPass(&pass);
    mJournal.clear();
  }
  void TearDown() override {
    // The manager holds raw pointers to mPasses, so it must let go of them before the fixture and
    // its members are torn down.
    mManager->Shutdown();  // the passes are the test's; shut them down while they live
    PassTestFixture::TearDown();
  }

  // Added out of order; two disabled.
  RecordingPass mPasses[4] = {{"Last", 300, false, mJournal},
                              {"First", 0, true, mJournal},
                              {"Middle", 101, true, mJournal},
                              {"Off", 5, false, mJournal}};
};

TEST_F(RenderPassDrawTest, EnabledPassesDrawInDrawOrderAndTheBindingsAreReset) {
  // Draw needs an active camera; the next test shows nothing is drawn without one.
  ActivateCamera();
  // A framebuffer of its own is bound so the checks after Draw can show the manager resets the
  // binding to 0.
  FrameBuffer target(4, 4, 1);
  target.Bind();
  mManager->Draw(mrl::GameTime(0.0, 0.016));
  // Only enabled passes, by rising draw order: First (0) before Middle (101), though First was
  // added after Last; Off and Last are disabled.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"draw First", "draw Middle"}));
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
  // Both GL's binding and the cached FrameBuffer::sCurrent are back at 0.
  EXPECT_EQ(FrameBuffer::sCurrent, 0u);

  // A script switches a pass on; it draws from the next frame on.
  mJournal.clear();
  // Puts the manager into the script root table as _rp.
  bind::Table::Root(VM()).SetValue("_rp", mManager);
  // The change made by the script takes effect on the next Draw; Last (300) then draws after
  // Middle.
  ASSERT_TRUE(RunScript("_rp.getrenderpass(\"Last\").enabled = true;"));
  mManager->Draw(mrl::GameTime(0.0, 0.016));
  EXPECT_EQ(mJournal, (std::vector<std::string>{"draw First", "draw Middle", "draw Last"}));
  // Removed so the script root keeps no pointer to the manager after the test.
  bind::Table::Root(VM()).DeleteSlot("_rp");
}

TEST_F(RenderPassDrawTest, WithoutACameraNothingIsDrawnAndTheBindingsStay) {
  FrameBuffer target(4, 4, 1);
  target.Bind();
  // A linked program, even an empty one, can be made current, so a non-zero program is in use
  // before Draw.
  const GLuint program = glCreateProgram();
  // An empty program cannot be used; a linked one can.
  glLinkProgram(program);
  glUseProgram(program);
  // Drains the GL error queue so errors from linking or use cannot leak into later checks.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Compared against whatever program GL reports, rather than assuming the use call succeeded.
  const GLint programInUse = Integer(GL_CURRENT_PROGRAM);
  mManager->Draw(mrl::GameTime(0.0, 0.016));
  EXPECT_TRUE(mJournal.empty());
  // Without a camera Draw returns before touching any binding: the program and framebuffer stay as
  // they were.
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), programInUse);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.mName));
  EXPECT_EQ(FrameBuffer::sCurrent, target.mName);
  glUseProgram(0);
  glDeleteProgram(program);
}

TEST_F(RenderPassDrawTest, NothingIsDrawnWhileALevelBuilds) {
  auto* levels = mrl::Services::Get<LevelManager>();
  ASSERT_NE(ActivateCamera(), nullptr);
  levels->Load("nowhere");
  ASSERT_TRUE(levels->IsBuilding());
  // Drawn through the game, not the manager: the game skips the render passes while a level
  // builds.
  mGame->Draw(mrl::GameTime(0.0, 0.016));
  EXPECT_TRUE(mJournal.empty());
  // Frames are drawn until the build ends; the bound of 100 keeps the test finite if it never
  // does.
  for (int frame = 0; frame < 100 && levels->IsBuilding(); ++frame) mGame->Draw(mrl::GameTime(0.0, 0.016));
  ASSERT_FALSE(levels->IsBuilding());
  mJournal.clear();
  mGame->Draw(mrl::GameTime(0.0, 0.016));
  EXPECT_EQ(mJournal, (std::vector<std::string>{"draw First", "draw Middle"}));
  // Unloaded so no level is left for later tests.
  levels->Unload();
}

TEST_F(RenderPassDrawTest, DisabledPassesStillResizeAndReloadInDrawOrder) {
  // The journal shows 640x480, so the third and fourth arguments are the size passed on to the
  // passes.
  mManager->OnResolutionApplied(1024, 768, 640, 480, 32, 4.0f / 3.0f);
  mManager->OnReloadShaders();
  // Each event reaches every pass, disabled ones included, by rising draw order: Off (5) comes
  // between First (0) and Middle (101), and all resizes come before any reload.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"resize 640x480 First", "resize 640x480 Off",
                                                "resize 640x480 Middle", "resize 640x480 Last", "shaders First",
                                                "shaders Off", "shaders Middle", "shaders Last"}));
}

TEST_F(RenderPassDrawTest, APassWhoseOrderOrNameIsTakenIsRefused) {
  LogCapture log;
  // Order 101 is Middle's and the name "First" is taken; each is refused on its own ground.
  RecordingPass sameOrder("Other", 101, true, mJournal);
  RecordingPass sameName("First", 7, true, mJournal);
  mManager->AddPass(&sameOrder);
  mManager->AddPass(&sameName);
  // A null pass is ignored without a "not added" message: only the two real refusals log one.
  mManager->AddPass(nullptr);
  EXPECT_TRUE(mJournal.empty()) << "neither is initialised";
  EXPECT_EQ(log.Matching("not added").size(), 2u);
  EXPECT_EQ(mManager->GetRenderPass("Other"), nullptr);
  // The name still finds the pass that held it first.
  EXPECT_EQ(mManager->GetRenderPass("First"), &mPasses[1]);
}

TEST_F(RenderPassDrawTest, ShutdownShutsThePassesDownInDrawOrder) {
  mManager->Shutdown();
  EXPECT_EQ(mJournal,
            (std::vector<std::string>{"shutdown First", "shutdown Off", "shutdown Middle", "shutdown Last"}));
  // After Shutdown the table is empty; TearDown's second Shutdown then runs on an empty manager.
  EXPECT_EQ(mManager->GetRenderPass("First"), nullptr);
}

}  // namespace
}  // namespace tvk::test
