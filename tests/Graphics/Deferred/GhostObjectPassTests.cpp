// The ghost pass on a wall with posed units standing behind it, seen from
// above at an angle: a unit's silhouette shows where the wall hides it and
// nowhere else, in the player's or the unit colour; the models that get no
// silhouette; the G-buffer's depth kept; the targets after a resize; a pass
// that cannot draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AnimFileWriter.h"
#include "EffectFixture.h"
#include "Graphics/GhostObjectPass.h"
#include "ObjectComponents/AnimationController.h"

namespace tvk::test {
namespace {

// The unit colour (1, 0, 0, 0.5) and the player colour (145, 87, 179 of
// 255, 0.5) blended into transparent black: the colour times its alpha,
// the alpha squared.
const Rgba kUnitGhost{128, 0, 0, 64};
const Rgba kPlayerGhost{73, 44, 90, 64};
const Rgba kNothing{0, 0, 0, 0};

class GhostObjectPassTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    // The column's bind pose held for a second.
    using Key = tools::AnimFileWriter::Key;
    tools::AnimFileWriter stand;
    stand.mDuration = 1.0f;
    stand.mTracks = {{Key{0.0f}, Key{1.0f}}, {Key{0.0f, {0, 1, 0}}, Key{1.0f, {0, 1, 0}}}};
    stand.mBoxMin = {-0.25f, 0, -0.25f};
    stand.mBoxMax = {0.25f, 2, 0.25f};
    ASSERT_TRUE(stand.Write((mFolder / "stand.anim").string()));
    Register("stand.anim");
  }

  // The passes, the light and the camera; a test may change the resources
  // first.
  void Start() {
    mManager->Initialise();
    LightByWhiteAmbientAlone();
    ASSERT_NE(MakeSceneCamera(), nullptr);
  }

  // Three frames with a unit behind the wall: one log line at level 8 and
  // an empty ghost texture.
  void ExpectLoggedOnceAndNothingDrawn(const std::string& logged) {
    MakeWall();
    ASSERT_NE(MakeUnit("Unit", 0, {}), nullptr);
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) Frame();
    const auto lines = log.Matching(logged);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
    EXPECT_FALSE(Pass().HasSilhouettes());
    EXPECT_TRUE(GhostTextureIsClear());
  }

  // A green wall 8 wide and 3 high across the view at z 1.5: it hides the
  // lower half of a column twice the sample's size standing at z 0.
  void MakeWall() {
    ASSERT_NE(Make("Wall", "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", 0, 1.5f, 1.5f) +
                               Vector("Vector3", "Scale", 8, 3, 0.2f) +
                               "</Component><Component type=\"Model\"><String name=\"MeshFile\">cube.mdl</String>" +
                               Tint(0, 1, 0) + "</Component></Object>"),
              nullptr);
  }

  struct Unit {
    bool posed = true;
    bool controller = true;
    bool unitTag = true;
    bool playerTag = false;
    std::string modelMembers = "<Boolean name=\"IsDynamic\">true</Boolean>";
  };

  // A skinned column scaled by 2 (1 wide, 4 high) at (x, 0, 0).
  mrl::Object* MakeUnit(const std::string& name, float x, const Unit& unit) {
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, 0, 0) +
                       Vector("Vector3", "Scale", 2, 2, 2) +
                       "</Component><Component type=\"Model\"><String name=\"MeshFile\">column.mdl</String>" +
                       unit.modelMembers + "</Component>" +
                       (unit.controller ? "<Component type=\"AnimationController\"/>" : "") +
                       (unit.unitTag ? "<Component type=\"Type_Unit\"/>" : "") +
                       (unit.playerTag ? "<Component type=\"Type_Player\"/>" : "") + "</Object>");
    auto* controller = object ? object->GetComponents().Get<OC::AnimationController>() : nullptr;
    if (controller && unit.posed) {
      EXPECT_TRUE(controller->RegisterAnimation("Stand", "stand.anim", 1.0f, 1.0f));
      EXPECT_TRUE(controller->Run("Stand", -1, false, 0, 1));
      controller->UpdateAnimation(0.25f, true);
      EXPECT_TRUE(controller->HasPose());
    }
    return object;
  }

  // "GhostObjectTexture" where the wall hides the column standing at x (its
  // front face, a quarter up) and where the column stands in plain view
  // (its front face near the top).
  Rgba HiddenGhost(float x) {
    const auto [column, row] = PixelAt(x, 1.0f, 0.5f);
    return Texel("GhostObjectTexture", column, row);
  }
  Rgba VisibleGhost(float x) {
    const auto [column, row] = PixelAt(x, 3.6f, 0.5f);
    return Texel("GhostObjectTexture", column, row);
  }

  // Whether every texel of the ghost texture is transparent black.
  bool GhostTextureIsClear() const {
    const Texture& ghost = *mManager->GetTexture("GhostObjectTexture");
    const std::vector<uint8_t> image =
        TextureImage(ghost.mName, static_cast<GLsizei>(ghost.mWidth), static_cast<GLsizei>(ghost.mHeight));
    return std::all_of(image.begin(), image.end(), [](uint8_t byte) { return byte == 0; });
  }

  const GhostObjectPass& Pass() const {
    return *dynamic_cast<const GhostObjectPass*>(mManager->GetRenderPass("GhostObjectPass"));
  }

  // The depth of the G-buffer's depth-stencil buffer at the pixel.
  float GBufferDepth(int x, int y) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mManager->GetFrameBuffer("GBuffer_FBO")->mName);
    const float depth = ReadDepth(x, y, 1, 1)[0];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FrameBuffer::sCurrent);
    return depth;
  }
};

