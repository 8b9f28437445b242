// The sound manager at work: 64 sound emitters on a circle, each playing a
// looping 3D event on the loopback device, the listener (the active camera)
// circling among them, 10,000 frames of 1/60 s. Per frame it measures the
// CPU time of the sound manager's Update (listener, range tests, the layer's
// update) and of the emitters' own updates (placing and parameterising their
// instances) against the CPU time OpenAL Soft takes, in the same run and on
// the same thread, to render that frame's 735 samples.
//
//   build-rel/bin/bench_sound_manager [frames]
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/OCUpdateDrawHandler.h"
#include "FrameTiming.h"
#include "Core/ProjectGame.h"
#include "Graphics/GraphicsManager.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_SoundEmitter.h"
#include "Sound/SoundManager.h"
#include "SoundEvents/System.h"
#include "mrl/FileSystem.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindowSettings.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"

namespace {

using bench::Summarise;
using bench::Summary;
using bench::ThreadSeconds;

// The emitters are spaced evenly by angle, 2π/64 apart, on a circle of radius 20 around the
// origin.
constexpr int kEmitters = 64;
// Sample frames rendered per 1/60 s game frame; the mix buffer below holds two floats for each of
// them.
constexpr int kSamplesPerFrame = 735;

// Seconds are scaled by 1e6 to print microseconds, and the label is padded to 30 columns so the
// rows line up under the header printed in main.
void PrintRow(const char* label, const Summary& s) {
  std::printf("%-30s %10.1f %10.1f %10.1f %10.1f\n", label, s.mean * 1e6, s.median * 1e6, s.p99 * 1e6, s.max * 1e6);
}

// Deserialise runs before InitialiseObject, so initialisation sees the components and values read
// from the XML; the reference dynamic_cast throws std::bad_cast if the created object is not an
// XMLObject.
mrl::Object* MakeObject(const std::string& name, const std::string& xml) {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* object = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash(name));
  vlm::xml::Document document;
  document.Parse(xml);
  const vlm::xml::Element element = document.RequireFirstChildElement("Object");
  dynamic_cast<vlm::XMLObject&>(*object).Deserialise(&element);
  objects.InitialiseObject(object);
  return object;
}

// Only X and Z are written, so Y keeps whatever the Transform has by default; std::to_string
// prints six decimals, e.g. 20 becomes "20.000000".
std::string PositionXml(float x, float z) {
  return "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Z\">" + std::to_string(z) + "</Float32></Vector3></Component>";
}

}  // namespace

