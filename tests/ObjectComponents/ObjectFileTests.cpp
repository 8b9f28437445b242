// The sample object files of the game folder, and damaged copies of one:
// the loader takes what it can, names the file in what it logs, and never
// falls over.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/DataStore.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Checkpointable.h"
#include "ObjectComponents/Type_Obstacle.h"

namespace tvk::test {
namespace {

// TVK_GAME_DIR comes from outside this file, so both tests and the damage cases read the game
// folder's own samples; the damage cases replace exact fragments of Crate.xml, so editing that
// sample can make them fail in Replaced.
const std::string kCratePath = std::string(TVK_GAME_DIR) + "/objects/Crate.xml";
const std::string kCameraPath = std::string(TVK_GAME_DIR) + "/objects/OverheadCamera.xml";

// A file that cannot be opened gives an empty string here rather than an exception, which is why
// the damage test asserts the sample is not empty before using it.
std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text with the first occurrence of `from` replaced; the test fails when
// the sample no longer holds it.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first match changes, so a fragment found twice in the sample is damaged in its first
  // place only; EXPECT rather than ASSERT lets the case run on with the text unchanged.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the sample lacks: " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Load registers the path as the resource "OBJ_" plus the name, creates the object uninitialised
// from that resource, then initialises it; a null from creation skips initialisation and reaches
// the test's ASSERT.
class ObjectFileTest : public ComponentFixture {
 protected:
  // An initialised object made from the file through its resource id.
  mrl::Object* Load(const std::string& name, const std::string& path) {
    const mrl::Hash id("OBJ_" + name);
    mrl::FileSystem::Instance().AddResource(id, path);
    mrl::Object* object = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash(name), id);
    if (object) mrl::ObjectManager::Instance().InitialiseObject(object);
    return object;
  }
};

// Every expected value comes from the sample: position (2, 0.5, -3), Health 3 and DropPoint (2,
// 1.5, -3).
TEST_F(ObjectFileTest, TheSampleCrateLoadsWhole) {
  LogCapture log;
  mrl::Object* crate = Load("Crate", kCratePath);
  ASSERT_NE(crate, nullptr);
  const auto* transform = crate->GetComponents().Get<OC::Transform>();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->mPosition, mrl::Vector3<float>(2, 0.5f, -3));
  EXPECT_NE(crate->GetComponents().Get<OC::Type_Obstacle>(), nullptr);
  EXPECT_NE(crate->GetComponents().Get<OC::Type_Checkpointable>(), nullptr);
  const auto* store = crate->GetComponents().Get<OC::DataStore>();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->ReadData<mrl::Int32>("Health"), 3);
  EXPECT_EQ(store->ReadData<mrl::Vector3<float>>("DropPoint"), mrl::Vector3<float>(2, 1.5f, -3));
  // No "skipped" line shows the undamaged sample reaches none of the skip paths the damage cases
  // below depend on.
  EXPECT_TRUE(log.Matching("skipped").empty());
}

TEST_F(ObjectFileTest, TheSampleCameraBecomesTheActiveCamera) {
  mrl::Object* camera = Load("Overhead", kCameraPath);
  ASSERT_NE(camera, nullptr);
  auto* component = camera->GetComponents().Get<OC::Type_Camera>();
  // Comparing pointers ties the scene's active camera to this object's own component, set while
  // the object initialised.
  EXPECT_EQ(mrl::Services::Get<SceneManager>()->GetActiveCamera(), component);
  EXPECT_EQ(component->mCurFOV, 50.0f);
  EXPECT_LT(component->GetBackVector().z, 0.9f) << "turned to look down at its target";
}

// A damage case turns the sample text into a damaged copy, and check inspects the object loaded
// from it; what only labels the trace.
struct DamageCase {
  const char* what;
  std::function<std::string(const std::string&)> damage;
  // A fragment of the line that reports the damage; empty when the damage
  // needs no line (a missing field keeps its value, as for any member).
  const char* reported;
  // check gets the object even when the file could not be parsed; such cases pass an empty check,
  // leaving only the non-null object and the file-naming rule to test.
  std::function<void(const mrl::Object&)> check;
};

// Both helpers return null when the component is missing; checks that dereference them assume the
// component survived the damage.
const auto* TransformOf(const mrl::Object& object) { return object.GetComponents().Get<OC::Transform>(); }
const auto* StoreOf(const mrl::Object& object) { return object.GetComponents().Get<OC::DataStore>(); }

