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
    mScratch = std::make_unique<ScratchFolder>("tvk_script_manager");
    mFolder = mScratch->Path();
    mGame = std::make_unique<ProjectGame>();
    mScripts = mrl::Services::Get<ScriptManager>();
    ASSERT_NE(mScripts, nullptr);
    mrl::FileSystem::Instance().ClearResources();
  }
  void TearDown() override {
    mGame.reset();
    mrl::FileSystem::Instance().ClearResources();
    mScratch.reset();
  }

  // Writes the file (relative to the scratch folder) and returns its path.
  std::string Write(const std::string& relativePath, const std::string& text) {
    return mScratch->Write(relativePath, text);
  }
  // A script file registered under a resource id.
  std::string AddScript(const std::string& id, const std::string& text) { return mScratch->AddScript(id, text); }

  std::unique_ptr<ScratchFolder> mScratch;
  std::filesystem::path mFolder;
  std::unique_ptr<ProjectGame> mGame;
  ScriptManager* mScripts = nullptr;
};

}  // namespace tvk::test
