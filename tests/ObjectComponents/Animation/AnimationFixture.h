#pragma once
// A game with its services, the sample figure's mesh and clips written into
// the scratch folder, and fixture clips over the figure's seventeen bones
// whose root turns about x by exactly its time in radians, so a pose tells
// the time it was sampled at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../ComponentFixture.h"
#include "AnimFileWriter.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/AnimationMover.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Physics.h"
#include "Physics/Body.h"
#include "SampleFigure.h"
#include "mrl/FileSystem.h"

namespace tvk::test {

class AnimationFixture : public ComponentFixture {
 protected:
  static constexpr int kFigureBones = 17;

  void SetUp() override {
    ComponentFixture::SetUp();
    RunScript("g_root <- {};");
    AddFile("MDL_Figure", "figure.mdl", tools::FigureMesh());
    AddFile("ANIM_Steps", "steps.anim", Ramp(1.0f, 51, 1.0f));
    AddFile("ANIM_Short", "short.anim", Ramp(0.1f, 3, 1.0f));
    AddFile("ANIM_Zero", "zero.anim", Ramp(0.0f, 1, 0.0f));
    AddFile("ANIM_Still", "still.anim", Ramp(1.0f, 2, 0.0f));
    AddFile("ANIM_Raised", "raised.anim", Constant(1.0f, 1.0f));
    tools::AnimFileWriter few = Ramp(1.0f, 2, 1.0f);
    few.mTracks.resize(3);
    AddFile("ANIM_Few", "few.anim", few);
    for (auto clip : {tools::FigureClip::Idle, tools::FigureClip::Walk, tools::FigureClip::Run,
                      tools::FigureClip::Attack})
      AddFile(std::string("ANIM_Figure") + std::to_string(static_cast<int>(clip)), tools::FigureClipFile(clip),
              tools::FigureAnimation(clip));
  }

  // Every track turns about x from angle 0 at time 0 to `angle` at the
  // duration, over `keys` evenly spaced keys.
  static tools::AnimFileWriter Ramp(float duration, int keys, float angle) {
    tools::AnimFileWriter clip;
    clip.mDuration = duration;
    clip.mTracks.resize(kFigureBones);
    for (auto& track : clip.mTracks) {
      for (int key = 0; key < keys; ++key) {
        const float phase = keys > 1 ? static_cast<float>(key) / static_cast<float>(keys - 1) : 0.0f;
        tools::AnimFileWriter::Key frame;
        frame.time = duration * phase;
        frame.rotation = tools::AnimFileWriter::AxisAngle({1, 0, 0}, angle * phase);
        track.push_back(frame);
      }
    }
    clip.mBoxMin = {-1, 0, -1};
    clip.mBoxMax = {1, 3, 1};
    return clip;
  }

  static tools::AnimFileWriter Constant(float duration, float angle) {
    tools::AnimFileWriter clip = Ramp(duration, 2, 0.0f);
    for (auto& track : clip.mTracks)
      for (auto& key : track) key.rotation = tools::AnimFileWriter::AxisAngle({1, 0, 0}, angle);
    return clip;
  }

  template <class Writer>
  void AddFile(const std::string& id, const std::string& file, const Writer& writer) {
    const std::string path = (mFolder / file).string();
    ASSERT_TRUE(writer.Write(path));
    mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path);
  }

  // The figure with a controller and, when asked, Physics and more
  // components (their XML).
  mrl::Object* MakeFigure(const std::string& name, bool physics = true, const std::string& more = "") {
    return Make(name, "<Object><Component type=\"Transform\"/><Component type=\"Model\"><String name=\"MeshFile\">"
                      "MDL_Figure</String></Component><Component type=\"AnimationController\"/>" +
                          std::string(physics ? "<Component type=\"Physics\"/>" : "") + more + "</Object>");
  }

  static OC::AnimationController& ControllerOf(mrl::Object* object) {
    return *object->GetComponents().Get<OC::AnimationController>();
  }

  static void SetVelocity(mrl::Object* object, float x, float y, float z) {
    object->GetComponents().Get<OC::Physics>()->GetBody()->mVelocity = mrl::Vector3<float>(x, y, z);
  }

  // The root bone's turn about x, in radians.
  static float RootAngle(const OC::AnimationController& controller) {
    const Quaternion& rotation = controller.GetModelSpaceTransform(0).rotation;
    return 2.0f * std::atan2(rotation.x, rotation.w);
  }

  // Frames of the given seconds, posed.
  static void Advance(OC::AnimationController& controller, int frames, float seconds = 0.125f, bool inView = true) {
    for (int frame = 0; frame < frames; ++frame) controller.UpdateAnimation(seconds, inView);
  }
};

// Counts the firings of one controller event.
struct EventCounter {
  void On() { ++count; }
  void Listen(OC::AnimationController::Event* event) {
    ASSERT_NE(event, nullptr);
    event->Add<EventCounter, &EventCounter::On>(this);
  }
  int count = 0;
};

}  // namespace tvk::test
