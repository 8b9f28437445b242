#pragma once
// A game with its services, a script manager found through the registry, and
// a scratch folder (the working directory while a test runs) for script files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../ScriptTestSupport.h"
#include "Core/ProjectGame.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileSystem.h"
#include "mrl/Services.h"

namespace tvk::test {

class ScriptManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mPreviousFolder = std::filesystem::current_path();
    mFolder = std::filesystem::temp_directory_path() /
              ("tvk_script_manager_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    std::filesystem::current_path(mFolder);
    mGame = std::make_unique<ProjectGame>();
    mScripts = mrl::Services::Get<ScriptManager>();
    ASSERT_NE(mScripts, nullptr);
    mrl::FileSystem::Instance().ClearResources();
  }
  void TearDown() override {
    mGame.reset();
    mrl::FileSystem::Instance().ClearResources();
    std::filesystem::current_path(mPreviousFolder);
    std::filesystem::remove_all(mFolder);
  }

  // Writes the file (relative to the scratch folder) and returns its path.
  std::string Write(const std::string& relativePath, const std::string& text) {
    const std::filesystem::path path = mFolder / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }
  // A script file registered under a resource id.
  std::string AddScript(const std::string& id, const std::string& text) {
    const std::string path = Write("scripts/" + id + ".nut", text);
    mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path);
    return path;
  }

  std::filesystem::path mPreviousFolder;
  std::filesystem::path mFolder;
  std::unique_ptr<ProjectGame> mGame;
  ScriptManager* mScripts = nullptr;
};

}  // namespace tvk::test
