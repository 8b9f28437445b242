/*
 * Tests RandomSource's built-in generator, which must give the same sequence for the same seed and
 * values between 0 and Max. It also tests that Install hands Next and Seed to caller functions
 * until Install(nullptr, nullptr) brings the built-in generator back. The generator state is
 * shared, so each test installs and seeds it first.
 */
#include "RandomSource.h"

#include <gtest/gtest.h>

namespace {

using sqstd::RandomSource;

TEST(SqstdRandomSource, BuiltInGeneratorFollowsTheClassicSequence)
{
    RandomSource::Install(nullptr, nullptr);
    RandomSource::Seed(1);
    // The classic linear congruential sequence for seed 1.
    EXPECT_EQ(RandomSource::Next(), 16838);
    EXPECT_EQ(RandomSource::Next(), 5758);
    EXPECT_EQ(RandomSource::Next(), 10113);
    RandomSource::Seed(1);
    EXPECT_EQ(RandomSource::Next(), 16838);
    RandomSource::Seed(12345);
    for (int i = 0; i < 10000; ++i) {
        const int32_t value = RandomSource::Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandomSource::Max);
    }
}

// RecordSeed writes this so the test can see the seed that Seed forwarded to the installed hook.
int32_t g_lastSeed = 0;
int32_t FixedNext() { return 77; }
void RecordSeed(uint32_t seed) { g_lastSeed = static_cast<int32_t>(seed); }

TEST(SqstdRandomSource, InstalledGeneratorReplacesTheBuiltInOne)
{
    RandomSource::Install(FixedNext, RecordSeed);
    RandomSource::Seed(9);
    EXPECT_EQ(g_lastSeed, 9);
    EXPECT_EQ(RandomSource::Next(), 77);
    // Restoring the built-in generator keeps later tests from seeing the fixed 77.
    RandomSource::Install(nullptr, nullptr);
    RandomSource::Seed(1);
    EXPECT_EQ(RandomSource::Next(), 16838);
}

} // namespace
