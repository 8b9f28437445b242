// The object-type tags, their groups and particular steps, and kill-on-reload.
#include <algorithm>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/GridSquareBodyTag.h"
#include "ObjectComponents/KillOnReload.h"
#include "ObjectComponents/Type_Checkpointable.h"
#include "ObjectComponents/Type_LevelObject.h"
#include "ObjectComponents/Type_Light.h"

namespace tvk::test {
namespace {

using TagTest = ComponentFixture;

// Looks up the object manager's group whose key is the hash of the given name. It returns null
// when no such group exists, so each caller asserts on the result before using it.
const mrl::ObjectNameList* Group(const char* name) {
  return mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash(name));
}

// The tags that scripts reach, and whether each keeps a group.
const std::vector<std::pair<std::string, bool>> kScriptTags = {
    {"Type_Checkpointable", true}, {"Type_Collectible", true}, {"Type_Doodile", true}, {"Type_Doodad", true},
    {"Type_Floor", true},          {"Type_Light", true},       {"Type_Nosave", false}, {"Type_Obstacle", true},
    {"Type_Particle", true},       {"Type_Trigger", true},     {"Type_Wall", true},    {"Type_Trap", true},
};

// For every script-reachable tag this checks four things. Adding the tag from a script gives an
// instance of the script class of the same name, and a second add returns null. A grouped tag's
// group holds the object exactly once, loses it on destroy and keeps the second tagged object.
// Removing the tag by its name string also takes the second object out of the group.
TEST_F(TagTest, EachTagIsAddedAndFoundFromScriptsAndItsGroupHoldsTheObjectOnce) {
  for (const auto& [tag, hasGroup] : kScriptTags) {
    SCOPED_TRACE(tag);
    // The tag is part of each name, so every iteration makes new objects that no group from an
    // earlier iteration can already hold.
    mrl::Object* object = Make("Thing_" + tag);
    mrl::Object* other = Make("Other_" + tag);
    Expose(object);
    // The second object is bound under `_other` so that one script tags both objects. It then
    // shows that destroying the first object leaves other members in the group.
    Expose(other, "_other");
    ASSERT_TRUE(RunScript("_cmp <- _obj.add" + tag + "(); _other.add" + tag + "();"));
    EXPECT_TRUE(Evaluate<bool>("_cmp instanceof tvk." + tag));
    EXPECT_TRUE(Evaluate<bool>("_obj.get" + tag + "() != null"));
    EXPECT_TRUE(Evaluate<bool>("_obj.add" + tag + "() == null")) << "one tag of a kind per object";
    if (hasGroup) {
      const mrl::ObjectNameList* group = Group(tag.c_str());
      ASSERT_NE(group, nullptr);
      EXPECT_TRUE(group->Contains(object->GetName()));
      // Counting, unlike `Contains`, also catches a duplicate entry for the same name.
      EXPECT_EQ(std::count(group->begin(), group->end(), object->GetName()), 1);
      mrl::ObjectManager::Instance().Destroy(object);
      // The pointer is not used after `Destroy`, so the name is hashed again from the string
      // instead of calling `GetName` on the destroyed object.
      EXPECT_FALSE(group->Contains(mrl::Hash("Thing_" + tag))) << "shut down: out of the group";
      EXPECT_TRUE(group->Contains(other->GetName())) << "the other object stays";
    }
    // Removal goes through the script's by-name `removecmp` rather than a typed C++ `Remove`.
    ASSERT_TRUE(RunScript("_other.removecmp(\"" + tag + "\");"));
    EXPECT_TRUE(Evaluate<bool>("_other.get" + tag + "() == null"));
    if (hasGroup) {
      // The group is looked up again because the earlier `group` local only lives inside the first
      // `if` block.
      EXPECT_FALSE(Group(tag.c_str())->Contains(other->GetName()));
    }
  }
}

// The components with members that keep a group of their objects: each is
// in it once from its initialisation to its shutdown, whichever way that
// comes (the component removed, or its object destroyed), and never before.
TEST_F(TagTest, EachGroupedComponentJoinsOnInitialiseAndLeavesOnShutdown) {
  // These types are read from XML next to a Transform and a Type_GridObject, and none of them is
  // added from a script.
  const std::vector<std::string> kGroupedTypes = {"Type_Latchable", "Type_POI",      "Type_ScriptedRegion",
                                                  "Type_Door",      "Type_Waypoint", "Type_Camera"};
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  for (const std::string& type : kGroupedTypes) {
    SCOPED_TRACE(type);
    const mrl::ObjectNameList* group = Group(type.c_str());
    ASSERT_NE(group, nullptr) << "the group exists before any object";
    const std::string xml = "<Object><Component type=\"Transform\"/><Component type=\"Type_GridObject\"/>"
                            "<Component type=\"" + type + "\"/></Object>";
    // `Read` leaves the object uninitialised, and the group check just below depends on that.
    mrl::Object* removed = Read("Removed_" + type, xml);
    mrl::Object* destroyed = Read("Destroyed_" + type, xml);
    ASSERT_NE(removed, nullptr);
    ASSERT_NE(destroyed, nullptr);
    EXPECT_FALSE(group->Contains(removed->GetName())) << "not before initialisation";
    objects.InitialiseObject(removed);
    objects.InitialiseObject(destroyed);
    // Counting to exactly one proves initialisation adds each object once, not once per
    // initialised object.
    EXPECT_EQ(std::count(group->begin(), group->end(), removed->GetName()), 1);
    EXPECT_EQ(std::count(group->begin(), group->end(), destroyed->GetName()), 1);

    // `Remove` by type hash returns true when the component was present. Removing it must run the
    // component's shutdown, and shutdown is what takes the object out of the group.
    EXPECT_TRUE(removed->GetComponents().Remove(mrl::Hash(type)));
    EXPECT_FALSE(group->Contains(removed->GetName())) << "the component removed";
    objects.Destroy(destroyed);
    // As in the tag test, the destroyed object's name is rebuilt from the string rather than read
    // through the dead pointer.
    EXPECT_FALSE(group->Contains(mrl::Hash("Destroyed_" + type))) << "the object destroyed";
  }
}

// Unlike the grouped components above, Type_LevelObject is already in its group right after
// `Read`, with no initialisation, and it has no script class.
TEST_F(TagTest, ALevelObjectIsInItsGroupFromCreationToDestruction) {
  mrl::Object* object = Read("Pillar", "<Object><Component type=\"Type_LevelObject\"/></Object>");
  ASSERT_NE(object->GetComponents().Get<OC::Type_LevelObject>(), nullptr);
  EXPECT_TRUE(Group("Type_LevelObject")->Contains(mrl::Hash("Pillar"))) << "before any initialisation";
  // The script's `in` operator checks whether the `tvk` table has that key. False means no script
  // binding was registered for the type.
  EXPECT_FALSE(Evaluate<bool>("\"Type_LevelObject\" in tvk")) << "no script class";
  mrl::ObjectManager::Instance().Destroy(object);
  EXPECT_FALSE(Group("Type_LevelObject")->Contains(mrl::Hash("Pillar")));
}

// `Unload` destroys the object tagged Type_LevelObject and leaves the untagged `Keeper` in place.
TEST_F(TagTest, ALevelUnloadDestroysLevelObjectsOnly) {
  Make("Pillar", "<Object><Component type=\"Type_LevelObject\"/></Object>");
  Make("Keeper");
  mrl::Services::Get<LevelManager>()->Unload();
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("Pillar")), nullptr);
  EXPECT_NE(mrl::ObjectManager::Instance().Get(mrl::Hash("Keeper")), nullptr);
}

