// The graphics manager without a GL context: its render-state cache (GL
// calls counted through a call table of the test's own), settings file,
// shadow quality, mesh and animation caches, frame rate line, and a start-up
// that finds no window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../GraphicsTestFiles.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Mesh.h"
#include "MeshFileWriter.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "vlm/util/ImageDecoder.h"

namespace tvk {
namespace {

using test::LogCapture;

// The GL calls the cache made, by name.
std::vector<std::string> sCalls;

// Each of the nine entries records its own name in sCalls instead of calling GL, so a test checks
// which state changes a setter made, and in what order, by comparing name lists. Braced
// initialisation fills StateCalls in declaration order, so the lambdas must keep that order.
GraphicsManager::StateCalls CountingCalls() {
  return {[](GLenum) { sCalls.push_back("enable"); },
          [](GLenum) { sCalls.push_back("disable"); },
          [](GLboolean) { sCalls.push_back("depthMask"); },
          [](GLboolean, GLboolean, GLboolean, GLboolean) { sCalls.push_back("colorMask"); },
          [](GLenum) { sCalls.push_back("depthFunc"); },
          [](GLenum) { sCalls.push_back("cullFace"); },
          [](GLenum, GLenum) { sCalls.push_back("blendFunc"); },
          [](const GLfloat*) { sCalls.push_back("color4fv"); },
          [](GLenum) { sCalls.push_back("matrixMode"); }};
}

// Each test gets a fresh mGame and mGraphics whose GL calls are recorded and whose settings file
// sits in a folder named after the test.
class GraphicsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sCalls is a global shared by every test, so counts from the previous test must be dropped
    // before this one starts.
    sCalls.clear();
    // The table is swapped before any setter runs, so no real GL entry point is reached; there is
    // no context to call into.
    mGraphics.mStateCalls = CountingCalls();
    mGraphics.mSettingsPath = Folder() + "graphics.cfg";
    // A file left by an earlier run would change what LoadSettings reads, so each test starts with
    // no file unless it writes one.
    std::filesystem::remove(mGraphics.mSettingsPath);
  }
  std::string Folder() const {
    // The folder is named after the running test, so tests never share a settings file.
    // create_directories succeeds when the folder already exists.
    const std::string folder = test::TemporaryFolder() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder);
    return folder + "/";
  }
  // A missing file leaves the stream failed, both iterators compare equal, and the result is an
  // empty string.
  std::string ReadSettings() const {
    std::ifstream file(mGraphics.mSettingsPath);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and
  // closed before the next line reads the file.
  void WriteSettings(const std::string& text) { std::ofstream(mGraphics.mSettingsPath) << text; }

  // mGame is declared before mGraphics, so it is built first and exists when mGraphics is
  // constructed from it.
  mrl::Game mGame{"Graphics"};
  GraphicsManager mGraphics{mGame};
};

// name becomes the test's name, set is applied twice, and calls is the exact list expected after
// the first application.
struct SetterCase {
  const char* name;
  std::function<void(GraphicsManager&)> set;
  std::vector<std::string> calls;
};

// gtest prints this when a case fails, so the failure shows the case name instead of a byte dump.
void PrintTo(const SetterCase& c, std::ostream* out) { *out << c.name; }

class RenderStateCacheTest : public GraphicsManagerTest, public ::testing::WithParamInterface<SetterCase> {};

// The first request of a state reaches GL; the same request again does not.
TEST_P(RenderStateCacheTest, ASetterCalledTwiceReachesGLOnce) {
  GetParam().set(mGraphics);
  EXPECT_EQ(sCalls, GetParam().calls);
  // sCalls is not cleared between the two calls, so an unchanged list proves the repeated request
  // was answered from the cache.
  GetParam().set(mGraphics);
  EXPECT_EQ(sCalls, GetParam().calls);
}

