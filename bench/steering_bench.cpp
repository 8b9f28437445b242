// Steering at the scale of a busy level: 500 steered spheres with Human
// actuators and the constraints AvoidObstacle and Separation walk to random
// points of a 64 × 64 level with physics on, each picking a new point when it
// arrives. Reported: the CPU time of one frame of their steering updates (the
// physics step runs between frames, untimed). Bar 0.6 ms, goal 0.4 ms.
//
// Then the constraints' neighbour queries (the collision grid's cells within
// the look-ahead or threshold) against an all-pairs scan written here that
// finds the bodies within the same reach; the grid must beat the scan.
//
//   build-rel/bin/bench_steering [frames]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AvoidObstacle.h"
#include "AI/NearbyBodies.h"
#include "AI/Separation.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "BenchObjects.h"
#include "FrameTiming.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace {

using bench::PrintSummaryRow;
using bench::Summarise;
using bench::Summary;
using bench::ThreadSeconds;
using Vec3 = mrl::Vector3<float>;

// The level is 64 by 64 cells of size 1.0, as passed to Create in main.
constexpr mrl::Uint32 kLevelSize = 64;
constexpr int kAgents = 500;
// 120 frames, two seconds at 60 Hz, run the same work but are not recorded.
constexpr int kWarmUpFrames = 120;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kRadius = 0.3f;
constexpr float kAvoidMargin = 0.3f;
// The look-ahead and the threshold also serve as the two reaches of the neighbour-query
// comparison.
constexpr float kLookAhead = 2.0f;
constexpr float kThreshold = 1.0f;

// std::ostringstream's default formatting writes up to six significant digits, so 0.3f prints as
// "0.3".
std::string Float(const char* name, float value) {
  std::ostringstream text;
  text << "<Float32 name=\"" << name << "\">" << value << "</Float32>";
  return text.str();
}

// The sampled counts in main read constraint 0 as AvoidObstacle and constraint 1 as Separation,
// which is the order written here.
std::string AgentXml(const Vec3& position) {
  std::ostringstream text;
  text << "<Object><Component type=\"Transform\"><Vector3 name=\"Position\">" << Float("X", position.x)
       << Float("Y", 0.0f) << Float("Z", position.z) << "</Vector3></Component>"
       << "<Component type=\"Physics\"><Float32 name=\"Mass\">1</Float32><CollisionType name=\"Type\">1</CollisionType>"
       << Float("SphereRadius", kRadius) << "<StringList name=\"CollideBits\">Enemy</StringList></Component>"
       << "<Component type=\"Steering\">"
       << "<Constraint name=\"AvoidObstacle\">" << Float("AvoidMargin", kAvoidMargin) << Float("MaxLookAhead", kLookAhead)
       << "</Constraint><Constraint name=\"Separation\">" << Float("Threshold", kThreshold) << "</Constraint>"
       << "<Actuator name=\"Human\">" << Float("MaxSpeed", 2.0f) << Float("MaxAccel", 6.0f)
       << Float("MaxRotSpeed", 6.0f) << Float("PosRadius", 0.4f) << Float("RotRadius", 0.05f)
       << Float("ArriveSlowRadius", 1.0f) << Float("AlignSlowRadius", 0.3f) << Float("MaxArcHalfAngle", 1.6f)
       << Float("MinArcHalfAngle", 0.4f) << "</Actuator></Component></Object>";
  return text.str();
}

// The bodies within reach of each body's footprint, by looking at every
// other body: what a constraint would do without the grid.
size_t AllPairsScan(const std::vector<tvk::Body*>& bodies, float reach, std::vector<tvk::Body*>& found) {
  // Each body also finds itself, since its distance to itself is 0, and only X and Z are compared;
  // for example, reach 2 with two radii of 0.3 gives a limit of 2.6, compared squared as 6.76.
  size_t total = 0;
  for (const tvk::Body* body : bodies) {
    found.clear();
    const Vec3 at = *body->mPosition;
    for (tvk::Body* other : bodies) {
      const float dx = other->mPosition->x - at.x;
      const float dz = other->mPosition->z - at.z;
      const float limit = reach + body->mBoundingRadius + other->mBoundingRadius;
      if (dx * dx + dz * dz <= limit * limit) found.push_back(other);
    }
    total += found.size();
  }
  return total;
}

// The total sums found.size() after each Collect call, the same quantity AllPairsScan sums, so the
// two counts can be compared.
size_t GridQueries(const std::vector<tvk::Body*>& bodies, float reach, std::vector<tvk::Body*>& found) {
  size_t total = 0;
  for (const tvk::Body* body : bodies) {
    tvk::NearbyBodies::Collect(*body, reach, found);
    total += found.size();
  }
  return total;
}

