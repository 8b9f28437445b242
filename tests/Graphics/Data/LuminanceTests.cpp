// The luminance map (file checks and area-weighted samples) and the
// Luminance component's light value from dynamic lights and the map.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "../SceneFixture.h"
#include "Graphics/LuminanceReader.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Luminance.h"

namespace tvk::test {
namespace {

// The bytes of a map file: origin, columns, rows, then the values.
struct MapFile {
  // Bytes() copies these fields as they are: origin to offsets 0–11, columns to 12, rows to 16,
  // values from 20.
  float origin[3] = {0, 0, 0};
  uint32_t columns = 0;
  uint32_t rows = 0;
  std::vector<float> values;

  // The buffer is sized from kHeaderSize plus four bytes per value, while the header fields are
  // written at fixed offsets up to 20. Values need not match columns × rows, so the damaged cases
  // can write counts and data that disagree.
  std::vector<char> Bytes() const {
    std::vector<char> bytes(LuminanceReader::kHeaderSize + 4 * values.size());
    std::memcpy(bytes.data(), origin, 12);
    std::memcpy(bytes.data() + 12, &columns, 4);
    std::memcpy(bytes.data() + 16, &rows, 4);
    if (!values.empty()) std::memcpy(bytes.data() + 20, values.data(), 4 * values.size());
    return bytes;
  }
};

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before LoadFile reads it.
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Rows of two: cell (0, 0) = 1, (1, 0) = 2, (0, 1) = 3, (1, 1) = 4.
const MapFile kTwoByTwo{{0, 0, 0}, 2, 2, {1, 2, 3, 4}};

class LuminanceTest : public SceneFixture {
 protected:
  // The ASSERT ends the test early if no reader is registered.
  void SetUp() override {
    SceneFixture::SetUp();
    mReader = mrl::Services::Get<LuminanceReader>();
    ASSERT_NE(mReader, nullptr);
  }
  // Each call replaces what the reader held, so the latest load, good or refused, decides what
  // later samples see.
  bool LoadMap(const MapFile& map, const std::string& path = "levels/test.lmap") {
    std::filesystem::create_directories(mFolder / "levels");
    WriteBytes(path, map.Bytes());
    return mReader->LoadFile(path);
  }
  float Sample(mrl::Vector3f min, mrl::Vector3f max) const { return mReader->Sample(min, max); }

  // A box model at (x, 0, z) with a Luminance.
  OC::Luminance* MakeLit(const std::string& name, float x, float z, const std::string& luminance = "") {
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Position(x, 0, z) +
                       "</Component><Component type=\"Model\"><String name=\"MeshFile\">" + std::string(kBoxMesh) +
                       "</String></Component><Component type=\"Luminance\">" + luminance + "</Component></Object>");
    return object ? object->GetComponents().Get<OC::Luminance>() : nullptr;
  }
  // A spot light at (x, 5, z) looking down, on an object whose Model is
  // dynamic or static.
  OC::Light* MakeSpot(const std::string& name, float x, float z, bool dynamicModel, const std::string& members) {
    // The light sits five units above a MakeLit object at the same x and z; members is spliced
    // into the Light component as given.
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Position(x, 5, z) +
                       "</Component><Component type=\"Model\"><Boolean name=\"IsDynamic\">" +
                       (dynamicModel ? "true" : "false") + "</Boolean><String name=\"MeshFile\">" + kBoxMesh +
                       "</String></Component><Component type=\"Light\">" + members + "</Component></Object>");
    return object ? object->GetComponents().Get<OC::Light>() : nullptr;
  }
  static std::string Flag(const char* name, bool value) {
    return "<Boolean name=\"" + std::string(name) + "\">" + (value ? "true" : "false") + "</Boolean>";
  }

  LuminanceReader* mReader = nullptr;
};

