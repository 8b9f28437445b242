/*
 * These tests cover how an XMLObject reads its description. A resource attribute names a template
 * file, which is applied first together with its own templates, and the element's components then
 * overwrite it member by member. Component blocks with a missing or unknown type are skipped, and
 * initorder takes a leading integer. Broken, self-naming or cyclic templates are logged, and
 * whatever was read before the error still stands. Each test gets a fresh resource table and
 * in-memory log from the fixture.
 */
#include <memory>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "mrl/FileInfo.h"
#include "mrl/ObjectRegistry.h"

namespace objtest {
namespace {

TEST(XMLObjectRegistration, TheObjectTypeIsRegisteredUnderItsClassName) {
  mrl::ObjectRegistry& registry = mrl::ObjectRegistry::Instance();
  ASSERT_TRUE(registry.IsObjectRegistered(mrl::Hash("XMLObject")));
  // The object is created straight from the registry, outside the object manager, so a unique_ptr
  // deletes it.
  std::unique_ptr<mrl::Object> object(registry.CreateObject(mrl::Hash("XMLObject"), mrl::Hash("x"), mrl::Hash()));
  EXPECT_NE(dynamic_cast<vlm::XMLObject*>(object.get()), nullptr);
  // A second registration under the name is refused.
  EXPECT_FALSE(registry.RegisterObject(mrl::Hash("XMLObject"), +[]() -> mrl::Object* { return nullptr; }));
}

TEST_F(ObjectTest, ReadingAppliesTheTemplateChainThenTheElement) {
  vlm::XMLObject* object = Create("reader");
  ASSERT_NE(object, nullptr);
  Read(*object, R"(<Object resource="OBJ_Lamp">
                     <Component type="Lamp" initorder="3"><Float32 name="Range">9</Float32></Component>
                   </Object>)");

  const Lamp* lamp = LampOf(*object);
  const Mover* mover = MoverOf(*object);
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(lamp->mRange, 9.0f);                                  // the element over the templates
  EXPECT_EQ(lamp->mLabel, "lamp");                                // the template over its own template
  EXPECT_EQ(lamp->mTint, mrl::Colour(0.5f, 0.25f, 1.0f, 1.0f));  // the template alone
  EXPECT_EQ(lamp->mInitOrder, 3);
  EXPECT_EQ(mover->mSpeed, 2.0f);
  EXPECT_EQ(mover->mOffset, mrl::Vector3<float>(1.0f, 0.0f, -1.0f));
  // The element names only the Lamp, so all of the Mover's values, including init order 2, come
  // from the templates.
  EXPECT_EQ(mover->mInitOrder, 2);
  // Created in template order and left for the caller to initialise.
  ASSERT_EQ(object->GetComponents().Size(), 2u);
  // The element's Lamp block updates the Lamp the templates created rather than adding another,
  // which leaves two components.
  EXPECT_EQ(*object->GetComponents().Begin(), lamp);
  EXPECT_FALSE(lamp->IsInitialised());
  EXPECT_FALSE(mLog->Contains("", mrl::LOG_ERROR));
}

TEST_F(ObjectTest, ComponentsThatCannotBeCreatedAreSkipped) {
  vlm::XMLObject* object = Create("skipper");
  Read(*object, R"(<Object>
                     <Component type="Nonexistent"><Float32 name="Range">1</Float32></Component>
                     <Component><Float32 name="Range">2</Float32></Component>
                     <Component type=""><Float32 name="Range">3</Float32></Component>
                     <Component type="Lamp"><Float32 name="Range">4</Float32></Component>
                   </Object>)");
  EXPECT_TRUE(mLog->Contains("Nonexistent"));
  ASSERT_EQ(object->GetComponents().Size(), 1u);
  // Only type="Nonexistent" is named in the log. The blocks with no type or an empty type are
  // dropped as well, so only the Lamp with Range 4 exists.
  EXPECT_EQ(LampOf(*object)->mRange, 4.0f);
}

TEST_F(ObjectTest, ComponentsReadTheirOwnResourceBeforeTheElement) {
  vlm::XMLObject* object = Create("resourceful");
  Read(*object, R"(<Object>
                     <Component type="Lamp" resource="CMP_Lamp"><String name="Label">own</String></Component>
                     <Component type="Mover" resource="">
                   </Component></Object>)");
  const Lamp* lamp = LampOf(*object);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->GetResource().GetText(), "CMP_Lamp");
  // Range 3 comes from CMP_Lamp, read before the element, while the element's Label "own" is read
  // afterwards and wins.
  EXPECT_EQ(lamp->mRange, 3.0f);
  EXPECT_EQ(lamp->mLabel, "own");
  ASSERT_NE(MoverOf(*object), nullptr);
  // An empty resource attribute leaves the Mover with no resource.
  EXPECT_TRUE(MoverOf(*object)->GetResource().IsEmpty());
}

TEST_F(ObjectTest, InitOrderTakesTheLeadingNonZeroInteger) {
  struct Case {
    const char* attribute;
    int expected;
  };
  // Every object starts with its Lamp at init order 5.
  const std::vector<Case> cases = {
      {R"(initorder="7")", 7},   {R"(initorder="-2")", -2}, {R"(initorder="12abc")", 12},
      {R"(initorder=" 8")", 8},  {R"(initorder="0")", 5},   {R"(initorder="abc")", 5},
      {R"(initorder="")", 5},    {"", 5},
  };
  int index = 0;
  for (const Case& c : cases) {
    vlm::XMLObject* object = Create("order" + std::to_string(index++));
    Lamp* lamp = object->GetComponents().AddUninitialised<Lamp>();
    lamp->mInitOrder = 5;
    // The Lamp is added beforehand, so the Component element updates that Lamp instead of creating
    // a new one. Each case uses a fresh object name.
    Read(*object, std::string("<Object><Component type=\"Lamp\" ") + c.attribute + " /></Object>");
    // "12abc" gives 12 and " 8" gives 8. "0", non-numeric, empty and absent values all keep the
    // earlier 5, so zero can never be set this way.
    EXPECT_EQ(lamp->mInitOrder, c.expected) << c.attribute;
  }
}

TEST_F(ObjectTest, TemplatesThatAreEmptyUnknownOrBrokenAreNotRead) {
  vlm::XMLObject* empty = Create("empty");
  Read(*empty, R"(<Object resource=""><Component type="Mover" /></Object>)");
  EXPECT_EQ(empty->GetComponents().Size(), 1u);

  vlm::XMLObject* unknown = Create("unknown");
  Read(*unknown, R"(<Object resource="OBJ_Unknown"><Component type="Mover" /></Object>)");
  EXPECT_EQ(unknown->GetComponents().Size(), 1u);
  // An empty or unregistered resource id is skipped without any message at all.
  EXPECT_TRUE(mLog->GetMessages().empty());

  // A broken template is logged; the element's own components still count.
  for (const std::string id : {"OBJ_Malformed", "OBJ_NoObject"}) {
    mLog->Clear();
    vlm::XMLObject* broken = Create("broken" + id);
    Read(*broken, "<Object resource=\"" + id + "\"><Component type=\"Mover\" /></Object>");
    EXPECT_EQ(broken->GetComponents().Size(), 1u) << id;
    // Each broken template produces exactly one message, at error level, from XMLObject.
    ASSERT_EQ(mLog->GetMessages().size(), 1u) << id;
    EXPECT_EQ(mLog->GetMessages()[0].level, mrl::LOG_ERROR);
    EXPECT_EQ(mLog->GetMessages()[0].file, "XMLObject");
    EXPECT_EQ(mLog->GetMessages()[0].line, 183);
  }
}

TEST_F(ObjectTest, ReadingAFileKeepsWhatWasReadBeforeAnError) {
  vlm::XMLObject* object = Create("file");
  object->GetComponents().AddUninitialised<Lamp>()->mRange = 11.0f;
  object->Deserialise(mrl::FileInfo(std::string(TVK_FIXTURES_DIR) + "/resources/objects/malformed.xml"));
  EXPECT_TRUE(LoggedError("malformed.xml"));
  // The malformed file is named in the error log, and the Range 11 set before the read is kept.
  EXPECT_EQ(LampOf(*object)->mRange, 11.0f);

  mLog->Clear();
  object->Deserialise(mrl::FileInfo((mTempFolder / "missing.xml").string()));
  EXPECT_TRUE(LoggedError("missing.xml"));
}

TEST_F(ObjectTest, ATemplateThatNamesItselfIsReadOnceWithALoggedError) {
  vlm::XMLObject* object = Create("self", "OBJ_Self");
  ASSERT_NE(object, nullptr);
  // Creating with a resource reads it at once. The self-reference is caught after one pass, so
  // self.xml's Range 4 is applied and one error is logged.
  EXPECT_TRUE(LoggedError("self.xml"));
  ASSERT_NE(LampOf(*object), nullptr);
  EXPECT_EQ(LampOf(*object)->mRange, 4.0f);

  // The same through an element naming it.
  mLog->Clear();
  vlm::XMLObject* other = Create("self2");
  Read(*other, R"(<Object resource="OBJ_Self" />)");
  EXPECT_TRUE(LoggedError("self.xml"));
  EXPECT_EQ(LampOf(*other)->mRange, 4.0f);
}

TEST_F(ObjectTest, ATwoFileTemplateCycleStopsWithALoggedError) {
  vlm::XMLObject* object = Create("cycle", "OBJ_CycleA");
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(LoggedError("cycle_a.xml"));
  // B is read under A, so A's values win; B's others stay.
  EXPECT_EQ(LampOf(*object)->mRange, 6.0f);
  EXPECT_EQ(LampOf(*object)->mLabel, "b");

  mLog->Clear();
  vlm::XMLObject* other = Create("cycle2");
  Read(*other, R"(<Object resource="OBJ_CycleB"><Component type="Lamp"><Float32 name="Range">1</Float32></Component></Object>)");
  EXPECT_TRUE(LoggedError("cycle_b.xml"));
  // The element's Range 1 overrides both files of the cycle, while Label "b" still comes from
  // cycle_b.xml.
  EXPECT_EQ(LampOf(*other)->mRange, 1.0f);
  EXPECT_EQ(LampOf(*other)->mLabel, "b");
}

}  // namespace
}  // namespace objtest
