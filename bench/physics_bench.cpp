// The collision grid at scale: 10,000 moving bodies of mass 1 (spheres of
// radius 0.2 to 0.6) over a 256 × 256 level. Every frame the bodies move,
// then the grid update and broad phase find the candidate pairs; in the same
// run a brute-force test of every pair finds the footprint overlaps, and
// each of those must be among the grid's pairs. Reported per frame: both
// times and their ratio (bar: the grid at least 20 times faster). Times are
// the thread's processor time, medians over the frames, so that other
// programs on a shared machine disturb them little.
//
// Then a whole step of the physics manager (integration, grid, broad and
// narrow phase, positional correction, post-step event) with 2,000 moving
// bodies, per frame.
//
//   build-rel/bin/bench_physics [bodies] [frames] [step bodies]
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

#include "GeneratedLevel.h"

#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "Physics/Body.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "mrl/GameTime.h"
#include "mrl/Services.h"

namespace {

// Processor time of this thread, in seconds.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}
using Vec3 = mrl::Vector3<float>;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr mrl::Uint32 kGridSize = 256;

// Bodies with their positions in two arrays, and the physics manager's three
// lists around a collision handler.
class BenchWorld {
 public:
  BenchWorld(int count, unsigned seed)
      : mCount(count),
        mBodies(new tvk::Body[count]),
        mPositions(new Vec3[count]),
        mHandler(&mAll, &mMoved, &mResting) {
    std::mt19937 random(seed);
    const float half = kGridSize * 0.5f;
    std::uniform_real_distribution<float> place(-half + 1.0f, half - 1.0f);
    std::uniform_real_distribution<float> radius(0.2f, 0.6f);
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    for (int i = 0; i < count; ++i) {
      tvk::Body& body = mBodies[i];
      mPositions[i] = {place(random), 0.0f, place(random)};
      body.mPosition = &mPositions[i];
      body.mMass = 1.0f;
      body.SetSphere(radius(random));
      body.Initialise();
      body.mVelocity = {speed(random), 0.0f, speed(random)};
      mAll.push_back(&body);
    }
    mHandler.BuildGrid();
  }

  // Integrates every body, as the physics step does, turning bodies back at
  // the level's edges.
  void Integrate() {
    mMoved.clear();
    mResting.clear();
    const float edge = kGridSize * 0.5f - 1.0f;
    for (tvk::Body* body : mAll) {
      body->FlipContactLists();
      Vec3& position = *body->mPosition;
      if (std::abs(position.x) > edge) body->mVelocity.x = position.x > 0.0f ? -std::abs(body->mVelocity.x) : std::abs(body->mVelocity.x);
      if (std::abs(position.z) > edge) body->mVelocity.z = position.z > 0.0f ? -std::abs(body->mVelocity.z) : std::abs(body->mVelocity.z);
      const bool refresh = body->Update(kFrameSeconds, 1.0f);
      body->mStatic = !refresh;
      (refresh ? mMoved : mResting).push_back(body);
    }
  }

  void TakeRefreshSnapshot() {
    for (tvk::Body* body : mMoved) {
      body->mPreviousPosition = *body->mPosition;
      body->mCollisionAtRefresh = body->mCollision;
      body->mBoundingRadiusAtRefresh = body->mBoundingRadius;
      body->mCollideBitsAtRefresh = body->mCollideBits;
      body->mCanCollideBitsAtRefresh = body->mCanCollideBits;
    }
  }

  std::uint64_t Key(const tvk::Body* a, const tvk::Body* b) const {
    const std::uint64_t i = static_cast<std::uint64_t>(a - mBodies.get());
    const std::uint64_t j = static_cast<std::uint64_t>(b - mBodies.get());
    return i < j ? (i << 32) | j : (j << 32) | i;
  }

  std::unordered_set<std::uint64_t> GridPairs() const {
    std::unordered_set<std::uint64_t> keys;
    for (const tvk::BodyPair& pair : mHandler.GetPairs()) keys.insert(Key(pair.querying, pair.found));
    return keys;
  }

  // Every pair whose footprints overlap and whose categories meet.
  std::vector<std::uint64_t> BruteForceOverlaps() const {
    std::vector<std::uint64_t> overlaps;
    for (int i = 0; i < mCount; ++i) {
      const tvk::Body& a = mBodies[i];
      const Vec3& p = mPositions[i];
      for (int j = i + 1; j < mCount; ++j) {
        const tvk::Body& b = mBodies[j];
        const float dx = p.x - mPositions[j].x;
        const float dz = p.z - mPositions[j].z;
        const float reach = a.mBoundingRadius + b.mBoundingRadius;
        if (dx * dx + dz * dz > reach * reach) continue;
        if (!a.mCollision || !b.mCollision) continue;
        if ((a.mCanCollideBits & b.mCollideBits) == 0 || (a.mCollideBits & b.mCanCollideBits) == 0) continue;
        overlaps.push_back(Key(&a, &b));
      }
    }
    return overlaps;
  }

