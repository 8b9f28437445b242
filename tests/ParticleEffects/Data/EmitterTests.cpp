// The emitter on its own (no owner: particles are placed with the identity),
// seeded, at a fixed step: emission, rate ramps, fading, particle life, the
// pool's reuse and limits, and the birth of a particle against values worked
// out by hand from the same random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ParticleEffects/Emitter.h"
#include "mrl/GameTime.h"
#include "mrl/Random.h"

namespace tvk::test {
namespace {

// One frame at 60 frames a second; Run uses it unless a test passes its own step, and the pause
// test multiplies a velocity by it to predict one frame's move.
constexpr double kFrame = 1.0 / 60.0;

// Each test builds its own Emitter with no owner, so the only shared state between tests is the
// global random source.
class EmitterTest : public ::testing::Test {
 protected:
  // A fixed seed before every test makes the draws, and so the frame-by-frame birth counts, the
  // same on every run.
  void SetUp() override { mrl::Random::Seed(1234); }

  // Each call builds a GameTime of 0.0 and the step in seconds, so every frame advances the
  // emitter by the same amount.
  static void Run(Emitter& emitter, int frames, double seconds = kFrame) {
    for (int frame = 0; frame < frames; ++frame) emitter.Update(mrl::GameTime(0.0, seconds));
  }

  // The pool invariant: the living and the dead name every record once.
  static void ExpectPoolConsistent(const Emitter& emitter) {
    const size_t pool = emitter.GetPool().size();
    // ASSERT rather than EXPECT: if the two counts do not add up to the pool, the helper returns
    // before tallying.
    ASSERT_EQ(emitter.GetActiveCount() + emitter.GetFreeCount(), pool);
    std::vector<int> seen(pool, 0);
    for (mrl::Uint32 i = 0; i < emitter.GetActiveCount(); ++i) ++seen[emitter.GetActiveList()[i]];
    for (mrl::Uint32 i = 0; i < emitter.GetFreeCount(); ++i) ++seen[emitter.GetFreeList()[i]];
    // A record seen 0 times is lost to both lists; one seen twice is on both or listed twice.
    // Either would let a record be handed out while still alive.
    for (size_t record = 0; record < pool; ++record) EXPECT_EQ(seen[record], 1) << "record " << record;
  }

  // Covers all 19 float fields of a particle, so a NaN or infinity from a division or a
  // normalisation anywhere in a birth is caught.
  static bool IsFinite(const Emitter::Particle& p) {
    const float values[] = {p.mLife,       p.mSize,         p.mSizeRate,     p.mPosition.x,   p.mPosition.y,
                            p.mPosition.z, p.mVelocity.x,   p.mVelocity.y,   p.mVelocity.z,   p.mColour.r,
                            p.mColour.g,   p.mColour.b,     p.mColour.a,     p.mColourRate.r, p.mColourRate.g,
                            p.mColourRate.b, p.mColourRate.a, p.mRotation, p.mRotationSpeed};
    for (const float value : values)
      if (!std::isfinite(value)) return false;
    return true;
  }

