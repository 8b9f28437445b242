// The data store: script functions through the script machine, its XML form.
#include <string>

#include "ComponentFixture.h"
#include "ObjectComponents/DataStore.h"
#include "ObjectComponents/Transform.h"
#include "mrl/FileSystem.h"

namespace tvk::test {
namespace {

// Each test starts from an object named "Chest" whose DataStore was added by a script, so the same
// store is reachable both as _cmp in scripts and as mStore in C++.
class DataStoreTest : public ComponentFixture {
 protected:
  // The object has to be exposed before the script runs, because the script reaches it only
  // through _obj; the C++ pointer is then taken from the component list, since the script keeps
  // its handle only in _cmp.
  void SetUp() override {
    ComponentFixture::SetUp();
    mObject = Make("Chest");
    Expose(mObject);
    ASSERT_TRUE(RunScript("_cmp <- _obj.addDataStore();"));
    mStore = mObject->GetComponents().Get<OC::DataStore>();
    ASSERT_NE(mStore, nullptr);
  }

  // The store written into a "Component" element and read back into a new
  // store of another object.
  OC::DataStore* RoundTrip() {
    // The element is filled by the store under test and then read into a store newly added to
    // another object, so every entry the returned store holds came through the written element;
    // that store belongs to the object "Copy".
    vlm::xml::Document document;
    vlm::xml::Element element = document.AppendElement("Component");
    mStore->Serialise(&element);
    mrl::Object* copy = Make("Copy");
    auto* store = copy->GetComponents().Add<OC::DataStore>();
    store->Deserialise(&element);
    return store;
  }

  // Both are set in SetUp and stay null until then; mStore is the DataStore component owned by
  // mObject.
  mrl::Object* mObject = nullptr;
  OC::DataStore* mStore = nullptr;
};

// A second add under a name already present keeps 3 and ignores both the new value 4 and the extra
// argument, while set replaces the value (5); an add of another type under that name leaves the
// int in place; removing a missing name does not fail the script.
TEST_F(DataStoreTest, TheFirstAddKeepsTheValueAndSetChangesIt) {
  ASSERT_TRUE(RunScript("_cmp.addintdata(\"count\", 3); _cmp.addintdata(\"count\", 4, \"ignored\");"));
  EXPECT_EQ(Evaluate<int>("_cmp.readintdata(\"count\")"), 3);
  ASSERT_TRUE(RunScript("_cmp.setintdata(\"count\", 5);"));
  EXPECT_EQ(Evaluate<int>("_cmp.readintdata(\"count\")"), 5);
  ASSERT_TRUE(RunScript("_cmp.addfltdata(\"count\", 1.5);"));
  EXPECT_EQ(Evaluate<int>("_cmp.readintdata(\"count\")"), 5) << "an add of another type leaves the entry";
  EXPECT_TRUE(Evaluate<bool>("_cmp.dataexists(\"count\")"));
  ASSERT_TRUE(RunScript("_cmp.removedata(\"count\"); _cmp.removedata(\"count\");"));
  EXPECT_FALSE(Evaluate<bool>("_cmp.dataexists(\"count\")"));
}

// Every type through its add, set and read functions.
TEST_F(DataStoreTest, EachTypeAddsSetsAndReads) {
  // Each entry is added with one value and then set to another, so every read below must return
  // the set value and not the added one, for example 9 rather than 7 for "u".
  ASSERT_TRUE(RunScript(
      "_cmp.addbooldata(\"b\", false); _cmp.setbooldata(\"b\", true);"
      "_cmp.addfltdata(\"f\", 1.0); _cmp.setfltdata(\"f\", 2.5);"
      "_cmp.adduintdata(\"u\", 7); _cmp.setuintdata(\"u\", 9);"
      "_cmp.addstrdata(\"s\", \"a\"); _cmp.setstrdata(\"s\", \"text\");"
      "_cmp.addcoldata(\"c\", 0.1, 0.2, 0.3, 0.4); _cmp.setcoldata(\"c\", 0.5, 0.6, 0.7, 0.8);"
      "local v = mrl.Vector3f(); v.X = 1; _cmp.addvecdata(\"v\", v); _cmp.setvecdata(\"v\", 4, 5, 6);"));
  EXPECT_TRUE(Evaluate<bool>("_cmp.readbooldata(\"b\")"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readfltdata(\"f\")"), 2.5f);
  EXPECT_EQ(Evaluate<int>("_cmp.readuintdata(\"u\")"), 9);
  EXPECT_EQ(Evaluate<std::string>("_cmp.readstrdata(\"s\")"), "text");
  // B is the third colour component, so 0.7 comes from the third argument of setcoldata.
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readcoldata(\"c\").B"), 0.7f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readvecdata(\"v\").Z"), 6.0f);
}

// A read of the wrong type, or of a missing name, succeeds as a script call: the result is the
// type's default (0.0, an empty text, white) and not the fallback given to Evaluate (-1.0,
// "unset"), and an error is logged; a set of the wrong type logs an error and leaves the int at 3.
TEST_F(DataStoreTest, ReadingAnotherTypeLogsAndGivesTheFallback) {
  ASSERT_TRUE(RunScript("_cmp.addintdata(\"count\", 3);"));
  LogCapture log;
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readfltdata(\"count\")", -1.0f), 0.0f);
  EXPECT_TRUE(log.Contains("Invalid data type: count is not a mrl::Real!", mrl::LOG_ERROR));
  EXPECT_EQ(Evaluate<std::string>("_cmp.readstrdata(\"none\")", "unset"), "");
  EXPECT_TRUE(log.Contains("Data none does not exist.", mrl::LOG_ERROR));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readcoldata(\"count\").G"), 1.0f) << "white";
  ASSERT_TRUE(RunScript("_cmp.setbooldata(\"count\", true);"));
  EXPECT_TRUE(log.Contains("Invalid data type. bool expected.", mrl::LOG_ERROR));
  EXPECT_EQ(Evaluate<int>("_cmp.readintdata(\"count\")"), 3);
}

