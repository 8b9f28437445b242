// The sample game as a player meets it: every resource that the demo level,
// its scripts and the templates and scripts they name in turn mention is
// there, and the guard placed in the level walks its beat under its
// behaviour tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/BTLibrary.h"
#include "AI/PathManager.h"
#include "ObjectComponents/Behavior.h"
#include "ObjectComponents/Transform.h"
#include "Physics/PhysicsManager.h"

namespace tvk::test {
namespace {

std::string TextOf(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The resource ids in the text: a folder prefix, "_" and a name of letters,
// digits and "_" ("OBJ_Crate", "SCT_PathSeeker"), as a whole word. Ids put
// together in a script ("OBJ_UNIT_" + name) end in "_" and are left out.
std::vector<std::string> ResourceIdsIn(const std::string& text) {
  static const char* const kPrefixes[] = {"OBJ_", "MDL_", "TEX_", "SCT_", "SND_", "ANIM_", "SHD_", "FONT_", "GUI_", "LVL_"};
  const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  std::vector<std::string> ids;
  for (size_t at = 0; at < text.size(); ++at) {
    if (at > 0 && isWordChar(text[at - 1])) continue;
    size_t end = at;
    while (end < text.size() && isWordChar(text[end])) ++end;
    const std::string word = text.substr(at, end - at);
    at = end;
    if (word.empty() || word.back() == '_') continue;
    for (const char* prefix : kPrefixes)
      if (word.starts_with(prefix) && word.size() > std::strlen(prefix)) ids.push_back(word);
  }
  return ids;
}

class SampleGameTest : public SampleGameFixture {
 protected:
  void TearDown() override {
    if (mPhysicsStarted) mrl::Services::Get<PhysicsManager>()->Shutdown();
    SampleGameFixture::TearDown();
  }
  // The level as the game plays it, with the services its movers need.
  bool StartLevel() {
    if (!StartScripts()) return false;
    mrl::Services::Get<BTLibrary>()->Initialise();
    mrl::Services::Get<PhysicsManager>()->Initialise();
    mPhysicsStarted = true;
    mrl::Services::Get<PathManager>()->Initialise();
    return LoadLevel("level01");
  }
  static mrl::Object* Find(const char* name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)); }

  bool mPhysicsStarted = false;
};

// The level file, its scripts and the start-up scripts name resources; the
// object files and scripts among those name more, and so on. Every one must
// be there: a missing one is an "Unknown resource" and a missing object,
// model or script in the running game.
TEST_F(SampleGameTest, EveryResourceTheSampleLevelNamesResolves) {
  std::vector<std::string> toRead{"levels/level01.xml", "scripts/init.nut", "scripts/constants.nut"};
  for (const auto& entry : std::filesystem::directory_iterator("levels/scripts/level01"))
    toRead.push_back(entry.path().generic_string());
  std::set<std::string> read;
  std::map<std::string, std::string> unresolved;  // id, the file that names it
  size_t resolved = 0;
  while (!toRead.empty()) {
    const std::string path = toRead.back();
    toRead.pop_back();
    if (!read.insert(path).second) continue;
    const std::string text = TextOf(path);
    ASSERT_FALSE(text.empty()) << path;
    for (const std::string& id : ResourceIdsIn(text)) {
      const mrl::FileInfo* file = mrl::FileSystem::Instance().GetResource(mrl::Hash(id));
      if (!file) {
        unresolved.emplace(id, path);
        continue;
      }
      ++resolved;
      const std::string named = file->GetPath();
      if (named.ends_with(".xml") || named.ends_with(".nut")) toRead.push_back(named);
    }
  }
  EXPECT_GT(resolved, 50u) << "the files were read";
  EXPECT_GT(read.size(), 20u);
  for (const auto& [id, path] : unresolved) ADD_FAILURE() << path << " names " << id << ", which no file provides";
}

// The guard of the level (BTGuard01, objects/Guard.xml) is run by the
// library's "Guard" tree: its beat walks it four units east and back, and at
// each end it stops to look about.
TEST_F(SampleGameTest, TheLevelsGuardWalksItsBeatUnderItsBehaviourTree) {
  LogCapture log;
  ASSERT_TRUE(StartLevel());
  mrl::Object* guard = Find("BTGuard01");
  ASSERT_NE(guard, nullptr);
  const auto* behavior = guard->GetComponents().Get<OC::Behavior>();
  ASSERT_NE(behavior, nullptr);
  const mrl::Vector3f& position = guard->GetComponents().Get<OC::Transform>()->mPosition;
  const mrl::Vector3f start = position;
  float farthestEast = 0.0f;
  const int looksBefore = RootValue<int>("g_lookCount", 0);
  const auto looks = [looksBefore] { return RootValue<int>("g_lookCount", 0) - looksBefore; };
  for (int frame = 0; frame < 60 * 15 && looks() < 2; ++frame) {
    Tick();
    farthestEast = std::max(farthestEast, position.x - start.x);
  }
  EXPECT_EQ(behavior->GetActiveName(), "guard");
  EXPECT_GT(farthestEast, 3.5f) << "walked to the east end of its beat";
  EXPECT_EQ(looks(), 2) << "looked about at both ends";
  EXPECT_NEAR(position.x, start.x, 0.5f) << "and walked back";
  EXPECT_NEAR(position.z, start.z, 0.5f);
  EXPECT_TRUE(log.Matching("Script error").empty());
  EXPECT_TRUE(log.Matching("A script error").empty());
}

}  // namespace
}  // namespace tvk::test