  // Long-lived particles, so that only emission changes the count.
  static void LongLived(Emitter& emitter) { emitter.mLifeSpanStart = emitter.mLifeSpanEnd = 100.0f; }
};

// An emitter with default values has a limit of 0 and grows no pool. It still stays running after
// Stop until one more update finds nothing living.
TEST_F(EmitterTest, WithDefaultParametersAStartedEmitterEmitsNothingAndIdlesAtTheFirstUpdateAfterStop) {
  Emitter emitter(nullptr, "defaults");
  emitter.Start();
  EXPECT_TRUE(emitter.IsRunning());
  Run(emitter, 120);
  EXPECT_EQ(emitter.GetActiveCount(), 0u);
  EXPECT_TRUE(emitter.GetPool().empty()) << "a limit of 0 grows no record";
  emitter.Stop();
  EXPECT_TRUE(emitter.IsRunning()) << "Stop lets the living play out first";
  Run(emitter, 1);
  EXPECT_FALSE(emitter.IsRunning());
}

// Ten initial particles against a limit of five: the burst ignores the limit, and the accumulator
// stays at 0 while more than five live.
TEST_F(EmitterTest, InitialParticlesAboveTheLimitAllLiveAndEmissionWaitsUntilNoMoreThanTheLimitLive) {
  Emitter emitter(nullptr, "burst");
  emitter.mInitialParticles = 10;
  emitter.mMaxParticles = 5;
  emitter.Start();
  EXPECT_EQ(emitter.GetActiveCount(), 10u);
  Run(emitter, 1);
  EXPECT_EQ(emitter.GetActiveCount(), 10u);
  EXPECT_EQ(emitter.GetAccumulator(), 0.0f) << "nothing is owed while more than the limit live";

  // Lives of 1 to 1.5 s: the first ten are all gone after 1.5 s, and the
  // emitter has gone back to emitting up to its limit meanwhile.
  Run(emitter, 95);
  // Emission runs only while no more than the limit live; dead records are
  // reused regardless of it, so one frame's births may pass it.
  EXPECT_GT(emitter.GetActiveCount(), 0u);
  // At the default rate of 100 a frame owes about 1.67 births, so at most two. Both may come from
  // an update that starts with exactly five living, which gives seven.
  EXPECT_LE(emitter.GetActiveCount(), 5u + 2u);
  // The pool was grown to ten by the initial burst. Later births reuse dead records, so it never
  // grows past that.
  EXPECT_EQ(emitter.GetPool().size(), 10u) << "dead records are reused before the pool grows";
  ExpectPoolConsistent(emitter);

  // A start on top of more living particles than the limit adds no records.
  emitter.Restart();
  // The pair leaves ten living on the ten records already grown, so the new burst reuses records
  // rather than growing the pool.
  emitter.PartialStart();
  EXPECT_EQ(emitter.GetActiveCount(), 10u);
  EXPECT_EQ(emitter.GetPool().size(), 10u);
  ExpectPoolConsistent(emitter);
}

// 100 / 60 ≈ 1.667 owed per frame, with the fraction carried over. Frame 1 gives 1 (0.667 left),
// frame 2 gives 2 (2.333 owed, 0.333 left), frame 3 gives 2 (2.0 owed). So each frame adds one or
// two.
TEST_F(EmitterTest, ARateOf100At60FramesASecondGivesOneOrTwoParticlesAFrameAndAbout100ASecond) {
  Emitter emitter(nullptr, "steady");
  emitter.mMaxParticles = 1000;
  LongLived(emitter);
  emitter.Start();
  // Counted after Start, so only births from updates are measured. Long lives keep the count from
  // falling, so the unsigned difference below cannot wrap.
  mrl::Uint32 before = emitter.GetActiveCount();
  for (int frame = 0; frame < 60; ++frame) {
    Run(emitter, 1);
    const mrl::Uint32 added = emitter.GetActiveCount() - before;
    EXPECT_TRUE(added == 1 || added == 2) << "frame " << frame << " added " << added;
    before = emitter.GetActiveCount();
  }
  // One second at 100 a second; the tolerance of 1 allows the carried fraction to put the last
  // birth one frame either side.
  EXPECT_NEAR(emitter.GetActiveCount(), 100, 1);
  ExpectPoolConsistent(emitter);
}

// One ramp scenario: the change time and final rate to set, and the rate expected after 2 s and
// again after 3 s.
struct RampCase {
  const char* what;
  float changeTime;
  float finalRate;
  float expectedRate;
  float tolerance;
};

// Every case starts from the default rate of 100. A ramp over 2 s reaches its final rate at frame
// 120 within one frame's change. A change time of 0 or below keeps 100 exactly, hence a tolerance
// of 0.
TEST_F(EmitterTest, TheRateMovesLinearlyOverTheChangeTimeAndStaysPutWithoutOne) {
  // One frame's change of a ramp from 100 to 50 over 2 s is 25 / 60.
  const RampCase cases[] = {
      {"100 to 50 over 2 s", 2.0f, 50.0f, 50.0f, 25.0f / 60.0f},
      {"a negative change time keeps the start rate", -1.0f, 50.0f, 100.0f, 0.0f},
      {"no change time keeps the start rate", 0.0f, 50.0f, 100.0f, 0.0f},
  };
  for (const RampCase& item : cases) {
    SCOPED_TRACE(item.what);
    Emitter emitter(nullptr, "ramp");
    // A high limit, so that across 180 frames at no more than 100 a second (at most 300 births)
    // the limit never stops emission.
    emitter.mMaxParticles = 10000;
    emitter.mEmissionChangeTime = item.changeTime;
    emitter.mFinalEmissionRate = item.finalRate;
    emitter.Start();
    EXPECT_EQ(emitter.mCurrEmissionRate, 100.0f);
    Run(emitter, 120);
    EXPECT_NEAR(emitter.mCurrEmissionRate, item.expectedRate, item.tolerance);
    Run(emitter, 60);
    EXPECT_NEAR(emitter.mCurrEmissionRate, item.expectedRate, item.tolerance) << "and stays there";
  }
}

// With Fade, emission ends on the update whose count reaches the limit of 20. Lives of at least 1
// s mean nobody has died by then (20 frames ≈ 0.33 s).
TEST_F(EmitterTest, FadeEndsEmissionAtTheUpdateCountOfTheLimitAndTheEmitterIdlesWhenTheLastDies) {
  Emitter emitter(nullptr, "fading");
  emitter.mMaxParticles = 20;
  emitter.Start();
  emitter.mFade = true;
  Run(emitter, 19);
  EXPECT_TRUE(emitter.IsEmitting());
  const mrl::Uint32 living = emitter.GetActiveCount();
  Run(emitter, 1);
  // This is update number 20 since Fade was set.
  EXPECT_FALSE(emitter.IsEmitting()) << "the 20th emitting update ends emission";
  EXPECT_GE(emitter.GetActiveCount(), living);
  Run(emitter, 1);
  EXPECT_LE(emitter.GetActiveCount(), 20u);
  EXPECT_TRUE(emitter.IsRunning());
  // 100 frames ≈ 1.67 s, longer than the longest life.
  Run(emitter, 100);  // every life is at most 1.5 s
  EXPECT_EQ(emitter.GetActiveCount(), 0u);
  EXPECT_FALSE(emitter.IsRunning());
}

// 0.5 − 0.25 − 0.25 is exactly 0 in float. The particle with life 0 still counts as living after
// that update; the third update frees its record. A rate of 0 means nothing replaces it.
TEST_F(EmitterTest, AParticleWhoseLifeReachesExactlyZeroLivesThroughThatUpdateAndDiesAtTheNext) {
  Emitter emitter(nullptr, "exact");
  emitter.mInitialParticles = 1;
  emitter.mInitEmissionRate = 0.0f;
  emitter.mLifeSpanStart = emitter.mLifeSpanEnd = 0.5f;
  emitter.Start();
  Run(emitter, 2, 0.25);
  ASSERT_EQ(emitter.GetActiveCount(), 1u);
  EXPECT_EQ(emitter.GetPool()[0].mLife, 0.0f);
  Run(emitter, 1, 0.25);
  EXPECT_EQ(emitter.GetActiveCount(), 0u);
  EXPECT_EQ(emitter.GetFreeCount(), 1u);
}

// (3, 0, 4) has length 5, so the unit vector is (0.6, 0, 0.8). The normalised value is written
// back when the initial particle is born in Start.
TEST_F(EmitterTest, TheDirectionReadsBackAsTheUnitVectorOfWhatWasSetOnceAParticleIsBorn) {
  Emitter emitter(nullptr, "dir");
  emitter.mInitialParticles = 1;
  emitter.mDir = {3.0f, 0.0f, 4.0f};
  emitter.Start();
  EXPECT_FLOAT_EQ(emitter.mDir.x, 0.6f);
  EXPECT_FLOAT_EQ(emitter.mDir.y, 0.0f);
  EXPECT_FLOAT_EQ(emitter.mDir.z, 0.8f);
}

// The pool is copied by value before StopNow. Ten updates while stopped must leave positions
// untouched, and Start must resume these particles rather than re-create them.
TEST_F(EmitterTest, StopNowFreezesTheParticlesAndStartContinuesTheSameOnes) {
  Emitter emitter(nullptr, "pause");
  emitter.mInitialParticles = 5;
  emitter.mMaxParticles = 5;
  emitter.mInitEmissionRate = 0.0f;
  LongLived(emitter);
  emitter.Start();
  Run(emitter, 3);
  const std::vector<Emitter::Particle> frozen = emitter.GetPool();
  emitter.StopNow();
  EXPECT_FALSE(emitter.IsRunning());
  Run(emitter, 10);
  emitter.Start();
  ASSERT_EQ(emitter.GetActiveCount(), 5u);
  for (size_t i = 0; i < frozen.size(); ++i) {
    EXPECT_EQ(emitter.GetPool()[i].mPosition, frozen[i].mPosition) << "unchanged while stopped, not restarted";
  }
  Run(emitter, 1);
  for (size_t i = 0; i < frozen.size(); ++i) {
    const mrl::Vector3f expected = frozen[i].mPosition + frozen[i].mVelocity * static_cast<float>(kFrame);
    // Only y is compared, to the position one frame's velocity further on.
    EXPECT_NEAR(emitter.GetPool()[i].mPosition.y, expected.y, 1e-5f) << "the motion goes on";
  }
}

// Shape 2 places neither a box nor a cylinder. A new record starts at the origin despite the
// offset of (5, 5, 5); a reused record keeps where its last particle ended.
TEST_F(EmitterTest, AnUnknownShapePlacesNewRecordsAtTheOriginAndReusedOnesWhereTheLastParticleDied) {
  Emitter emitter(nullptr, "shape2");
  emitter.mShape = 2;
  emitter.mOffset = {5.0f, 5.0f, 5.0f};
  emitter.mInitialParticles = 1;
  emitter.mMaxParticles = 1;
  emitter.mInitEmissionRate = 0.0f;
  emitter.mLifeSpanStart = emitter.mLifeSpanEnd = 0.5f;
  emitter.mSpeedStart = emitter.mSpeedEnd = 2.0f;
  emitter.Start();
  EXPECT_EQ(emitter.GetPool()[0].mPosition, (mrl::Vector3f{0.0f, 0.0f, 0.0f}));
  // Speed 2 upward for 0.5 s is about 1 unit. The death comes near update 30, and one frame's move
  // is 2/60 ≈ 0.033, inside the 0.05 tolerance.
  Run(emitter, 40);  // dies after 0.5 s, at about 1 unit up
  ASSERT_EQ(emitter.GetActiveCount(), 0u);
  const mrl::Vector3f lastPlace = emitter.GetPool()[0].mPosition;
  EXPECT_NEAR(lastPlace.y, 1.0f, 0.05f);
  // With a pool of one, Spawn has to reuse record 0.
  emitter.Spawn(1);
  ASSERT_EQ(emitter.GetActiveCount(), 1u);
  EXPECT_EQ(emitter.GetPool()[0].mPosition, lastPlace);
}

// Settled so that no NaN or infinity reaches a particle.
TEST_F(EmitterTest, AZeroDirectionAZeroLifespanAndANegativeRateKeepEveryParticleFinite) {
  {
    // Normalising (0, 0, 0) would divide by zero; the expectation is an exact zero velocity
    // instead.
    SCOPED_TRACE("a zero direction gives no directed velocity");
    Emitter emitter(nullptr, "nodir");
    emitter.mInitialParticles = 3;
    emitter.mDir = {0.0f, 0.0f, 0.0f};
    emitter.Start();
    for (const Emitter::Particle& particle : emitter.GetPool()) {
      EXPECT_TRUE(IsFinite(particle));
      EXPECT_EQ(particle.mVelocity, (mrl::Vector3f{0.0f, 0.0f, 0.0f}));
    }
  }
  {
    // A size rate of (4 − size) / 0 would be infinite, so rates must come out as 0. A life of 0
    // then ends at the next update.
    SCOPED_TRACE("a lifespan of 0 gives rates of 0 and dies at the next update");
    Emitter emitter(nullptr, "nolife");
    emitter.mInitialParticles = 3;
    emitter.mInitEmissionRate = 0.0f;
    emitter.mLifeSpanStart = emitter.mLifeSpanEnd = 0.0f;
    emitter.mFinalColourStart = emitter.mFinalColourEnd = mrl::Colour(0.0f, 0.0f, 0.0f, 0.0f);
    emitter.mFinalSizeStart = emitter.mFinalSizeEnd = 4.0f;
    emitter.Start();
    for (const Emitter::Particle& particle : emitter.GetPool()) {
      EXPECT_TRUE(IsFinite(particle));
      EXPECT_EQ(particle.mSizeRate, 0.0f);
      EXPECT_EQ(particle.mColourRate.a, 0.0f);
    }
    Run(emitter, 1);
    EXPECT_EQ(emitter.GetActiveCount(), 0u);
  }
  {
    // 30 frames at −600 a second would owe −300 if the debt were kept. A non-negative accumulator
    // means a rate of 60 (exactly one per frame) emits on the first update after the change.
    SCOPED_TRACE("a negative rate emits nothing and leaves no debt");
    Emitter emitter(nullptr, "negative");
    emitter.mMaxParticles = 100;
    LongLived(emitter);
    emitter.mInitEmissionRate = -600.0f;
    emitter.Start();
    Run(emitter, 30);
    EXPECT_EQ(emitter.GetActiveCount(), 0u);
    EXPECT_GE(emitter.GetAccumulator(), 0.0f);
    emitter.mCurrEmissionRate = 60.0f;
    Run(emitter, 1);
    EXPECT_EQ(emitter.GetActiveCount(), 1u) << "a positive rate emits at once";
  }
}

// At 600 a second with lives of 0.5 to 1 s, the pool reaches its working size in 300 frames (5 s).
// After that, capacities and the record address must not change over 1000 frames; an equal data
// pointer shows no reallocation.
TEST_F(EmitterTest, OnceThePoolHasGrownAThousandFramesOfEmissionAllocateNothing) {
  Emitter emitter(nullptr, "steady");
  emitter.mMaxParticles = 500;
  emitter.mInitEmissionRate = 600.0f;
  emitter.mLifeSpanStart = 0.5f;
  emitter.mLifeSpanEnd = 1.0f;
  emitter.Start();
  Run(emitter, 300);
  const size_t pool = emitter.GetPool().capacity();
  const size_t active = emitter.GetActiveList().capacity();
  const size_t free = emitter.GetFreeList().capacity();
  const Emitter::Particle* records = emitter.GetPool().data();
  Run(emitter, 1000);
  EXPECT_EQ(emitter.GetPool().capacity(), pool);
  EXPECT_EQ(emitter.GetActiveList().capacity(), active);
  EXPECT_EQ(emitter.GetFreeList().capacity(), free);
  EXPECT_EQ(emitter.GetPool().data(), records);
  // Still emitting: at 600 a second, even the shortest life of 0.5 s keeps about 300 alive.
  EXPECT_GT(emitter.GetActiveCount(), 250u);
  ExpectPoolConsistent(emitter);
}

// The birth of one particle, worked out by hand from the draws the emitter
// takes (rand / 32767 each, in the documented order).
class BirthTest : public EmitterTest {
 protected:
  // Draws reads 32 values from the seed and then reseeds, so the emitter takes the same sequence.
  // Each helper consumes draws in the order it is called.
  struct Draws {
    explicit Draws(uint32_t seed) {
      mrl::Random::Seed(seed);
      for (int i = 0; i < 32; ++i) values.push_back(static_cast<float>(mrl::Random::Next() / 32767.0));
      mrl::Random::Seed(seed);
    }
    // at() throws rather than reading past the 32 values if a case counts more draws than there
    // are.
    float Next() { return values.at(at++); }
    // Maps a draw in [0, 1] to [−1, 1]; for example 0.75 gives 0.5.
    float Signed() { return 2.0f * Next() - 1.0f; }
    float Lerp(float start, float end) { return start + Next() * (end - start); }
    std::vector<float> values;
    size_t at = 0;
  };

