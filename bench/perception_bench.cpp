// Perception at the scale of a busy level: 500 perceivers, each with Sight,
// Sound and Damage sensors (sight: a 45-degree half-angle, range 8, hidden
// by walls; damage: hidden by walls), turned every way, among 100 wall boxes
// on a 96 × 96 level. Every frame 20 sight and 10 sound signals are posted at
// random places and the sense manager's update delivers what fell due; no
// script listens. Reported: the CPU time of a frame's posting and delivery
// (goal: under 0.15 ms).
//
// Then AddSignal's cost per receiver against a plain distance loop over the
// same 500 positions written here (bar: 3 times the loop, goal: 2 times):
// for signals far from every receiver (the scan alone) and for signals
// among the perceivers (the scan plus the sensors, line tests and
// deliveries of the receivers in range).
//
//   build-rel/bin/bench_perception [frames]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AI/SenseManager.h"
#include "AI/SightModality.h"
#include "AI/SoundModality.h"
#include "BenchObjects.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "FrameTiming.h"
#include "ObjectComponents/Transform.h"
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

constexpr mrl::Uint32 kLevelSize = 96;
constexpr int kPerceivers = 500;
constexpr int kWalls = 100;
constexpr int kSightPerFrame = 20;
constexpr int kSoundPerFrame = 10;
constexpr double kFrameSeconds = 1.0 / 60.0;

const char* const kSensors =
    "<Component type=\"Perception\">"
    "<Sensor name=\"Sight\"><Float32 name=\"Threshold\">0.5</Float32><Boolean name=\"TestRange\">true</Boolean>"
    "<Float32 name=\"Range\">8</Float32><Float32 name=\"HalfAngle\">0.7854</Float32>"
    "<String name=\"ObstructionTypes\">Wall</String></Sensor>"
    "<Sensor name=\"Sound\"><Float32 name=\"Threshold\">0.3</Float32></Sensor>"
    "<Sensor name=\"Damage\"><String name=\"ObstructionTypes\">Wall</String></Sensor>"
    "</Component>";

mrl::Object* MakeObject(const std::string& name, const std::string& components) {
  return bench::CreateObject(name, "<Object>" + components + "</Object>");
}

std::string TransformXml(const Vec3& position, float yaw) {
  std::ostringstream text;
  text << "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" << position.x
       << "</Float32><Float32 name=\"Y\">" << position.y << "</Float32><Float32 name=\"Z\">" << position.z
       << "</Float32></Vector3><Quaternion name=\"Orientation\"><Float32 name=\"W\">" << std::cos(yaw * 0.5f)
       << "</Float32><Float32 name=\"X\">0</Float32><Float32 name=\"Y\">" << std::sin(yaw * 0.5f)
       << "</Float32><Float32 name=\"Z\">0</Float32></Quaternion></Component>";
  return text.str();
}

std::string WallXml(const Vec3& size) {
  std::ostringstream text;
  text << "<Component type=\"Physics\"><Float32 name=\"Mass\">0</Float32><CollisionType name=\"Type\">2</CollisionType>"
       << "<Vector3 name=\"BoxDimensions\"><Float32 name=\"X\">" << size.x << "</Float32><Float32 name=\"Y\">"
       << size.y << "</Float32><Float32 name=\"Z\">" << size.z
       << "</Float32></Vector3><StringList name=\"CollideBits\">Wall</StringList></Component>";
  return text.str();
}

// The median seconds of one AddSignal per position, over rounds of all of
// them.
double MedianAddSignal(tvk::SenseManager& senses, const std::vector<Vec3>& places, int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const double start = ThreadSeconds();
    for (const Vec3& place : places) senses.Post(tvk::SightModality::Get(), 1.0f, 1.0f, place, 0, nullptr);
    times.push_back((ThreadSeconds() - start) / static_cast<double>(places.size()));
  }
  return Summarise(times).median;
}