int main(int argc, char** argv) {
  // The frame count comes from the first argument, default 10000; std::atoi gives 0 for text that
  // is not a number.
  const int frames = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_sound_manager_bench";
  std::filesystem::create_directories(folder);
  // Making the temporary folder current keeps files written by relative path inside it.
  std::filesystem::current_path(folder);

  tvk::ProjectGame game;
  vlm::GameWindowSettings window;
  window.AspectRatio = 4.0f / 3.0f;
  mrl::Services::Get<tvk::GraphicsManager>()->mWindowSettings = &window;
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SND_Tavik"), TVK_GAME_DIR "/sounds/Tavik.xml");
  tvk::SoundManager& sounds = *mrl::Services::Get<tvk::SoundManager>();
  tvk::OCUpdateDrawHandler& components = *mrl::Services::Get<tvk::OCUpdateDrawHandler>();
  // The output is chosen before Initialise; with loopback nothing plays on its own, and each
  // frame's samples are pulled by RenderLoopback below.
  sounds.SetOutput(snd::Output::Loopback);
  sounds.SetSettingsPath((folder / "sound.cfg").string());
  sounds.Initialise();
  if (!sounds.GetSoundSystem()) return 1;

  std::vector<tvk::OC::Type_SoundEmitter*> emitters;
  for (int i = 0; i < kEmitters; ++i) {
    // For example, i = 16 gives angle π/2 and the position (0, 20).
    const double angle = 2.0 * M_PI * i / kEmitters;
    mrl::Object* object = MakeObject(
        "Emitter" + std::to_string(i),
        "<Object>" + PositionXml(static_cast<float>(20.0 * std::cos(angle)), static_cast<float>(20.0 * std::sin(angle))) +
            "<Component type=\"Type_SoundEmitter\"><Float32 name=\"Range\">100</Float32>"
            "<String name=\"EventName\">machine</String></Component></Object>");
    emitters.push_back(object->GetComponents().Get<tvk::OC::Type_SoundEmitter>());
  }
  // The camera starts at (15, 0); its farthest emitter is then at most 35 away, well inside each
  // emitter's Range of 100.
  mrl::Object* camera = MakeObject("Camera", "<Object>" + PositionXml(15.0f, 0.0f) +
                                                 "<Component type=\"Type_Camera\"><Boolean name=\"SetActive\">true"
                                                 "</Boolean></Component></Object>");
  // The listener is the camera's Transform, written directly each frame before the manager's
  // Update reads it.
  tvk::OC::Transform& listener = *camera->GetComponents().Get<tvk::OC::Transform>();

  std::vector<float> mix(kSamplesPerFrame * 2);
  std::vector<double> managerTimes, emitterTimes, totalTimes, mixTimes;
  // Reserving every vector up front keeps reallocation out of the frame loop.
  for (std::vector<double>* times : {&managerTimes, &emitterTimes, &totalTimes, &mixTimes}) times->reserve(frames);
  constexpr double kFrame = 1.0 / 60.0;
  for (int frame = 0; frame < frames; ++frame) {
    const double t = frame * kFrame;
    // The listener circles at radius 15 and 0.3 rad/s, one lap every 2π/0.3 ≈ 20.9 s (about 1257
    // frames), so 10000 frames make roughly eight laps.
    listener.mPosition = {static_cast<float>(15.0 * std::cos(0.3 * t)), 0.0f, static_cast<float>(15.0 * std::sin(0.3 * t))};
    listener.mOrientation = tvk::Quaternion(static_cast<float>(std::cos(t / 2)), 0.0f, static_cast<float>(std::sin(t / 2)), 0.0f);
    const mrl::GameTime time(t + kFrame, kFrame);

    // The four timestamps are taken back to back, so each interval starts exactly where the
    // previous one ends and manager plus emitter time equals the total.
    const double managerStart = ThreadSeconds();
    sounds.Update(time);
    const double emittersStart = ThreadSeconds();
    components.Update(time);
    const double mixStart = ThreadSeconds();
    sounds.GetSoundSystem()->RenderLoopback(mix.data(), kSamplesPerFrame);
    const double mixEnd = ThreadSeconds();
    managerTimes.push_back(emittersStart - managerStart);
    emitterTimes.push_back(mixStart - emittersStart);
    totalTimes.push_back(mixStart - managerStart);
    mixTimes.push_back(mixEnd - mixStart);
  }
  int playing = 0;
  for (const tvk::OC::Type_SoundEmitter* emitter : emitters)
    if (emitter->IsPlaying() && !emitter->GetSoundEvent().GetInstances().empty()) ++playing;

  const Summary manager = Summarise(managerTimes), emitterSummary = Summarise(emitterTimes),
                total = Summarise(totalTimes), render = Summarise(mixTimes);
  std::printf("%d emitters with looping 3D events (%d playing at the end), %d frames of %d samples\n", kEmitters,
              playing, frames, kSamplesPerFrame);
  std::printf("%-30s %10s %10s %10s %10s  (microseconds of CPU per frame)\n", "", "mean", "median", "p99", "max");
  PrintRow("SoundManager::Update", manager);
  PrintRow("emitter updates", emitterSummary);
  PrintRow("both", total);
  PrintRow("OpenAL Soft render", render);
  // Ratios of means: below 1 meets the bar, below 0.25 the goal.
  std::printf("manager / render (mean): %.3f   both / render: %.3f   bar: <= 1   goal: <= 0.25\n",
              manager.mean / render.mean, total.mean / render.mean);
  // Objects, the emitters among them, are destroyed before the sound manager shuts down.
  mrl::ObjectManager::Instance().DestroyAll();
  sounds.Shutdown();
  return 0;
}
