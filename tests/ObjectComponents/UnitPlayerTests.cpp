// Units and the player's checkpoint-save adjustments.
#include <string>

#include "ComponentFixture.h"
#include "Core/CheckpointSystem.h"
#include "ObjectComponents/Type_Player.h"
#include "ObjectComponents/Type_Unit.h"

namespace tvk::test {
namespace {

using UnitPlayerTest = ComponentFixture;

TEST_F(UnitPlayerTest, AUnitReadsItsTypesAndKeepsThoseItsDescriptionLacks) {
  mrl::Object* object = Make("Grunt", "<Object><Component type=\"Type_Unit\"><String name=\"UnitTypeID\">grunt</String>"
                                      "</Component></Object>");
  Expose(object);
  ASSERT_TRUE(RunScript("_cmp <- _obj.getType_Unit();"));
  EXPECT_TRUE(Evaluate<bool>("_cmp instanceof tvk.Type_Unit"));
  EXPECT_EQ(Evaluate<std::string>("_cmp.getunittype()"), "grunt");
  EXPECT_EQ(Evaluate<std::string>("_cmp.getunittype2()", "<null>"), "");
  EXPECT_TRUE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Unit"))->Contains(object->GetName()));

  auto* unit = object->GetComponents().Get<OC::Type_Unit>();
  vlm::xml::Document document;
  document.Parse("<Component><String name=\"UnitTypeID2\">elite</String><String name=\"UnitTypeID\"/></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  unit->Deserialise(&element);
  EXPECT_EQ(unit->mUnitTypeID, "") << "an element without text reads as empty";
  EXPECT_EQ(unit->mUnitTypeID2, "elite");

  const std::string text = Written(*object);
  const OC::Type_Unit* copy = Read("Copy", text)->GetComponents().Get<OC::Type_Unit>();
  EXPECT_EQ(copy->mUnitTypeID2, "elite") << text;
  mrl::ObjectManager::Instance().Destroy(object);
  EXPECT_FALSE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Unit"))->Contains(mrl::Hash("Grunt")));
}

TEST_F(UnitPlayerTest, APlayerListensToCheckpointSavesWhileInitialised) {
  auto* checkpoints = mrl::Services::Get<CheckpointSystem>();
  const size_t before = checkpoints->OnCheckpointBeginSave.Size();
  const size_t after = checkpoints->OnCheckpointSave.Size();
  mrl::Object* object = Make("Hero", "<Object><Component type=\"Type_Player\"/></Object>");
  EXPECT_TRUE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Player"))->Contains(object->GetName()));
  EXPECT_EQ(checkpoints->OnCheckpointBeginSave.Size(), before + 1);
  EXPECT_EQ(checkpoints->OnCheckpointSave.Size(), after + 1);
  // Without a Transform or a Model a save passes it by.
  checkpoints->OnCheckpointBeginSave.Fire("level", 1);
  checkpoints->OnCheckpointSave.Fire("level", 1);
  Expose(object);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Type_Player\");"));
  EXPECT_EQ(checkpoints->OnCheckpointBeginSave.Size(), before);
  EXPECT_EQ(checkpoints->OnCheckpointSave.Size(), after);
  EXPECT_FALSE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Player"))->Contains(object->GetName()));
}

}  // namespace
}  // namespace tvk::test