// The Light tag's init order is 3, and the writer emits it as an `initorder` attribute. The
// written text is streamed on failure so the actual output shows.
TEST_F(TagTest, ALightTagTakesInitOrderThreeAndIsSavedWithIt) {
  mrl::Object* object = Make("Lamp", "<Object><Component type=\"Type_Light\"/></Object>");
  EXPECT_EQ(object->GetComponents().Get<OC::Type_Light>()->mInitOrder, 3);
  EXPECT_NE(Written(*object).find("<Component type=\"Type_Light\" initorder=\"3\" />"), std::string::npos)
      << Written(*object);
}

// Registration follows the component's life: it is on while the component is initialised and off
// once the component is removed. After removal `tag` is only compared by address, never
// dereferenced.
TEST_F(TagTest, ACheckpointableRegistersWithTheCheckpointSystemWhileInitialised) {
  auto* checkpoints = mrl::Services::Get<CheckpointSystem>();
  mrl::Object* object = Make("Crate", "<Object><Component type=\"Type_Checkpointable\"/></Object>");
  auto* tag = object->GetComponents().Get<OC::Type_Checkpointable>();
  EXPECT_TRUE(tag->mSaveEnabled);
  EXPECT_TRUE(checkpoints->IsRegistered(tag));
  EXPECT_TRUE(Group("Type_Checkpointable")->Contains(object->GetName()));
  object->GetComponents().Remove<OC::Type_Checkpointable>();
  EXPECT_FALSE(checkpoints->IsRegistered(tag));
}

