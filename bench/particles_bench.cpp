// Particle emitters: the update cost per particle and frame of 100 emitters
// of 1,000 living particles over 1,000 frames, against a plain loop written
// here that applies the same arithmetic (age, move, colour, size, rotation,
// velocity) to arrays of the same 76-byte records; then the particle pass's
// draw of those 100,000 particles at 1024 x 768 (llvmpipe under Xvfb when
// that is the display), each frame ended with glFinish.
//
// The update is measured twice: "steady", where every particle lives through
// the run (the pure per-particle work the plain loop also does), and
// "churning", where particles live 1 to 1.5 s and the emitters keep 1,000
// alive by emitting (deaths and births included; for information).
//
//   DISPLAY=:N build-release/bin/bench_particles [frames]
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchObjects.h"
#include "BenchWindow.h"
#include "FrameTiming.h"
#include "Core/ProjectGame.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/RenderPass.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "Graphics/Shapes.h"
#include "ObjectComponents/ParticleEffect.h"
#include "ObjectComponents/Type_Camera.h"
#include "ParticleEffects/Emitter.h"
#include "ParticleEffects/ParticleEffectsManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Random.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindowSettings.h"

namespace {

using Clock = std::chrono::steady_clock;
using Particle = tvk::Emitter::Particle;

constexpr int kEmitters = 100;
constexpr int kParticles = 1000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kStep = 1.0f / 60.0f;

// Emitters of 1,000 living particles placed with the identity.
std::vector<std::unique_ptr<tvk::Emitter>> MakeEmitters(bool churning) {
  std::vector<std::unique_ptr<tvk::Emitter>> emitters;
  for (int i = 0; i < kEmitters; ++i) {
    auto emitter = std::make_unique<tvk::Emitter>(nullptr, "bench" + std::to_string(i));
    emitter->mMaxParticles = kParticles;
    emitter->mInitialParticles = kParticles;
    emitter->mRandDirVar = 0.5f;
    emitter->mAccel = {0.0f, -0.01f, 0.0f};
    emitter->mFinalColourStart = emitter->mFinalColourEnd = mrl::Colour(1.0f, 0.5f, 0.0f, 0.0f);
    if (churning) {
      emitter->mLifeSpanStart = 1.0f;
      emitter->mLifeSpanEnd = 1.5f;
      emitter->mInitEmissionRate = emitter->mFinalEmissionRate = 800.0f;  // about 1,000 alive
    } else {
      emitter->mLifeSpanStart = emitter->mLifeSpanEnd = 1.0e6f;
      emitter->mInitEmissionRate = 0.0f;
    }
    emitter->Start();
    emitters.push_back(std::move(emitter));
  }
  return emitters;
}

// The seconds of CPU the frames take, per particle and frame.
template <class Frame>
double TimePerParticle(int frames, long long particlesPerFrame, Frame frame) {
  const double start = bench::ThreadSeconds();
  for (int i = 0; i < frames; ++i) frame();
  return (bench::ThreadSeconds() - start) / static_cast<double>(frames) / static_cast<double>(particlesPerFrame);
}

// The plain loop: the same records in one array per emitter, no lists, no
// emission, the same arithmetic as the emitter's update of a living one.
void PlainUpdate(std::vector<std::vector<Particle>>& arrays, const mrl::Vector3f& accel, float dt) {
  const mrl::Vector3f velocityChange = accel * (dt * 60.0f);
  for (std::vector<Particle>& records : arrays) {
    for (Particle& p : records) {
      p.mLife -= dt;
      if (p.mLife < 0.0f) continue;
      p.mPosition += p.mVelocity * dt;
      p.mColour.r += p.mColourRate.r * dt;
      p.mColour.g += p.mColourRate.g * dt;
      p.mColour.b += p.mColourRate.b * dt;
      p.mColour.a += p.mColourRate.a * dt;
      p.mSize += p.mSizeRate * dt;
      p.mRotation += p.mRotationSpeed * dt;
      p.mVelocity += velocityChange;
    }
  }
}

long long LivingParticles(const std::vector<std::unique_ptr<tvk::Emitter>>& emitters) {
  long long living = 0;
  for (const auto& emitter : emitters) living += emitter->GetActiveCount();
  return living;
}

void RunUpdateBenchmark(int frames) {
  mrl::Random::Seed(1);
  const mrl::GameTime step(0.0, kStep);
  auto steady = MakeEmitters(false);
  std::vector<std::vector<Particle>> arrays;
  for (const auto& emitter : steady) arrays.push_back(emitter->GetPool());
  const mrl::Vector3f accel = steady.front()->mAccel;
  const long long living = LivingParticles(steady);

  // Alternate rounds, so that both see the same machine load; best of five.
  double emitterBest = 1e9, plainBest = 1e9;
  for (int round = 0; round < 5; ++round) {
    emitterBest = std::min(emitterBest, TimePerParticle(frames / 5, living, [&] {
                             for (auto& emitter : steady) emitter->Update(step);
                           }));
    plainBest = std::min(plainBest, TimePerParticle(frames / 5, living, [&] { PlainUpdate(arrays, accel, kStep); }));
  }
  auto churning = MakeEmitters(true);
  for (int frame = 0; frame < 300; ++frame)
    for (auto& emitter : churning) emitter->Update(step);
  const long long churningLiving = LivingParticles(churning);
  const double churningCost = TimePerParticle(frames, churningLiving, [&] {
    for (auto& emitter : churning) emitter->Update(step);
  });

  std::printf("update, %d emitters x %lld living particles, %d frames\n", kEmitters, living / kEmitters, frames);
  std::printf("  emitters (steady)    %7.2f ns per particle and frame\n", emitterBest * 1e9);
  std::printf("  plain loop           %7.2f ns per particle and frame\n", plainBest * 1e9);
  std::printf("  ratio                %7.2f x (bar 2, goal 1.25)\n", emitterBest / plainBest);
  std::printf("  emitters (churning)  %7.2f ns per particle and frame, %lld living\n", churningCost * 1e9,
              churningLiving);
}

// 100 effects in a 10 x 10 grid in front of the camera, each a running
// emitter of 1,000 small long-lived particles in a box around it.
void CreateEffects() {
  const std::string emitter =
      "<Emitter name=\"bench\"><Uint32 name=\"MaxParticles\">1000</Uint32>"
      "<Uint32 name=\"InitialParticles\">1000</Uint32><Float32 name=\"InitEmissionRate\">0</Float32>" +
      bench::Vector3Member("OffsetLimits", 0.5f, 0.5f, 0.5f) +
      "<Float32 name=\"Speed_S\">0</Float32><Float32 name=\"Speed_E\">0.1</Float32>"
      "<Float32 name=\"LifeSpan_S\">1000</Float32><Float32 name=\"LifeSpan_E\">1000</Float32>"
      "<Float32 name=\"InitSize_S\">0.1</Float32><Float32 name=\"InitSize_E\">0.2</Float32>"
      "<Float32 name=\"FinalSize_S\">0.1</Float32><Float32 name=\"FinalSize_E\">0.2</Float32>"
      "<Boolean name=\"Running\">true</Boolean>" +
      std::string("<BoundingBox name=\"BB\">") + bench::Vector3Member("Min", -1, -1, -1) +
      bench::Vector3Member("Max", 1, 1, 1) +
      "</BoundingBox></Emitter>";
  for (int i = 0; i < kEmitters; ++i) {
    const float x = static_cast<float>(i % 10) - 4.5f;
    const float y = static_cast<float>(i / 10) - 4.5f;
    bench::CreateObject("Effect" + std::to_string(i), "<Object><Component type=\"Transform\">" +
                                                          bench::Vector3Member("Position", x * 1.2f, y * 0.9f, -12.0f) +
                                                          "</Component><Component type=\"ParticleEffect\">" +
                                                          emitter + "</Component></Object>");
  }
  bench::CreateObject("Eye", "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\">"
                             "<Boolean name=\"SetActive\">true</Boolean></Component></Object>");
}

int RunDrawBenchmark(int frames) {
  bench::Window window;
  if (!window.Open("bench_particles", kWidth, kHeight)) {
    std::fprintf(stderr, "no OpenGL 3.3 window (is DISPLAY set?): draw not measured\n");
    return 1;
  }
  std::filesystem::current_path(TVK_GAME_DIR);
  tvk::ProjectGame game;
  vlm::GameWindowSettings settings;
  bench::StartRenderer(settings, kWidth, kHeight);
  auto* passes = mrl::Services::Get<tvk::RenderPassManager>();
  auto* particles = mrl::Services::Get<tvk::ParticleEffectsManager>();
  particles->Initialise();
  CreateEffects();
  auto* scene = mrl::Services::Get<tvk::SceneManager>();
  tvk::OC::Type_Camera* camera = scene->GetActiveCamera();
  tvk::RenderPass* pass = passes->GetRenderPass("ParticlePass");
  if (!camera || !pass) {
    std::fprintf(stderr, "no camera or particle pass\n");
    return 1;
  }
  camera->UpdateViewMatrix();
  camera->mFrustum.Update(camera->mWorld);
  const mrl::GameTime step(0.0, kStep);
  particles->Update(step);
  long long drawn = 0;
  for (const tvk::OC::ParticleEffect* effect : particles->GetEffects()) drawn += effect->GetNumActiveParticles();

  for (int frame = 0; frame < 3; ++frame) pass->Draw(step);
  glFinish();
  std::vector<double> times;
  for (int frame = 0; frame < frames; ++frame) {
    const auto start = Clock::now();
    pass->Draw(step);
    glFinish();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const bench::Summary summary = bench::Summarise(times);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::printf("draw, %lld particles at %d x %d on %s, %d frames\n", drawn, kWidth, kHeight,
              renderer ? renderer : "?", frames);
  std::printf("  particle pass  mean %.2f ms, median %.2f ms, p99 %.2f ms\n", summary.mean, summary.median,
              summary.p99);
  glUseProgram(0);
  mrl::ObjectManager::Instance().DestroyAll();
  particles->Shutdown();
  passes->Shutdown();
  tvk::Shapes::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 1000;
  RunUpdateBenchmark(frames);
  return RunDrawBenchmark(std::min(frames, 100));
}
