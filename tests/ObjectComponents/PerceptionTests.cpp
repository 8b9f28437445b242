// The Perception component: its events through the script extension, its
// sensors from XML, its file form, and scripts that destroy, remove and post
// from inside perception events.
#include <string>

#include "../AI/PerceptionFixture.h"
#include "AI/DamageSensor.h"
#include "AI/SightModality.h"
#include "AI/SightSensor.h"
#include "AI/SoundModality.h"
#include "mrl/FileInfo.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

// Adds only SensorsOf to PerceptionFixture, so a test can compare the set of sensors a Perception
// holds with one string.
class PerceptionTest : public PerceptionFixture {
 protected:
  // The object's Perception written into a "Component" element and read
  // into a fresh, uninitialised one.
  static std::string SensorsOf(const OC::Perception& perception) {
    // Probes four fixed names in the order General, Damage, Sight, Sound and joins with commas the
    // ones FindSensor finds. The text therefore follows this list and not the component's order:
    // Sight plus General gives "General,Sight", no sensors gives the empty string, and names
    // outside the four never appear.
    std::string text;
    for (const char* name : {"General", "Damage", "Sight", "Sound"})
      if (perception.FindSensor(mrl::Hash(name))) text += std::string(text.empty() ? "" : ",") + name;
    return text;
  }
};

// Sight, Damage and Sound sensors with every listed member given a value; the round-trip test
// reads Sight's range test, range, obstruction names and Damage's threshold back from copies.
const std::string kAllSensors =
    SensorXml("Sight", Member("Float32", "Threshold", "0.5") + Member("Boolean", "TestRange", "true") +
                           Member("Float32", "Range", "6") + Member("Float32", "HalfAngle", "0.7854") +
                           Member("String", "ObstructionTypes", "Wall,Door")) +
    SensorXml("Damage", Member("Float32", "Threshold", "2") + Member("String", "ObstructionTypes", "Wall")) +
    SensorXml("Sound", Member("Float32", "Threshold", "0.25"));

// Guard has sight, damage and sound sensors; Thief is _obj, the named source of the first four
// signals. Sight, general and damage reach Guard while the posting script runs, but the sound at
// 0|0|1 is held until UpdateAt(0.25).
TEST_F(PerceptionTest, EachEventCarriesThePositionOrStrengthTheExtraValueAndTheSource) {
  MakePerceiver("Guard", {0.0f, 0.0f, 0.0f}, OpenSight() + SensorXml("Damage") + SensorXml("Sound"));
  mrl::Object* thief = MakePerceiver("Thief", {20.0f, 0.0f, 20.0f}, "", false);
  Expose(thief);
  // Both damage posts have strength 25 at different positions, and both expected lines read
  // "damage 25": a damage event carries its strength where sight and general carry the position.
  // The sound's source is null, so its line ends with an empty name.
  ASSERT_TRUE(RunScript(
      "local p = mrl.Vector3f(); p.X = 1.5; p.Z = -2;"
      "_sensemanager.addSightModality(1.0, 1.0, p, 11, _obj);"
      "_sensemanager.addGeneralModality(1.0, 1.0, p, 12, _obj);"
      "p.X = 0.25; p.Z = 0.5; _sensemanager.addDamageModality(25.0, 1.0, p, 13, _obj);"
      "p.X = 0; p.Z = 1; _sensemanager.addDamageModality(25.0, 1.0, p, 14, _obj);"
      "_sensemanager.addSoundModality(1.0, 1.0, p, 15, null);"));
  EXPECT_EQ(TakeCalls(),
            "Guard sight 1.5|0|-2 11 Thief,Guard general 1.5|0|-2 12 Thief,Guard damage 25 13 Thief,"
            "Guard damage 25 14 Thief");
  UpdateAt(0.25);
  EXPECT_EQ(TakeCalls(), "Guard sound 0|0|1 15 ");
}