// The generator turns each case name into the test name, so names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Setters, RenderStateCacheTest,
    ::testing::Values(SetterCase{"DepthMask", [](GraphicsManager& g) { g.SetDepthMask(true); }, {"depthMask"}},
                      SetterCase{"ColourMask", [](GraphicsManager& g) { g.SetColourMask(true); }, {"colorMask"}},
                      SetterCase{"AlphaTest", [](GraphicsManager& g) { g.SetAlphaTest(true); }, {"enable"}},
                      SetterCase{"Texture2D", [](GraphicsManager& g) { g.SetTexture2D(true); }, {"enable"}},
                      SetterCase{"DepthTest", [](GraphicsManager& g) { g.SetDepthTest(true, GL_LESS); },
                                 {"enable", "depthFunc"}},
                      SetterCase{"CullFace", [](GraphicsManager& g) { g.SetCullFace(true, GL_FRONT); },
                                 {"enable", "cullFace"}},
                      SetterCase{"Blend", [](GraphicsManager& g) { g.SetBlend(true, GL_ONE, GL_ONE); },
                                 {"enable", "blendFunc"}},
                      SetterCase{"Colour", [](GraphicsManager& g) { g.SetColour(1, 0.5f, 0.25f, 1); }, {"color4fv"}},
                      SetterCase{"MatrixMode", [](GraphicsManager& g) { g.SetMatrixMode(GL_MODELVIEW); },
                                 {"matrixMode"}},
                      // Off is the recorded start state: nothing to change.
                      SetterCase{"DepthTestOffAtStart", [](GraphicsManager& g) { g.SetDepthTest(false, GL_LESS); },
                                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphicsManagerTest, ColourWithin1e5OfTheRecordedOneMakesNoCall) {
  // The second call moves two channels by 0.9e-5, inside the 1e-5 tolerance. It makes no call, and
  // mColour keeps 0.5 rather than the new value, so small changes cannot build up across frames.
  mGraphics.SetColour(0.5f, 0.5f, 0.5f, 1.0f);
  mGraphics.SetColour(0.5f + 0.9e-5f, 0.5f - 0.9e-5f, 0.5f, 1.0f);
  EXPECT_EQ(sCalls.size(), 1u);
  EXPECT_FLOAT_EQ(mGraphics.mColour[0], 0.5f);
  // 2e-5 is past the tolerance: color4fv is called (size 2), and the new value becomes the
  // recorded one.
  mGraphics.SetColour(0.5f, 0.5f, 0.5f + 2e-5f, 1.0f);
  EXPECT_EQ(sCalls.size(), 2u);
  EXPECT_FLOAT_EQ(mGraphics.mColour[2], 0.5f + 2e-5f);
}

// A test turned off keeps its function; turning it on again with the same
// function only enables it.
TEST_F(GraphicsManagerTest, SwitchingATestOffKeepsItsFunction) {
  mGraphics.SetDepthTest(true, GL_LESS);
  // Trace: on with LESS gives enable and depthFunc; off with GREATER gives only disable and leaves
  // mDepthFunc at LESS; on with LESS again gives only enable, because the function already
  // matches.
  mGraphics.SetDepthTest(false, GL_GREATER);
  EXPECT_EQ(mGraphics.mDepthFunc, static_cast<GLenum>(GL_LESS));
  EXPECT_FALSE(mGraphics.mDepthTest);
  mGraphics.SetDepthTest(true, GL_LESS);
  EXPECT_EQ(sCalls, (std::vector<std::string>{"enable", "depthFunc", "disable", "enable"}));

  sCalls.clear();
  mGraphics.SetBlend(true, GL_ONE, GL_ZERO);
  mGraphics.SetBlend(false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(mGraphics.mBlendSrc, static_cast<GLenum>(GL_ONE));
  // Source ONE matches, but destination ZERO does not match ONE, so turning blending back on costs
  // enable plus blendFunc, and the new destination is recorded.
  mGraphics.SetBlend(true, GL_ONE, GL_ONE);
  EXPECT_EQ(sCalls, (std::vector<std::string>{"enable", "blendFunc", "disable", "enable", "blendFunc"}));
  EXPECT_EQ(mGraphics.mBlendDst, static_cast<GLenum>(GL_ONE));
}

TEST_F(GraphicsManagerTest, ShadowQualityIsClampedAndAlwaysAnnounced) {
  struct Listener {
    void OnChanged(int quality) { heard.push_back(quality); }
    std::vector<int> heard;
  } listener;
  mGraphics.OnShadowQualityChanged.Add<Listener, &Listener::OnChanged>(&listener);
  // Each pair is asked and stored: out-of-range values clamp to 0 or 2. The repeated 1 is heard
  // again, so the event fires even when nothing changed.
  const std::pair<int, int> cases[] = {{-3, 0}, {9, 2}, {1, 1}, {1, 1}, {2, 2}, {0, 0}};
  for (const auto& [asked, stored] : cases) {
    mGraphics.SetShadowQuality(asked);
    EXPECT_EQ(mGraphics.GetShadowQuality(), stored) << asked;
  }
  EXPECT_EQ(listener.heard, (std::vector<int>{0, 2, 1, 1, 2, 0}));
  // The listener lives on this stack frame, so it must be removed before it goes out of scope.
  mGraphics.OnShadowQualityChanged.Remove<Listener, &Listener::OnChanged>(&listener);
}

TEST_F(GraphicsManagerTest, WithoutASettingsFileGammaIs1AndSavingWrites1) {
  // With no file present, LoadSettings must leave gamma at 1, and SaveSettings must still write a
  // complete Graphics element.
  mGraphics.LoadSettings();
  EXPECT_FLOAT_EQ(mGraphics.mGamma, 1.0f);
  ASSERT_TRUE(mGraphics.SaveSettings());
  EXPECT_NE(ReadSettings().find("<Graphics>"), std::string::npos);
  EXPECT_NE(ReadSettings().find("<Gamma>1</Gamma>"), std::string::npos);
}

TEST_F(GraphicsManagerTest, GammaRoundTripsThroughTheFile) {
  WriteSettings("<Graphics><Gamma>2.2</Gamma></Graphics>");
  mGraphics.LoadSettings();
  EXPECT_FLOAT_EQ(mGraphics.mGamma, 2.2f);
  mGraphics.mGamma = 1.0f;
  ASSERT_TRUE(mGraphics.SetGamma(1.8f));
  ASSERT_TRUE(mGraphics.SaveSettings());
  EXPECT_NE(ReadSettings().find("<Gamma>1.8</Gamma>"), std::string::npos);
  // A second manager reading the same path shows that 1.8 came from the file, not from memory held
  // by the first manager.
  GraphicsManager again(mGame);
  again.mSettingsPath = mGraphics.mSettingsPath;
  again.LoadSettings();
  EXPECT_FLOAT_EQ(again.mGamma, 1.8f);
}

// Whatever is wrong with the file, the gamma stays 1.0 and a level-4 line
// names the file.
TEST_F(GraphicsManagerTest, ADamagedSettingsFileKeepsGamma1WithALine) {
  // The cases cover, in order: unclosed XML, text, empty, missing element, wrong root, zero,
  // negative, infinite, NaN and trailing characters.
  const char* files[] = {"<Graphics><Gamma>2.2</Gamma>",  // malformed XML
                         "<Graphics><Gamma>bright</Gamma></Graphics>",
                         "<Graphics><Gamma></Gamma></Graphics>",
                         "<Graphics/>",
                         "<Settings><Gamma>2</Gamma></Settings>",
                         "<Graphics><Gamma>0</Gamma></Graphics>",
                         "<Graphics><Gamma>-2.2</Gamma></Graphics>",
                         "<Graphics><Gamma>inf</Gamma></Graphics>",
                         "<Graphics><Gamma>nan</Gamma></Graphics>",
                         "<Graphics><Gamma>2.2x</Gamma></Graphics>"};
  for (const char* text : files) {
    SCOPED_TRACE(text);
    WriteSettings(text);
    // A capture made per iteration sees only the lines of this load, so one file's warning cannot
    // satisfy the next case.
    LogCapture log;
    mGraphics.LoadSettings();
    EXPECT_FLOAT_EQ(mGraphics.mGamma, 1.0f);
    // Several lines may name the file; only the last one must be a warning.
    const auto lines = log.Matching(mGraphics.mSettingsPath);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, mrl::LOG_WARNING);
  }
}

// How long an image may take to decode: seconds from 0.1 to 3600, read from
// the file; anything else keeps the limit with a line naming the file, and
// a limit set is written back.
TEST_F(GraphicsManagerTest, TheImageTimeLimitIsReadInItsRangeAndWrittenBack) {
  using std::chrono::milliseconds;
  // The limit is global to the decoder, so each case resets it first and the end of the test
  // restores it for later tests.
  const milliseconds kept = vlm::ImageDecoder::kDefaultTimeLimit;
  struct Case {
    const char* limit;
    milliseconds expected;
    bool warned;
  };
  // 2.5 s becomes 2500 ms, and 3600 is accepted, so the upper bound is inclusive. 0.05 is below
  // 0.1 and 4000 is above 3600. The rest are not plain finite numbers. Each rejected case keeps
  // the default.
  const Case cases[] = {{"2.5", milliseconds(2500), false}, {"3600", milliseconds(3600000), false},
                        {"0.05", kept, true},                {"4000", kept, true},
                        {"-1", kept, true},                  {"nan", kept, true},
                        {"inf", kept, true},                 {"", kept, true},
                        {"10s", kept, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    vlm::ImageDecoder::SetTimeLimit(kept);
    WriteSettings(std::string("<Graphics><Gamma>1</Gamma><ImageTimeLimit>") + c.limit +
                  "</ImageTimeLimit></Graphics>");
    LogCapture log;
    mGraphics.LoadSettings();
    EXPECT_EQ(vlm::ImageDecoder::TimeLimit(), c.expected);
    EXPECT_EQ(log.Matching(mGraphics.mSettingsPath + ":1: <Graphics><ImageTimeLimit>").size(), c.warned ? 1u : 0u);
  }

  // A limit other than the default is saved in seconds (2500 ms as 2.5). The default itself is
  // left out of the file.
  vlm::ImageDecoder::SetTimeLimit(milliseconds(2500));
  ASSERT_TRUE(mGraphics.SaveSettings());
  EXPECT_NE(ReadSettings().find("<ImageTimeLimit>2.5</ImageTimeLimit>"), std::string::npos);
  vlm::ImageDecoder::SetTimeLimit(kept);
  ASSERT_TRUE(mGraphics.SaveSettings());
  EXPECT_EQ(ReadSettings().find("ImageTimeLimit"), std::string::npos) << "the default is not written";
}

TEST_F(GraphicsManagerTest, SetGammaRefusesWhatIsNoFinitePositiveNumber) {
  for (float gamma : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    LogCapture log;
    // Each refused value is reported once with "refused", and none of them replaces the current
    // gamma of 1.
    EXPECT_FALSE(mGraphics.SetGamma(gamma));
    EXPECT_EQ(log.Matching("refused").size(), 1u);
  }
  EXPECT_FLOAT_EQ(mGraphics.mGamma, 1.0f);
}

// A settings file that cannot be written is logged, and the rest of the
// shutdown still runs.
TEST_F(GraphicsManagerTest, ShutdownGoesOnWhenTheSettingsCannotBeSaved) {
  // The folder is never created, so the save must fail. LoadSettings runs first because a manager
  // that never read its settings does not save them at all.
  mGraphics.mSettingsPath = Folder() + "missing/folder/graphics.cfg";
  mGraphics.LoadSettings();
  LogCapture log;
  mGraphics.Shutdown();
  const auto failed = log.Matching("the graphics settings were not saved");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].level, mrl::LOG_WARNING);
  // The info line shows the steps after the failed save still ran.
  EXPECT_TRUE(log.Contains("Shutdown.", mrl::LOG_INFO));
}