TEST_F(LuminanceTest, TheTwoByTwoMapIsSampledByAreaAndZeroOffTheMap) {
  ASSERT_TRUE(LoadMap(kTwoByTwo));
  struct Case {
    mrl::Vector3f min, max;
    float expected;
  };
  const float kHuge = 1e30f;
  // The expected values imply one-unit cells from the origin, with off-map area counting as zero.
  // The first box takes a quarter of each cell, (1+2+3+4)/4 = 2.5. The second puts a quarter of
  // its area on value 1, giving 0.25.
  for (const Case& c : {
           Case{{0.5f, 0, 0.5f}, {1.5f, 2, 1.5f}, 2.5f},     // a quarter of each cell
           Case{{-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}, 0.25f},  // a quarter on cell (0, 0)
           Case{{0.2f, 0, 1.2f}, {0.8f, 1, 1.8f}, 3.0f},     // inside one cell
           Case{{5, 0, 5}, {6, 1, 6}, 0.0f},                 // beyond the map
           Case{{-6, 0, -6}, {-5, 1, -5}, 0.0f},
           Case{{1.5f, 0, 0.5f}, {1.5f, 3, 0.5f}, 2.0f},     // no X or Z extent: the cell under it
           Case{{0.5f, 0, 1.5f}, {1.2f, 3, 1.5f}, 3.0f},     // no Z extent: the cell under its centre
           Case{{7, 0, 7}, {7, 0, 7}, 0.0f},                 // a point off the map
           Case{{-kHuge, 0, -kHuge}, {kHuge, 0, kHuge}, 0.0f},
       }) {
    SCOPED_TRACE(std::to_string(c.min.x) + "," + std::to_string(c.min.z));
    const float sample = Sample(c.min, c.max);
    // This is checked apart from the near comparison, so a NaN or infinite sample is reported as
    // such.
    EXPECT_TRUE(std::isfinite(sample));
    EXPECT_NEAR(sample, c.expected, 1e-6f);
  }
  // A NaN corner lies on no cell and must give 0, not NaN.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Sample({nan, 0, 0}, {1, 1, 1}), 0.0f);
}

TEST_F(LuminanceTest, DamagedMapsAreRefusedWithALineNamingThem) {
  // Each copy of the good map is damaged in one way: counts past the file, counts whose byte size
  // wraps, non-finite values or origin, or one count zero beside a huge one.
  MapFile truncated = kTwoByTwo;
  truncated.values.pop_back();
  MapFile oversized = kTwoByTwo;
  oversized.values.push_back(5);
  MapFile hugeCounts = kTwoByTwo;
  hugeCounts.columns = hugeCounts.rows = 0xffffffffu;
  MapFile wrapping = kTwoByTwo;  // 2^62 cells: 4 × cells wraps to 0 in 64 bits
  wrapping.columns = wrapping.rows = 0x80000000u;
  wrapping.values.clear();
  MapFile notANumber = kTwoByTwo;
  notANumber.values[2] = std::numeric_limits<float>::quiet_NaN();
  MapFile infinite = kTwoByTwo;
  infinite.values[0] = std::numeric_limits<float>::infinity();
  MapFile badOrigin = kTwoByTwo;
  badOrigin.origin[0] = std::numeric_limits<float>::infinity();
  // 20 bytes of header alone: no columns, yet 2^31 rows a sample would walk.
  MapFile noColumns = kTwoByTwo;
  noColumns.columns = 0;
  noColumns.rows = 0x80000000u;
  noColumns.values.clear();
  MapFile noRows = noColumns;
  noRows.columns = 0x80000000u;
  noRows.rows = 0;
  for (const MapFile* map : {&truncated, &oversized, &hugeCounts, &wrapping, &notANumber, &infinite, &badOrigin,
                             &noColumns, &noRows}) {
    // Loading the good map first on each pass shows that a refused file also drops the map already
    // held, not merely that nothing was loaded.
    ASSERT_TRUE(LoadMap(kTwoByTwo));
    LogCapture log;
    EXPECT_FALSE(LoadMap(*map, "levels/damaged.lmap"));
    EXPECT_FALSE(mReader->HasMap());
    EXPECT_EQ(mReader->mRows, 0u);
    // This box sampled 2.5 on the good map.
    EXPECT_EQ(Sample({0.5f, 0, 0.5f}, {1.5f, 2, 1.5f}), 0.0f);
    EXPECT_TRUE(log.Contains("levels/damaged.lmap", mrl::LOG_WARNING));
  }
  std::filesystem::create_directories(mFolder / "levels");
  // Three bytes, shorter than the header.
  WriteBytes("levels/short.lmap", {1, 2, 3});
  EXPECT_FALSE(mReader->LoadFile("levels/short.lmap"));
  LogCapture log;
  EXPECT_FALSE(mReader->LoadFile("levels/missing.lmap"));
  EXPECT_TRUE(log.Contains("Could not find map for: levels/missing.lmap", mrl::LOG_WARNING));
}

// A map is loaded first, so Load is seen to drop it when no level is current.
TEST_F(LuminanceTest, WithoutALevelNoMapIsLoaded) {
  ASSERT_TRUE(LoadMap(kTwoByTwo));
  LogCapture log;
  mReader->Load();
  EXPECT_FALSE(mReader->HasMap());
  EXPECT_TRUE(log.Contains("Could not find map since there is no current loaded level.", mrl::LOG_WARNING));
}