// An object made with no sensor XML still holds General. Of the four posted modalities only the
// general one arrives, and UpdateAt(10.0) brings no delayed signal either.
TEST_F(PerceptionTest, WithoutSensorsOnlyGeneralSignalsArrive) {
  mrl::Object* object = MakePerceiver("Plain", {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(SensorsOf(PerceptionOf(object)), "General");
  for (const char* method : {"addSightModality", "addSoundModality", "addDamageModality", "addGeneralModality"})
    ASSERT_TRUE(RunScript(std::string("_sensemanager.") + method + "(1.0, 1.0, mrl.Vector3f(), 0, null);"));
  UpdateAt(10.0);
  EXPECT_EQ(TakeCalls(), "Plain general 0|0|0 0 ");
}

// Two Sight elements fill one SightSensor in document order: the second Threshold, 0.75, replaces
// 0.5, and the HalfAngle 1 that only the first sets is kept.
TEST_F(PerceptionTest, TwoElementsOfOneNameMakeOneSensorThatReadBoth) {
  mrl::Object* object = MakePerceiver(
      "Twice", {0.0f, 0.0f, 0.0f},
      SensorXml("Sight", Member("Float32", "Threshold", "0.5") + Member("Float32", "HalfAngle", "1")) +
          SensorXml("Sight", Member("Float32", "Threshold", "0.75")),
      false);
  const OC::Perception& perception = PerceptionOf(object);
  EXPECT_EQ(perception.GetSensorCount(), 2u) << "Sight and General";
  const auto& sight = dynamic_cast<const SightSensor&>(*perception.FindSensor(mrl::Hash("Sight")));
  EXPECT_EQ(sight.mThreshold, 0.75f);
  EXPECT_EQ(sight.mHalfAngle, 1.0f);
}

// Before Shutdown the object is the one receiver and its sound the one queued signal. Shutdown
// removes both and leaves no sensors, not even General, so a later general post and update deliver
// nothing.
TEST_F(PerceptionTest, AfterShutdownNothingArrives) {
  mrl::Object* object = MakePerceiver("Leaving", {0.0f, 0.0f, 2.0f}, SensorXml("Sound"));
  ASSERT_TRUE(RunScript("_sensemanager.addSoundModality(1.0, 1.0, mrl.Vector3f(), 0, null);"));
  ASSERT_EQ(mSenses->GetReceivers().size(), 1u);
  ASSERT_EQ(mSenses->GetQueue().Size(), 1u);
  PerceptionOf(object).Shutdown();
  EXPECT_TRUE(mSenses->GetReceivers().empty());
  EXPECT_TRUE(mSenses->GetQueue().IsEmpty()) << "its pending sound went with it";
  EXPECT_EQ(PerceptionOf(object).GetSensorCount(), 0u);
  ASSERT_TRUE(RunScript("_sensemanager.addGeneralModality(1.0, 1.0, mrl.Vector3f(), 0, null);"));
  UpdateAt(10.0);
  EXPECT_EQ(TakeCalls(), "");
}

// addPerception registers a receiver with the sense manager at once; removecmp takes it out, after
// which getPerception answers null.
TEST_F(PerceptionTest, ScriptsAddGetAndRemoveThePerception) {
  mrl::Object* object = Make("Scripted", TransformXml({0.0f, 0.0f, 0.0f}));
  Expose(object);
  ASSERT_TRUE(RunScript("_cmp <- _obj.addPerception();"));
  EXPECT_TRUE(Evaluate<bool>("_obj.getPerception() != null"));
  EXPECT_EQ(mSenses->GetReceivers().size(), 1u);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Perception\");"));
  EXPECT_TRUE(mSenses->GetReceivers().empty());
  EXPECT_TRUE(Evaluate<bool>("_obj.getPerception() == null"));
}

// Written, read back as Copy, initialised and written again: equal texts mean no member changed on
// the way. The copy's obstruction mask must equal the physics manager's bits for "Wall,Door", so
// the mask is rebuilt from the names.
TEST_F(PerceptionTest, SensorsRoundTripThroughTheObjectAndTheFileForm) {
  mrl::Object* object = MakePerceiver("Original", {0.0f, 0.0f, 0.0f}, kAllSensors, false);
  const std::string written = Written(*object);
  mrl::Object* copy = ReadObject("Copy", written);
  ASSERT_NE(copy, nullptr);
  mrl::ObjectManager::Instance().InitialiseObject(copy);
  EXPECT_EQ(Written(*copy), written);
  const auto& sight = dynamic_cast<const SightSensor&>(*PerceptionOf(copy).FindSensor(mrl::Hash("Sight")));
  EXPECT_TRUE(sight.mTestRange);
  EXPECT_EQ(sight.mRange, 6.0f);
  EXPECT_EQ(sight.mObstructionTypes, "Wall,Door");
  EXPECT_EQ(sight.mObstructionMask, mPhysics->GetCollisionBitValueList("Wall,Door"));

  // The file form: Serialise writes a file rooted at a Component element, and Deserialise fills a
  // Perception added without initialisation, which then holds Damage, Sight and Sound but no
  // General.
  const mrl::FileInfo file((mScratch->Path() / "perception.xml").string());
  PerceptionOf(object).Serialise(file);
  vlm::xml::Document document;
  document.LoadFile(file.GetPath());
  EXPECT_TRUE(document.FirstChildElement("Component")) << "the standard component file";
  mrl::Object* fromFile = Make("FromFile", TransformXml({0.0f, 0.0f, 0.0f}));
  auto* perception = fromFile->GetComponents().AddUninitialised<OC::Perception>();
  perception->Deserialise(file);
  EXPECT_EQ(SensorsOf(*perception), "Damage,Sight,Sound");
  EXPECT_EQ(dynamic_cast<const DamageSensor&>(*perception->FindSensor(mrl::Hash("Damage"))).mThreshold, 2.0f);
}

