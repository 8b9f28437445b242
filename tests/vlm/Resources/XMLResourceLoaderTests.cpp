/*
 * Exercises XMLResourceLoader, which reads a definition file of allowed extensions and base folder
 * ids. It walks the mapped folders under the working directory and registers each matching file in
 * the FileSystem resource table, under an id built from its folders and name. GetFileID applies
 * the same rules to a single path, and a resource list file instead names each file with its id.
 * FileSystem and LogManager are process-wide singletons, so every test clears the table and
 * installs its own memory logger, and expected state is compared as a whole id-to-path map. A
 * derived fixture in a fresh temporary folder covers folder links and very deep nesting.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "vlm/Core/XMLResourceLoader.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"

namespace {

namespace fs = std::filesystem;
using vlm::XMLResourceLoader;
using IdTable = std::map<std::string, std::string>;

// Built from the TVK_FIXTURES_DIR macro, which the build must define; every fixture path hangs off
// it.
const std::string kFixtures = std::string(TVK_FIXTURES_DIR) + "/resources/";

// Runs each test inside a folder as the working directory, with an empty
// resource table and the log in memory.
class ResourceLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous working directory is kept for TearDown. The loader resolves relative paths
    // against the current one, so each test moves into the fixture game folder.
    mPreviousFolder = fs::current_path();
    fs::current_path(kFixtures + "game");
    // The resource table outlives a single test, so it is emptied both before and after each one.
    mrl::FileSystem::Instance().ClearResources();
    mrl::LogManager::Instance().AddLogger("ResourceLoaderTest", std::make_unique<mrl::MemoryLogger>());
    // The logger is looked up by the name it was just added under and cast back to the
    // MemoryLogger it was created as.
    mLog = static_cast<mrl::MemoryLogger*>(mrl::LogManager::Instance().GetLogger("ResourceLoaderTest"));
  }
  void TearDown() override {
    // Undoes SetUp in reverse: logger, then table, then working directory.
    mrl::LogManager::Instance().RemoveLogger("ResourceLoaderTest");
    mrl::FileSystem::Instance().ClearResources();
    fs::current_path(mPreviousFolder);
  }

  // Copies the whole resource table into a sorted map of id text to path, so comparisons ignore
  // registration order.
  static IdTable RegisteredIds() {
    IdTable ids;
    for (const mrl::FileSystem::Resource& resource : mrl::FileSystem::Instance())
      ids[resource.id.GetText()] = resource.file.GetPath();
    return ids;
  }

  // Asks the memory logger whether an error-level message contains the given text.
  bool LoggedError(const std::string& text) const { return mLog->Contains(text, mrl::LOG_ERROR); }

  fs::path mPreviousFolder;
  mrl::MemoryLogger* mLog = nullptr;
};

TEST_F(ResourceLoaderTest, DefinitionFileRegistersEveryFileOfTheMappedFolders) {
  XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");

  // Ids are the base folder's id, then the id of each mapped sub-folder, then the file name
  // without its last extension, split at separators and capitalised word by word. So "gui/HUD-main
  // menu.xml" gives GUI_HudMainMenu, and "shaders/fragment/extra/light-pass.glsl" gives
  // SHD_FRAG_LightPass, with the unmapped "extra" adding nothing.
  const IdTable expected = {
      {"GUI_HudMainMenu", "gui/HUD-main menu.xml"},
      {"GUI_Init", "gui/_init_.xml"},
      {"GUI_Level2.bak", "gui/level2.bak.xml"},
      // my_file and My-File normalise alike: the table keeps the first listed.
      {"GUI_MyFile", "gui/My-File.xml"},
      {"OBJ_DefaultCamera", "objects/default_camera.xml"},
      {"SCT_Constants", "scripts/constants.nut"},
      {"SCT_DefaultCamera", "scripts/classes/default_camera.nut"},
      {"SCT_Init", "scripts/init.nut"},
      {"SHD_FRAG_LightPass", "shaders/fragment/extra/light-pass.glsl"},
      {"SHD_FRAG_ParticleEffect", "shaders/fragment/particle_effect.glsl"},
      {"SHD_VERT_ParticleEffect", "shaders/vertex/particle_effect.glsl"},
      {"TEX_VERT_Noise", "textures/vertex/noise.png"},
  };
  // Not there: "scripts/notes.txt" (extension), "unmapped/thing.nut" (no
  // id), "gui/___.xml" (no letter or digit, so no id), the missing folder.
  EXPECT_EQ(RegisteredIds(), expected);
  // Each expected id must resolve by hash to a file that really exists on disk.
  for (const auto& [id, path] : expected) {
    const mrl::FileInfo* file = mrl::FileSystem::Instance().GetResource(mrl::Hash(id));
    ASSERT_NE(file, nullptr) << id;
    EXPECT_TRUE(file->Exists()) << id;
  }
  EXPECT_FALSE(mLog->Contains("", mrl::LOG_ERROR));
}

TEST_F(ResourceLoaderTest, FileIdsFollowTheDefinitions) {
  XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");
  // Read after SetUp moved into the game folder, so absolute paths below it must give the same ids
  // as relative ones.
  const std::string workingDirectory = fs::current_path().string();

  const IdTable cases = {
      {"scripts/init.nut", "SCT_Init"},
      {"scripts/classes/default_camera.nut", "SCT_DefaultCamera"},
      {"scripts/a/b/c/deep_file.nut", "SCT_DeepFile"},
      {"shaders/vertex/particle_effect.glsl", "SHD_VERT_ParticleEffect"},
      {"shaders/fragment/extra/light-pass.glsl", "SHD_FRAG_LightPass"},
      {"shaders/fragment/vertex/both.glsl", "SHD_FRAG_VERT_Both"},
      {"shaders\\vertex\\particle_effect.glsl", "SHD_VERT_ParticleEffect"},
      {"./scripts/init.nut", "SCT_Init"},
      {workingDirectory + "/scripts/classes/default_camera.nut", "SCT_DefaultCamera"},
      {workingDirectory + "/shaders/vertex/particle_effect.glsl", "SHD_VERT_ParticleEffect"},
      {"gui/HUD-main menu.xml", "GUI_HudMainMenu"},
      {"gui/_init_.xml", "GUI_Init"},
      {"gui/level2.bak.xml", "GUI_Level2.bak"},
      {"top_level.nut", "TopLevel"},
      // Sub-folder ids apply at any depth below any base folder.
      {"scripts/vertex/x.nut", "SCT_VERT_X"},
  };
  // Backslashes, a leading "./" and absolute paths all reduce to the same relative form.
  // "shaders/fragment/vertex/both.glsl" gets both sub-folder ids in folder order, and
  // "top_level.nut", in no folder, gets a bare name.
  for (const auto& [path, id] : cases) EXPECT_EQ(XMLResourceLoader::GetFileID(path.c_str()), id) << path;
  EXPECT_FALSE(mLog->Contains("", mrl::LOG_ERROR));
}

TEST_F(ResourceLoaderTest, FileIdFailuresAreLoggedAndEmpty) {
  XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");

  // Each failure returns an empty id and logs its reason at error level.
  EXPECT_EQ(XMLResourceLoader::GetFileID("scripts/notes.txt"), "");
  EXPECT_TRUE(LoggedError("Unregistered extension type."));
  EXPECT_EQ(XMLResourceLoader::GetFileID("scripts/Init.NUT"), "");  // extensions match case and all

  mLog->Clear();
  // "unmapped" is not a base folder, and the message names the first folder of the path.
  EXPECT_EQ(XMLResourceLoader::GetFileID("unmapped/thing.nut"), "");
  EXPECT_TRUE(LoggedError("Unregistered base folder: unmapped"));
  // A base folder that does not exist was never taken into the table.
  EXPECT_EQ(XMLResourceLoader::GetFileID("missing/thing.nut"), "");
  EXPECT_TRUE(LoggedError("Unregistered base folder: missing"));
  // A path outside the working directory starts at the root.
  mLog->Clear();
  // This absolute path lies outside the working directory. Its first component is the root, so the
  // message names an empty folder.
  EXPECT_EQ(XMLResourceLoader::GetFileID("/elsewhere/scripts/init.nut"), "");
  EXPECT_TRUE(LoggedError("Unregistered base folder: "));

  // A name without a letter or digit has no id, whatever its folders.
  EXPECT_EQ(XMLResourceLoader::GetFileID("gui/___.xml"), "");
  EXPECT_EQ(XMLResourceLoader::GetFileID("gui/ - .xml"), "");
}

TEST_F(ResourceLoaderTest, DefinitionsWithoutExtensionsRegisterNothing) {
  // Without extensions no file can match, so nothing is registered, and that is not an error.
  XMLResourceLoader::LoadFromDefinitionFile((kFixtures + "defs/no_extensions.xml").c_str());
  EXPECT_EQ(mrl::FileSystem::Instance().GetResourceCount(), 0u);
  EXPECT_FALSE(mLog->Contains("", mrl::LOG_ERROR));
}

TEST_F(ResourceLoaderTest, SecondDefinitionFileReplacesTheTablesAndKeepsTheResources) {
  XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");
  const IdTable first = RegisteredIds();
  // The second file maps scripts to SCRIPT and leaves shaders unmapped. New lookups follow it
  // alone, yet ids registered by the first stay, so script files appear under both SCT_ and
  // SCRIPT_ ids.
  XMLResourceLoader::LoadFromDefinitionFile((kFixtures + "defs/renamed.xml").c_str());

  IdTable both = first;
  both["SCRIPT_Constants"] = "scripts/constants.nut";
  both["SCRIPT_DefaultCamera"] = "scripts/classes/default_camera.nut";
  both["SCRIPT_Init"] = "scripts/init.nut";
  EXPECT_EQ(RegisteredIds(), both);
  EXPECT_EQ(XMLResourceLoader::GetFileID("scripts/init.nut"), "SCRIPT_Init");
  EXPECT_EQ(XMLResourceLoader::GetFileID("shaders/vertex/particle_effect.glsl"), "");
}

TEST_F(ResourceLoaderTest, BrokenDefinitionFilesAreLoggedAndKeepWhatWasRegistered) {
  XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");
  const IdTable before = RegisteredIds();

  // A file that does not parse and one with the wrong root element each log an error naming the
  // path and leave the table as it was.
  for (const std::string name : {"malformed.xml", "wrong_root.xml"}) {
    mLog->Clear();
    const std::string path = kFixtures + "defs/" + name;
    XMLResourceLoader::LoadFromDefinitionFile(path.c_str());
    EXPECT_TRUE(LoggedError("Error loading " + path + " definition file: ")) << name;
    EXPECT_EQ(RegisteredIds(), before) << name;
  }

  mLog->Clear();
  // A missing file and a null path both return without logging anything and change nothing.
  XMLResourceLoader::LoadFromDefinitionFile("no_such_file.xml");
  XMLResourceLoader::LoadFromDefinitionFile(nullptr);
  EXPECT_TRUE(mLog->GetMessages().empty());
  EXPECT_EQ(RegisteredIds(), before);
}

TEST_F(ResourceLoaderTest, ResourceListRegistersPathsFromTheWorkingDirectory) {
  // The list gives each id explicitly; paths are taken from the working directory, not from the
  // list file's own folder.
  XMLResourceLoader::LoadFromResourceFile((kFixtures + "lists/resources.xml").c_str());
  // Folders are walked before the files of the same level; a folder without
  // a name and a file without an id are skipped.
  const IdTable expected = {
      {"LST_Top", "top.nut"},
      {"LST_Init", "scripts/init.nut"},
      {"LST_Camera", "scripts/classes/camera.nut"},
  };
  EXPECT_EQ(RegisteredIds(), expected);
  // The table's first entry must be LST_Camera, the file listed in the innermost folder.
  EXPECT_EQ(mrl::FileSystem::Instance().Begin()->id.GetText(), "LST_Camera");
  EXPECT_FALSE(mLog->Contains("", mrl::LOG_ERROR));
}

TEST_F(ResourceLoaderTest, ResourceListWithAFileWithoutNameStopsThere) {
  const std::string path = kFixtures + "lists/missing_file_name.xml";
  // A File element without a name ends the load with an error naming the list; only the entry read
  // before it stays registered.
  XMLResourceLoader::LoadFromResourceFile(path.c_str());
  EXPECT_TRUE(LoggedError("Error loading " + path + ": "));
  EXPECT_EQ(RegisteredIds(), (IdTable{{"LST_Before", "scripts/before.nut"}}));

  mLog->Clear();
  // A list file that does not exist is skipped silently.
  XMLResourceLoader::LoadFromResourceFile("no_such_list.xml");
  EXPECT_TRUE(mLog->GetMessages().empty());
}

// The sample game's definitions parse and map the folders the game has.
TEST_F(ResourceLoaderTest, SampleGameDefinitionsAreValid) {
  // The sample game's definition file sits two levels above the fixtures folder.
  const std::string path = std::string(TVK_FIXTURES_DIR) + "/../../game/resources_def.xml";
  vlm::xml::Document document;
  ASSERT_NO_THROW(document.LoadFile(path));
  // Asks for the loader's own root tag, so renaming that tag in the loader or the file breaks this
  // test.
  const vlm::xml::Element root = document.RequireFirstChildElement(XMLResourceLoader::sXMLResourceDefinitionTag);

  std::map<std::string, std::string> baseFolders;
  // Collects each Folder's name and id under BaseFolders; a later duplicate name would overwrite
  // an earlier one.
  for (auto folder = root.FirstChildElement("BaseFolders").FirstChildElement("Folder"); folder;
       folder = folder.NextSiblingElement("Folder"))
    baseFolders[folder.GetAttribute("name")] = folder.GetAttribute("id");
  for (const std::string folder :
       {"scripts", "levels", "objects", "shaders", "meshes", "textures", "fonts", "sounds", "gui"})
    EXPECT_TRUE(baseFolders.contains(folder)) << folder;
  EXPECT_EQ(baseFolders["scripts"], "SCT");
  EXPECT_EQ(baseFolders["objects"], "OBJ");
  EXPECT_EQ(baseFolders["shaders"], "SHD");

  // Finally the loader itself reads the same file, and no error may be logged.
  XMLResourceLoader::LoadFromDefinitionFile(path.c_str());
  EXPECT_FALSE(mLog->Contains("", mrl::LOG_ERROR));
}

}  // namespace

// A temporary game folder as the working directory, removed afterwards.
class ResourceLoaderTempTest : public ResourceLoaderTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so the original working directory is saved before switching to
    // the temp folder.
    ResourceLoaderTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "vlm_resources_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, hence the writable buffer of pattern; it
    // returns null on failure.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mFolder = pattern;
    fs::current_path(mFolder);
  }
  void TearDown() override {
    // The base TearDown leaves the temporary folder before it is removed. The error_code overload
    // keeps a failed removal from throwing.
    ResourceLoaderTest::TearDown();
    std::error_code error;
    fs::remove_all(mFolder, error);
  }
  static void Write(const fs::path& path, const std::string& text) {
    // Creates missing parent folders first, so a nested path can be written in one call.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  fs::path mFolder;
};

TEST_F(ResourceLoaderTempTest, FolderLinksAreNotWalkedAndEachIsLoggedOnce) {
  Write("resources_def.xml",
        "<ResourceDefinitions><Extensions><Type>nut</Type></Extensions>"
        "<BaseFolders><Folder name=\"scripts\" id=\"SCT\"/></BaseFolders></ResourceDefinitions>");
  Write("scripts/top.nut", "");
  Write("scripts/sub/inner.nut", "");
  // Two ways back to the parent: walked, they would nest until the system's
  // limit on path length, and with two of them practically for ever.
  fs::create_directory_symlink(mFolder / "scripts", "scripts/sub/back");
  // The relative target ".." resolves from the link's own folder, scripts/sub, to scripts.
  fs::create_directory_symlink("..", "scripts/sub/up");

  XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");
  // Only the two real files are registered. Each link must be logged exactly once, back before up.
  EXPECT_EQ(RegisteredIds(), (IdTable{{"SCT_Top", "scripts/top.nut"}, {"SCT_Inner", "scripts/sub/inner.nut"}}));
  std::vector<std::string> skipped;
  for (const mrl::LogMessage& message : mLog->GetMessages())
    if (message.text.find("is a link and is not walked") != std::string::npos) skipped.push_back(message.text);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_NE(skipped[0].find("scripts/sub/back"), std::string::npos) << skipped[0];
  EXPECT_NE(skipped[1].find("scripts/sub/up"), std::string::npos) << skipped[1];
}

TEST_F(ResourceLoaderTempTest, DeeplyNestedFilesAreRefusedWithTheirName) {
  std::string deep;
  // Ten thousand nested Folder elements, opened and then closed, around a single File element.
  for (int i = 0; i < 10000; ++i) deep += "<Folder name=\"f\">";
  for (int i = 0; i < 10000; ++i) deep += "</Folder>";
  Write("list.xml", "<Resources>" + deep + "<File id=\"LST_A\">a.nut</File></Resources>");
  XMLResourceLoader::LoadFromResourceFile("list.xml");
  // The list load fails with an error naming the file and saying the nesting is too deep.
  EXPECT_TRUE(LoggedError("Error loading list.xml: ")) << "the log names the file";
  EXPECT_TRUE(LoggedError("nested deeper than"));

  // The same nesting inside BaseFolders makes the definition file fail. The table was emptied in
  // SetUp, so it must stay empty.
  Write("resources_def.xml", "<ResourceDefinitions><BaseFolders>" + deep + "</BaseFolders></ResourceDefinitions>");
  XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");
  EXPECT_TRUE(LoggedError("Error loading resources_def.xml definition file: "));
  EXPECT_TRUE(RegisteredIds().empty());
}