// Without a window there is no context: start-up stops with an error line
// and its box, the game is asked to end, and no GL call is made (without a
// context any would crash here).
TEST_F(GraphicsManagerTest, StartUpWithoutAContextStopsBeforeAnyGLCall) {
  LogCapture log;
  // No window exists in the test, so Initialise cannot get a context.
  mGraphics.Initialise();
  EXPECT_FALSE(mGraphics.IsDeviceReady());
  EXPECT_TRUE(mGame.IsExiting());
  const auto errors = log.Matching("Can't Create A GL Rendering Context");
  // The error is logged once as a line and once as the text of the message box titled ERROR.
  ASSERT_EQ(errors.size(), 2u);  // the line, and the box's text
  EXPECT_EQ(errors[0].level, mrl::LOG_ERROR);
  EXPECT_NE(errors[1].text.find("Message box \"ERROR\""), std::string::npos);
  EXPECT_FALSE(log.Contains("Initialized."));
  EXPECT_TRUE(sCalls.empty());
  // The viewport is never queried from GL, so it keeps its zeroed start value.
  EXPECT_EQ(mGraphics.mViewport, (std::array<mrl::Int32, 4>{0, 0, 0, 0}));

  // Resources that need GL are not made.
  EXPECT_EQ(mGraphics.GetProgram("Program", nullptr, nullptr), nullptr);
  EXPECT_EQ(log.Matching("No OpenGL context: the program Program is not made.").size(), 1u);
  EXPECT_TRUE(mGraphics.mPrograms.empty());

  // The settings were never read, so the file is not written over.
  WriteSettings("<Graphics><Gamma>2.2</Gamma></Graphics>");
  mGraphics.Draw(mrl::GameTime());
  mGraphics.Shutdown();
  EXPECT_TRUE(sCalls.empty());
  EXPECT_EQ(ReadSettings(), "<Graphics><Gamma>2.2</Gamma></Graphics>");
}

