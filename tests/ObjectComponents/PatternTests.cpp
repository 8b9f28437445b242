// The component pattern: registration, typed XML members, the shared empty
// file form, the script accessors on Object and the type groups.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Core/OCUpdateDrawHandler.h"
#include "ObjectComponents/DataStore.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Collectible.h"
#include "ObjectComponents/Updatable.h"
#include "mrl/ObjectRegistry.h"

namespace tvk::test {
namespace {

using PatternTest = ComponentFixture;

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  // The whole file is streamed through its buffer, so the comparison below sees the exact text,
  // including the final newline.
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every component type of the object model with its script accessors, and
// whether it keeps a type group.
struct ComponentKind {
  const char* name;
  // Whether the script table tvk has a member of this name.
  bool scriptAccessors;
  // Whether the ObjectManager keeps a group under this name.
  bool group;
};

// Seventeen kinds in all. Of them, KillOnReload has neither accessors nor a group,
// Type_LevelObject has a group but no accessors, and Transform, DataStore and Type_Nosave have
// accessors but no group.
const std::vector<ComponentKind> kComponentKinds = {
    {"Transform", true, false},           {"DataStore", true, false},       {"KillOnReload", false, false},
    {"Type_Camera", true, true},          {"Type_Checkpointable", true, true}, {"Type_Collectible", true, true},
    {"Type_Doodile", true, true},         {"Type_Doodad", true, true},      {"Type_Floor", true, true},
    {"Type_LevelObject", false, true},    {"Type_Light", true, true},       {"Type_Nosave", true, false},
    {"Type_Obstacle", true, true},        {"Type_Particle", true, true},    {"Type_Trigger", true, true},
    {"Type_Wall", true, true},            {"Type_Trap", true, true},
};

TEST_F(PatternTest, EveryComponentIsRegisteredAndEveryTagHasItsGroup) {
  for (const ComponentKind& kind : kComponentKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_TRUE(mrl::ObjectRegistry::Instance().IsComponentRegistered(mrl::Hash(kind.name)));
    EXPECT_EQ(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash(kind.name)) != nullptr, kind.group);
    // The script's in operator checks for a member of that name in the tvk table.
    EXPECT_EQ(Evaluate<bool>(std::string("\"") + kind.name + "\" in tvk"), kind.scriptAccessors);
  }
}

// A factory that makes nothing, so any Add that succeeds after the refused registration below must
// have used the original factory.
mrl::ObjectComponent* OtherFactory(mrl::Object&) { return nullptr; }

TEST_F(PatternTest, TheFirstRegistrationOfANameWins) {
  // A second registration under an already registered name returns false and is not stored.
  EXPECT_FALSE(mrl::ObjectRegistry::Instance().RegisterComponent(mrl::ComponentType<OC::Transform>(), &OtherFactory));
  mrl::Object* object = Make("Crate");
  ASSERT_NE(object->GetComponents().Add<OC::Transform>(), nullptr) << "the first factory still makes Transforms";
}

// The reading rules of typed members, on the members of a Transform and a
// camera read from one object element (not initialised: the camera's
// described values stay as read).
struct MemberCase {
  const char* what;
  const char* transformMembers;
  const char* cameraMembers;
  mrl::Vector3<float> position;
  float fov;
  bool setActive;
};

// Unset members keep their defaults: Position (0, 0, 0), FOV 45 and SetActive false. In the
// same-named case, the empty FOV is passed over, so 60 is taken and 70 is ignored. In the
// exact-match case, "fov" and "FOV " both miss, so FOV stays 45.
const std::vector<MemberCase> kMemberCases = {
    {"a Vector3 fills the vector",
     "<Vector3 name=\"Position\"><Float32 name=\"X\">1</Float32><Float32 name=\"Y\">2</Float32>"
     "<Float32 name=\"Z\">3</Float32></Vector3>",
     "", {1, 2, 3}, 45.0f, false},
    {"a Float32 of the vector's name does not", "<Float32 name=\"Position\">5</Float32>", "", {0, 0, 0}, 45.0f,
     false},
    {"the first same-named element with text wins", "",
     "<Float32 name=\"FOV\"/><Float32 name=\"FOV\">60</Float32><Float32 name=\"FOV\">70</Float32>", {0, 0, 0}, 60.0f,
     false},
    {"names match exactly", "", "<Float32 name=\"fov\">60</Float32><Float32 name=\"FOV \">61</Float32>", {0, 0, 0},
     45.0f, false},
    {"a field is the first Float32 of its letter with text",
     "<Vector3 name=\"Position\"><Float32 name=\"X\"/><Float32 name=\"X\">7</Float32></Vector3>", "", {7, 0, 0},
     45.0f, false},
    {"TRUE sets a Boolean", "", "<Boolean name=\"SetActive\">TRUE</Boolean>", {0, 0, 0}, 45.0f, true},
    {"other text leaves it", "", "<Boolean name=\"SetActive\">yes</Boolean>", {0, 0, 0}, 45.0f, false},
};

TEST_F(PatternTest, TypedMembersFollowTheReadingRules) {
  int index = 0;
  for (const MemberCase& item : kMemberCases) {
    SCOPED_TRACE(item.what);
    const std::string xml = std::string("<Object><Component type=\"Transform\">") + item.transformMembers +
                            "</Component><Component type=\"Type_Camera\">" + item.cameraMembers +
                            "</Component></Object>";
    // The running index gives each case a new object name, Case0, Case1 and so on.
    mrl::Object* object = Read("Case" + std::to_string(index++), xml);
    ASSERT_NE(object, nullptr);
    const auto* transform = object->GetComponents().Get<OC::Transform>();
    const auto* camera = object->GetComponents().Get<OC::Type_Camera>();
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(transform->mPosition, item.position);
    EXPECT_EQ(camera->mFOV, item.fov);
    EXPECT_EQ(camera->mSetActive, item.setActive);
  }
}

TEST_F(PatternTest, ABooleanWithOtherTextKeepsItsValueAndIsLogged) {
  mrl::Object* object = Read("Cam", "<Object><Component type=\"Type_Camera\">"
                                    "<Boolean name=\"SetActive\">True</Boolean></Component></Object>");
  auto* camera = object->GetComponents().Get<OC::Type_Camera>();
  // Together with the "TRUE" case above, this shows that "True" also reads as true.
  ASSERT_TRUE(camera->mSetActive);
  LogCapture log;
  vlm::xml::Document document;
  document.Parse("<Component><Boolean name=\"SetActive\">maybe</Boolean></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  // The element is deserialised straight into the live camera, so a value that fails to read must
  // leave the earlier true untouched.
  camera->Deserialise(&element);
  EXPECT_TRUE(camera->mSetActive);
  EXPECT_TRUE(log.Contains("Boolean \"SetActive\" skipped", mrl::LOG_WARNING));
}

TEST_F(PatternTest, AComponentWithoutMembersWritesAnEmptyComponentElement) {
  mrl::Object* object = Make("Coin");
  auto* tag = object->GetComponents().Add<OC::Type_Collectible>();
  ASSERT_NE(tag, nullptr);
  const mrl::FileInfo file((mFolder / "coin_tag.xml").string());
  tag->Serialise(file);
  // A component with no members writes an empty element followed by a newline.
  EXPECT_EQ(ReadText(file.GetPath()), "<Component />\n");

  LogCapture log;
  tag->Deserialise(file);
  EXPECT_TRUE(log.Messages().empty()) << "the empty file reads without a word";
  // Reading a file that does not exist logs an error naming its path.
  tag->Deserialise(mrl::FileInfo((mFolder / "missing.xml").string()));
  EXPECT_TRUE(log.Contains("missing.xml", mrl::LOG_ERROR));

  // In an object file the tag is a Component element without children.
  EXPECT_NE(Written(*object).find("<Component type=\"Type_Collectible\" />"), std::string::npos) << Written(*object);
}

TEST_F(PatternTest, ScriptsAddGetAndRemoveComponents) {
  mrl::Object* object = Make("Crate");
  Expose(object);
  ASSERT_TRUE(RunScript("_cmp <- _obj.addTransform();"));
  auto* transform = object->GetComponents().Get<OC::Transform>();
  ASSERT_NE(transform, nullptr);
  // The object made by Make is already initialised, so a component added to it from script is
  // initialised at once.
  EXPECT_TRUE(transform->IsInitialised()) << "added to an initialised object";
  EXPECT_TRUE(Evaluate<bool>("_cmp instanceof tvk.Transform"));

  ASSERT_TRUE(RunScript("local v = mrl.Vector3f(); v.X = 1; v.Y = 2; v.Z = 3; _obj.getTransform().position = v;"));
  EXPECT_EQ(transform->mPosition, mrl::Vector3<float>(1, 2, 3));
  // Assigning through the returned position changes the component, so the script holds the member
  // itself and not a copy.
  ASSERT_TRUE(RunScript("_obj.getTransform().position.Y = 5;")) << "the position is the member itself";
  EXPECT_EQ(transform->mPosition.y, 5.0f);
  // An object holds at most one Transform, so a second add returns null.
  EXPECT_TRUE(Evaluate<bool>("_obj.addTransform() == null")) << "a second Transform is refused";

  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  EXPECT_EQ(object->GetComponents().Get<OC::Transform>(), nullptr);
  EXPECT_TRUE(Evaluate<bool>("_obj.getTransform() == null"));

  // Any component's removecmp removes a component of any type.
  object->GetComponents().Add<OC::DataStore>();
  // Removing a type the object does not have, here NoSuchType, still lets the script run on.
  ASSERT_TRUE(RunScript("_obj.removecmp(\"DataStore\"); _obj.removecmp(\"NoSuchType\");"));
  EXPECT_EQ(object->GetComponents().Get<OC::DataStore>(), nullptr);

  // Scripts cannot make components themselves.
  LogCapture log;
  EXPECT_FALSE(RunScript("tvk.Transform().getupvector();"));
}

TEST_F(PatternTest, TheAddMethodWithOneArgumentPassesAResourceId) {
  const std::string path = Write("objects/components/moved.xml",
                                 "<Component><Vector3 name=\"Position\"><Float32 name=\"X\">4</Float32>"
                                 "</Vector3></Component>");
  mrl::FileSystem::Instance().AddResource(mrl::Hash("CMP_Moved"), path);
  mrl::Object* object = Make("Crate");
  Expose(object);
  // A single string argument is taken as a resource id, here registered above to the written file,
  // so the new Transform reads X = 4 from it and remembers the id.
  ASSERT_TRUE(RunScript("_cmp <- _obj.addTransform(\"CMP_Moved\");"));
  const auto* transform = object->GetComponents().Get<OC::Transform>();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->mPosition, mrl::Vector3<float>(4, 0, 0));
  EXPECT_EQ(transform->GetResource().GetText(), "CMP_Moved");
}

TEST_F(PatternTest, HandlesOfRemovedComponentsAndDestroyedObjectsAreScriptErrors) {
  mrl::Object* object = Make("Crate");
  Expose(object);
  // _other holds the position read through the component handle, so it depends on the same
  // component.
  ASSERT_TRUE(RunScript("_cmp <- _obj.addTransform(); _other <- _cmp.position;"));
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  LogCapture log;
  EXPECT_FALSE(RunScript("_cmp.getupvector();"));
  EXPECT_FALSE(RunScript("_other.X = 3;")) << "a member read through the handle dies with it";
  // Each of the two failed uses logs its own "was destroyed" message.
  EXPECT_EQ(log.Matching("was destroyed").size(), 2u);

  log.Clear();
  ASSERT_TRUE(RunScript("_cmp <- _obj.addDataStore();"));
  // Destroying the whole object kills the DataStore handle the same way removing the component
  // did.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Crate"));
  EXPECT_FALSE(RunScript("_cmp.dataexists(\"x\");"));
  EXPECT_TRUE(log.Contains("was destroyed", mrl::LOG_ERROR));
}

class CountingUpdatable : public OC::Updatable {
 public:
  // The join flag goes to the Updatable base, which decides whether the component enters the
  // handler's update set at construction.
  CountingUpdatable(mrl::Object& owner, bool join) : OC::Updatable(owner, join) {}
  void Initialise() override {}
  void Shutdown() override {}
  void Serialise(vlm::xml::Node*) const override {}
  void Deserialise(const vlm::xml::Node*) override {}
  // Each call of Update counts one tick, so the test can see how many times the handler ran it.
  void Update(const mrl::GameTime&) override { ++mUpdates; }
  int mUpdates = 0;
};

TEST_F(PatternTest, UpdatablesJoinTheUpdateSetWhenAskedAndLeaveItWhenDestroyed) {
  auto* handler = mrl::Services::Get<OCUpdateDrawHandler>();
  mrl::Object* object = Make("Ticker");
  {
    CountingUpdatable joined(*object, true);
    CountingUpdatable onDemand(*object, false);
    // The set holds component pointers, so membership is checked by address.
    EXPECT_TRUE(handler->mUpdatables.contains(&joined));
    EXPECT_FALSE(handler->mUpdatables.contains(&onDemand));
    onDemand.JoinUpdateSet();
    // A single handler Update must tick both, once onDemand has joined.
    handler->Update(mrl::GameTime());
    EXPECT_EQ(joined.mUpdates, 1);
    EXPECT_EQ(onDemand.mUpdates, 1);
  }
  // Both components end with the block, and the set is empty afterward, so destruction took both
  // out and nothing else in the fixture had joined.
  EXPECT_TRUE(handler->mUpdatables.empty());
}

}  // namespace
}  // namespace tvk::test