  // Each start and end differs, so each draw leaves a visible mark on a field. Dir (0, 2, 0)
  // normalises to (0, 1, 0).
  static void Configure(Emitter& emitter) {
    emitter.mLifeSpanStart = 1.0f;
    emitter.mLifeSpanEnd = 3.0f;
    emitter.mOffset = {1.0f, 2.0f, 3.0f};
    emitter.mOffsetLimits = {0.5f, 1.0f, 2.0f};
    emitter.mCylMinRadius = 1.0f;
    emitter.mCylMaxRadius = 2.0f;
    emitter.mCylHeight = 0.5f;
    emitter.mSpeedStart = 2.0f;
    emitter.mSpeedEnd = 4.0f;
    emitter.mDir = {0.0f, 2.0f, 0.0f};
    emitter.mInitColourStart = mrl::Colour(0.0f, 0.2f, 0.4f, 0.6f);
    emitter.mInitColourEnd = mrl::Colour(1.0f, 1.0f, 1.0f, 1.0f);
    emitter.mFinalColourStart = mrl::Colour(0.0f, 0.0f, 0.0f, 0.0f);
    emitter.mFinalColourEnd = mrl::Colour(0.5f, 0.5f, 0.5f, 0.5f);
    emitter.mInitSizeStart = 1.0f;
    emitter.mInitSizeEnd = 2.0f;
    emitter.mFinalSizeStart = 3.0f;
    emitter.mFinalSizeEnd = 5.0f;
    emitter.mRotStart = 0.0f;
    emitter.mRotEnd = 1.0f;
    emitter.mRotSpeedStart = -1.0f;
    emitter.mRotSpeedEnd = 1.0f;
  }

