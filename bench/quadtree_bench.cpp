// Building the quad tree over models much larger than its nodes: a floor and
// a ceiling of side 1024 over the same ground, the ceiling offset by
// (300, 200), and a 32 × 32 grid of unit crates on them. The tree is built as
// at every level load and checkpoint restore; the figure is the time of one
// build, best of the runs, with the nodes and entries it made.
//
//   build-rel/bin/bench_quadtree [builds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchObjects.h"
#include "BoxScene.h"
#include "Graphics/QuadTree.h"
#include "Graphics/SceneManager.h"
#include "mrl/ObjectManager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCrateSide = 32;

void MakeSquare(const std::string& name, float x, float y, float z) {
  bench::CreateObject(name, "<Object><Component type=\"Transform\">" + bench::Vector3Member("Position", x, y, z) +
                                bench::Vector3Member("Scale", 1024, 1, 1024) +
                                "</Component><Component type=\"Model\"><String name=\"MeshFile\">box.mdl</String>"
                                "</Component></Object>");
}

}  // namespace

int main(int argc, char** argv) {
  const int builds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  if (!bench::PrepareBoxMesh("tvk_quadtree_bench")) return 1;
  bench::BoxScene boxes;
  tvk::SceneManager* scene = &boxes.Scene();

  MakeSquare("floor", 0, 0, 0);
  MakeSquare("ceiling", 300, 10, 200);
  for (int index = 0; index < kCrateSide * kCrateSide; ++index) {
    bench::CreateObject("crate" + std::to_string(index),
                        "<Object><Component type=\"Transform\">" +
                            bench::Vector3Member("Position", static_cast<float>(index % kCrateSide) * 8.0f - 128.0f,
                                                 1.0f, static_cast<float>(index / kCrateSide) * 8.0f - 128.0f) +
                            "</Component><Component type=\"Model\"><String name=\"MeshFile\">box.mdl</String>"
                            "</Component></Object>");
  }

  double best = 1e30;
  for (int build = 0; build < builds; ++build) {
    const Clock::time_point start = Clock::now();
    scene->BuildQuadTree();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const tvk::QuadTree& tree = scene->GetQuadTree();
  std::printf("floor and ceiling of side 1024 and %d crates: build %.2f ms, %u nodes, %u entries\n",
              kCrateSide * kCrateSide, best, tree.GetNodeCount(), tree.GetModelCount());
  mrl::ObjectManager::Instance().DestroyAll();
  return tree.GetNodeCount() > 0 ? 0 : 1;
}
