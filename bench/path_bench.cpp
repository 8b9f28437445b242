// Path finding at scale: a 128 × 128 level with a quarter of its cells
// walled (wall objects in the level grid, as a level has them).
//
// 1. 200 random pairs of free start and goal cells, each searched through
//    the path manager to the end (its update slices summed) and, in the same
//    run, by a plain A* written here (the same 8-way moves and corner rule,
//    the octile heuristic, a binary heap, arrays indexed by cell). Both must
//    agree on which pairs have a path. Reported: mean time per request of
//    each and their ratio (bar: the manager within 2×; goal 1.25×).
// 2. A frame in which 500 pathfinders ask for new paths (queue updates) and
//    the manager runs one update. Reported: mean, median and 99th
//    percentile (goal: under 0.2 ms).
// 3. The same frame after 64 doors on the grid changed state: the manager's
//    per-cell answers read those cells again.
//
// Times are the thread's processor time.
//
//   build-rel/bin/bench_path [pairs] [frames]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "FrameTiming.h"

#include "AI/PathManager.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "ObjectComponents/Pathfinder.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Door.h"
#include "ObjectComponents/Type_GridObject.h"
#include "ObjectComponents/Type_Wall.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/util/XMLObject.h"

namespace {

constexpr int kSize = 128;
constexpr int kCells = kSize * kSize;

// The plain search: nothing but arrays and a heap of (f, cell).
class PlainAStar {
 public:
  explicit PlainAStar(const std::vector<bool>& blocked) : mBlocked(blocked), mG(kCells), mClosed(kCells), mSeen(kCells) {}

  bool Find(int start, int goal) {
    ++mRun;
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const int goalX = goal % kSize;
    const int goalY = goal / kSize;
    const auto estimate = [&](int cell) {
      const float dx = std::fabs(float(cell % kSize - goalX));
      const float dy = std::fabs(float(cell / kSize - goalY));
      const float low = std::min(dx, dy);
      return low * kDiagonal + std::max(dx, dy) - low;
    };
    Touch(start);
    mG[start] = 0.0f;
    open.push({estimate(start), start});
    while (!open.empty()) {
      const int cell = open.top().second;
      open.pop();
      if (cell == goal) return true;
      if (mClosed[cell] == mRun) continue;
      mClosed[cell] = mRun;
      const int x = cell % kSize;
      const int y = cell / kSize;
      const bool west = Open(x - 1, y);
      const bool east = Open(x + 1, y);
      const bool north = Open(x, y - 1);
      const bool south = Open(x, y + 1);
      const auto step = [&](bool allowed, int nx, int ny, float cost) {
        if (!allowed || !Open(nx, ny)) return;
        const int next = ny * kSize + nx;
        const float g = mG[cell] + cost;
        if (mSeen[next] == mRun && mG[next] <= g) return;
        Touch(next);
        mG[next] = g;
        open.push({g + estimate(next), next});
      };
      step(west, x - 1, y, 1.0f);
      step(east, x + 1, y, 1.0f);
      step(north, x, y - 1, 1.0f);
      step(south, x, y + 1, 1.0f);
      step(north && west, x - 1, y - 1, kDiagonal);
      step(north && east, x + 1, y - 1, kDiagonal);
      step(south && west, x - 1, y + 1, kDiagonal);
      step(south && east, x + 1, y + 1, kDiagonal);
    }
    return false;
  }

 private:
  static constexpr float kDiagonal = 1.41421356f;
  bool Open(int x, int y) const { return x >= 0 && y >= 0 && x < kSize && y < kSize && !mBlocked[y * kSize + x]; }
  void Touch(int cell) {
    if (mSeen[cell] != mRun) mSeen[cell] = mRun;
  }

  const std::vector<bool>& mBlocked;
  std::vector<float> mG;
  std::vector<unsigned> mClosed;
  std::vector<unsigned> mSeen;
  unsigned mRun = 0;
};

mrl::Object* MakeObject(const std::string& name, const mrl::Vector3f& position) {
  mrl::Object* object = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash(name));
  object->GetComponents().AddUninitialised<tvk::OC::Transform>()->mPosition = position;
  return object;
}

// A grid object of the given kind in the cell.
template <class Kind>
Kind* AddGridObject(const std::string& name, int cell, const tvk::LevelSystem& grid) {
  mrl::Object* object = MakeObject(name, grid.GetNode(cell % kSize, cell / kSize)->mCentre);
  object->GetComponents().AddUninitialised<tvk::OC::Type_GridObject>();
  Kind* kind = object->GetComponents().AddUninitialised<Kind>();
  mrl::ObjectManager::Instance().InitialiseObject(object);
  return kind;
}

