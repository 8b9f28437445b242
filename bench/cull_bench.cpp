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
#include <string>

#include "BenchObjects.h"
#include "BoxScene.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Model.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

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
  if (!bench::PrepareBoxMesh("tvk_cull_bench")) return 1;
  bench::BoxScene boxes;
  tvk::SceneManager* scene = &boxes.Scene();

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