template <typename Query>
double MedianSeconds(int rounds, Query query, size_t& found) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const double start = ThreadSeconds();
    found = query();
    times.push_back(ThreadSeconds() - start);
  }
  return Summarise(times).median;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  tvk::ProjectGame game;
  // The level grid is created before the physics manager's Initialise.
  mrl::Services::Get<tvk::LevelManager>()->mSystem.Create(kLevelSize, kLevelSize, 1.0f);
  auto& physics = *mrl::Services::Get<tvk::PhysicsManager>();
  physics.Initialise();

  // The fixed seed gives the same placements and targets on every run.
  std::mt19937 random(2026);
  // half = 64 × 0.5 − 2 = 30, so coordinates are drawn from [−30, 30].
  const float half = kLevelSize * 0.5f - 2.0f;
  std::uniform_real_distribution<float> place(-half, half);
  std::vector<tvk::OC::Steering*> agents;
  std::vector<tvk::Body*> bodies;
  for (int index = 0; index < kAgents; ++index) {
    // Arguments in a braced list are evaluated left to right, so X is drawn before Z.
    mrl::Object* object = bench::CreateObject("agent" + std::to_string(index), AgentXml({place(random), 0.0f, place(random)}));
    auto* steering = object->GetComponents().Get<tvk::OC::Steering>();
    if (!steering || !steering->CanSteer()) {
      std::fprintf(stderr, "agent %d cannot steer\n", index);
      return 1;
    }
    agents.push_back(steering);
    bodies.push_back(steering->GetPhysics()->GetBody());
  }
  // The grid is built once the bodies exist, before the first frame.
  physics.GetCollisionHandler()->BuildGrid();
  // Sets the frame seconds that the steering reads from the game.
  game.Tick(kFrameSeconds);
  // The same GameTime, with a total of 0 and a 1/60 s delta, is passed to every update.
  const mrl::GameTime time(0.0, kFrameSeconds);

  const auto retarget = [&] {
    // Only agents not in STATE_MOVING get a new random point.
    for (tvk::OC::Steering* agent : agents)
      if (agent->GetState() != tvk::OC::Steering::STATE_MOVING) agent->SetTarget({place(random), 0.0f, place(random)}, false);
  };
  std::vector<double> steeringSeconds;
  size_t avoiding = 0, separating = 0;
  for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
    retarget();
    const double start = ThreadSeconds();
    // Only the steering updates are timed; the physics step after them is not.
    for (tvk::OC::Steering* agent : agents) agent->Update(time);
    const double spent = ThreadSeconds() - start;
    physics.Update(time);
    if (frame < kWarmUpFrames) continue;
    steeringSeconds.push_back(spent);
    // Frame indices include the warm-up, so with 2000 frames the samples fall on frames 150, 200,
    // … 2100: 40 of them.
    if (frame % 50 == 0) {
      for (tvk::OC::Steering* agent : agents) {
        // A bool added to the count adds 1 for each agent whose constraint's IsViolated returns
        // true.
        avoiding += agent->GetConstraints()[0].second->IsViolated(*agent);
        separating += agent->GetConstraints()[1].second->IsViolated(*agent);
      }
    }
  }
  // This is the ceiling of frames/50; for 2000 frames it gives (2000 + 49) / 50 = 40, matching the
  // sampled frames.
  const double samples = static_cast<double>((frames + 49) / 50);

  std::printf("steering: %d Human agents with AvoidObstacle and Separation, %u x %u level, physics on, %d frames\n",
              kAgents, kLevelSize, kLevelSize, frames);
  std::printf("%-34s %9s %9s %9s %9s   (microseconds)\n", "", "mean", "median", "p99", "max");
  const Summary summary = Summarise(steeringSeconds);
  PrintSummaryRow("frame of 500 steering updates", summary);
  std::printf("agents whose constraint holds (sampled): AvoidObstacle %.1f, Separation %.1f\n", avoiding / samples,
              separating / samples);
  // The bar and the goal are judged on the median: 600e-6 s is 600 µs.
  std::printf("bar 600 us: %s; goal 400 us: %s (median)\n\n", summary.median < 600e-6 ? "met" : "NOT met",
              summary.median < 400e-6 ? "met" : "NOT met");

  // Neighbour queries: the grid against all pairs, on the bodies as they stand.
  physics.GetCollisionHandler()->BuildGrid();
  std::vector<tvk::Body*> found;
  // A scan finds at most every body once, kAgents in all, so found never grows during the timed
  // rounds.
  found.reserve(kAgents);
  const int rounds = 200;
  std::printf("%-34s %12s %12s %8s %14s\n", "one query per agent (us a frame)", "grid", "all pairs", "ratio",
              "bodies (grid/scan)");
  for (const float reach : {kLookAhead, kThreshold}) {
    size_t gridFound = 0, scanFound = 0;
    // Both queries share found; the printed grid/scan counts show whether they reached the same
    // number of bodies.
    const double grid = MedianSeconds(rounds, [&] { return GridQueries(bodies, reach, found); }, gridFound);
    const double scan = MedianSeconds(rounds, [&] { return AllPairsScan(bodies, reach, found); }, scanFound);
    // A grid/scan ratio below 1 means the grid was faster.
    std::printf("reach %-28.1f %12.1f %12.1f %8.2f %7zu/%zu   %s\n", reach, grid * 1e6, scan * 1e6, grid / scan,
                gridFound, scanFound, grid < scan ? "grid faster" : "grid NOT faster");
  }
  mrl::ObjectManager::Instance().DestroyAll();
  return 0;
}
