// 64 looping 3D events on the loopback device, the listener circling among
// them, 10,000 frames of 1/60 s. Per frame it measures the CPU time of the
// layer's work as the game drives it (listener, every instance's 3D
// attributes and volume, Update) against the CPU time OpenAL Soft takes to
// render that frame's 735 samples, in the same run and on the same thread.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "../FrameTiming.h"
#include "SoundEvents/Event.h"
#include "SoundEvents/EventParameter.h"
#include "SoundEvents/EventSystem.h"

namespace {

using bench::Summarise;
using bench::Summary;
using bench::ThreadSeconds;

constexpr int sInstances = 64;
constexpr int sFrames = 10000;
// At one frame of 1/60 s, 735 samples a frame come to 735 × 60 = 44,100 samples a second.
constexpr int sSamplesPerFrame = 735;

}  // namespace

int main() {
  using namespace snd;
  EventSystem* events = nullptr;
  System* system = nullptr;
  EventSystem::Create(events);
  events->GetSystemObject(system);
  // With loopback output nothing is mixed until RenderLoopback asks for it, so the render below
  // runs on this thread and shows on its CPU clock.
  system->SetOutput(Output::Loopback);
  if (events->Init(sInstances, 0) != Result::Ok) return 1;
  events->SetMediaPath(TVK_GAME_DIR "/sounds");
  EventProject* project = nullptr;
  if (events->Load("Tavik.xml", project) != Result::Ok) return 1;

  std::vector<Event> instances(sInstances);
  std::vector<EventParameter> volumes(sInstances);
  std::vector<Vector> positions(sInstances);
  for (int i = 0; i < sInstances; ++i) {
    // The emitters sit evenly on a circle of radius 20 in the XZ plane: i = 16 gives the angle π/2
    // and the position (0, 0, 20).
    const double angle = 2.0 * M_PI * i / sInstances;
    positions[i] = {static_cast<float>(20.0 * std::cos(angle)), 0.0f, static_cast<float>(20.0 * std::sin(angle))};
    // Each call gives a separate instance of the same event, with its own position and its own
    // volume parameter.
    if (events->GetEvent("EMITTER/machine", EVENT_DEFAULT, instances[i]) != Result::Ok) return 1;
    instances[i].GetParameter("PARAM_GlobalVolume", volumes[i]);
    instances[i].Set3DAttributes(&positions[i], nullptr, nullptr);
    volumes[i].SetValue(1.0f);
    if (instances[i].Start() != Result::Ok) return 1;
  }

  // Room for two floats per sample of the frame; each frame's render overwrites it.
  std::vector<float> mix(sSamplesPerFrame * 2);
  std::vector<double> layerTimes, mixTimes;
  layerTimes.reserve(sFrames);
  mixTimes.reserve(sFrames);
  const Vector up{0, 1, 0}, still{0, 0, 0};
  for (int frame = 0; frame < sFrames; ++frame) {
    const double t = frame / 60.0;
    // The listener circles at radius 15, inside the ring of emitters, at 0.3 rad/s; its velocity
    // is the derivative of that path, 15 × 0.3 = 4.5 units a second.
    const Vector listener{static_cast<float>(15.0 * std::cos(0.3 * t)), 0.0f, static_cast<float>(15.0 * std::sin(0.3 * t))};
    const Vector velocity{static_cast<float>(-4.5 * std::sin(0.3 * t)), 0.0f, static_cast<float>(4.5 * std::cos(0.3 * t))};
    // The facing turns at 1 rad/s, apart from the direction of travel.
    const Vector forward{static_cast<float>(std::cos(t)), 0.0f, static_cast<float>(std::sin(t))};

    // The vectors are worked out before the clock starts, so their trigonometry is not counted as
    // layer time.
    const double layerStart = ThreadSeconds();
    events->Set3DListenerAttributes(0, &listener, &velocity, &forward, &up);
    for (int i = 0; i < sInstances; ++i) {
      // Positions and volumes are sent every frame although they do not change, as the game sends
      // them.
      instances[i].Set3DAttributes(&positions[i], &still, &up);
      volumes[i].SetValue(1.0f);
    }
    events->Update();
    // One reading both ends the layer's interval and starts the render's, so the two leave no gap
    // between them.
    const double mixStart = ThreadSeconds();
    system->RenderLoopback(mix.data(), sSamplesPerFrame);
    const double mixEnd = ThreadSeconds();
    layerTimes.push_back(mixStart - layerStart);
    mixTimes.push_back(mixEnd - mixStart);
  }
  int active = 0;
  for (const Event& event : instances) {
    unsigned state = 0;
    if (event.GetState(state) == Result::Ok && (state & EVENT_STATE_CHANNELSACTIVE)) ++active;
  }
  events->Release();

  const Summary layer = Summarise(layerTimes);
  const Summary render = Summarise(mixTimes);
  std::printf("%d looping 3D events (%d still sounding at the end), %d frames of %d samples\n", sInstances, active,
              sFrames, sSamplesPerFrame);
  std::printf("%-22s %10s %10s %10s %10s  (microseconds of CPU per frame)\n", "", "mean", "median", "p99", "max");
  std::printf("%-22s %10.1f %10.1f %10.1f %10.1f\n", "layer update", layer.mean * 1e6, layer.median * 1e6,
              layer.p99 * 1e6, layer.max * 1e6);
  std::printf("%-22s %10.1f %10.1f %10.1f %10.1f\n", "OpenAL Soft render", render.mean * 1e6, render.median * 1e6,
              render.p99 * 1e6, render.max * 1e6);
  // A ratio under 1 means the layer took less CPU than rendering the same frame.
  std::printf("layer / render (mean): %.3f   bar: <= 1   goal: <= 0.25\n", layer.mean / render.mean);
  return 0;
}
