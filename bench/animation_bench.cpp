// Animation benchmark: 200 animation controllers on a 32-bone mesh, half
// playing a loop and half in the walk/run blend (both clips sampled and
// mixed), updated with their poses once a frame, against the bare
// tvk::Animation::Sample calls those updates make, timed in the same run.
// Bar: within 3x the bare sampling; goal: 2x.
//
//   bench_animation [frames]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchObjects.h"
#include "FrameTiming.h"
#include "Core/ProjectGame.h"
#include "Graphics/Animation.h"
#include "Graphics/GraphicsManager.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/Physics.h"
#include "Physics/Body.h"
#include "SampleFigure.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace {

constexpr int kControllers = 200;
constexpr int kBones = 32;
constexpr int kKeys = 31;  // a key every 1/30 s over one second
constexpr float kFrameSeconds = 1.0f / 60.0f;
// Between the blend's thresholds (1 and 2): both clips are sampled.
constexpr float kBlendSpeed = 1.5f;

// Each object is created under the hash of its name, so the index keeps names apart; MDL_Chain
// resolves only because main registers that resource before the first call.
mrl::Object* MakeCharacter(int index) {
  return bench::CreateObject(
      "Character" + std::to_string(index),
      "<Object><Component type=\"Transform\"/><Component type=\"Model\"><String name=\"MeshFile\">MDL_Chain"
      "</String></Component><Component type=\"Physics\"/><Component type=\"AnimationController\"/></Object>");
}

// The same Sample calls the controllers make each frame, with their own
// key caches: a play samples each track once from its cached key, a blend
// samples both clips from key 0.
struct BareSampler {
  // main points all three at the same clip, the one every controller registered under each of its
  // names.
  const tvk::Animation* loop;
  const tvk::Animation* walk;
  const tvk::Animation* run;
  // One key cache per controller with one entry per bone, all starting at key 0.
  std::vector<std::vector<unsigned>> keys;
  std::vector<float> times;
  // Holds a rotation component per bone so the blend's samples are used; main reads it through a
  // volatile at the end.
  std::vector<float> sink;