// A relative vector is read as its stored value plus the Transform's position: (1, 0, 0) + (10, 0,
// 5) gives X 11 and Z 5, while with no Transform the stored (1, 0, 0) comes back.
TEST_F(DataStoreTest, ARelativeVectorFollowsTheTransform) {
  ASSERT_TRUE(RunScript("_cmp.addvecdata(\"spot\", 1, 0, 0, true, \"\");"));
  EXPECT_TRUE(Evaluate<bool>("_cmp.isvecrelative(\"spot\")"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readvecdata(\"spot\").X"), 1.0f) << "no Transform: the stored vector";
  auto* transform = mObject->GetComponents().Add<OC::Transform>();
  transform->mPosition = {10, 0, 5};
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readvecdata(\"spot\").X"), 11.0f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readvecdata(\"spot\").Z"), 5.0f);

  // Five arguments do not set the flag; set keeps it.
  ASSERT_TRUE(RunScript("_cmp.addvecdata(\"plain\", 1, 0, 0, \"extra\"); _cmp.setvecdata(\"spot\", 2, 0, 0);"));
  EXPECT_FALSE(Evaluate<bool>("_cmp.isvecrelative(\"plain\")"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readvecdata(\"spot\").X"), 12.0f);
  ASSERT_TRUE(RunScript("_cmp.setvecrelative(\"spot\", false); _cmp.setvecrelative(\"none\", true);"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.readvecdata(\"spot\").X"), 2.0f);
}

// Script integers carry the unsigned bits unchanged: 4294967295 reads as -1, and -2 stored as an
// unsigned value is 2^32 - 2 = 4294967294.
TEST_F(DataStoreTest, UnsignedValuesKeepTheirBitPatternInScripts) {
  mStore->AddData("max", mrl::Uint32{4294967295u});
  EXPECT_EQ(Evaluate<int>("_cmp.readuintdata(\"max\")"), -1);
  ASSERT_TRUE(RunScript("_cmp.adduintdata(\"neg\", -2);"));
  EXPECT_EQ(mStore->ReadData<mrl::Uint32>("neg"), 4294967294u);
}

// One entry of each type goes through RoundTrip, including the largest Uint32, a relative vector
// and an empty text, and the copy must hold an equal set of entries.
TEST_F(DataStoreTest, EveryEntrySurvivesAWriteAndARead) {
  mStore->AddData("flag", true);
  mStore->AddData("speed", 1.25f);
  mStore->AddData("count", mrl::Int32{-3});
  mStore->AddData("max", mrl::Uint32{4294967295u});
  mStore->AddData("spot", 1.0f, 2.0f, 3.0f, true);
  mStore->AddData("tint", mrl::Colour(0.5f, 0.25f, 1.0f, 0.75f));
  mStore->AddData("label", std::string("gate"));
  mStore->AddData("empty", std::string());
  const OC::DataStore* copy = RoundTrip();
  EXPECT_EQ(copy->GetEntries(), mStore->GetEntries());
  EXPECT_TRUE(copy->DataExists("empty")) << "an empty text is written without content and still read";
}

// A labelled case: an XML fragment wrapped in a "Component" element and the one entry it must
// produce.
struct XmlCase {
  const char* what;
  const char* element;
  OC::DataStore::DataEntry expected;
};

// Only the text "TRUE" reads as true for a Boolean; missing Vector3 children read as 0 with the
// flag false, a Colour with no children reads as white, and of two elements with one name the
// String is the entry kept.
const XmlCase kXmlCases[] = {
    {"Boolean TRUE", "<Boolean name=\"e\">TRUE</Boolean>", true},
    {"Boolean other text is false", "<Boolean name=\"e\">yes</Boolean>", false},
    {"Uint32", "<Uint32 name=\"e\">4294967295</Uint32>", mrl::Uint32{4294967295u}},
    {"Vector3 with only X", "<Vector3 name=\"e\"><Float32 name=\"X\">2</Float32></Vector3>",
     OC::DataStore::RelativeVector{{2, 0, 0}, false}},
    {"Vector3 with its flag",
     "<Vector3 name=\"e\"><Boolean name=\"Relative\">true</Boolean><Float32 name=\"Y\">1</Float32></Vector3>",
     OC::DataStore::RelativeVector{{0, 1, 0}, true}},
    {"Colour without children", "<Colour name=\"e\"/>", mrl::Colour(1.0f, 1.0f, 1.0f, 1.0f)},
    {"a later type replaces an earlier one", "<String name=\"e\">x</String><Int32 name=\"e\">4</Int32>",
     std::string("x")},
};

TEST_F(DataStoreTest, XmlElementsGiveTheirEntries) {
  for (const XmlCase& item : kXmlCases) {
    SCOPED_TRACE(item.what);
    vlm::xml::Document document;
    document.Parse(std::string("<Component>") + item.element + "</Component>");
    const vlm::xml::Element element = document.RequireFirstChildElement("Component");
    // The store is built on the stack over mObject rather than added to it, so each case starts
    // from an empty store.
    OC::DataStore store(*mObject);
    store.Deserialise(&element);
    ASSERT_EQ(store.GetEntries().size(), 1u);
    EXPECT_EQ(store.GetEntries().begin()->second, item.expected);
  }
}

// A Vector3 or Colour element for a name already present changes only the children it lists: Y 2
// becomes 9 and R 0.5 becomes 0.25, while X, Z, the relative flag and the other colour components
// keep their values.
TEST_F(DataStoreTest, VectorAndColourElementsMergeIntoTheEntryThere) {
  mStore->AddData("spot", 1.0f, 2.0f, 3.0f, true);
  mStore->AddData("tint", mrl::Colour(0.5f, 0.5f, 0.5f, 1.0f));
  vlm::xml::Document document;
  document.Parse(
      "<Component><Vector3 name=\"spot\"><Float32 name=\"Y\">9</Float32></Vector3>"
      "<Colour name=\"tint\"><Float32 name=\"R\">0.25</Float32></Colour></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  mStore->Deserialise(&element);
  EXPECT_EQ(mStore->ReadData<mrl::Vector3<float>>("spot"), mrl::Vector3<float>(1, 9, 3));
  EXPECT_TRUE(mStore->IsVectorRelative("spot"));
  EXPECT_EQ(mStore->ReadData<mrl::Colour>("tint"), mrl::Colour(0.25f, 0.5f, 0.5f, 1.0f));
}

// A store made from a template and changed by a script: the object's
// written form, read over the same template, gives exactly the same entries.
TEST_F(DataStoreTest, AStoreFromATemplateReadsBackItsChangesAndRemovals) {
  // The template holds three entries; the script below changes R of "tint", removes "gone" and
  // adds "added", which again gives three entries: tint, kept and added.
  const std::string path = Write("objects/chest.xml", R"(<Object><Component type="DataStore">
      <Colour name="tint"><Float32 name="R">0.5</Float32><Float32 name="G">0.5</Float32>
        <Float32 name="B">0.5</Float32><Float32 name="A">1</Float32></Colour>
      <Float32 name="gone">1</Float32><Int32 name="kept">2</Int32></Component></Object>)");
  // Objects created with the template OBJ_Chest read their components from this file.
  mrl::FileSystem::Instance().AddResource(mrl::Hash("OBJ_Chest"), path);
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* original = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash("Original"), mrl::Hash("OBJ_Chest"));
  ASSERT_NE(original, nullptr);
  objects.InitialiseObject(original);
  Expose(original, "_other");
  ASSERT_TRUE(RunScript(
      "local store = _other.getDataStore(); store.setcoldata(\"tint\", 0.2, 0.5, 0.5, 1.0);"
      "store.removedata(\"gone\"); store.addstrdata(\"added\", \"new\");"));
  const auto& expected = original->GetComponents().Get<OC::DataStore>()->GetEntries();
  ASSERT_EQ(expected.size(), 3u);

  // Written and read back three times, each time over a fresh object made
  // from the template, as a checkpoint restore does.
  std::string written = Written(*original);
  // Each round reads the previous round's written form over a fresh object built from the
  // template, which still has "gone", so the removal must be carried in the written form and
  // survive every rewrite.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    mrl::Object* copy = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash("Copy" + std::to_string(round)),
                                                                    mrl::Hash("OBJ_Chest"));
    vlm::xml::Document document;
    document.Parse(written);
    const vlm::xml::Element element = document.RequireFirstChildElement("Object");
    dynamic_cast<vlm::XMLObject&>(*copy).Deserialise(&element);
    EXPECT_EQ(copy->GetComponents().Get<OC::DataStore>()->GetEntries(), expected) << written;
    written = Written(*copy);
  }

  // An entry added again after its removal is written as there.
  ASSERT_TRUE(RunScript("_other.getDataStore().addfltdata(\"gone\", 4.0);"));
  mrl::Object* again = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash("Again"), mrl::Hash("OBJ_Chest"));
  vlm::xml::Document document;
  document.Parse(Written(*original));
  const vlm::xml::Element element = document.RequireFirstChildElement("Object");
  dynamic_cast<vlm::XMLObject&>(*again).Deserialise(&element);
  EXPECT_EQ(again->GetComponents().Get<OC::DataStore>()->ReadData<float>("gone"), 4.0f);
}

// A text that is not a number, an empty name, a Float32 with no text and the unknown type Vector4
// each give one warning containing "skipped", four in all, and only "good" is kept.
TEST_F(DataStoreTest, UnreadableElementsAreLoggedAndSkipped) {
  vlm::xml::Document document;
  document.Parse(
      "<Component><Int32 name=\"bad\">many</Int32><Float32 name=\"\">1</Float32><Float32 name=\"hollow\"/>"
      "<Vector4 name=\"odd\"/><Int32 name=\"good\">2</Int32></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  LogCapture log;
  mStore->Deserialise(&element);
  EXPECT_EQ(mStore->GetEntries().size(), 1u);
  EXPECT_EQ(mStore->ReadData<mrl::Int32>("good"), 2);
  EXPECT_EQ(log.Matching("skipped").size(), 4u);
  EXPECT_TRUE(log.Contains("Int32 \"bad\" skipped: its text is not a Int32", mrl::LOG_WARNING));
  EXPECT_TRUE(log.Contains("Vector4 \"odd\" skipped", mrl::LOG_WARNING));
}

}  // namespace
}  // namespace tvk::test