  static void ExpectNear(const mrl::Vector3f& actual, const mrl::Vector3f& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
  }
};

struct BirthCase {
  const char* what;
  mrl::Uint32 shape;
  bool rotated;
  float randDirVar;
};

// Each case uses a fresh seed (100, 101, 102, 103), because seed is incremented before use.
TEST_F(BirthTest, ANewParticleMatchesTheValuesWorkedOutFromItsDraws) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // Turned a quarter about Y (+Z onto +X), then moved to (10, 0, 0).
  const mrl::Matrix4 rotated = mrl::Matrix4::Translation(10.0f, 0.0f, 0.0f).Concatenate(mrl::Matrix4::RotationY(kPi / 2));
  const BirthCase cases[] = {
      {"box", Emitter::kBox, false, 0.0f},
      {"cylinder", Emitter::kCylinder, false, 0.0f},
      {"box through a rotated matrix", Emitter::kBox, true, 0.0f},
      {"box with a random direction", Emitter::kBox, false, 0.75f},
  };
  uint32_t seed = 99;
  for (const BirthCase& item : cases) {
    SCOPED_TRACE(item.what);
    Emitter emitter(nullptr, "birth");
    Configure(emitter);
    emitter.mShape = item.shape;
    emitter.mRandDirVar = item.randDirVar;
    const mrl::Matrix4& world = item.rotated ? rotated : mrl::Matrix4::IDENTITY;
    Draws draws(++seed);
    Emitter::Particle particle;
    // InitParticle is called directly on a particle object with the chosen matrix, without Start,
    // so only this one birth consumes draws.
    emitter.InitParticle(particle, world);

    // Life is the first draw, between 1 and 3.
    const float life = draws.Lerp(1.0f, 3.0f);
    EXPECT_FLOAT_EQ(particle.mLife, life);

    mrl::Vector3f local;
    if (item.shape == Emitter::kBox) {
      // The declarators of one declaration run in order, so z is drawn before y and before x. For
      // example, x = 0.5 gives 1 + 0.5·0.5 = 1.25.
      const float z = draws.Signed(), y = draws.Signed(), x = draws.Signed();
      local = mrl::Vector3f{1.0f + 0.5f * x, 2.0f + 1.0f * y, 3.0f + 2.0f * z};
    } else {
      // The cylinder takes three draws in the order angle, radius, height, each from Signed.
      const float angle = draws.Signed() * 2.0f * kPi;
      const float radius = 1.0f + (2.0f - 1.0f) * draws.Signed();
      const float height = draws.Signed() * 0.5f;
      local = mrl::Vector3f{1.0f + std::cos(angle) * radius, 2.0f + height, 3.0f + std::sin(angle) * radius};
    }
    // A quarter turn about Y takes (x, y, z) to (z, y, −x).
    const mrl::Vector3f place = item.rotated ? mrl::Vector3f{local.z + 10.0f, local.y, -local.x} : local;
    ExpectNear(particle.mPosition, place);

    // Speed comes after the position draws. Dir is already unit (0, 1, 0), so the velocity is
    // speed upward.
    const float speed = draws.Lerp(2.0f, 4.0f);
    mrl::Vector3f velocity{0.0f, speed, 0.0f};  // up stays up under the turn
    // Only a non-zero RandDirVar takes three extra draws. z and phi pick a point on the unit
    // sphere, with t the radius of its circle at height z. k scales that point by up to
    // ±RandDirVar.
    if (item.randDirVar != 0.0f) {
      const float k = draws.Signed();
      const float z = draws.Signed();
      const float t = std::sqrt(1.0f - z * z);
      const float phi = 2.0f * kPi * draws.Next() - kPi;
      velocity += mrl::Vector3f{std::cos(phi) * t, std::sin(phi) * t, z} * (k * item.randDirVar);
    }
    ExpectNear(particle.mVelocity, velocity);

    // Four start channels, then four end channels, one draw each. The rates are (end − start) /
    // life.
    const float startColour[4] = {draws.Lerp(0.0f, 1.0f), draws.Lerp(0.2f, 1.0f), draws.Lerp(0.4f, 1.0f),
                                  draws.Lerp(0.6f, 1.0f)};
    const float endColour[4] = {draws.Lerp(0.0f, 0.5f), draws.Lerp(0.0f, 0.5f), draws.Lerp(0.0f, 0.5f),
                                draws.Lerp(0.0f, 0.5f)};
    EXPECT_FLOAT_EQ(particle.mColour.g, startColour[1]);
    EXPECT_NEAR(particle.mColourRate.r, (endColour[0] - startColour[0]) / life, 1e-5f);
    EXPECT_NEAR(particle.mColourRate.a, (endColour[3] - startColour[3]) / life, 1e-5f);
    // Start size, then final size, then rotation, then rotation speed; the final size is drawn
    // inline inside the rate check.
    const float size = draws.Lerp(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(particle.mSize, size);
    EXPECT_NEAR(particle.mSizeRate, (draws.Lerp(3.0f, 5.0f) - size) / life, 1e-5f);
    EXPECT_FLOAT_EQ(particle.mRotation, draws.Lerp(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(particle.mRotationSpeed, draws.Lerp(-1.0f, 1.0f));
    // If the emitter had taken any draw more or fewer than counted, its next value would not be
    // the next precomputed one.
    EXPECT_EQ(draws.values[draws.at], static_cast<float>(mrl::Random::Next() / 32767.0))
        << "the emitter took exactly the draws worked out";
  }
}

}  // namespace
}  // namespace tvk::test
