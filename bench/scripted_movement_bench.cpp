// Scripted movement at the scale of a busy level: 500 movers walk 10 patrol
// routes of four waypoints there and back, each waypoint with a Wait and a
// Face step in both of its lists. Reported: the CPU time of one frame of
// their ScriptedMovement updates and arrivals. Steering and physics are
// excluded: neither runs, and an arrival is the Steering's event fired by
// the benchmark once a mover has "walked" for its share of frames. The
// movers face +Z, where the Face steps point, so a Face step ends at its
// first update as one that has turned would. Goal 0.1 ms.
//
//   build-rel/bin/bench_scripted_movement [frames]
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BenchObjects.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "FrameTiming.h"
#include "ObjectComponents/ScriptedMovement.h"
#include "ObjectComponents/Steering.h"
#include "Physics/PhysicsManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace {

using bench::Summarise;
using bench::Summary;
using bench::ThreadSeconds;

constexpr int kRoutes = 10;
constexpr int kWaypointsPerRoute = 4;
constexpr int kMovers = 500;
constexpr int kWarmUpFrames = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;
// Frames of walking between two waypoints (2 units at 2 units a second).
constexpr int kWalkFrames = 60;

std::string StepsXml(const char* list) {
  std::ostringstream text;
  text << "<" << list << " name=\"Wait\"><Float32 name=\"MinWaitTime\">0.2</Float32>"
       << "<Float32 name=\"MaxWaitTime\">0.6</Float32></" << list << ">"
       << "<" << list << " name=\"Face\"><Float32 name=\"RotAngle\">0</Float32></" << list << ">";
  return text.str();
}

std::string RouteXml(int route) {
  std::string text = "<Object><Component type=\"Type_Patrol\">";
  for (int waypoint = 0; waypoint < kWaypointsPerRoute; ++waypoint)
    text += "<Waypoint>" +
            bench::Vector3Member("Position", 2.0f * static_cast<float>(waypoint), 0.0f,
                                 2.0f * static_cast<float>(route)) +
            StepsXml("IncomingEvent") + StepsXml("OutgoingEvent") + "</Waypoint>";
  return text + "<Boolean name=\"Backtrack\">true</Boolean></Component></Object>";
}

std::string MoverXml(int route) {
  return "<Object><Component type=\"Transform\"/>"
         "<Component type=\"Physics\"><Float32 name=\"Mass\">1</Float32><CollisionType name=\"Type\">1</CollisionType>"
         "<Float32 name=\"SphereRadius\">0.3</Float32></Component>"
         "<Component type=\"Steering\"><Actuator name=\"Default\"><Float32 name=\"PosRadius\">0.4</Float32>"
         "<Float32 name=\"RotRadius\">0.1</Float32></Actuator></Component>"
         "<Component type=\"ScriptedMovement\"><String name=\"MovementObjectName\">route" +
         std::to_string(route) + "</String></Component></Object>";
}

struct Mover {
  tvk::OC::ScriptedMovement* movement;
  tvk::OC::Steering* steering;
  int walkLeft;
};

void PrintRow(const char* label, const Summary& s) {
  std::printf("%-40s %9.2f %9.2f %9.2f %9.2f\n", label, s.mean * 1e6, s.median * 1e6, s.p99 * 1e6, s.max * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  tvk::ProjectGame game;
  mrl::Services::Get<tvk::LevelManager>()->mSystem.Create(64, 64, 1.0f);
  mrl::Services::Get<tvk::PhysicsManager>()->Initialise();

  for (int route = 0; route < kRoutes; ++route) bench::CreateObject("route" + std::to_string(route), RouteXml(route));
  std::vector<Mover> movers;
  for (int index = 0; index < kMovers; ++index) {
    const std::string name = "mover" + std::to_string(index);
    bench::CreateObject(name, MoverXml(index % kRoutes));
    mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(name));
    auto* movement = object ? object->GetComponents().Get<tvk::OC::ScriptedMovement>() : nullptr;
    if (!movement || !movement->HasMovementType() || !movement->GetSteering()->CanSteer()) {
      std::fprintf(stderr, "mover %d is not attached\n", index);
      return 1;
    }
    // Staggered, so that arrivals spread over the frames.
    movers.push_back({movement, movement->GetSteering(), index % kWalkFrames});
  }
  const mrl::GameTime time(0.0, kFrameSeconds);

  std::vector<double> frameSeconds;
  long arrivals = 0, runningSteps = 0;
  for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
    int frameArrivals = 0;
    const double start = ThreadSeconds();
    for (Mover& mover : movers) {
      mover.movement->Update(time);
      if (mover.movement->AreStepsRunning() || --mover.walkLeft > 0) continue;
      mover.walkLeft = kWalkFrames;
      mover.steering->OnTargetReached.Fire();
      ++frameArrivals;
    }
    const double spent = ThreadSeconds() - start;
    if (frame < kWarmUpFrames) continue;
    frameSeconds.push_back(spent);
    arrivals += frameArrivals;
    for (const Mover& mover : movers) runningSteps += mover.movement->AreStepsRunning();
  }

  std::printf("scripted movement: %d movers on %d routes of %d waypoints (Wait and Face steps), %d frames\n", kMovers,
              kRoutes, kWaypointsPerRoute, frames);
  std::printf("%-40s %9s %9s %9s %9s   (microseconds)\n", "", "mean", "median", "p99", "max");
  const Summary summary = Summarise(frameSeconds);
  PrintRow("frame of 500 updates and their arrivals", summary);
  std::printf("arrivals a frame: %.1f; movers running steps a frame: %.1f\n", static_cast<double>(arrivals) / frames,
              static_cast<double>(runningSteps) / frames);
  std::printf("goal 100 us: %s (median)\n", summary.median < 100e-6 ? "met" : "NOT met");
  mrl::ObjectManager::Instance().DestroyAll();
  return 0;
}
