// The sound emitter: started and stopped by the listener's distance, its
// position from the Transform or its own, and its XML.
#include <string>

#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_SoundEmitter.h"
#include "SoundFixture.h"
#include "SoundTestSupport.h"
#include "mrl/FileInfo.h"
#include "mrl/ObjectManager.h"

namespace tvk::test {
namespace {

using snd::test::Rms;

// Each test starts the sound manager on the test project, with a camera at the origin as the
// listener.
class SoundEmitterTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    StartSound();
    mCamera = MakeCamera({0.0f, 0.0f, 0.0f});
  }

  OC::Type_SoundEmitter* MakeEmitter(float range, const mrl::Vector3<float>& position) {
    // The name is numbered from mCount, so each call makes a distinct object. Only the X of the
    // position goes into the XML, and the event is the EMITTER group's machine.
    mrl::Object* object = Make("Machine" + std::to_string(++mCount),
                               "<Object><Component type=\"Type_SoundEmitter\"><Float32 name=\"Range\">" +
                                   std::to_string(range) +
                                   "</Float32><String name=\"EventName\">machine</String><Vector3 name=\"Position\">"
                                   "<Float32 name=\"X\">" +
                                   std::to_string(position.x) + "</Float32></Vector3></Component></Object>");
    return object->GetComponents().Get<OC::Type_SoundEmitter>();
  }

  void MoveListener(float x) {
    // Runs one frame after moving, so the emitter's range check sees the new distance.
    mCamera->GetComponents().Get<OC::Transform>()->mPosition = {x, 0.0f, 0.0f};
    Frames(1);
  }

  mrl::Object* mCamera = nullptr;
  int mCount = 0;
};

// The "ten" emitter sits at x = 10 with a range of 10. A listener at 0 is exactly 10 away and it
// stays silent; at 0.01 it is 9.99 away and starts; at −1 it is 11 away and stops; at 5 it starts
// again.
TEST_F(SoundEmitterTest, AnEmitterStartsStrictlyInsideItsRangeAndStopsWhenTheListenerLeaves) {
  OC::Type_SoundEmitter* none = MakeEmitter(0.0f, {0.0f, 0.0f, 0.0f});
  OC::Type_SoundEmitter* ten = MakeEmitter(10.0f, {10.0f, 0.0f, 0.0f});
  EXPECT_TRUE(ten->IsPrepared());
  MoveListener(0.0f);
  EXPECT_FALSE(none->IsPlaying()) << "range 0 never starts, not even on top of it";
  EXPECT_FALSE(ten->IsPlaying()) << "exactly at the range";
  MoveListener(0.01f);
  EXPECT_TRUE(ten->IsPlaying());
  EXPECT_EQ(ten->GetSoundEvent().GetInstances().size(), 1u);
  EXPECT_GT(Rms(Seconds(0.2)), 0.01);
  MoveListener(-1.0f);
  EXPECT_FALSE(ten->IsPlaying());
  EXPECT_TRUE(ten->IsWaiting());
  EXPECT_TRUE(ten->GetSoundEvent().GetInstances().empty());
  // Lets the machine event's 0.05 s fade-out end before the mix is measured.
  Seconds(0.1);
  EXPECT_LT(Rms(Seconds(0.1)), 1e-4);
  MoveListener(5.0f);
  EXPECT_TRUE(ten->IsPlaying()) << "it starts again on coming back";
  EXPECT_FALSE(none->IsPlaying());
}

TEST_F(SoundEmitterTest, WithoutEventNameItIsNeverPreparedAndNeverSounds) {
  mrl::Object* object =
      Make("Silent", "<Object><Component type=\"Type_SoundEmitter\"><Float32 name=\"Range\">100</Float32>"
                     "</Component></Object>");
  auto* emitter = object->GetComponents().Get<OC::Type_SoundEmitter>();
  Frames(2);
  EXPECT_FALSE(emitter->IsPrepared());
  EXPECT_FALSE(emitter->IsPlaying());
  // Without an event name, the flags hold exactly these two bits and no others.
  EXPECT_EQ(emitter->GetFlags(), OC::Type_SoundEmitter::kNotPrepared | OC::Type_SoundEmitter::kWaiting);
}

