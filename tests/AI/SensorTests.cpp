// Sensors: the registry, thresholds, the sight sensor's range and view
// cone, and walls between perceiver and signal.
#include <cmath>
#include <memory>
#include <string>

#include "AI/DamageSensor.h"
#include "AI/SightModality.h"
#include "AI/SightSensor.h"
#include "AI/SoundSensor.h"
#include "PerceptionFixture.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

// Turns degrees into radians for Bearing.
constexpr float kDegrees = 3.14159265f / 180.0f;

class SensorTest : public PerceptionFixture {
 protected:
  // A sensor of the factory name read from the members' XML text.
  static std::unique_ptr<Sensor> Read(const char* name, const std::string& members) {
    // The unique_ptr takes ownership of the created sensor; Deserialise reads its members from the
    // Sensor element that SensorXml wraps around them.
    std::unique_ptr<Sensor> sensor(TaskFactoryRegistry<Sensor>::Instance().Create(name));
    vlm::xml::Document document;
    document.Parse(SensorXml(name, members));
    sensor->Deserialise(document.RequireFirstChildElement("Sensor"));
    return sensor;
  }
  static SenseSignal SignalAt(const mrl::Vector3<float>& position, float intensity = 1.0f) {
    SenseSignal signal;
    signal.modality = &SightModality::Get();
    signal.strength = signal.intensity = intensity;
    // Range 8 matches Sight's base range; the modality is Sight even when a sound or damage sensor
    // tests the signal.
    signal.range = 8.0f;
    signal.position = position;
    return signal;
  }
  // At the distance, the angle off the forward direction (+z) and the height.
  static mrl::Vector3<float> Bearing(float degrees, float distance, float height = 0.0f) {
    // 0 degrees lies along +z and positive angles turn toward +x: 30 degrees at 3 units gives x
    // 1.5, z about 2.6.
    return {std::sin(degrees * kDegrees) * distance, height, std::cos(degrees * kDegrees) * distance};
  }
};

TEST_F(SensorTest, TheRegistryMakesEachSensorByItsName) {
  auto& registry = TaskFactoryRegistry<Sensor>::Instance();
  const std::unique_ptr<Sensor> plain(registry.Create("Default"));
  ASSERT_NE(plain, nullptr);
  // The Default sensor reports a null factory name, which the round-trip test maps back to
  // Default.
  EXPECT_EQ(plain->GetFactoryName(), nullptr);
  for (const char* name : {"Damage", "Sight", "Sound"}) {
    const std::unique_ptr<Sensor> sensor(registry.Create(name));
    ASSERT_NE(sensor, nullptr) << name;
    EXPECT_STREQ(sensor->GetFactoryName(), name);
    EXPECT_EQ(sensor->mThreshold, 0.0f);
  }
  // No sensor is registered under General, so Create returns null.
  EXPECT_EQ(registry.Create("General"), nullptr);
  const std::unique_ptr<Sensor> sight(registry.Create("Sight"));
  EXPECT_EQ(dynamic_cast<SightSensor&>(*sight).mCosHalfAngle, 0.0f) << "worked out only when read";
}

TEST_F(SensorTest, AThresholdIsMetByAnEqualIntensity) {
  const OC::Perception& perceiver = PerceptionOf(MakePerceiver("Ears", {0.0f, 0.0f, 0.0f}, "", false));
  const SenseSignal signal = SignalAt({0.0f, 0.0f, 1.0f}, 0.5f);
  for (const char* name : {"Sound", "Damage", "Sight"}) {
    SCOPED_TRACE(name);
    // Only Sight gets a one-radian half angle beside the threshold; the signal lies 1 unit
    // straight ahead.
    const std::string wide = std::string(name) == "Sight" ? Member("Float32", "HalfAngle", "1") : "";
    // Intensity 0.5 meets a threshold of 0.5 and falls short of 0.6.
    EXPECT_TRUE(Read(name, Member("Float32", "Threshold", "0.5") + wide)->Detects(signal, perceiver));
    EXPECT_FALSE(Read(name, Member("Float32", "Threshold", "0.6") + wide)->Detects(signal, perceiver));
  }
}