// Three of five Sensor elements are skipped with an error naming the object: the nameless one, an
// explicit General and the unknown Smell. Sight still loads: its unreadable Threshold and
// TestRange stay 0 and false and are logged, while Range 4 is read. General keeps Threshold 0
// although the skipped element gives 1.
TEST_F(PerceptionTest, DamagedSensorElementsAreLoggedAndTheRestIsLoaded) {
  LogCapture log;
  mrl::Object* object = MakePerceiver(
      "Damaged", {0.0f, 0.0f, 0.0f},
      "<Sensor>" + Member("Float32", "Threshold", "1") + "</Sensor>" +
          SensorXml("General", Member("Float32", "Threshold", "1")) + SensorXml("Smell") +
          SensorXml("Sight", Member("Float32", "Threshold", "high") + Member("Boolean", "TestRange", "maybe") +
                                 Member("Float32", "Range", "4")) +
          SensorXml("Sound", Member("Float32", "Threshold", "0.5")),
      false);
  const OC::Perception& perception = PerceptionOf(object);
  EXPECT_EQ(SensorsOf(perception), "General,Sight,Sound");
  const auto& sight = dynamic_cast<const SightSensor&>(*perception.FindSensor(mrl::Hash("Sight")));
  EXPECT_EQ(sight.mThreshold, 0.0f);
  EXPECT_FALSE(sight.mTestRange);
  EXPECT_EQ(sight.mRange, 4.0f);
  EXPECT_EQ(perception.FindSensor(mrl::Hash("Sound"))->mThreshold, 0.5f);
  EXPECT_EQ(perception.FindSensor(mrl::Hash("General"))->mThreshold, 0.0f);
  const auto skipped = log.Matching("Perception \"Sensor\" skipped");
  ASSERT_EQ(skipped.size(), 3u);
  for (const mrl::LogMessage& message : skipped) {
    EXPECT_EQ(message.level, mrl::LOG_ERROR);
    EXPECT_NE(message.text.find("object Damaged"), std::string::npos) << message.text;
  }
  EXPECT_NE(skipped[0].text.find("it has no name"), std::string::npos);
  EXPECT_NE(skipped[1].text.find("\"General\""), std::string::npos);
  EXPECT_NE(skipped[2].text.find("\"Smell\""), std::string::npos);
  EXPECT_TRUE(log.Contains("its text is not a Float32"));
  EXPECT_TRUE(log.Contains("its text is neither true nor false"));
}

