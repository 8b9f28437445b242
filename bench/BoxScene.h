#pragma once
// What the scene benchmarks of boxes share: a working folder of their own
// holding the unit cube mesh "box.mdl" as a resource, and the game's
// services without a window, the graphics manager given window settings of
// aspect ratio 1.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Core/ProjectGame.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/SceneManager.h"
#include "MeshFileWriter.h"
#include "mrl/FileSystem.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindowSettings.h"

namespace bench {

// Makes the folder (under the temporary folder) current and writes the
// mesh; false, said on stderr, when the mesh cannot be written.
inline bool PrepareBoxMesh(const std::string& folderName) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / folderName;
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  if (!tvk::tools::MeshFileWriter::Cube().Write("box.mdl")) {
    std::fprintf(stderr, "could not write the box mesh\n");
    return false;
  }
  mrl::FileSystem::Instance().AddResource(mrl::Hash("box.mdl"), "box.mdl");
  return true;
}

// The game's services for the scene; lives as long as the benchmark.
class BoxScene {
 public:
  BoxScene() {
    mSettings.AspectRatio = 1.0f;
    mrl::Services::Get<tvk::GraphicsManager>()->mWindowSettings = &mSettings;
  }
  tvk::SceneManager& Scene() { return *mrl::Services::Get<tvk::SceneManager>(); }

 private:
  tvk::ProjectGame mGame;
  vlm::GameWindowSettings mSettings;
};

}  // namespace bench