TEST_F(GhostObjectPassTest, AUnitHalfBehindTheWallShowsItsColourWhereHiddenOnlyAndTintsTheFinalImage) {
  Start();
  MakeWall();
  mrl::Object* unit = MakeUnit("Unit", 0, {});
  ASSERT_NE(unit, nullptr);
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  EXPECT_TRUE(Pass().HasSilhouettes());
  ExpectNearPixel(HiddenGhost(0), kUnitGhost);
  EXPECT_EQ(VisibleGhost(0), kNothing) << "in plain view";
  EXPECT_EQ(HiddenGhost(3), kNothing) << "wall alone";
  EXPECT_EQ(HiddenGhost(-3), kNothing) << "wall alone";

  // The final image there: three quarters of the green wall and a quarter
  // of the blended red (the window's alpha is not looked at).
  Rgba tinted = PixelOf(0, 1.0f, 0.5f);
  tinted.a = 255;
  unit->GetComponents().Get<OC::Model>()->mDrawGhostObject = false;
  Frame();
  EXPECT_FALSE(Pass().HasSilhouettes());
  const Rgba plain = PixelOf(0, 1.0f, 0.5f);
  EXPECT_EQ(plain, (Rgba{0, 255, 0, 255}));
  ExpectNearPixel(tinted, Rgba{32, 191, 0, 255}, 2);
}

TEST_F(GhostObjectPassTest, TheFirstPlayerOfTheGroupHasItsOwnColourAndEveryOtherUnitTheUnitColour) {
  Start();
  MakeWall();
  Unit player;
  player.playerTag = true;
  ASSERT_NE(MakeUnit("Player", -2, player), nullptr);
  ASSERT_NE(MakeUnit("SecondPlayer", 2, player), nullptr);
  Frame();
  ExpectNearPixel(HiddenGhost(-2), kPlayerGhost);
  ExpectNearPixel(HiddenGhost(2), kUnitGhost);
}

