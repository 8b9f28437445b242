// The object manager as scripts see it ("_objects") and the copies of
// objects that "cloneobj" makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../ObjectComponents/ComponentFixture.h"
#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_LevelObject.h"
#include "ObjectComponents/Type_Nosave.h"
#include "Tools/ObjectManagerSqWrapper.h"
#include "Tools/ObjectSqWrapper.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

mrl::ObjectManager& Objects() { return mrl::ObjectManager::Instance(); }
mrl::Object* Find(const std::string& name) { return Objects().Get(mrl::Hash(name)); }

template <class T>
bool Has(const std::string& name) {
  const mrl::Object* object = Find(name);
  return object != nullptr && object->GetComponents().Get<T>() != nullptr;
}

class ObjectManagerBindingTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    mScripts->Initialise();
    // Templates: a crate with a transform, one already tagged as a level
    // object, and a camera.
    AddTemplate("OBJ_Crate", "<Object><Component type=\"Transform\"/></Object>");
    AddTemplate("OBJ_LevelCrate",
                "<Object><Component type=\"Transform\"/><Component type=\"Type_LevelObject\"/></Object>");
    AddTemplate("OBJ_Camera", "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\"/></Object>");
    RunScript("g_root <- {};");
    RunScript("calls <- [];");
  }
  void TearDown() override {
    mrl::Services::Get<LevelManager>()->Unload();
    mrl::ObjectManager::Instance().DestroyAll();
    RunScript("foreach (name in [\"calls\", \"g_root\", \"Shutdown\", \"_box\"])"
              " if (name in getroottable()) delete getroottable()[name];");
    ComponentFixture::TearDown();
  }

  void AddTemplate(const std::string& id, const std::string& xml) {
    mrl::FileSystem::Instance().AddResource(mrl::Hash(id), Write("objects/" + id + ".xml", xml));
  }

  // Runs the text as a script loaded and run by the script manager; false
  // when it logged a script error.
  bool RunManaged(const std::string& text) {
    const std::string id = "SCT_Managed" + std::to_string(mScriptCount++);
    AddScript(id, text);
    Script* script = mScripts->Load(mrl::Hash(id));
    if (script == nullptr) return false;
    const size_t errorsBefore = ScriptErrorCount();
    script->Run();
    return ScriptErrorCount() == errorsBefore;
  }
  size_t ScriptErrorCount() const {
    return mLog.Matching("script error occured").size() + mLog.Matching("Script error").size();
  }

  // What the scripts appended to the root array "calls", joined by commas;
  // emptied afterwards.
  static std::string TakeCalls() {
    const std::string calls = JoinArray("calls");
    RunScript("calls.clear();");
    return calls;
  }

  LogCapture mLog;
  int mScriptCount = 0;
};

TEST_F(ObjectManagerBindingTest, CreateFormsTagTheirObjects) {
  ASSERT_TRUE(RunManaged(
      "calls.append(_objects.create(\"Saved\", \"OBJ_Crate\").getname());"
      "calls.append(_objects.create(\"Tagged\", \"OBJ_LevelCrate\").getname());"
      "calls.append(_objects.createnosave(\"Unsaved\", \"OBJ_Crate\").getname());"
      "calls.append(_objects.createraw(\"Raw\", \"OBJ_Crate\").getname());"
      "calls.append(_objects.create(\"Saved\", \"OBJ_Crate\") == null);"
      "calls.append(_objects.createraw(\"\", \"OBJ_Crate\") == null);"));
  EXPECT_EQ(TakeCalls(), "Saved,Tagged,Unsaved,Raw,true,true") << "a taken or empty name gives null";

  struct Case {
    const char* name;
    bool level, nosave;
  };
  for (const Case& c : {Case{"Saved", true, false}, Case{"Tagged", true, false}, Case{"Unsaved", true, true},
                        Case{"Raw", false, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Find(c.name), nullptr);
    EXPECT_TRUE(Find(c.name)->IsInitialised());
    EXPECT_EQ(Find(c.name)->GetResource().GetText().rfind("OBJ_", 0), 0u);
    EXPECT_TRUE(Has<OC::Transform>(c.name)) << "the template was read";
    EXPECT_EQ(Has<OC::Type_LevelObject>(c.name), c.level);
    EXPECT_EQ(Has<OC::Type_Nosave>(c.name), c.nosave);
  }
  EXPECT_FALSE(mLog.Contains("already has")) << "the template's level tag is not added twice";
}

TEST_F(ObjectManagerBindingTest, LevelUnloadAndSaveFollowTheTags) {
  ASSERT_TRUE(RunManaged(
      "_objects.create(\"Saved\", \"OBJ_Crate\");"
      "_objects.createnosave(\"Unsaved\", \"OBJ_Crate\");"
      "_objects.createraw(\"Raw\", \"OBJ_Crate\");"));
  std::filesystem::create_directories("levels");
  LevelManager& levels = *mrl::Services::Get<LevelManager>();
  levels.SaveAs("made");
  std::ifstream saved("levels/made.xml");
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("name=\"Saved\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Unsaved"), std::string::npos);
  EXPECT_EQ(text.find("Raw"), std::string::npos);

  levels.Unload();
  EXPECT_EQ(Find("Saved"), nullptr);
  EXPECT_EQ(Find("Unsaved"), nullptr);
  EXPECT_NE(Find("Raw"), nullptr);
}