TEST_F(SoundEmitterTest, PositionIsWrittenOnlyWithoutTransformAndATransformIsFollowed) {
  OC::Type_SoundEmitter* own = MakeEmitter(5.0f, {3.0f, 0.0f, 0.0f});
  const std::string written = Written(*own->mObject);
  // An emitter with no Transform writes its own Position as well as its event name.
  EXPECT_NE(written.find("<Vector3 name=\"Position\">"), std::string::npos) << written;
  EXPECT_NE(written.find("<String name=\"EventName\">machine</String>"), std::string::npos) << written;
  // The file form: a "Component" root, read back whole.
  const std::string path = (mFolder / "emitter.xml").string();
  // The emitter is written to a file and read back into a fresh emitter on an object with no
  // Transform, so GetPosition reports the position stored in the file.
  own->Serialise(mrl::FileInfo(path));
  auto* copy = Read("Copy", "<Object/>")->GetComponents().Add<OC::Type_SoundEmitter>();
  copy->Deserialise(mrl::FileInfo(path));
  EXPECT_FLOAT_EQ(copy->mRange, 5.0f);
  EXPECT_EQ(copy->mEventName, "machine");
  mrl::Vector3<float> position;
  ASSERT_TRUE(copy->GetPosition(position));
  EXPECT_EQ(position, (mrl::Vector3<float>{3.0f, 0.0f, 0.0f}));

  // The Transform puts the emitter at x = 20, which is 20 from the listener with a range of 5,
  // while the XML position of 1 would be in range. Silence shows the Transform wins, and moving
  // the Transform to 2 starts the emitter.
  mrl::Object* placed = MakeAt("Placed", {20.0f, 0.0f, 0.0f},
                               "<Component type=\"Type_SoundEmitter\"><Float32 name=\"Range\">5</Float32>"
                               "<String name=\"EventName\">machine</String><Vector3 name=\"Position\">"
                               "<Float32 name=\"X\">1</Float32></Vector3></Component>");
  auto* emitter = placed->GetComponents().Get<OC::Type_SoundEmitter>();
  EXPECT_EQ(Written(*placed).find("<Vector3 name=\"Position\"><Float32 name=\"X\">1"), std::string::npos);
  Frames(1);
  EXPECT_FALSE(emitter->IsPlaying()) << "the Transform's position, not the XML one";
  placed->GetComponents().Get<OC::Transform>()->mPosition = {2.0f, 0.0f, 0.0f};
  Frames(1);
  EXPECT_TRUE(emitter->IsPlaying());

  // A Transform removed by a script leaves the emitter without a position,
  // never with a pointer into the freed one; it then measures from the origin.
  Expose(placed);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  EXPECT_FALSE(emitter->GetPosition(position));
  // With no position, the emitter measures from the origin, where the listener is, so the distance
  // of 0 is inside the range of 5.
  Frames(2);
  EXPECT_TRUE(emitter->IsPlaying());
}

// A one-shot sound that has ended is released, whether or not the emitter
// still has a position to place the instances at.
TEST_F(SoundEmitterTest, EndedInstancesAreReleasedAfterTheTransformIsGone) {
  // Runs the same check with and without the Transform. Each pass uses a new name and destroys its
  // object at the end.
  for (const bool keepTransform : {true, false}) {
    SCOPED_TRACE(keepTransform);
    mrl::Object* placed = MakeAt("Knocker" + std::to_string(++mCount), {2.0f, 0.0f, 0.0f},
                                 "<Component type=\"Type_SoundEmitter\"><Float32 name=\"Range\">5</Float32>"
                                 "<String name=\"EventName\">knock</String></Component>");
    auto* emitter = placed->GetComponents().Get<OC::Type_SoundEmitter>();
    Frames(1);
    ASSERT_TRUE(emitter->IsPlaying());
    ASSERT_EQ(emitter->GetSoundEvent().GetInstances().size(), 1u);
    if (!keepTransform) {
      ASSERT_TRUE(placed->GetComponents().Remove<OC::Transform>());
    }
    Seconds(0.3);  // the knock lasts 0.1 s
    // Either way, the instance list is empty once the knock has ended and the emitter has updated.
    EXPECT_TRUE(emitter->GetSoundEvent().GetInstances().empty());
    mrl::ObjectManager::Instance().Destroy(placed);
  }
}

TEST_F(SoundEmitterTest, PausingAndVolumeReachOnlyPreparedEmitters) {
  OC::Type_SoundEmitter* emitter = MakeEmitter(5.0f, {1.0f, 0.0f, 0.0f});
  Frames(1);
  ASSERT_TRUE(emitter->IsPlaying());
  // The volume and the pause reach the emitter's event: its instance reads PARAM_GlobalVolume
  // 0.25, and the mix stays silent until it is unpaused.
  ASSERT_TRUE(RunScript("_sounds.setsndvolume(0.25); _sounds.pausesnd(true);"));
  EXPECT_TRUE(emitter->GetSoundEvent().IsPaused());
  const snd::Event instance = emitter->GetSoundEvent().GetInstances().at(0);
  EXPECT_FLOAT_EQ(ParameterOf(instance, "PARAM_GlobalVolume"), 0.25f);
  EXPECT_LT(Rms(Seconds(0.1)), 1e-4);
  ASSERT_TRUE(RunScript("_sounds.pausesnd(false);"));
  EXPECT_GT(Rms(Seconds(0.1)), 0.001);
}

}  // namespace
}  // namespace tvk::test