TEST_F(GraphicsManagerTest, TheFrameRateLineIsBareUntil60FramesAreCounted) {
  // The first frame starts the count; 60 more give the rate.
  for (int frame = 0; frame < 60; ++frame) mGraphics.CountFrame();
  EXPECT_EQ(mGraphics.GetFPSLine(), "FPS: ");
  mGraphics.CountFrame();
  const std::string line = mGraphics.GetFPSLine();
  ASSERT_GT(line.size(), 5u);
  // substr(5) skips the "FPS: " prefix, leaving the rate, which must be a positive number.
  EXPECT_GT(std::stod(line.substr(5)), 0.0);
  EXPECT_EQ(line.find('.'), line.size() - 3);  // two decimals
  // Drawn frames count only while the line is shown.
  mGraphics.mShowFPS = false;
  for (int frame = 0; frame < 60; ++frame) mGraphics.Draw(mrl::GameTime());
  EXPECT_EQ(mGraphics.GetFPSLine(), line);
}

// Resources of the mesh and animation caches, registered for the test.
class GraphicsCacheTest : public GraphicsManagerTest {
 protected:
  void SetUp() override {
    GraphicsManagerTest::SetUp();
    // Each resource id is written to a temporary file and registered: the triangle, cube and floor
    // are valid .mdl meshes; MDL_CacheMDL uses an upper-case .MDL extension; the clip is eight
    // zero bytes.
    test::WriteTestResource("MDL_CacheTriangle", "cache_triangle.mdl", tools::MeshFileWriter::Triangle().Bytes());
    test::WriteTestResource("MDL_CacheCube", "cache_cube.mdl", tools::MeshFileWriter::Cube().Bytes());
    test::WriteTestResource("MDL_CacheFloor", "cache_floor.mdl", tools::MeshFileWriter::FloorPlane(2).Bytes());
    test::WriteTestResource("MDL_CacheMDL", "cache_upper.MDL", tools::MeshFileWriter::Triangle().Bytes());
    test::WriteTestResource("ANM_CacheClip", "cache_clip.anim", std::vector<uint8_t>(8, 0));
    // MDL_CacheGone is registered to a path that is never written.
    mrl::FileSystem::Instance().AddResource(mrl::Hash("MDL_CacheGone"), test::TemporaryFolder() + "gone.mdl");
  }
};