  tvk::CollisionHandler& Handler() { return mHandler; }

 private:
  int mCount;
  std::unique_ptr<tvk::Body[]> mBodies;
  std::unique_ptr<Vec3[]> mPositions;
  std::vector<tvk::Body*> mAll;
  std::vector<tvk::Body*> mMoved;
  std::vector<tvk::Body*> mResting;
  tvk::CollisionHandler mHandler;
};

// The median time of the physics manager's step over bodies of mass 1 that
// move across the middle of the level.
double MeasureManagerStep(int count, int frames) {
  auto* physics = mrl::Services::Get<tvk::PhysicsManager>();
  physics->Initialise();
  std::unique_ptr<Vec3[]> positions(new Vec3[count]);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-60.0f, 60.0f);
  std::uniform_real_distribution<float> radius(0.2f, 0.6f);
  std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
  std::vector<tvk::Body*> bodies;
  for (int i = 0; i < count; ++i) {
    auto* body = new tvk::Body(physics->GetAllCollisionBits());
    positions[i] = {place(random), 0.0f, place(random)};
    body->mPosition = &positions[i];
    body->mMass = 1.0f;
    body->SetSphere(radius(random));
    body->Initialise();
    body->mVelocity = {speed(random), 0.0f, speed(random)};
    physics->AddBody(body);
    bodies.push_back(body);
  }
  physics->GetCollisionHandler()->BuildGrid();
  const mrl::GameTime frame(0.0, kFrameSeconds);
  for (int i = 0; i < 10; ++i) physics->Update(frame);  // settle
  std::vector<double> stepSeconds;
  for (int i = 0; i < frames; ++i) {
    const double start = ThreadSeconds();
    physics->Update(frame);
    stepSeconds.push_back(ThreadSeconds() - start);
  }
  for (tvk::Body* body : bodies) {
    physics->DetachBody(body);
    physics->RemoveBody(body);  // destroys it
  }
  physics->Shutdown();
  return Median(stepSeconds) * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int bodyCount = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 30;
  const int stepBodyCount = argc > 3 ? std::atoi(argv[3]) : 2000;

  tvk::ProjectGame game;
  mrl::Services::Get<tvk::LevelManager>()->mSystem.Create(kGridSize, kGridSize, 1.0f);

  std::vector<double> gridSeconds;
  std::vector<double> bruteSeconds;
  size_t overlaps = 0;
  size_t missed = 0;
  size_t pairs = 0;
  {
    BenchWorld world(bodyCount, 2026);
    for (int frame = 0; frame < frames; ++frame) {
      world.Integrate();
      const double gridStart = ThreadSeconds();
      world.Handler().FindCandidates();
      gridSeconds.push_back(ThreadSeconds() - gridStart);
      pairs += world.Handler().GetPairs().size();

      const double bruteStart = ThreadSeconds();
      const std::vector<std::uint64_t> found = world.BruteForceOverlaps();
      bruteSeconds.push_back(ThreadSeconds() - bruteStart);
      overlaps += found.size();
      const std::unordered_set<std::uint64_t> candidates = world.GridPairs();
      for (std::uint64_t key : found) missed += candidates.count(key) == 0;

      world.Handler().NarrowPhase();
      world.TakeRefreshSnapshot();
      world.Handler().SeparateContacts();
    }
  }
  const double gridMs = Median(gridSeconds) * 1000.0;
  const double bruteMs = Median(bruteSeconds) * 1000.0;
  std::printf("%d bodies, %u x %u grid, %d frames\n", bodyCount, kGridSize, kGridSize, frames);
  std::printf("grid update + broad phase: %.3f ms per frame (%.0f candidate pairs)\n", gridMs,
              static_cast<double>(pairs) / frames);
  std::printf("brute force, every pair:   %.3f ms per frame (%.0f footprint overlaps)\n", bruteMs,
              static_cast<double>(overlaps) / frames);
  std::printf("grid faster by:            %.1fx (bar 20x)\n", bruteMs / gridMs);
  std::printf("overlaps missed by the grid: %zu\n", missed);

  const double stepMs = MeasureManagerStep(stepBodyCount, frames * 10);
  std::printf("whole manager step, %d moving bodies: %.3f ms per frame (goal 2 ms)\n", stepBodyCount, stepMs);

  const bool ok = missed == 0 && bruteMs >= 20.0 * gridMs;
  if (!ok) std::printf("FAILED\n");
  return ok ? 0 : 1;
}