TEST_F(SensorTest, TheViewConeIgnoresHeightAndTestRangeSwitchesTheRange) {
  const OC::Perception& perceiver = PerceptionOf(MakePerceiver("Eyes", {0.0f, 0.0f, 0.0f}, "", false));
  // 0.7854 is about a quarter pi, a 45-degree half cone: 30 and -30 degrees are in, 50 out. A zero
  // half angle admits only 0 degrees. 1.5708 is about half pi, so 90 and -90 are counted in and
  // 135 is out. The last three cases switch the range test at distance 6.
  const struct {
    const char* members;
    float degrees;
    float distance;
    bool seen;
  } cases[] = {
      {"<Float32 name=\"HalfAngle\">0.7854</Float32>", 30.0f, 3.0f, true},
      {"<Float32 name=\"HalfAngle\">0.7854</Float32>", -30.0f, 3.0f, true},
      {"<Float32 name=\"HalfAngle\">0.7854</Float32>", 50.0f, 3.0f, false},
      {"<Float32 name=\"HalfAngle\">0</Float32>", 0.0f, 3.0f, true},
      {"<Float32 name=\"HalfAngle\">0</Float32>", 1.0f, 3.0f, false},
      {"<Float32 name=\"HalfAngle\">1.5708</Float32>", 0.0f, 3.0f, true},
      {"<Float32 name=\"HalfAngle\">1.5708</Float32>", 90.0f, 3.0f, true},
      {"<Float32 name=\"HalfAngle\">1.5708</Float32>", -90.0f, 3.0f, true},
      {"<Float32 name=\"HalfAngle\">1.5708</Float32>", 135.0f, 3.0f, false},
      {"<Boolean name=\"TestRange\">false</Boolean><Float32 name=\"Range\">2</Float32>", 0.0f, 6.0f, true},
      {"<Boolean name=\"TestRange\">true</Boolean><Float32 name=\"Range\">2</Float32>", 0.0f, 6.0f, false},
      {"<Boolean name=\"TestRange\">true</Boolean><Float32 name=\"Range\">6</Float32>", 0.0f, 6.0f, true},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<Sensor> sensor = Read("Sight", c.members);
    for (float height : {0.0f, 2.5f, -4.0f}) {
      // The range-tested cases are picked out by the word true in their members.
      const bool rangeTested = std::string(c.members).find("true") != std::string::npos;
      if (rangeTested && height != 0.0f) continue;  // the range is three-dimensional
      // For cone cases, heights 2.5 and -4 must give the same answer as 0, since the cone is
      // judged on the horizontal direction.
      EXPECT_EQ(sensor->Detects(SignalAt(Bearing(c.degrees, c.distance, height)), perceiver), c.seen)
          << c.members << " at " << c.degrees << " degrees, height " << height;
    }
  }
}

TEST_F(SensorTest, ASightSensorWithoutHalfAngleSeesOnlyStraightAheadAndStraightAbove) {
  // The perceiver at 1, 0, 1 is turned 90 degrees, so its forward points along x.
  const OC::Perception& perceiver = PerceptionOf(MakePerceiver("Eyes", {1.0f, 0.0f, 1.0f}, "", false, 90.0f));
  const std::unique_ptr<Sensor> sensor = Read("Sight", Member("Float32", "Threshold", "0.1"));
  const auto& sight = dynamic_cast<const SightSensor&>(*sensor);
  // With no HalfAngle member the half angle stays 0 and its cosine is 1, so only the exact forward
  // direction passes.
  EXPECT_EQ(sight.mHalfAngle, 0.0f);
  EXPECT_EQ(sight.mCosHalfAngle, 1.0f);
  const mrl::Vector3<float> forward = perceiver.GetTransform()->GetForwardVector();
  ASSERT_NEAR(std::fabs(forward.x), 1.0f, 1e-5f) << "turned a quarter";
  EXPECT_TRUE(sensor->Detects(SignalAt({1.0f + forward.x * 3.0f, 0.0f, 1.0f}), perceiver));
  // The same distance behind is outside.
  EXPECT_FALSE(sensor->Detects(SignalAt({1.0f - forward.x * 3.0f, 0.0f, 1.0f}), perceiver));
  EXPECT_TRUE(sensor->Detects(SignalAt({1.0f, 3.0f, 1.0f}), perceiver)) << "no horizontal direction: inside";
}