TEST_F(GraphicsCacheTest, MeshesAreSharedCountedAndUnloadedWhenUnusedAndNotKept) {
  Mesh* triangle = mGraphics.GetMesh("MDL_CacheTriangle", false);
  ASSERT_NE(triangle, nullptr);
  EXPECT_EQ(triangle->mUseCount, 1u);
  // The second request returns the same pointer and raises the count to 2. mKeep stays false, so
  // only the first load decides whether a mesh is kept.
  EXPECT_EQ(mGraphics.GetMesh("MDL_CacheTriangle", true), triangle);
  EXPECT_EQ(triangle->mUseCount, 2u);
  EXPECT_FALSE(triangle->mKeep);
  Mesh* cube = mGraphics.GetMesh("MDL_CacheCube", true);
  Mesh* floor = mGraphics.GetMesh("MDL_CacheFloor", false);
  ASSERT_NE(floor, nullptr);
  EXPECT_TRUE(cube->mKeep);
  // The counts are forced to zero by hand. The cube is kept and the floor is not, and the triangle
  // still has count 2, so only the floor should go.
  cube->mUseCount = 0;
  floor->mUseCount = 0;

  LogCapture log;
  mGraphics.UnloadUnusedResources();
  EXPECT_TRUE(log.Contains("Unloaded 1 meshes.", mrl::LOG_INFO));
  EXPECT_TRUE(log.Contains("Unloaded 0 materials.", mrl::LOG_INFO));
  EXPECT_TRUE(log.Contains("Unloaded 0 textures.", mrl::LOG_INFO));
  // Of the three cached meshes, only the floor was unloaded; the kept cube is still the same
  // object.
  EXPECT_EQ(mGraphics.mMeshes.size(), 2u);
  EXPECT_EQ(mGraphics.mMeshes.count("MDL_CacheFloor"), 0u);
  EXPECT_EQ(mGraphics.GetMesh("MDL_CacheCube", false), cube);
}