  void Frame(int controllers, bool slerp) {
    float position[3];
    float rotation[4];
    for (int c = 0; c < controllers; ++c) {
      float& time = times[static_cast<size_t>(c)];
      std::vector<unsigned>& cache = keys[static_cast<size_t>(c)];
      // Even indices match the controllers main gives the loop, odd ones those given the blend.
      if (c % 2 == 0) {
        time += kFrameSeconds;
        // Wraps by one duration: with a 1 s clip, a time of 1.0083 becomes 0.0083.
        if (time > loop->mDuration) time -= loop->mDuration;
        for (unsigned bone = 0; bone < kBones; ++bone)
          cache[bone] = loop->Sample(bone, cache[bone], time, position, rotation, slerp, false);
      } else {
        // The blend's clock runs at the blend speed: 1.5 × 1/60 = 0.025 s a frame.
        time += kFrameSeconds * kBlendSpeed;
        if (time > run->mDuration) time -= run->mDuration;
        for (unsigned bone = 0; bone < kBones; ++bone) {
          // This branch always passes key 0, so the cache it writes is not read back here.
          cache[bone] = walk->Sample(bone, 0, time, position, rotation, slerp, false);
          sink[bone] = rotation[0];
          run->Sample(bone, 0, time, position, rotation, slerp, false);
          sink[bone] += rotation[0];
        }
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A given count under 10, or text atoi reads as 0, is raised to 10; with no argument 600 frames
  // are run.
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_animation_bench";
  std::filesystem::create_directories(folder);
  const std::string mesh = (folder / "chain.mdl").string();
  const std::string clip = (folder / "chain.anim").string();
  // The mesh and clip are written fresh each run, with 32 bones and 31 keys over one second.
  if (!tvk::tools::BoneChainMesh(kBones).Write(mesh) || !tvk::tools::BoneChainAnimation(kBones, kKeys, 1.0f).Write(clip)) {
    std::fprintf(stderr, "bench_animation: could not write the fixture files in %s\n", folder.c_str());
    return 1;
  }

  // Held by pointer so it can be torn down after the objects and before the folder is removed.
  auto game = std::make_unique<tvk::ProjectGame>();
  mrl::FileSystem::Instance().AddResource(mrl::Hash("MDL_Chain"), mesh);
  mrl::FileSystem::Instance().AddResource(mrl::Hash("ANIM_Chain"), clip);

  std::vector<tvk::OC::AnimationController*> controllers;
  for (int index = 0; index < kControllers; ++index) {
    mrl::Object* object = MakeCharacter(index);
    auto* controller = object->GetComponents().Get<tvk::OC::AnimationController>();
    auto* physics = object->GetComponents().Get<tvk::OC::Physics>();
    // The bone count check makes sure each controller works on the same 32 bones the bare series
    // samples.
    if (!controller || controller->GetBoneCount() != kBones || !physics) {
      std::fprintf(stderr, "bench_animation: the character did not come together\n");
      return 1;
    }
    bool queued = false;
    if (index % 2 == 0) {
      queued = controller->RegisterAnimation("Loop", "ANIM_Chain", 1.0f, 0.0f) &&
               controller->Run("Loop", -1, false, 0, 1);
    } else {
      // 1.5 lies between the 1 and 2 passed to QueueWalkRunBlend below, the range where both clips
      // are sampled.
      physics->GetBody()->mVelocity = mrl::Vector3<float>(kBlendSpeed, 0.0f, 0.0f);
      queued = controller->RegisterAnimation("Walk", "ANIM_Chain", 1.0f, 1.0f) &&
               controller->RegisterAnimation("Move", "ANIM_Chain", 1.0f, 1.0f) &&
               controller->QueueWalkRunBlend(1.0f, 2.0f);
    }
    if (!queued) {
      std::fprintf(stderr, "bench_animation: could not queue the actions\n");
      return 1;
    }
    controllers.push_back(controller);
  }

  // The clip is fetched only after every controller has registered it.
  const tvk::Animation* animation = mrl::Services::Get<tvk::GraphicsManager>()->GetAnimation("ANIM_Chain");
  BareSampler bare{animation, animation, animation,
                   std::vector<std::vector<unsigned>>(kControllers, std::vector<unsigned>(kBones, 0)),
                   std::vector<float>(kControllers, 0.0f), std::vector<float>(kBones, 0.0f)};

  // Warm up both, then interleave the two series frame by frame.
  for (int frame = 0; frame < 30; ++frame) {
    // Warm-up frames are not recorded.
    for (auto* controller : controllers) controller->UpdateAnimation(kFrameSeconds, true);
    bare.Frame(kControllers, false);
  }
  std::vector<double> controllerTimes;
  std::vector<double> bareTimes;
  // Alternating the two each frame exposes both series to the same drift in clock speed and cache
  // state.
  for (int frame = 0; frame < frames; ++frame) {
    double start = bench::ThreadSeconds();
    for (auto* controller : controllers) controller->UpdateAnimation(kFrameSeconds, true);
    controllerTimes.push_back(bench::ThreadSeconds() - start);
    start = bench::ThreadSeconds();
    bare.Frame(kControllers, false);
    bareTimes.push_back(bench::ThreadSeconds() - start);
  }
  const bench::Summary updates = bench::Summarise(controllerTimes);
  const bench::Summary samples = bench::Summarise(bareTimes);
  // Microseconds per controller from the median frame: 2 ms a frame over 200 controllers is 10 us.
  const double perController = updates.median / kControllers * 1e6;
  const double perControllerBare = samples.median / kControllers * 1e6;
  std::printf("animation: %d controllers, %d bones, %d frames (half loop, half walk/run blend)\n", kControllers,
              kBones, frames);
  std::printf("  controller update : median %.3f ms a frame, %.2f us a controller (p99 %.3f ms)\n",
              updates.median * 1e3, perController, updates.p99 * 1e3);
  std::printf("  bare Sample calls : median %.3f ms a frame, %.2f us a controller (p99 %.3f ms)\n",
              samples.median * 1e3, perControllerBare, samples.p99 * 1e3);
  const double ratio = updates.median / samples.median;
  // At or under 2 meets the goal, at or under 3 the bar, anything more is over.
  std::printf("  ratio %.2fx (bar 3x, goal 2x): %s\n", ratio, ratio <= 2.0 ? "goal met" : ratio <= 3.0 ? "bar met" : "over the bar");
  // Reading the sink through a volatile keeps its writes, and so the blend's Sample calls, from
  // being optimised away.
  volatile float keep = bare.sink[0];
  (void)keep;
  // The controller pointers belong to the objects DestroyAll frees, so they are dropped first.
  controllers.clear();
  mrl::ObjectManager::Instance().DestroyAll();
  // The game goes after its objects and before the fixture files are removed.
  game.reset();
  std::filesystem::remove_all(folder);
  return 0;
}