// `ForSquareSize(2)` gives shape 2, edges of 2 and half extents of 1. The radius 1.4142135 is the
// square root of 2, that is sqrt(1² + 1²) from two half extents.
TEST_F(TagTest, AGridSquareBoxIsOneSquareWide) {
  const OC::GridSquareBox box = OC::GridSquareBox::ForSquareSize(2.0f);
  EXPECT_EQ(box.shape, 2u);
  EXPECT_EQ(box.size, mrl::Vector3<float>(2, 2, 2));
  EXPECT_EQ(box.halfExtents, mrl::Vector3<float>(1, 1, 1));
  EXPECT_FLOAT_EQ(box.radius, 1.4142135f);
}

// `Load` starts by firing `OnLevelBeginLoad`. The kill-on-reload component subscribed when `Spark`
// was made, so `Spark` is destroyed before the witness runs.
TEST_F(TagTest, AKillOnReloadObjectIsGoneWhenTheNextLevelLoadBegins) {
  auto* levels = mrl::Services::Get<LevelManager>();
  // Created after a level load, as a script would make it.
  mrl::Object* object = Make("Spark", "<Object><Component type=\"KillOnReload\"/></Object>");
  ASSERT_NE(object->GetComponents().Get<OC::KillOnReload>(), nullptr);

  // A listener added later sees the begin-load after kill-on-reload did.
  struct Witness {
    void OnBeginLoad(const char* level) {
      // Recorded inside the handler, so the witness sees the object set as it is at that moment of
      // the event.
      sawSpark = mrl::ObjectManager::Instance().Get(mrl::Hash("Spark")) != nullptr;
      name = level;
      objects = mrl::ObjectManager::Instance().GetObjectCount();
    }
    // Each starting value is the opposite of the expected one, so a handler that never runs fails
    // every check below.
    bool sawSpark = true;
    std::string name;
    size_t objects = 99;
  } witness;
  levels->OnLevelBeginLoad.Add<Witness, &Witness::OnBeginLoad>(&witness);
  levels->Load("sub/intro.xml");
  // Removed straight after `Load` so the event never keeps a pointer to the stack-held witness.
  levels->OnLevelBeginLoad.Remove<Witness, &Witness::OnBeginLoad>(&witness);
  EXPECT_FALSE(witness.sawSpark);
  // `Load` was given `sub/intro.xml`, but the event passes only `intro`, without the directory or
  // the extension.
  EXPECT_EQ(witness.name, "intro");
  EXPECT_EQ(witness.objects, 0u) << "no object of the new level exists yet";
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("Spark")), nullptr);
  // After the witness is removed the event is empty, so the component took its own handler off
  // when its object was destroyed.
  EXPECT_TRUE(levels->OnLevelBeginLoad.IsEmpty()) << "the component left the event";
}

// Firing the checkpoint begin-load event by hand destroys both kill-on-reload objects. An object
// count of zero also shows the fixture starts with no other objects.
TEST_F(TagTest, AKillOnReloadObjectIsGoneWhenACheckpointRestoreBegins) {
  Make("Spark", "<Object><Component type=\"KillOnReload\"/></Object>");
  Make("Other", "<Object><Component type=\"KillOnReload\"/></Object>");
  mrl::Services::Get<CheckpointSystem>()->OnCheckpointBeginLoad.Fire("intro", 1);
  EXPECT_EQ(mrl::ObjectManager::Instance().GetObjectCount(), 0u);
  // Both components unsubscribed from the checkpoint event during their shutdown.
  EXPECT_TRUE(mrl::Services::Get<CheckpointSystem>()->OnCheckpointBeginLoad.IsEmpty());
}

}  // namespace
}  // namespace tvk::test