TEST_F(GraphicsCacheTest, BadMeshAndAnimationIdsGiveNullWithALine) {
  const struct {
    std::function<void*()> get;
    const char* line;
  } cases[] = {
      {[&] { return mGraphics.GetMesh("MDL_CacheNone", false); }, "Invalid file name for mesh resource: MDL_CacheNone"},
      {[&] { return mGraphics.GetMesh("MDL_CacheGone", false); }, "Invalid file name for mesh resource: MDL_CacheGone"},
      {[&] { return mGraphics.GetMesh("MDL_CacheMDL", false); },
       "Invalid file extension for file: MDL_CacheMDL. Only .mdl files are supported. "},
      {[&] { return mGraphics.GetMesh("ANM_CacheClip", false); },
       "Invalid file extension for file: ANM_CacheClip. Only .mdl files are supported. "},
      {[&] { return mGraphics.GetAnimation("ANM_CacheNone"); }, "Invalid file name for animation resource: ANM_CacheNone"},
      {[&] { return mGraphics.GetAnimation("MDL_CacheCube"); },
       "Invalid file extension: mdl for file: MDL_CacheCube. only .anim files are supported. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_TRUE(log.Contains(c.line, mrl::LOG_WARNING));
  }
  // Failed lookups must not leave entries in the mesh cache.
  EXPECT_TRUE(mGraphics.mMeshes.empty());
  // An eight-byte file of zeros is accepted as an animation, and a second request returns the
  // cached pointer.
  Animation* clip = mGraphics.GetAnimation("ANM_CacheClip");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(mGraphics.GetAnimation("ANM_CacheClip"), clip);
}

}  // namespace
}  // namespace tvk
