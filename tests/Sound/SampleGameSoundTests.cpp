// The sample game's sound project and the demo level's emitter.
#include <string>

#include "ObjectComponents/Type_SoundEmitter.h"
#include "SoundFixture.h"
#include "SoundTestSupport.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

using SampleGameSoundTest = SoundFixture;

TEST_F(SampleGameSoundTest, TheProjectLoadsCleanAndTheDemoEmitterHumsNearby) {
  LogCapture log;
  // Every message logged while the real project loads must be below warning level; the text of any
  // failing message is printed.
  StartSoundWithProjectFile(std::string(TVK_GAME_DIR) + "/sounds/Tavik.xml");
  for (const mrl::LogMessage& message : log.Messages()) EXPECT_LT(message.level, mrl::LOG_WARNING) << message.text;

  vlm::xml::Document level;
  level.LoadFile(std::string(TVK_GAME_DIR) + "/levels/level01.xml");
  vlm::xml::Element machine;
  // Walks Level/Objects/Object looking for the element named Machine01; if several match, the last
  // one wins.
  for (vlm::xml::Element object = level.FirstChildElement("Level").FirstChildElement("Objects").FirstChildElement("Object");
       object; object = object.NextSiblingElement("Object"))
    if (object.GetAttribute("name") == "Machine01") machine = object;
  ASSERT_TRUE(machine);
  // The object is created uninitialised so its XML is deserialised before InitialiseObject
  // prepares the emitter.
  mrl::Object* object = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash("Machine01"));
  dynamic_cast<vlm::XMLObject&>(*object).Deserialise(&machine);
  mrl::ObjectManager::Instance().InitialiseObject(object);
  auto* emitter = object->GetComponents().Get<OC::Type_SoundEmitter>();
  ASSERT_NE(emitter, nullptr);
  EXPECT_TRUE(emitter->IsPrepared());

  // A camera far from the machine keeps the emitter silent. Placing Ruveveve near it then moves
  // the listener into range for the next frame.
  MakeCamera({30.0f, 0.0f, 30.0f});
  Frames(1);
  EXPECT_FALSE(emitter->IsPlaying());
  MakeAt("Ruveveve", {4.0f, 0.0f, 4.0f});
  ASSERT_TRUE(RunScript("_sounds.playsnd(\"click\");"));
  EXPECT_EQ(Instances(Sounds().GetSoundInstances(), "click").size(), 1u);
  Frames(1);
  EXPECT_TRUE(emitter->IsPlaying());
  EXPECT_GT(snd::test::Rms(Seconds(0.5)), 0.001);
}

}  // namespace
}  // namespace tvk::test