// Without a Transform the Perception logs once, does not receive and registers nothing. The second
// object loses its Transform after initialisation and then hears no general post either.
TEST_F(PerceptionTest, WithoutATransformItLogsOnceAndPerceivesNothing) {
  LogCapture log;
  mrl::Object* object = Make("Blind", "<Component type=\"Perception\"/>");
  EXPECT_EQ(log.Matching("needs a Transform").size(), 1u);
  EXPECT_FALSE(PerceptionOf(object).IsReceiving());
  EXPECT_TRUE(mSenses->GetReceivers().empty());

  mrl::Object* later = MakePerceiver("LosesIt", {0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(later->GetComponents().Remove<OC::Transform>());
  ASSERT_TRUE(RunScript("_sensemanager.addGeneralModality(1.0, 1.0, mrl.Vector3f(), 0, null);"));
  EXPECT_EQ(TakeCalls(), "") << "a removed Transform leaves no position to perceive from";
}

// A delayed sound outlives its source: it still names it.
TEST_F(PerceptionTest, ADelayedSignalNamesASourceDestroyedMeanwhile) {
  // Listener is 4 units from the drum's sound, posted from C++ with the drum as source; the drum
  // is destroyed before UpdateAt(1.0) delivers it, yet the line still ends with "Drum".
  MakePerceiver("Listener", {0.0f, 0.0f, 4.0f}, SensorXml("Sound"));
  mrl::Object* drum = MakePerceiver("Drum", {0.0f, 0.0f, 0.0f}, "", false);
  mSenses->Post(SoundModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 0, drum);
  mrl::ObjectManager::Instance().Destroy(drum);
  UpdateAt(1.0);
  EXPECT_EQ(TakeCalls(), "Listener sound 0|0|0 0 Drum");
}

// Scripts inside a perception event: each case's handler, and who hears
// two sight signals posted at the origin by C++ code.
TEST_F(PerceptionTest, HandlersThatDestroyRemoveOrPostNeverCauseASecondOrStaleDelivery) {
  // Each case pairs a handler with all that A and B hear. Destroying A, or removing its
  // Perception, on its first event stops A hearing signal 2 while B hears both. Destroying B drops
  // B's share of signal 1 too. A general posted from A's handler reaches B after B's sight 1 and
  // before signal 2, and A, its source, does not hear it. Destroying both and posting sight 9
  // leaves A's first event as the only one.
  const struct {
    const char* handler;
    const char* heard;
  } cases[] = {
      {"if (obj.getname() == \"A\") destroyobject(\"A\");", "A sight 0|0|0 1 ,B sight 0|0|0 1 ,B sight 0|0|0 2 "},
      {"if (obj.getname() == \"A\") destroyobject(\"B\");", "A sight 0|0|0 1 ,A sight 0|0|0 2 "},
      {"if (obj.getname() == \"A\") obj.removecmp(\"Perception\");", "A sight 0|0|0 1 ,B sight 0|0|0 1 ,B sight 0|0|0 2 "},
      {"if (obj.getname() == \"A\" && event == \"sight\" && extra == 1) "
       "_sensemanager.addGeneralModality(1.0, 1.0, mrl.Vector3f(), 5, obj);",
       "A sight 0|0|0 1 ,B sight 0|0|0 1 ,B general 0|0|0 5 A,A sight 0|0|0 2 ,B sight 0|0|0 2 "},
      {"if (obj.getname() == \"A\") { destroyobject(\"A\"); destroyobject(\"B\"); "
       "_sensemanager.addSightModality(1.0, 1.0, mrl.Vector3f(), 9, null); }",
       "A sight 0|0|0 1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handler);
    ASSERT_TRUE(RunScript(std::string("function OnHeard(obj, event, first, extra, source) { ") + c.handler + " }"));
    MakePerceiver("A", {1.0f, 0.0f, 0.0f}, OpenSight());
    MakePerceiver("B", {2.0f, 0.0f, 0.0f}, OpenSight());
    // No update runs: sight is delivered within Post, and the empty queue afterwards shows nothing
    // was held back.
    mSenses->Post(SightModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 1, nullptr);
    mSenses->Post(SightModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 2, nullptr);
    EXPECT_EQ(TakeCalls(), c.heard);
    EXPECT_TRUE(mSenses->GetQueue().IsEmpty());
    // Receivers must be gone, so the next case starts with a fresh A and B of the same names.
    mrl::ObjectManager::Instance().DestroyAll();
    EXPECT_TRUE(mSenses->GetReceivers().empty());
  }
}

// Sounds delayed to one update: a handler of the first destroys the second
// receiver, whose notification is due in the same walk.
TEST_F(PerceptionTest, AReceiverDestroyedDuringAnUpdateGetsNothingMore) {
  // Both sounds are due at UpdateAt(1.0) for First and Second, 1 and 1.5 units away. The handler
  // destroys Second on First's first event, so First hears both sounds, Second neither, and
  // nothing for Second stays queued.
  ASSERT_TRUE(RunScript("function OnHeard(obj, event, first, extra, source) { destroyobject(\"Second\"); }"));
  MakePerceiver("First", {1.0f, 0.0f, 0.0f}, SensorXml("Sound"));
  MakePerceiver("Second", {1.5f, 0.0f, 0.0f}, SensorXml("Sound"));
  mSenses->Post(SoundModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 0, nullptr);
  mSenses->Post(SoundModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 1, nullptr);
  UpdateAt(1.0);
  EXPECT_EQ(TakeCalls(), "First sound 0|0|0 0 ,First sound 0|0|0 1 ");
  EXPECT_TRUE(mSenses->GetQueue().IsEmpty());
}

}  // namespace
}  // namespace tvk::test