tvk::OC::Pathfinder* AddWalker(const std::string& name, const mrl::Vector3f& position) {
  mrl::Object* walker = MakeObject(name, position);
  auto* pathfinder = walker->GetComponents().AddUninitialised<tvk::OC::Pathfinder>();
  mrl::ObjectManager::Instance().InitialiseObject(walker);
  return pathfinder;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 200;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  tvk::ProjectGame game;
  tvk::LevelSystem& grid = mrl::Services::Get<tvk::LevelManager>()->mSystem;
  grid.Create(kSize, kSize, 1.0f);
  tvk::PathManager& manager = *mrl::Services::Get<tvk::PathManager>();
  manager.Initialise();
  const mrl::GameTime time(0.0, 1.0 / 60.0);

  std::mt19937 random(2026);
  std::vector<bool> blocked(kCells, false);
  std::vector<int> freeCells;
  for (int cell = 0; cell < kCells; ++cell) {
    blocked[cell] = random() % 4 == 0;
    if (blocked[cell])
      AddGridObject<tvk::OC::Type_Wall>("wall" + std::to_string(cell), cell, grid);
    else
      freeCells.push_back(cell);
  }
  const auto centre = [&](int cell) { return grid.GetNode(cell % kSize, cell / kSize)->mCentre; };
  const auto anyFree = [&] { return freeCells[random() % freeCells.size()]; };

  // 1. Requests one by one.
  tvk::OC::Pathfinder* walker = AddWalker("walker", centre(freeCells.front()));
  auto* transform = walker->GetObject()->GetComponents().Get<tvk::OC::Transform>();
  PlainAStar plain(blocked);
  double managerSeconds = 0.0;
  double plainSeconds = 0.0;
  int disagreements = 0;
  int withPath = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    const int start = anyFree();
    const int goal = anyFree();
    transform->mPosition = centre(start);
    double begin = bench::ThreadSeconds();
    walker->RequestPath(centre(goal));
    while (manager.GetState() != tvk::Idle || manager.GetQueueSize() != 0) manager.Update(time);
    managerSeconds += bench::ThreadSeconds() - begin;
    const bool managerFound = walker->GetStatus() == tvk::PathSearched || walker->GetStatus() == tvk::PathStraight;
    begin = bench::ThreadSeconds();
    const bool plainFound = plain.Find(start, goal);
    plainSeconds += bench::ThreadSeconds() - begin;
    withPath += plainFound ? 1 : 0;
    if (managerFound != plainFound) {
      ++disagreements;
      std::printf("pair %d (%d -> %d): manager %s, plain A* %s\n", pair, start, goal, managerFound ? "found" : "none",
                  plainFound ? "found" : "none");
    }
  }
  const double managerMean = managerSeconds / pairs * 1e3;
  const double plainMean = plainSeconds / pairs * 1e3;
  std::printf("requests: %d pairs on %dx%d with 25%% walls, %d with a path, %d disagreements\n", pairs, kSize, kSize,
              withPath, disagreements);
  std::printf("  path manager  %.4f ms a request\n  plain A*      %.4f ms a request\n  ratio         %.2fx (bar 2x, goal 1.25x)\n",
              managerMean, plainMean, managerMean / plainMean);

  // 2. A frame of 500 pathfinders asking again.
  std::vector<tvk::OC::Pathfinder*> walkers;
  for (int i = 0; i < 500; ++i) walkers.push_back(AddWalker("unit" + std::to_string(i), centre(anyFree())));
  std::vector<double> frameTimes;
  for (int frame = 0; frame < frames; ++frame) {
    std::vector<mrl::Vector3f> goals;
    for (size_t i = 0; i < walkers.size(); ++i) goals.push_back(centre(anyFree()));
    const double begin = bench::ThreadSeconds();
    for (size_t i = 0; i < walkers.size(); ++i) walkers[i]->RequestPath(goals[i]);
    manager.Update(time);
    frameTimes.push_back(bench::ThreadSeconds() - begin);
  }
  const bench::Summary summary = bench::Summarise(frameTimes);
  std::printf("frame of 500 re-requests and one update: mean %.4f ms, median %.4f ms, p99 %.4f ms (goal 0.2 ms)\n",
              summary.mean * 1e3, summary.median * 1e3, summary.p99 * 1e3);

  // 3. The same frame after doors changed state.
  std::vector<tvk::OC::Type_Door*> doors;
  for (int i = 0; i < 64; ++i) doors.push_back(AddGridObject<tvk::OC::Type_Door>("door" + std::to_string(i), anyFree(), grid));
  frameTimes.clear();
  for (int frame = 0; frame < frames; ++frame) {
    std::vector<mrl::Vector3f> goals;
    for (size_t i = 0; i < walkers.size(); ++i) goals.push_back(centre(anyFree()));
    const double begin = bench::ThreadSeconds();
    for (tvk::OC::Type_Door* door : doors) door->SetOpen(!door->IsOpen());
    for (size_t i = 0; i < walkers.size(); ++i) walkers[i]->RequestPath(goals[i]);
    manager.Update(time);
    frameTimes.push_back(bench::ThreadSeconds() - begin);
  }
  const bench::Summary doorSummary = bench::Summarise(frameTimes);
  std::printf("the same after 64 doors changed: mean %.4f ms, median %.4f ms, p99 %.4f ms\n", doorSummary.mean * 1e3,
              doorSummary.median * 1e3, doorSummary.p99 * 1e3);
  mrl::ObjectManager::Instance().DestroyAll();
  return disagreements == 0 ? 0 : 1;
}
