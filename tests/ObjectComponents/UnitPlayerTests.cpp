// Units and the player's checkpoint-save adjustments.
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Core/CheckpointSystem.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Player.h"
#include "ObjectComponents/Type_Unit.h"

namespace tvk::test {
namespace {

using UnitPlayerTest = ComponentFixture;

// The script getters return the unit type string. `Deserialise` on the live component sets each
// member named in the element: an empty UnitTypeID becomes "" and UnitTypeID2 becomes "elite".
// Writing and reading back keeps UnitTypeID2, and destroying the object takes it out of the
// Type_Unit group.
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
  // The members are given in reverse order, and UnitTypeID is a self-closing element with no text.
  document.Parse("<Component><String name=\"UnitTypeID2\">elite</String><String name=\"UnitTypeID\"/></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  unit->Deserialise(&element);
  EXPECT_EQ(unit->mUnitTypeID, "") << "an element without text reads as empty";
  EXPECT_EQ(unit->mUnitTypeID2, "elite");

  const std::string text = Written(*object);
  // The copy is only read, never initialised, because only its members are checked.
  const OC::Type_Unit* copy = Read("Copy", text)->GetComponents().Get<OC::Type_Unit>();
  EXPECT_EQ(copy->mUnitTypeID2, "elite") << text;
  mrl::ObjectManager::Instance().Destroy(object);
  EXPECT_FALSE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Unit"))->Contains(mrl::Hash("Grunt")));
}

// The player adds one handler to each save event when initialised and removes both when removed.
// Sizes are taken relative to whatever subscribers already exist.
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
  checkpoints->OnCheckpointSave.Fire("level", 1, true);
  Expose(object);
  // Removal by name through the script must also undo both subscriptions and the group entry.
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Type_Player\");"));
  EXPECT_EQ(checkpoints->OnCheckpointBeginSave.Size(), before);
  EXPECT_EQ(checkpoints->OnCheckpointSave.Size(), after);
  EXPECT_FALSE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Player"))->Contains(object->GetName()));
}

// What the checkpoint writer sees: the object's XML at the moment the
// before-save event has reached every listener added earlier.
struct SaveWitness {
  // Records each object's height and visibility at the moment the begin-save event reaches it.
  // Every listed object must have both a Transform and a Model.
  void OnBeginSave(const char*, mrl::Uint32) {
    for (mrl::Object* object : objects) {
      heights.push_back(object->GetComponents().Get<OC::Transform>()->mPosition.y);
      visible.push_back(object->GetComponents().Get<OC::Model>()->mVisible);
    }
  }
  // Objects to sample, in the order their entries are pushed.
  std::vector<mrl::Object*> objects;
  // The height and visibility vectors run in parallel, gaining one entry per object each time the
  // event fires.
  std::vector<float> heights;
  std::vector<bool> visible;
};

TEST_F(UnitPlayerTest, APlayerIsSavedStandingOnTheFloorAndVisibleAndThenPutBack) {
  // Maps the hash MDL_Cube to the cube file under TVK_GAME_DIR so the Model's MeshFile resolves.
  // The `GetMesh` check then confirms it loaded.
  mrl::FileSystem::Instance().AddResource(mrl::Hash("MDL_Cube"), std::string(TVK_GAME_DIR) + "/meshes/cube.mdl");
  // The unit cube scaled to 1.8 high.
  const auto makePlayer = [](const std::string& name, bool visible) {
    return Make(name,
                "<Object><Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"Y\">5</Float32>"
                "</Vector3><Vector3 name=\"Scale\"><Float32 name=\"X\">1</Float32><Float32 name=\"Y\">1.8</Float32>"
                "<Float32 name=\"Z\">1</Float32></Vector3></Component><Component type=\"Model\">"
                "<String name=\"MeshFile\">MDL_Cube</String><Boolean name=\"Visible\">" +
                    std::string(visible ? "true" : "false") + "</Boolean></Component><Component type=\"Type_Player\"/></Object>");
  };
  mrl::Object* hidden = makePlayer("Hero", false);
  mrl::Object* shown = makePlayer("Sidekick", true);
  ASSERT_NE(hidden->GetComponents().Get<OC::Model>()->GetMesh(), nullptr);

  auto* checkpoints = mrl::Services::Get<CheckpointSystem>();
  SaveWitness witness;
  witness.objects = {hidden, shown};
  // Added after both players, so their begin-save handlers have already run when the witness
  // samples.
  checkpoints->OnCheckpointBeginSave.Add<SaveWitness, &SaveWitness::OnBeginSave>(&witness);
  checkpoints->OnCheckpointBeginSave.Fire("level", 1);
  // The save event is what puts the position and visibility back after the begin-save change.
  checkpoints->OnCheckpointSave.Fire("level", 1, true);
  checkpoints->OnCheckpointBeginSave.Remove<SaveWitness, &SaveWitness::OnBeginSave>(&witness);

  ASSERT_EQ(witness.heights.size(), 2u);
  for (size_t index = 0; index < 2; ++index) {
    // Both players are seen at height 0.91 and visible, even the one built hidden.
    EXPECT_NEAR(witness.heights[index], 0.91f, 1e-5f);
    EXPECT_TRUE(witness.visible[index]);
  }
  // Afterwards the original height of 5 and each player's own visibility are back.
  EXPECT_EQ(hidden->GetComponents().Get<OC::Transform>()->mPosition.y, 5.0f);
  EXPECT_FALSE(hidden->GetComponents().Get<OC::Model>()->mVisible);
  EXPECT_TRUE(shown->GetComponents().Get<OC::Model>()->mVisible);
}

}  // namespace
}  // namespace tvk::test