// The 0.8 map from (-2, 0, -2) lies under the whole box, so every sample is 0.8. Starting from 0,
// each frame adds half the gap: 0.4, then 0.6, then 0.7.
TEST_F(LuminanceTest, EachFrameMovesTheValueHalfwayTowardsTheMapSample) {
  ASSERT_TRUE(LoadMap({{-2, 0, -2}, 4, 4, std::vector<float>(16, 0.8f)}));
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Luminance* luminance = MakeLit("Lit", 0, 0);
  ASSERT_TRUE(luminance->IsInScene());
  for (const float expected : {0.4f, 0.6f, 0.7f}) {
    Frame();
    EXPECT_FLOAT_EQ(luminance->GetLightValue(), expected);
  }
  Expose(luminance->mObject);
  EXPECT_FLOAT_EQ(Evaluate<float>("_obj.getLuminance().getlightvalue()"), 0.7f);
}

// After one frame, a dynamic lamp overhead gives 1 at once, or 0 with HurtPlayer off. A static
// lamp leaves the map's first half-step of 0.4 unless OverrideMap is set, and a lamp that is off
// counts for nothing.
TEST_F(LuminanceTest, DynamicLightsDecideAtOnceAndStaticOnesOnlyWhenTheyOverrideTheMap) {
  struct Case {
    const char* name;
    bool dynamicModel;
    std::string members;
    float expected;
  };
  for (const Case& c : {
           Case{"dynamic hurting", true, "", 1.0f},
           Case{"dynamic not hurting", true, Flag("HurtPlayer", false), 0.0f},
           Case{"static", false, "", 0.4f},
           Case{"static overriding", false, Flag("OverrideMap", true), 1.0f},
           Case{"dynamic but off", true, Flag("On", false), 0.4f},
       }) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadMap({{-2, 0, -2}, 4, 4, std::vector<float>(16, 0.8f)}));
    ASSERT_NE(MakeCamera(), nullptr);
    OC::Luminance* luminance = MakeLit("Lit", 0, 0);
    ASSERT_NE(MakeSpot("Lamp", 0, 0, c.dynamicModel, c.members), nullptr);
    Frame();
    EXPECT_FLOAT_EQ(luminance->GetLightValue(), c.expected);
    // Clearing the objects lets the next case reuse the names Lit and Lamp with a fresh component.
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

// Without a Model the component stays out of the scene's list, and the error line names the
// object.
TEST_F(LuminanceTest, WithoutAModelTheComponentLogsAndStaysOut) {
  LogCapture log;
  mrl::Object* bare = Make("Bare", "<Object><Component type=\"Luminance\"/></Object>");
  EXPECT_FALSE(bare->GetComponents().Get<OC::Luminance>()->IsInScene());
  EXPECT_TRUE(mScene->mLuminances.empty());
  EXPECT_TRUE(log.Contains("Bare", mrl::LOG_ERROR));
}

// The first frame gives 0.4. After the Model is removed, a new map and another frame must leave
// the value at 0.4.
TEST_F(LuminanceTest, AModelRemovedLaterLeavesTheValueAsItWas) {
  ASSERT_TRUE(LoadMap({{-2, 0, -2}, 4, 4, std::vector<float>(16, 0.8f)}));
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Luminance* luminance = MakeLit("Lit", 0, 0);
  Frame();
  Expose(luminance->mObject);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Model\");"));
  ASSERT_TRUE(LoadMap(kTwoByTwo));
  Frame();
  EXPECT_FLOAT_EQ(luminance->GetLightValue(), 0.4f);
}

// Removing the middle of three checks that only the destroyed entry leaves the list; the
// thresholds given in the file read back through the script class.
TEST_F(LuminanceTest, RemovingOneOfThreeLeavesTheOthersAndThresholdsAreRead) {
  const std::string thresholds =
      "<Float32 name=\"LowerThreshold\">0.1</Float32><Float32 name=\"MiddleThreshold\">0.5</Float32>"
      "<Float32 name=\"UpperThreshold\">0.9</Float32>";
  OC::Luminance* first = MakeLit("First", 0, 0, thresholds);
  OC::Luminance* second = MakeLit("Second", 1, 0);
  OC::Luminance* third = MakeLit("Third", 2, 0);
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Second"));
  ASSERT_EQ(mScene->mLuminances.size(), 2u);
  EXPECT_NE(std::find(mScene->mLuminances.begin(), mScene->mLuminances.end(), first), mScene->mLuminances.end());
  EXPECT_NE(std::find(mScene->mLuminances.begin(), mScene->mLuminances.end(), third), mScene->mLuminances.end());
  (void)second;
  Expose(first->mObject);
  ASSERT_TRUE(RunScript("_cmp <- _obj.getLuminance();"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.lowerthreshold()"), 0.1f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.middlethreshold()"), 0.5f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.upperthreshold()"), 0.9f);
}

}  // namespace
}  // namespace tvk::test
