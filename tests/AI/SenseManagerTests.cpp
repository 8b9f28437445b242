// Signals, modalities and the sense manager: range, attenuation, delay,
// delivery order and the receivers that are passed over.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/DamageModality.h"
#include "AI/GeneralModality.h"
#include "AI/SenseNotificationQueue.h"
#include "AI/SightModality.h"
#include "AI/SoundModality.h"
#include "PerceptionFixture.h"

namespace tvk::test {
namespace {

using SenseManagerTest = PerceptionFixture;

// Each row gives a modality's name, base range, attenuation and delay per unit of distance. The
// Sound delay is the float 0.2 widened to double, since exact equality holds against that value
// and not against 0.2 written as a double.
TEST(ModalityTest, EachModalityHasItsNameRangeAttenuationAndDelay) {
  const struct {
    const Modality& modality;
    const char* name;
    float range;
    float attenuation;
    double delay;
  } cases[] = {
      {DamageModality::Get(), "Damage", 1.0f, 1.0f, 0.0},
      {GeneralModality::Get(), "General", 25.0f, 1.0f, 0.0},
      {SightModality::Get(), "Sight", 8.0f, 1.0f, 0.0},
      {SoundModality::Get(), "Sound", 8.0f, 0.9f, static_cast<double>(0.2f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.modality.GetName().GetText(), c.name);
    // The type id must equal the hash of the name text.
    EXPECT_EQ(c.modality.GetTypeId(), mrl::Hash(c.name).GetValue());
    EXPECT_EQ(c.modality.GetBaseRange(), c.range);
    EXPECT_EQ(c.modality.GetAttenuation(), c.attenuation);
    EXPECT_EQ(c.modality.GetDelayPerDistance(), c.delay);
    // A scale of 0.5 halves the base range, so Sight's 8 becomes 4.
    EXPECT_EQ(c.modality.ScaledRange(0.5f), c.range * 0.5f);
    EXPECT_EQ(c.modality.ScaledRange(2.0f), c.range) << "a scale above 1 never widens the range";
  }
}

TEST_F(SenseManagerTest, ScriptsPostEachModalityWithItsRangeExtraAndSource) {
  mrl::Object* source = MakePerceiver("Source", {0.0f, 0.0f, 0.0f}, "", false);
  Expose(source);
  const struct {
    const char* method;
    const Modality& modality;
    float range;
  } cases[] = {{"addDamageModality", DamageModality::Get(), 1.0f},
               {"addGeneralModality", GeneralModality::Get(), 25.0f},
               {"addSightModality", SightModality::Get(), 8.0f},
               {"addSoundModality", SoundModality::Get(), 8.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Arguments in order: strength 3.5, range scale 2.0, position p, extra 7, source _obj. The
    // expected range is the base range because a scale of 2 gives no more; intensity equals
    // strength since nothing has weakened it yet, and p.Y, never set, reads 0.
    ASSERT_TRUE(RunScript(std::string("local p = mrl.Vector3f(); p.X = 1; p.Z = -2; _sensemanager.") + c.method +
                          "(3.5, 2.0, p, 7, _obj);"));
    const SenseSignal& signal = mSenses->GetLastSignal();
    EXPECT_EQ(signal.modality, &c.modality);
    EXPECT_EQ(signal.range, c.range);
    EXPECT_EQ(signal.strength, 3.5f);
    EXPECT_EQ(signal.intensity, 3.5f);
    EXPECT_EQ(signal.extra, 7);
    EXPECT_EQ(signal.source, source);
    EXPECT_EQ(signal.position, (mrl::Vector3<float>{1.0f, 0.0f, -2.0f}));
  }
  ASSERT_TRUE(RunScript("_sensemanager.addGeneralModality(1.0, 1.0, mrl.Vector3f(), 0, null);"))
      << "a signal needs no source";
  EXPECT_EQ(mSenses->GetLastSignal().source, nullptr);
}

// Strength 10 at range scale 0.5: range 4; 2 units away it arrives 0.4 s
// later at 10 × 0.9² = 8.1; 5 units away it never arrives.
TEST_F(SenseManagerTest, ASoundIsDelayedAndWeakenedByDistanceWithinItsRange) {
  const std::string ears = SensorXml("Sound");
  mrl::Object* near = MakePerceiver("Near", {2.0f, 0.0f, 0.0f}, ears);
  MakePerceiver("Far", {5.0f, 0.0f, 0.0f}, ears);
  mrl::Object* source = MakePerceiver("Drum", {0.0f, 0.0f, 0.0f}, "", false);
  Expose(source);
  ASSERT_TRUE(RunScript("_sensemanager.addSoundModality(10.0, 0.5, mrl.Vector3f(), 4, _obj);"));
  // Only Near is queued: Far is 5 out, past range 4, and Drum is the source.
  ASSERT_EQ(mSenses->GetQueue().Size(), 1u);
  const SenseNotification& pending = mSenses->GetQueue().Top();
  EXPECT_EQ(pending.receiver, &PerceptionOf(near));
  EXPECT_NEAR(pending.signal.intensity, 8.1f, 1e-5f);
  // The due time is distance times the float delay, 2 × 0.2f, read as a double.
  EXPECT_EQ(pending.due, 2.0 * static_cast<double>(0.2f));
  // 0.39 falls before the due time and 0.41 after it, so delivery waits for the first update past
  // it.
  UpdateAt(0.39);
  EXPECT_EQ(TakeCalls(), "");
  UpdateAt(0.41);
  // A recorded call reads receiver, modality, position as x|y|z, extra and source name.
  EXPECT_EQ(TakeCalls(), "Near sound 0|0|0 4 Drum");
  UpdateAt(5.0);
  EXPECT_EQ(TakeCalls(), "") << "Far is beyond the range of 4";
}

TEST_F(SenseManagerTest, DamageReachesOnlyWithinOneUnit) {
  const std::string skin = SensorXml("Damage");
  MakePerceiver("Hit", {0.0f, 0.0f, 1.0f}, skin);
  // 1.0 away sits exactly on the damage range of 1 and is reached; 1.01 is not.
  MakePerceiver("Missed", {0.0f, 0.0f, 1.01f}, skin);
  ASSERT_TRUE(RunScript("_sensemanager.addDamageModality(25.0, 1.0, mrl.Vector3f(), 1, null);"));
  // The damage call records the strength 25 where the other modalities record the position, and
  // the null source leaves nothing after the last space.
  EXPECT_EQ(TakeCalls(), "Hit damage 25 1 ");
}

TEST_F(SenseManagerTest, AGeneralSignalReachesEveryPerceptionInRange) {
  MakePerceiver("Deaf", {5.0f, 0.0f, 0.0f});
  MakePerceiver("Sighted", {0.0f, 0.0f, 24.0f}, OpenSight());
  MakePerceiver("Beyond", {0.0f, 0.0f, -26.0f}, SensorXml("Sound"));
  ASSERT_TRUE(RunScript("_sensemanager.addGeneralModality(1.0, 1.0, mrl.Vector3f(), 2, null);"));
  // The general range of 25 reaches Deaf, which has no sensor, and Sighted at 24; Beyond at 26 is
  // out of range although it has a sound sensor. Calls are joined with commas.
  EXPECT_EQ(TakeCalls(), "Deaf general 0|0|0 2 ,Sighted general 0|0|0 2 ");
}

TEST_F(SenseManagerTest, ObjectsNamedLikeTheSourceNeverPerceiveIt) {
  mrl::Object* self = MakePerceiver("Self", {0.0f, 0.0f, 0.0f}, OpenSight());
  MakePerceiver("Other", {1.0f, 0.0f, 0.0f}, OpenSight());
  Expose(self);
  ASSERT_TRUE(RunScript("_sensemanager.addSightModality(1.0, 1.0, mrl.Vector3f(), 0, _obj);"));
  EXPECT_EQ(TakeCalls(), "Other sight 0|0|0 0 Self");

  // Another object under the source's name: the source is destroyed (but
  // still held during the walk) and its name given to a new perceiver.
  {
    const mrl::ObjectManager::EventWalkScope walk;
    mrl::ObjectManager::Instance().Destroy(self);
    MakePerceiver("Self", {0.0f, 0.0f, 0.5f}, OpenSight());
    // Post reads the destroyed source while the walk scope still holds it. The new Self at 0.5 is
    // well inside range 8 yet gets nothing, because receivers are passed over for sharing the
    // source's name, not for being the same object.
    mSenses->Post(SightModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 0, self);
  }
  EXPECT_EQ(TakeCalls(), "Other sight 0|0|0 0 Self");
}

TEST_F(SenseManagerTest, ASoundIsDeliveredByTheFirstUpdateThatReachesItsDueTime) {
  MakePerceiver("Listener", {0.0f, 0.0f, 5.0f}, SensorXml("Sound"));
  UpdateAt(100.0);
  mSenses->Post(SoundModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 0, nullptr);
  ASSERT_EQ(mSenses->GetQueue().Size(), 1u);
  // 0.2f widened is slightly above 0.2, so 5 × 0.2f puts the due time just past 101: an update at
  // exactly 101 delivers nothing and 101.00001 does.
  EXPECT_EQ(mSenses->GetQueue().Top().due, 100.0 + 5.0 * static_cast<double>(0.2f));
  UpdateAt(101.0);
  EXPECT_EQ(TakeCalls(), "") << "due a hair after 101";
  UpdateAt(101.00001);
  EXPECT_EQ(TakeCalls(), "Listener sound 0|0|0 0 ");
  // Delivery pops the notification, leaving the queue empty.
  EXPECT_TRUE(mSenses->GetQueue().IsEmpty());
}

// Sight keeps its full strength: sensors whose Threshold is the strength
// still detect it, and it arrives before AddSignal returns.
TEST_F(SenseManagerTest, SightArrivesAtOnceAtFullStrength) {
  // The threshold 0.75 equals the posted strength, and a half angle of 3.1416 lies just above pi,
  // so One, off to the side at x 1, is inside the cone as well as Three straight ahead.
  const std::string eyes = SensorXml("Sight", Member("Float32", "Threshold", "0.75") + Member("Float32", "HalfAngle", "3.1416"));
  MakePerceiver("One", {1.0f, 0.0f, 0.0f}, eyes);
  MakePerceiver("Three", {0.0f, 0.0f, 3.0f}, eyes);
  mSenses->Post(SightModality::Get(), 0.75f, 1.0f, {0.0f, 0.0f, 0.0f}, 9, nullptr);
  // No update runs between Post and this check, so the post itself delivered the sight.
  EXPECT_EQ(TakeCalls(), "One sight 0|0|0 9 ,Three sight 0|0|0 9 ");
}

TEST_F(SenseManagerTest, AReceiverExactlyAtTheRangePerceivesAndOneAHairBeyondDoesNot) {
  MakePerceiver("AtEight", {8.0f, 0.0f, 0.0f}, OpenSight());
  // nextafter gives the smallest float above 8, the closest point outside the range.
  MakePerceiver("Beyond", {0.0f, 0.0f, std::nextafter(8.0f, 9.0f)}, OpenSight());
  MakePerceiver("AtFive", {3.0f, 0.0f, -4.0f}, OpenSight());
  mSenses->Post(SightModality::Get(), 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, 0, nullptr);
  EXPECT_EQ(TakeCalls(), "AtEight sight 0|0|0 0 ,AtFive sight 0|0|0 0 ");
  // 0.625 × 8 gives range 5: AtFive, at 3, 0, -4, is exactly 5 away and still perceives, while
  // AtEight drops out.
  mSenses->Post(SightModality::Get(), 1.0f, 0.625f, {0.0f, 0.0f, 0.0f}, 0, nullptr);  // range 5
  EXPECT_EQ(TakeCalls(), "AtFive sight 0|0|0 0 ");
}

TEST_F(SenseManagerTest, RemovingAReceiverDropsItsNotificationsAndKeepsTheOthersInOrder) {
  const std::string ears = SensorXml("Sound");
  mrl::Object* leaving = MakePerceiver("Leaving", {1.0f, 0.0f, 0.0f}, ears, false);
  MakePerceiver("A", {2.0f, 0.0f, 0.0f}, ears);
  MakePerceiver("B", {3.0f, 0.0f, 0.0f}, ears);
  // Leaving at x 1 is at most 6 from any of the four posts, inside the sound range of 8, so each
  // post queues a notification for it.
  for (float x : {4.0f, -2.0f, 0.5f, -5.0f})  // different distances to each receiver
    mSenses->Post(SoundModality::Get(), 1.0f, 1.0f, {x, 0.0f, 0.0f}, 0, nullptr);
  const SenseNotificationQueue& queue = mSenses->GetQueue();
  const OC::Perception* gone = &PerceptionOf(leaving);
  size_t pendingForLeaving = 0;
  // The queue's slots run from 1 to Size.
  for (size_t slot = 1; slot <= queue.Size(); ++slot) pendingForLeaving += queue.At(slot).receiver == gone;
  ASSERT_GE(pendingForLeaving, 3u);
  const size_t others = queue.Size() - pendingForLeaving;

  // Destroying the object removes its pending notifications at once, before any update.
  mrl::ObjectManager::Instance().Destroy(leaving);
  ASSERT_EQ(queue.Size(), others);
  // A copy is drained so the manager's queue keeps its entries for the update below; popping in
  // due order checks that the heap survived the removals.
  SenseNotificationQueue drained = queue;
  std::vector<double> dues;
  while (!drained.IsEmpty()) {
    EXPECT_NE(drained.Top().receiver, gone);
    dues.push_back(drained.PopTop().due);
  }
  EXPECT_TRUE(std::is_sorted(dues.begin(), dues.end()));
  // The farthest remaining pair, B at 3 and the post at -5, is 8 apart, due at 8 × 0.2f, about
  // 1.6, so an update at 3.0 delivers every remaining notification.
  UpdateAt(3.0);
  EXPECT_EQ(static_cast<size_t>(Evaluate<int>("calls.len()")), others);
}

// Taking a notification out of the middle moves the last one into its
// place; here that one is earlier than its new parent and must rise.
TEST(SenseNotificationQueueTest, RemovalFromTheMiddleKeepsTheHeapInDueOrder) {
  SenseNotificationQueue queue;
  std::vector<OC::Perception*> receivers;
  for (double due : {1.0, 10.0, 2.0, 11.0, 12.0, 3.0, 4.0}) {
    SenseNotification notification;
    notification.due = due;
    notification.receiver = reinterpret_cast<OC::Perception*>(static_cast<uintptr_t>(due * 8));
    queue.Push(notification);
  }
  // Pushed in this order the heap holds 1, 10, 2, 11, 12, 3, 4 in slots 1 to 7. Removing slot 4
  // moves the 4 from slot 7 there; its parent in slot 2 holds 10, so the 4 must rise to slot 2.
  ASSERT_EQ(queue.At(4).due, 11.0);
  queue.RemoveAt(4);
  std::vector<double> order;
  while (!queue.IsEmpty()) order.push_back(queue.PopTop().due);
  EXPECT_EQ(order, (std::vector<double>{1.0, 2.0, 3.0, 4.0, 10.0, 12.0}));

  // The queue is empty again: three entries for receiver 8 at due 5 and one for receiver 16 at due
  // 1, and RemoveIf must take out all three matches in one call.
  for (double due : {5.0, 5.0, 1.0, 5.0})
    queue.Push({reinterpret_cast<OC::Perception*>(due == 5.0 ? 8 : 16), due, {}});
  queue.RemoveIf([](const SenseNotification& pending) {
    return pending.receiver == reinterpret_cast<OC::Perception*>(8);
  });
  ASSERT_EQ(queue.Size(), 1u);
  EXPECT_EQ(queue.Top().due, 1.0);
}

}  // namespace
}  // namespace tvk::test