const std::vector<DamageCase> kDamageCases = {
    {"an unknown component type",
     [](const std::string& text) { return Replaced(text, "type=\"Type_Obstacle\"", "type=\"Type_Unheard\""); },
     "no component of the type Type_Unheard could be made",
     [](const mrl::Object& crate) {
       EXPECT_NE(TransformOf(crate), nullptr);
       EXPECT_NE(StoreOf(crate), nullptr);
     }},
    {"an unknown element type in the data store",
     [](const std::string& text) {
       return Replaced(text, "<Int32 name=\"Health\">3</Int32>", "<Int64 name=\"Health\">3</Int64>");
     },
     "Int64 \"Health\" skipped",
     [](const mrl::Object& crate) {
       EXPECT_FALSE(StoreOf(crate)->DataExists("Health"));
       EXPECT_TRUE(StoreOf(crate)->DataExists("Label"));
     }},
    {"a number that does not parse",
     [](const std::string& text) {
       // Only X is lost, so the position keeps its default 0 for X while Y and Z load: (0, 0.5,
       // -3) instead of (2, 0.5, -3).
       return Replaced(text, "<Float32 name=\"X\">2</Float32>", "<Float32 name=\"X\">two</Float32>");
     },
     "Float32 \"X\" skipped",
     [](const mrl::Object& crate) { EXPECT_EQ(TransformOf(crate)->mPosition, mrl::Vector3<float>(0, 0.5f, -3)); }},
    {"a data-store number that does not parse",
     [](const std::string& text) {
       return Replaced(text, "<Int32 name=\"Health\">3</Int32>", "<Int32 name=\"Health\">lots</Int32>");
     },
     "Int32 \"Health\" skipped", [](const mrl::Object& crate) { EXPECT_FALSE(StoreOf(crate)->DataExists("Health")); }},
    {"a Vector3 with only X",
     [](const std::string& text) {
       // Y and Z are removed outright rather than damaged, so nothing is reported and they stay 0,
       // giving (2, 0, 0).
       return Replaced(Replaced(text, "<Float32 name=\"Y\">0.5</Float32>", ""), "<Float32 name=\"Z\">-3</Float32>", "");
     },
     "", [](const mrl::Object& crate) { EXPECT_EQ(TransformOf(crate)->mPosition, mrl::Vector3<float>(2, 0, 0)); }},
    {"a Boolean that is neither", [](const std::string& text) { return Replaced(text, ">true</Boolean>\n        <String", ">yes</Boolean>\n        <String"); },
     "", [](const mrl::Object& crate) { EXPECT_FALSE(StoreOf(crate)->ReadData<bool>("Breakable")); }},
    {"a component element without a type",
     [](const std::string& text) { return Replaced(text, "<Component type=\"DataStore\">", "<Component>"); }, "",
     [](const mrl::Object& crate) { EXPECT_EQ(StoreOf(crate), nullptr); }},
    {"a file cut short", [](const std::string& text) { return text.substr(0, text.size() / 2); }, "",
     [](const mrl::Object&) {}},
    {"an empty file", [](const std::string&) { return std::string(); }, "", [](const mrl::Object&) {}},
    {"no XML at all", [](const std::string&) { return std::string("\x01\x02 crate <<>> \xff"); }, "",
     [](const mrl::Object&) {}},
};

TEST_F(ObjectFileTest, DamagedCopiesLoadWhatTheyCanAndNameTheFile) {
  const std::string sample = ReadText(kCratePath);
  ASSERT_FALSE(sample.empty());
  // index gives each case its own object name and file, Damaged0, Damaged1 and so on, so no case
  // reuses an earlier resource.
  int index = 0;
  for (const DamageCase& item : kDamageCases) {
    SCOPED_TRACE(item.what);
    const std::string name = "Damaged" + std::to_string(index++);
    // The path Write returns is the one handed to the loader, so a reported line must contain that
    // exact path.
    const std::string path = Write("objects/" + name + ".xml", item.damage(sample));
    LogCapture log;
    mrl::Object* crate = Load(name, path);
    ASSERT_NE(crate, nullptr) << "the object exists even when its file is unreadable";
    item.check(*crate);
    // Cases with an empty fragment skip this check; they are held only to the naming rule below.
    if (item.reported[0] != '\0') {
      const auto lines = log.Matching(item.reported);
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines[0].text.find(path), std::string::npos) << lines[0].text;
    }
    // Set when any warning or worse mentions the object name, which is also the stem of the
    // damaged file's name.
    bool namesTheFile = false;
    for (const mrl::LogMessage& message : log.Messages())
      if (message.level >= mrl::LOG_WARNING) namesTheFile = namesTheFile || message.text.find(name) != std::string::npos;
    // "rror" matches both "Error" and "error"; the name is required only when some skip or error
    // line was logged, so silent cases such as the dropped Y and Z pass without it.
    if (!log.Matching("skipped").empty() || !log.Matching("rror").empty()) {
      EXPECT_TRUE(namesTheFile);
    }
  }
}

}  // namespace
}  // namespace tvk::test