TEST_F(ObjectManagerBindingTest, GetDestroyAndWrongCounts) {
  ASSERT_TRUE(RunManaged(
      "_objects.createraw(\"Box\", \"\");"
      "calls.append(_objects.get(\"Box\").getname());"
      "calls.append(_objects.get(\"Nobody\") == null);"
      "_objects.destroy(\"Box\");"
      "calls.append(_objects.get(\"Box\") == null);"
      "_objects.destroy(\"Nobody\");"));
  EXPECT_EQ(TakeCalls(), "Box,true,true");
  EXPECT_EQ(Find("Box"), nullptr);

  for (const char* call : {"_objects.create(\"A\")", "_objects.createraw(\"A\", \"\", 1)", "_objects.get()",
                           "_objects.destroy()", "_objects.getactivecamobj(1)", "_objects.isdestroying()"}) {
    SCOPED_TRACE(call);
    const size_t errorsBefore = ScriptErrorCount();
    EXPECT_FALSE(RunScript(std::string(call) + ";"));
    EXPECT_EQ(ScriptErrorCount(), errorsBefore + 1);
  }
  EXPECT_EQ(Find("A"), nullptr);
}

TEST_F(ObjectManagerBindingTest, ActiveCameraObject) {
  EXPECT_TRUE(Evaluate<bool>("_objects.getactivecamobj() == null", false));
  ASSERT_TRUE(RunManaged("_objects.createraw(\"Cam\", \"OBJ_Camera\").getType_Camera().setasactive();"));
  EXPECT_EQ(Evaluate<std::string>("_objects.getactivecamobj().getname()"), "Cam");
  mrl::Services::Get<SceneManager>()->SetActiveCamera(nullptr);
  EXPECT_TRUE(Evaluate<bool>("_objects.getactivecamobj() == null", false));
}

TEST_F(ObjectManagerBindingTest, IsDestroyingAnswersInTheScriptExtensionsShutdown) {
  AddScript("SCT_Watch",
            "function Shutdown(obj, id) {"
            "  ::calls.append(::_objects.isdestroying(obj) + \" \" + obj.isdestroying());"
            "}");
  const std::string extension = "<Object><Component type=\"ScriptExtension\"><Script>SCT_Watch</Script></Component></Object>";
  AddTemplate("OBJ_Watched", extension);
  ASSERT_TRUE(RunManaged(
      "foreach (name in [\"Gone\", \"Unloaded\", \"Kept\"]) _objects.create(name, \"OBJ_Watched\");"
      "calls.append(_objects.isdestroying(_objects.get(\"Gone\")));"
      "_objects.destroy(\"Gone\");"));
  EXPECT_EQ(TakeCalls(), "false,true true");

  // The extension leaves an object that stays: not a destruction.
  ASSERT_TRUE(RunManaged("_objects.get(\"Kept\").remcomp(\"ScriptExtension\");"));
  EXPECT_EQ(TakeCalls(), "false false");

  mrl::Services::Get<LevelManager>()->Unload();
  EXPECT_EQ(TakeCalls(), "true true");

  EXPECT_FALSE(RunScript("_objects.isdestroying(null);"));
  EXPECT_FALSE(RunScript("_objects.isdestroying(mrl.Object());"));
  EXPECT_EQ(mLog.Matching("isdestroying needs an Object instance").size(), 2u);
}

class CloneTest : public ObjectManagerBindingTest {};

TEST_F(CloneTest, TheSuffixGoesOnTheObjectsOwnName) {
  struct Case {
    const char* source;
    const char* expected;
  };
  ASSERT_TRUE(RunManaged(
      "foreach (name in [\"Box\", \"Box_0\", \"Box_2\"]) _objects.create(name, \"OBJ_Crate\");"));
  for (const Case& c : {Case{"Box", "Box_1"}, Case{"Box_0", "Box_0_0"}, Case{"Box", "Box_3"}}) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Evaluate<std::string>("_objects.get(\"" + std::string(c.source) + "\").cloneobj().getname()"),
              c.expected);
  }
  // The copy carries the resource id and the components, tags included.
  mrl::Object* clone = Find("Box_1");
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetResource().GetText(), "OBJ_Crate");
  EXPECT_TRUE(clone->IsInitialised());
  EXPECT_TRUE(Has<OC::Transform>("Box_1"));
  EXPECT_TRUE(Has<OC::Type_LevelObject>("Box_1"));
}

TEST_F(CloneTest, LongNamesClone) {
  const std::string name(300, 'n');
  ASSERT_TRUE(RunManaged("_objects.createraw(\"" + name + "\", \"OBJ_Crate\");"));
  RunScript("_box <- _objects.get(\"" + name + "\");");
  EXPECT_EQ(Evaluate<std::string>("_box.cloneobj().getname()"), name + "_0");
  EXPECT_EQ(Evaluate<std::string>("_box.cloneobj().getname()"), name + "_1");
  EXPECT_NE(Find(name + "_1"), nullptr);
}

TEST_F(CloneTest, EveryCandidateTakenGivesNullWithALogLine) {
  for (const char* name : {"Box", "Box_0", "Box_1"}) {
    ASSERT_NE(ObjectManagerSqWrapper::CreateRaw(name, "OBJ_Crate"), nullptr);
  }
  const size_t before = Objects().GetObjectCount();
  EXPECT_EQ(ObjectScript::Clone(*Find("Box"), 2), nullptr);
  EXPECT_EQ(Objects().GetObjectCount(), before);
  ASSERT_EQ(mLog.Matching("names of its copies are taken").size(), 1u);
  EXPECT_EQ(mLog.Matching("names of its copies are taken").front().level, mrl::LOG_ERROR);
  // One candidate more finds a name.
  mrl::Object* clone = ObjectScript::Clone(*Find("Box"), 3);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName().GetText(), "Box_2");
}

}  // namespace
}  // namespace tvk::test
