// Culling at level scale: 10,000 static unit cubes on a 100 × 100 grid, a
// camera above the grid that sees about a tenth of them. Each frame marks
// the models' matrices stale (as the cache manager does) and culls the scene
// once through the quad tree and once testing every model on its own; both
// must bucket the same models.
//
//   build-rel/bin/bench_cull [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchObjects.h"
#include "Core/ProjectGame.h"
#include "MeshFileWriter.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Model.h"
#include "mrl/FileSystem.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindowSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kColumns = 100;
constexpr int kRows = 100;

// Microseconds per frame of the cull, best of the runs; the number of
// models bucketed.
double TimeCull(tvk::SceneManager& scene, bool quadTree, int frames, unsigned* bucketed) {
  scene.mUseQuadTree = quadTree;
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    for (int frame = 0; frame < frames; ++frame) {
      for (tvk::OC::Model* model : scene.mModels) model->Invalidate();
      scene.Draw(mrl::GameTime());
    }
    best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count() / frames);
  }
  *bucketed = scene.mRenderBuckets.GetModelCount();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_cull_bench";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  if (!tvk::tools::MeshFileWriter::Cube().Write("box.mdl")) {
    std::fprintf(stderr, "could not write the box mesh\n");
    return 1;
  }
  mrl::FileSystem::Instance().AddResource(mrl::Hash("box.mdl"), "box.mdl");

  tvk::ProjectGame game;
  vlm::GameWindowSettings settings;
  settings.AspectRatio = 1.0f;
  mrl::Services::Get<tvk::GraphicsManager>()->mWindowSettings = &settings;
  auto* scene = mrl::Services::Get<tvk::SceneManager>();

  for (int index = 0; index < kColumns * kRows; ++index) {
    bench::CreateObject("box" + std::to_string(index),
                        "<Object><Component type=\"Transform\">" +
                            bench::Vector3Member("Position", static_cast<float>(index % kColumns), 0.0f,
                                                 static_cast<float>(index / kColumns)) +
                            "</Component><Component type=\"Model\"><String name=\"MeshFile\">box.mdl</String>"
                            "</Component></Object>");
  }
  // Straight down from 38 units over (20, 0, 20) with a 45-degree view: a
  // square of about 31 × 31 boxes.
  bench::CreateObject("eye", "<Object><Component type=\"Transform\">" +
                                 bench::Vector3Member("Position", 20, 38, 20) +
                                 "</Component><Component type=\"Type_Camera\"><Float32 name=\"FOV\">45</Float32>"
                                 "<Float32 name=\"NearPlane\">0.1</Float32><Float32 name=\"FarPlane\">100</Float32>" +
                                 bench::Vector3Member("Up", 0, 0, -1) + bench::Vector3Member("Target", 20, 0, 20) +
                                 "<Boolean name=\"SetActive\">true</Boolean></Component></Object>");
  if (!scene->GetActiveCamera()) {
    std::fprintf(stderr, "no active camera\n");
    return 1;
  }
  scene->BuildQuadTree();

  unsigned treeCount = 0, aloneCount = 0;
  const double tree = TimeCull(*scene, true, frames, &treeCount);
  const double alone = TimeCull(*scene, false, frames, &aloneCount);
  std::printf("models %d, in view %u (one by one %u): quad tree %.1f us/frame, one by one %.1f us/frame (%.2fx)\n",
              kColumns * kRows, treeCount, aloneCount, tree, alone, alone / tree);
  mrl::ObjectManager::Instance().DestroyAll();
  return treeCount > 0 && treeCount == aloneCount && tree < alone ? 0 : 1;
}