// The same count of plain distance tests over a copy of the positions.
double MedianPlainLoop(const std::vector<Vec3>& positions, const std::vector<Vec3>& places, int rounds,
                       size_t& inRange) {
  std::vector<double> times;
  const float rangeSquared = 8.0f * 8.0f;
  for (int round = 0; round < rounds; ++round) {
    const double start = ThreadSeconds();
    size_t count = 0;
    for (const Vec3& place : places)
      for (const Vec3& position : positions) count += (position - place).LengthSquared() <= rangeSquared;
    times.push_back((ThreadSeconds() - start) / static_cast<double>(places.size()));
    inRange = count;
  }
  return Summarise(times).median;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  tvk::ProjectGame game;
  mrl::Services::Get<tvk::LevelManager>()->mSystem.Create(kLevelSize, kLevelSize, 1.0f);
  auto& physics = *mrl::Services::Get<tvk::PhysicsManager>();
  physics.Initialise();
  auto& senses = *mrl::Services::Get<tvk::SenseManager>();

  std::mt19937 random(2026);
  const float half = kLevelSize * 0.5f - 2.0f;
  std::uniform_real_distribution<float> place(-half, half);
  std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
  std::uniform_real_distribution<float> length(1.0f, 4.0f);
  for (int wall = 0; wall < kWalls; ++wall) {
    const bool alongX = wall % 2 == 0;
    const Vec3 size = alongX ? Vec3{length(random), 2.0f, 0.5f} : Vec3{0.5f, 2.0f, length(random)};
    MakeObject("wall" + std::to_string(wall), TransformXml({place(random), 1.0f, place(random)}, 0.0f) + WallXml(size));
  }
  std::vector<const Vec3*> livePositions;
  for (int index = 0; index < kPerceivers; ++index) {
    mrl::Object* object =
        MakeObject("perceiver" + std::to_string(index), TransformXml({place(random), 0.0f, place(random)}, turn(random)) + kSensors);
    livePositions.push_back(&object->GetComponents().Get<tvk::OC::Transform>()->mPosition);
  }
  physics.GetCollisionHandler()->BuildGrid();

  std::vector<double> frameSeconds;
  size_t delivered = 0;
  double now = 0.0;
  for (int frame = 0; frame < frames; ++frame) {
    std::vector<Vec3> sights, sounds;
    for (int i = 0; i < kSightPerFrame; ++i) sights.push_back({place(random), 1.0f, place(random)});
    for (int i = 0; i < kSoundPerFrame; ++i) sounds.push_back({place(random), 0.5f, place(random)});
    now += kFrameSeconds;
    const double start = ThreadSeconds();
    for (const Vec3& at : sights) senses.Post(tvk::SightModality::Get(), 1.0f, 1.0f, at, frame, nullptr);
    for (const Vec3& at : sounds) senses.Post(tvk::SoundModality::Get(), 1.0f, 1.0f, at, frame, nullptr);
    const size_t queued = senses.GetQueue().Size();
    senses.Update(mrl::GameTime(now, kFrameSeconds));
    frameSeconds.push_back(ThreadSeconds() - start);
    delivered += queued - senses.GetQueue().Size();
  }

  std::printf("perception: %d perceivers (Sight, Sound, Damage), %d walls, %u x %u level, %d frames\n", kPerceivers,
              kWalls, kLevelSize, kLevelSize, frames);
  std::printf("%-34s %9s %9s %9s %9s   (microseconds)\n", "", "mean", "median", "p99", "max");
  const Summary frame = Summarise(frameSeconds);
  PrintSummaryRow("frame: 20 sight + 10 sound posted", frame);
  std::printf("sound notifications delivered by updates: %.1f a frame\n", static_cast<double>(delivered) / frames);
  std::printf("goal: median under 150 us: %s\n\n", frame.median < 150e-6 ? "met" : "NOT met");

  // AddSignal per receiver against the plain loop, on the same positions.
  std::vector<Vec3> positions;
  for (const Vec3* position : livePositions) positions.push_back(*position);
  const int rounds = 200;
  std::vector<Vec3> typical, far;
  for (int i = 0; i < 200; ++i) typical.push_back({place(random), 1.0f, place(random)});
  for (int i = 0; i < 200; ++i) far.push_back({1000.0f + static_cast<float>(i), 0.0f, 1000.0f});
  size_t typicalInRange = 0, farInRange = 0;
  const double plainTypical = MedianPlainLoop(positions, typical, rounds, typicalInRange);
  const double plainFar = MedianPlainLoop(positions, far, rounds, farInRange);
  const double addTypical = MedianAddSignal(senses, typical, rounds);
  const double addFar = MedianAddSignal(senses, far, rounds);
  const double perReceiver = 1e9 / kPerceivers;
  std::printf("%-34s %12s %12s %8s\n", "per receiver (ns)", "AddSignal", "plain loop", "ratio");
  std::printf("%-34s %12.2f %12.2f %8.2f   (%.1f in range a signal)\n", "sight signals among the perceivers",
              addTypical * perReceiver, plainTypical * perReceiver, addTypical / plainTypical,
              static_cast<double>(typicalInRange) / static_cast<double>(typical.size()));
  std::printf("%-34s %12.2f %12.2f %8.2f\n", "signals out of everyone's range", addFar * perReceiver,
              plainFar * perReceiver, addFar / plainFar);
  const auto verdict = [](double ratio) { return ratio <= 2.0 ? "goal met" : ratio <= 3.0 ? "bar met" : "NOT met"; };
  std::printf("bar 3x, goal 2x: the scan alone %s; with the in-range receivers' sensors and deliveries %s\n",
              verdict(addFar / plainFar), verdict(addTypical / plainTypical));

  mrl::ObjectManager::Instance().DestroyAll();
  physics.Shutdown();
  return 0;
}
