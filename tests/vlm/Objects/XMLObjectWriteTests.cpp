/*
 * Checks how an XMLObject is written as XML against its template. The Object element names the
 * template resource. A Component element appears only for a component whose members or init order
 * differ from what the template holds, and it carries just the differing members. Several tests
 * read the written element or file back into an object created without a template and compare
 * members, so the reduction must lose nothing the template cannot restore. Other cases cover init
 * orders, values whose text differs, missing, unreadable or cyclic templates, and a file that
 * cannot be written.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "ObjectTestSupport.h"
#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "vlm/Xml/Document.h"

namespace objtest {
namespace {

// A complete Tint with all four channels at 1. It is used both inside a generated template file
// and as the expected output wherever the whole tint is written.
const std::string kLampTint =
    R"(<Colour name="Tint"><Float32 name="R">1</Float32><Float32 name="G">1</Float32>)"
    R"(<Float32 name="B">1</Float32><Float32 name="A">1</Float32></Colour>)";
// The members of a mover with speed 2 and offset (1, 0, -1), written in full. Tests set exactly
// these values on movers that no template covers.
const std::string kMoverWhole =
    R"(<Float32 name="Speed">2</Float32><Vector3 name="Offset"><Float32 name="X">1</Float32>)"
    R"(<Float32 name="Y">0</Float32><Float32 name="Z">-1</Float32></Vector3>)";

// The lamp template yields two components. With nothing changed, the Object element stays empty
// and nothing is logged.
TEST_F(ObjectTest, AnObjectEqualToItsTemplateWritesOnlyTheResource) {
  vlm::XMLObject* object = Create("plain", "OBJ_Lamp");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetComponents().Size(), 2u);
  EXPECT_EQ(Write(*object), R"(<Object resource="OBJ_Lamp"></Object>)");
  EXPECT_TRUE(mLog->GetMessages().empty());
}

TEST_F(ObjectTest, OnlyTheMembersThatDifferFromTheTemplateAreWritten) {
  vlm::XMLObject* object = Create("changed", "OBJ_Lamp");
  // Only Range and the green channel of the tint change, so the expected Tint element holds G
  // alone: the reduction reaches into the members of a compound value.
  LampOf(*object)->mRange = 8.0f;
  LampOf(*object)->mTint.g = 0.75f;
  EXPECT_EQ(Write(*object), R"(<Object resource="OBJ_Lamp"><Component type="Lamp">)"
                            R"(<Float32 name="Range">8</Float32>)"
                            R"(<Colour name="Tint"><Float32 name="G">0.75</Float32></Colour>)"
                            R"(</Component></Object>)");

  // And reading that back over the template gives the same object.
  vlm::xml::Document document;
  // Serialise fills a bare root element. The copy, created without a template, reads the resource
  // attribute back and takes every unwritten member from OBJ_Lamp.
  vlm::xml::Element root = document.AppendElement("Object");
  object->Serialise(&root);
  vlm::XMLObject* copy = Create("copy");
  copy->Deserialise(&root);
  EXPECT_EQ(LampOf(*copy)->mRange, 8.0f);
  // R 0.5 and B, A 1 come from the template; G 0.75 comes from the written element.
  EXPECT_EQ(LampOf(*copy)->mTint, mrl::Colour(0.5f, 0.75f, 1.0f, 1.0f));
  EXPECT_EQ(LampOf(*copy)->mLabel, "lamp");
  EXPECT_EQ(MoverOf(*copy)->mSpeed, 2.0f);
}

TEST_F(ObjectTest, TemplateInitOrdersCompareAsNumbers) {
  // The template's "initorder" is compared as the number it reads as; an
  // absent one is 0, and so is text that is no number.
  const struct {
    const char* attribute;  // the template's initorder attribute
    int objectOrder;        // the object's init order when written
    const char* written;    // the expected component element, or "" for none
  } cases[] = {
      {R"( initorder="0")", 0, ""},
      {R"( initorder="00")", 0, ""},
      {R"( initorder="abc")", 0, ""},
      {"", 0, ""},
      {R"( initorder="02")", 2, ""},
      {R"( initorder="0")", 5, R"(<Component type="Lamp" initorder="5"></Component>)"},
      {R"( initorder="3")", 0, R"(<Component type="Lamp"></Component>)"},
  };
  // Each case gets its own resource id, OBJ_Order0 upward, so registering its template never
  // reuses the id of an earlier case.
  int index = 0;
  for (const auto& c : cases) {
    const std::string id = "OBJ_Order" + std::to_string(index++);
    SCOPED_TRACE(id + c.attribute);
    // The template has Range 1, the full tint and the label "default", with the case's initorder
    // attribute spliced into the Component start tag.
    const std::string path = (mTempFolder / (id + ".xml")).string();
    std::ofstream(path) << R"(<Object><Component type="Lamp")" << c.attribute
                        << R"(><Float32 name="Range">1</Float32>)" << kLampTint
                        << R"(<String name="Label">default</String></Component></Object>)";
    // The template is registered under the hash of its id, which is how Create finds it by name.
    ASSERT_TRUE(mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path));

    // The id serves as both the object's name and its template, so every member equals the
    // template and only the init order set next can differ.
    vlm::XMLObject* object = Create(id, id);
    ASSERT_NE(LampOf(*object), nullptr);
    LampOf(*object)->mInitOrder = c.objectOrder;
    // The last two cases keep the Lamp element. An order of 5 against 0 writes initorder="5",
    // while 0 against 3 writes the element with no initorder attribute at all.
    EXPECT_EQ(Write(*object), R"(<Object resource=")" + id + R"(">)" + c.written + "</Object>");
  }
}

TEST_F(ObjectTest, TemplateTextsCompareAsTexts) {
  // The template says "1.0"; the member writes "1".
  vlm::XMLObject* object = Create("text", "OBJ_OnePointZero");
  // Numerically the range equals the template's value. Only the written text "1", against the
  // template's "1.0", keeps the Range element.
  EXPECT_EQ(LampOf(*object)->mRange, 1.0f);
  EXPECT_EQ(Write(*object), R"(<Object resource="OBJ_OnePointZero"><Component type="Lamp">)"
                            R"(<Float32 name="Range">1</Float32>)" +
                                kLampTint + R"(<String name="Label">default</String></Component></Object>)");
}

TEST_F(ObjectTest, AComponentTheTemplateLacksIsWrittenWhole) {
  vlm::XMLObject* object = Create("extra", "OBJ_LampBase");
  // The lamp base template has no mover, so the whole component is written: type, initorder and
  // resource attributes, and every member including the zero offset.
  Mover* mover = object->GetComponents().AddUninitialised<Mover>(mrl::Hash("CMP_Mover"));
  ASSERT_NE(mover, nullptr);
  // Speed 4 shows the members were loaded from the CMP_Mover resource.
  EXPECT_EQ(mover->mSpeed, 4.0f);
  mover->mInitOrder = -1;
  EXPECT_EQ(Write(*object), R"(<Object resource="OBJ_LampBase"><Component type="Lamp">)" + kLampTint +
                                R"(</Component><Component type="Mover" initorder="-1" resource="CMP_Mover">)"
                                R"(<Float32 name="Speed">4</Float32><Vector3 name="Offset"><Float32 name="X">0</Float32>)"
                                R"(<Float32 name="Y">0</Float32><Float32 name="Z">0</Float32></Vector3>)"
                                R"(</Component></Object>)");
}

TEST_F(ObjectTest, WithoutATemplateEachComponentIsReducedAgainstItsOwnResource) {
  // Create with one argument gives an object with no template, so the Object element gets no
  // resource attribute.
  vlm::XMLObject* object = Create("loose");
  Lamp* lamp = object->GetComponents().AddUninitialised<Lamp>(mrl::Hash("CMP_Lamp"));
  // The label shows the lamp was filled from the CMP_Lamp file.
  ASSERT_EQ(lamp->mLabel, "from file");
  // This mover has no resource, so nothing reduces it and every member is written.
  object->GetComponents().AddUninitialised<Mover>()->mSpeed = 2.0f;
  object->GetComponents().Get<Mover>()->mOffset = {1.0f, 0.0f, -1.0f};
  // The lamp equals its file: its element stays, empty, so that reading
  // creates it again.
  EXPECT_EQ(Write(*object), R"(<Object><Component type="Lamp" resource="CMP_Lamp"></Component>)"
                            R"(<Component type="Mover">)" +
                                kMoverWhole + R"(</Component></Object>)");
}

TEST_F(ObjectTest, AComponentWhoseInitOrderDiffersFromTheTemplateKeepsItsElement) {
  vlm::XMLObject* object = Create("reordered", "OBJ_Lamp");
  // Only the mover's order changes. Its element stays, empty but for initorder, and reading it
  // back restores order 4.
  MoverOf(*object)->mInitOrder = 4;
  EXPECT_EQ(Write(*object), R"(<Object resource="OBJ_Lamp"><Component type="Mover" initorder="4"></Component></Object>)");

  vlm::xml::Document document;
  vlm::xml::Element root = document.AppendElement("Object");
  object->Serialise(&root);
  vlm::XMLObject* copy = Create("copy");
  copy->Deserialise(&root);
  EXPECT_EQ(MoverOf(*copy)->mInitOrder, 4);
}

TEST_F(ObjectTest, AnUnreadableTemplateIsStillNamedInsideALevel) {
  vlm::XMLObject* object = Create("orphan", "OBJ_Unknown");
  // Create still returns an object even though OBJ_Unknown cannot be read.
  ASSERT_NE(object, nullptr);
  object->GetComponents().AddUninitialised<Mover>()->mSpeed = 2.0f;
  object->GetComponents().Get<Mover>()->mOffset = {1.0f, 0.0f, -1.0f};
  const std::string component = R"(<Component type="Mover">)" + kMoverWhole + "</Component>";
  // With 0 the unreadable template is still named; with 1 the resource attribute is written empty.
  // Either way the mover is written whole, since there is nothing to reduce it against.
  EXPECT_EQ(Write(*object, 0), R"(<Object resource="OBJ_Unknown">)" + component + "</Object>");
  EXPECT_EQ(Write(*object, 1), R"(<Object resource="">)" + component + "</Object>");
}

TEST_F(ObjectTest, AnObjectFileSkipsItsOwnTemplateAndReadsBackTheSame) {
  vlm::XMLObject* object = Create("saved", "OBJ_Lamp");
  LampOf(*object)->mRange = 5.5f;
  // The temp folder exists, so this write succeeds and creates saved.xml.
  const mrl::FileInfo file((mTempFolder / "saved.xml").string());
  object->Serialise(file);
  ASSERT_TRUE(file.Exists());

  // Written against the template's template: what the lamp file itself
  // adds over its base stays (the whole tint, the label), the whole mover
  // with it.
  vlm::xml::Document document;
  document.LoadFile(file.GetPath());
  EXPECT_EQ(Compact(document.FirstChildElement()),
            R"(<Object resource="OBJ_LampBase"><Component type="Lamp"><Float32 name="Range">5.5</Float32>)"
            R"(<Colour name="Tint"><Float32 name="R">0.5</Float32><Float32 name="G">0.25</Float32>)"
            R"(<Float32 name="B">1</Float32><Float32 name="A">1</Float32></Colour>)"
            R"(<String name="Label">lamp</String></Component><Component type="Mover" initorder="2">)" +
                kMoverWhole + R"(</Component></Object>)");

  // Reading the file back must rebuild the same lamp and mover, init order 2 included, from
  // OBJ_LampBase plus what was written.
  vlm::XMLObject* copy = Create("copy");
  copy->Deserialise(file);
  const Lamp* lamp = LampOf(*copy);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->mRange, 5.5f);
  EXPECT_EQ(lamp->mTint, mrl::Colour(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(lamp->mLabel, "lamp");
  EXPECT_EQ(MoverOf(*copy)->mSpeed, 2.0f);
  EXPECT_EQ(MoverOf(*copy)->mInitOrder, 2);
  EXPECT_TRUE(mLog->GetMessages().empty());
}

TEST_F(ObjectTest, AFileThatCannotBeWrittenIsLogged) {
  vlm::XMLObject* object = Create("unsaved", "OBJ_Lamp");
  // no_such_folder is never created, so opening the file for writing fails.
  const mrl::FileInfo file((mTempFolder / "no_such_folder" / "unsaved.xml").string());
  object->Serialise(file);
  EXPECT_FALSE(file.Exists());
  // Exactly one error, attributed to XMLObject. The expected position pins where XMLObject logs
  // it, so moving that call changes what this test must expect.
  ASSERT_EQ(mLog->GetMessages().size(), 1u);
  EXPECT_EQ(mLog->GetMessages()[0].level, mrl::LOG_ERROR);
  EXPECT_EQ(mLog->GetMessages()[0].file, "XMLObject");
  EXPECT_EQ(mLog->GetMessages()[0].line, 171);
}

TEST_F(ObjectTest, WritingAgainstASelfReferencingTemplateEndsWithALoggedError) {
  vlm::XMLObject* object = Create("self", "OBJ_Self");
  // Creating against OBJ_Self may itself log; clearing first makes the check apply to the write
  // alone.
  mLog->Clear();
  // Writing still returns output despite the self-reference, with tint and label in full, and logs
  // an error naming OBJ_Self.
  EXPECT_EQ(Write(*object, 0), R"(<Object resource="OBJ_Self"><Component type="Lamp">)" + kLampTint +
                                   R"(<String name="Label">default</String></Component></Object>)");
  EXPECT_TRUE(LoggedError("OBJ_Self"));

  mLog->Clear();
  Write(*object, 1);
  EXPECT_TRUE(LoggedError("OBJ_Self"));
}

TEST_F(ObjectTest, WritingAgainstATwoFileCycleEndsWithALoggedError) {
  vlm::XMLObject* object = Create("cycle", "OBJ_CycleA");
  // Each depth runs on a cleared log. "OBJ_Cycle" matches an error naming either file of the
  // cycle.
  for (unsigned int depth : {0u, 1u}) {
    mLog->Clear();
    const std::string written = Write(*object, depth);
    EXPECT_TRUE(LoggedError("OBJ_Cycle")) << depth;
    // Range 6 and Label "b" come from the chain; only the tint is the object's own.
    EXPECT_EQ(written, std::string(depth == 0 ? R"(<Object resource="OBJ_CycleA">)" : R"(<Object resource="OBJ_CycleB">)") +
                           R"(<Component type="Lamp">)" + (depth == 0 ? "" : R"(<Float32 name="Range">6</Float32>)") +
                           kLampTint + "</Component></Object>")
        << depth;
  }
}

}  // namespace
}  // namespace objtest