TEST_F(SensorTest, AWallOfTheObstructionTypesHidesSightAndDamageButNotSound) {
  // A wall centred at z 3 stands between the origin and the signal behind it at z 6; the one
  // before it at z 2 is expected to be clear.
  MakeWall("Wall", {0.0f, 0.0f, 3.0f}, {4.0f, 2.0f, 1.0f});
  // Refresh lets physics see the new wall before any line test.
  mPhysics->Refresh();
  mrl::Object* object = MakePerceiver("Guard", {0.0f, 0.0f, 0.0f}, "", false);
  const OC::Perception& perceiver = PerceptionOf(object);
  const SenseSignal behind = SignalAt({0.0f, 0.0f, 6.0f});
  const SenseSignal before = SignalAt({0.0f, 0.0f, 2.0f});
  // Naming Wall and Door builds a non-zero obstruction mask.
  const std::string blocking = Member("String", "ObstructionTypes", "Wall,Door");
  const std::string cone = Member("Float32", "HalfAngle", "0.5");
  const std::unique_ptr<Sensor> sight = Read("Sight", cone + blocking);
  const std::unique_ptr<Sensor> damage = Read("Damage", blocking);
  EXPECT_NE(dynamic_cast<const DamageSensor&>(*damage).mObstructionMask, 0u);
  EXPECT_FALSE(sight->Detects(behind, perceiver));
  EXPECT_FALSE(damage->Detects(behind, perceiver));
  EXPECT_TRUE(sight->Detects(before, perceiver));
  EXPECT_TRUE(damage->Detects(before, perceiver));
  // A sound sensor with no members hears through the wall.
  EXPECT_TRUE(Read("Sound", "")->Detects(behind, perceiver));
  EXPECT_TRUE(Read("Sight", cone + Member("String", "ObstructionTypes", "Door"))->Detects(behind, perceiver))
      << "a wall whose bits are not named hides nothing";
  EXPECT_TRUE(Read("Damage", "")->Detects(behind, perceiver)) << "no obstruction types: the line is free";
}

TEST_F(SensorTest, TheLineTestPassesOverThePerceiversOwnBody) {
  // The perceiver's own sphere of radius 0.5 collides with Wall, so the line to a signal 0.9 away
  // starts inside a Wall body; detection must still succeed.
  mrl::Object* object = Make("Walled", TransformXml({0.0f, 0.0f, 0.0f}) +
                                           "<Component type=\"Physics\"><Float32 name=\"Mass\">0</Float32>"
                                           "<CollisionType name=\"Type\">1</CollisionType>"
                                           "<Float32 name=\"SphereRadius\">0.5</Float32>"
                                           "<StringList name=\"CollideBits\">Wall</StringList></Component>"
                                           "<Component type=\"Perception\"/>");
  mPhysics->Refresh();
  EXPECT_TRUE(Read("Damage", Member("String", "ObstructionTypes", "Wall"))
                  ->Detects(SignalAt({0.0f, 0.0f, 0.9f}), PerceptionOf(object)));
}

TEST_F(SensorTest, SensorsRoundTripThroughTheirElementAndFileForms) {
  const std::string members = Member("Float32", "Threshold", "0.25") + Member("Boolean", "TestRange", "true") +
                              Member("Float32", "Range", "6.5") + Member("Float32", "HalfAngle", "0.5") +
                              Member("String", "ObstructionTypes", "Wall");
  const std::unique_ptr<Sensor> sight = Read("Sight", members);
  vlm::xml::Document document;
  vlm::xml::Element parent = document.AppendElement("Component");
  // Serialising into an element appends one Sensor child named by the factory name.
  sight->Serialise(parent);
  const vlm::xml::Element written = parent.FirstChildElement("Sensor");
  ASSERT_TRUE(written);
  EXPECT_EQ(written.GetAttribute("name"), "Sight");
  EXPECT_FALSE(written.NextSiblingElement("Sensor"));

  const std::unique_ptr<Sensor> plain(TaskFactoryRegistry<Sensor>::Instance().Create("Default"));
  plain->mThreshold = 0.75f;
  for (Sensor* original : {sight.get(), plain.get()}) {
    // Both sensors write to the same scratch file in turn, each overwriting the last.
    const mrl::FileInfo file((mScratch->Path() / "sensor.xml").string());
    original->Serialise(file);
    const char* name = original->GetFactoryName();
    // A null factory name is recreated as Default.
    std::unique_ptr<Sensor> copy(TaskFactoryRegistry<Sensor>::Instance().Create(name ? name : "Default"));
    copy->Deserialise(file);
    EXPECT_EQ(copy->mThreshold, original->mThreshold);
    // The Default sensor has only its threshold to compare.
    if (!name) continue;
    const auto& read = dynamic_cast<const SightSensor&>(*copy);
    EXPECT_TRUE(read.mTestRange);
    EXPECT_EQ(read.mRange, 6.5f);
    // Exact equality with cos(0.5f) shows that reading recomputes the cosine from the half angle,
    // and the mask from the type names.
    EXPECT_EQ(read.mCosHalfAngle, std::cos(0.5f));
    EXPECT_EQ(read.mObstructionTypes, "Wall");
    EXPECT_NE(read.mObstructionMask, 0u);
  }
}

}  // namespace
}  // namespace tvk::test