TEST_F(GhostObjectPassTest, ModelsThatAreNoPosedVisibleDynamicUnitsLeaveNothing) {
  Start();
  struct Case {
    const char* what;
    Unit unit;
  };
  const std::string dynamic = "<Boolean name=\"IsDynamic\">true</Boolean>";
  const Case cases[] = {
      {"no pose yet", {.posed = false}},
      {"no animation controller", {.controller = false}},
      {"ghost drawing off", {.modelMembers = dynamic + "<Boolean name=\"DrawGhostObject\">false</Boolean>"}},
      {"static", {.modelMembers = "<Boolean name=\"IsDynamic\">false</Boolean>"}},
      {"not visible", {.modelMembers = dynamic + "<Boolean name=\"Visible\">false</Boolean>"}},
      {"a player without Type_Unit", {.unitTag = false, .playerTag = true}},
  };
  MakeWall();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ASSERT_NE(MakeUnit("Unit", 0, test.unit), nullptr);
    Frame();
    EXPECT_FALSE(Pass().HasSilhouettes());
    EXPECT_TRUE(GhostTextureIsClear());
    mrl::ObjectManager::Instance().Destroy(mrl::Hash("Unit"));
  }
}

TEST_F(GhostObjectPassTest, EachFrameStartsFromTransparentBlack) {
  Start();
  MakeWall();
  ASSERT_NE(MakeUnit("Unit", 0, {}), nullptr);
  Frame();
  ASSERT_FALSE(GhostTextureIsClear());
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Unit"));
  Frame();
  EXPECT_TRUE(GhostTextureIsClear()) << "no unit";
}

TEST_F(GhostObjectPassTest, TheStaticSceneDepthSharedWithTheScreenFrameBufferSurvivesThePass) {
  Start();
  MakeWall();
  ASSERT_NE(MakeUnit("Unit", 0, {}), nullptr);
  Frame();
  // The later passes attach the G-buffer's depth to the screen frame buffer
  // and leave it there.
  FrameBuffer::ShareDepthBuffer(*mManager->GetFrameBuffer("ScreenSize_Ubyte_FBO"),
                                *mManager->GetFrameBuffer("GBuffer_FBO"));
  const auto [wallX, wallY] = PixelAt(0, 1.0f, 1.6f);
  OnlyPasses({"GBufferPassStatic"});
  FrameOf(1.0 / 60.0);
  const float staticDepth = GBufferDepth(wallX, wallY);
  ASSERT_LT(staticDepth, 1.0f);

  OnlyPasses({"GBufferPassStatic", "GhostObjectPass"});
  FrameOf(1.0 / 60.0);
  EXPECT_TRUE(Pass().HasSilhouettes());
  EXPECT_EQ(GBufferDepth(wallX, wallY), staticDepth);
}

TEST_F(GhostObjectPassTest, AfterAResizeBothTargetsHaveTheWindowSize) {
  Start();
  ApplyWindowSize(96, 80);
  const Texture* ghost = mManager->GetTexture("GhostObjectTexture");
  const FrameBuffer* screen = mManager->GetFrameBuffer("ScreenSize_Ubyte_FBO");
  ASSERT_NE(ghost, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(ghost->mWidth, 96u);
  EXPECT_EQ(ghost->mHeight, 80u);
  EXPECT_EQ(screen->mWidth, 96u);
  EXPECT_EQ(screen->mHeight, 80u);
  EXPECT_EQ(TextureImage(ghost->mName, 96, 80).size(), 96u * 80u * 4u);
}

TEST_F(GhostObjectPassTest, WithoutItsProgramTheLogSaysSoOnceAndTheTextureStaysClear) {
  mrl::FileSystem::Instance().ClearResources();
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SHD_FRAG_GhostObject"),
                                          WriteTestFile("broken_ghost.glsl", "#version 330 compatibility\nnonsense;\n"));
  RegisterResources();
  Register("stand.anim");
  Start();
  ExpectLoggedOnceAndNothingDrawn("GhostObjectPass draws nothing: program \"GhostObject\"");
}

TEST_F(GhostObjectPassTest, WithoutTheNormalDepthTheLogSaysSoOnceAndTheTextureStaysClear) {
  Start();
  OnlyPasses({"GhostObjectPass"});
  mManager->DestroyTexture("NormalDepthBuffer");
  ExpectLoggedOnceAndNothingDrawn("GhostObjectPass draws nothing: texture \"NormalDepthBuffer\"");
}

}  // namespace
}  // namespace tvk::test
