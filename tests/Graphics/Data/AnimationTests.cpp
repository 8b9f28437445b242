/*
 * Loads hand-built little-endian .anim files into Animation and checks both the fields read and
 * the poses Sample gives. AnimFile writes each field as four bytes, so a test can lay out a clip
 * exactly and cut it at a chosen byte. The layout is a float duration and a track count. Each
 * track then has a key count followed by 32-byte keys, and the min and max box corners come last.
 * Sample takes a track, a start key, a time and the slerp and backward flags, writes a position
 * and rotation, and returns the key to start from next. Pose's -99 fills show when it wrote
 * nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../GraphicsTestFiles.h"
#include "Graphics/Animation.h"

namespace tvk {
namespace {

using test::LogCapture;
using test::Near;
using test::PrintTo;

// Little-endian ".anim" bytes built field by field.
class AnimFile {
 public:
  // Copies the float's bits into a word, so the bytes written are its IEEE pattern: 2.0f becomes
  // 0x40000000, written as 00 00 00 40.
  AnimFile& Float(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Word(bits);
  }
  // Least significant byte first, so Word(3) appends 03 00 00 00.
  AnimFile& Word(uint32_t value) {
    for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  // One key is eight floats, 32 bytes: time, position x, y, z, then rotation w, x, y, z.
  AnimFile& Key(float time, const mrl::Vector3f& position, const Quaternion& rotation) {
    Float(time).Float(position.x).Float(position.y).Float(position.z);
    return Float(rotation.w).Float(rotation.x).Float(rotation.y).Float(rotation.z);
  }
  AnimFile& Corner(const mrl::Vector3f& corner) { return Float(corner.x).Float(corner.y).Float(corner.z); }
  const std::vector<uint8_t>& Bytes() const { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
};

// Half the angle in radians, as a unit quaternion's w and y parts take it. AboutY(90) gives half =
// π/4, so w and y are both about 0.7071.
Quaternion AboutY(float degrees) {
  const float half = degrees * 3.14159265f / 360.0f;
  return {std::cos(half), 0, std::sin(half), 0};
}

const mrl::Vector3f kPositions[3] = {{0, 0, 0}, {2, 4, 6}, {4, 8, 20}};
const Quaternion kRotations[3] = {AboutY(0), AboutY(90), AboutY(180)};

// Keys at 0, 1 and 2 in one track.
AnimFile ThreeKeyFile() {
  AnimFile file;
  // Duration 2, one track, three keys; with the two corners the file is 4 + 4 + 4 + 3 × 32 + 24 =
  // 132 bytes, the length the truncation cases cut from.
  file.Float(2.0f).Word(1).Word(3);
  for (int i = 0; i < 3; ++i) file.Key(static_cast<float>(i), kPositions[i], kRotations[i]);
  return file.Corner({-1, -2, -3}).Corner({1, 2, 3});
}

std::string Write(const std::string& name, const AnimFile& file) { return test::WriteTestFile(name, file.Bytes()); }

// The -99 fills are values no sample here produces, so a field still holding one was never
// written.
struct Pose {
  float position[3] = {-99, -99, -99};
  float rotation[4] = {-99, -99, -99, -99};
  mrl::Vector3f Position() const { return {position[0], position[1], position[2]}; }
  Quaternion Rotation() const { return {rotation[0], rotation[1], rotation[2], rotation[3]}; }
};

TEST(Animation, TheShortestFileHoldsDurationAndBoxOnly) {
  AnimFile bytes;
  // Duration, a zero track count and two 12-byte corners: 4 + 4 + 24 = 32 bytes.
  bytes.Float(2.5f).Word(0).Corner({-1, -2, -3}).Corner({4, 5, 6});
  ASSERT_EQ(bytes.Bytes().size(), 32u);
  const Animation clip("ANIM_SHORT", Write("short.anim", bytes).c_str());
  EXPECT_EQ(clip.mName, "ANIM_SHORT");
  EXPECT_EQ(clip.mDuration, 2.5f);
  EXPECT_TRUE(clip.mTracks.empty());
  EXPECT_TRUE(Near(clip.mBox.mMin, {-1, -2, -3}));
  EXPECT_TRUE(Near(clip.mBox.mMax, {4, 5, 6}));
  Pose pose;
  // With no tracks, Sample returns 0 and leaves both outputs at their fill.
  EXPECT_EQ(clip.Sample(0, 0, 1.0f, pose.position, pose.rotation, true, false), 0u);
  EXPECT_EQ(pose.position[0], -99);
  EXPECT_EQ(pose.rotation[0], -99);
}

struct SampleCase {
  const char* name;
  unsigned start;
  float time;
  bool slerp;
  bool backward;
  unsigned expectedIndex;
  mrl::Vector3f position;
  Quaternion rotation;
};

// A linear blend, where f outside 0..1 extrapolates: Blend(1, 2, -0.5) is (2,4,6) × 1.5 + (4,8,20)
// × -0.5 = (1, 2, -1).
mrl::Vector3f Blend(int a, int b, float f) { return kPositions[a] * (1 - f) + kPositions[b] * f; }

class AnimationSampleTest : public ::testing::TestWithParam<SampleCase> {
 protected:
  // One clip is loaded for the whole suite and shared by every case; TearDownTestSuite deletes it
  // and clears the pointer.
  static void SetUpTestSuite() { sClip = new Animation("ANIM_THREE", Write("three.anim", ThreeKeyFile()).c_str()); }
  static void TearDownTestSuite() {
    delete sClip;
    sClip = nullptr;
  }
  static Animation* sClip;
};
Animation* AnimationSampleTest::sClip = nullptr;

TEST_P(AnimationSampleTest, GivesThePoseAndTheNextStart) {
  const SampleCase& c = GetParam();
  Pose pose;
  EXPECT_EQ(sClip->Sample(0, c.start, c.time, pose.position, pose.rotation, c.slerp, c.backward), c.expectedIndex);
  EXPECT_TRUE(Near(pose.Position(), c.position));
  EXPECT_TRUE(Near(pose.Rotation(), c.rotation));
}

// Nlerp at a quarter: the normalised blend, a little off the arc's 22.5°.
const Quaternion kQuarterNlerp = (kRotations[0] * 0.75f + kRotations[1] * 0.25f).GetNormalised();

// "ForwardFromALaterStartExtrapolates" starts at key 2, so the span is keys 1 and 2 rather than a
// search back, giving f = (0.5 − 1)/(2 − 1) = −0.5. Forward times at or past the end, before the
// start, or from a start past the keys give key 0's pose and return 0. A backward start of 40 is
// clamped to the last key. The backward nlerp case expects AboutY(135) because the normalised
// midpoint of two unit quaternions lies on the arc's midpoint.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationSampleTest,
    ::testing::Values(
        SampleCase{"ForwardHalfwayToKey1", 0, 0.5f, true, false, 1, Blend(0, 1, 0.5f), AboutY(45)},
        SampleCase{"ForwardAQuarterSlerp", 0, 0.25f, true, false, 1, Blend(0, 1, 0.25f), AboutY(22.5f)},
        SampleCase{"ForwardAQuarterNlerp", 0, 0.25f, false, false, 1, Blend(0, 1, 0.25f), kQuarterNlerp},
        SampleCase{"ForwardAtKey1TimeGoesOn", 0, 1.0f, true, false, 2, kPositions[1], kRotations[1]},
        SampleCase{"ForwardAtTheEndGivesKey0", 0, 2.0f, true, false, 0, kPositions[0], kRotations[0]},
        SampleCase{"ForwardPastTheEndGivesKey0", 1, 7.0f, false, false, 0, kPositions[0], kRotations[0]},
        SampleCase{"ForwardBeforeTheStartGivesKey0", 0, -0.1f, true, false, 0, kPositions[0], kRotations[0]},
        SampleCase{"ForwardFromPastTheKeysGivesKey0", 9, 0.5f, true, false, 0, kPositions[0], kRotations[0]},
        SampleCase{"ForwardFromALaterStartExtrapolates", 2, 0.5f, false, false, 2, Blend(1, 2, -0.5f),
                   (kRotations[1] * 1.5f + kRotations[2] * -0.5f).GetNormalised()},
        SampleCase{"BackwardPastTheEndGivesTheLastKey", 2, 2.5f, true, true, 2, kPositions[2], kRotations[2]},
        SampleCase{"BackwardHalfwayToKey2", 2, 1.5f, true, true, 1, Blend(1, 2, 0.5f), AboutY(135)},
        SampleCase{"BackwardHalfwayToKey2Nlerp", 2, 1.5f, false, true, 1, Blend(1, 2, 0.5f), AboutY(135)},
        SampleCase{"BackwardFromPastTheKeysIsClamped", 40, 1.5f, true, true, 1, Blend(1, 2, 0.5f), AboutY(135)},
        SampleCase{"BackwardAtTheFirstKeyStopsAtKey0", 2, 0.0f, true, true, 0, kPositions[0], kRotations[0]},
        SampleCase{"BackwardBeforeTheFirstKeyStopsAtKey0", 1, -3.0f, true, true, 0, kPositions[0], kRotations[0]}),
    test::CaseName());

// Keys 1 and 2 share a time: a search that lands between them takes the
// later one instead of dividing by the zero span.
TEST(Animation, TwoKeysAtOneTimeGiveTheLaterKey) {
  const mrl::Vector3f later{3, 3, 3};
  AnimFile bytes;
  // Keys at times 0, 1, 1 and 2; key 2 alone holds (3,3,3) and kRotations[2], so a pose taken from
  // key 1 or key 3 would show.
  bytes.Float(2.0f).Word(1).Word(4);
  bytes.Key(0.0f, kPositions[0], kRotations[0]).Key(1.0f, kPositions[1], kRotations[1]);
  bytes.Key(1.0f, later, kRotations[2]).Key(2.0f, kPositions[2], kRotations[0]);
  bytes.Corner({-1, -2, -3}).Corner({1, 2, 3});
  const Animation clip("ANIM_SAME_TIME", Write("same-time.anim", bytes).c_str());
  struct Case {
    const char* what;
    unsigned start;
    float time;
    bool backward;
  };
  for (const Case& c : {Case{"forward from key 2", 2, 0.5f, false}, Case{"backward from key 1", 1, 1.5f, true}}) {
    SCOPED_TRACE(c.what);
    // Both the slerp and the nlerp paths must take the later key.
    for (const bool slerp : {true, false}) {
      Pose pose;
      clip.Sample(0, c.start, c.time, pose.position, pose.rotation, slerp, c.backward);
      EXPECT_TRUE(Near(pose.Position(), later));
      EXPECT_TRUE(Near(pose.Rotation(), kRotations[2]));
    }
  }
}

TEST(Animation, ATrackBeyondTheClipOrWithoutKeysLeavesTheOutputs) {
  AnimFile bytes;
  // Duration 1 and two tracks: track 0 with no keys and track 1 with one key at time 0 holding
  // (1,1,1), then two zero corners.
  bytes.Float(1.0f).Word(2).Word(0).Word(1).Key(0, {1, 1, 1}, {}).Corner({}).Corner({});
  const Animation clip("ANIM_EMPTY_TRACK", Write("emptytrack.anim", bytes).c_str());
  ASSERT_EQ(clip.mTracks.size(), 2u);
  // Track 0 has no keys, and tracks 2 and 100 lie past the two tracks; each returns 0 and writes
  // nothing, forward or backward.
  for (unsigned track : {0u, 2u, 100u}) {
    for (bool backward : {false, true}) {
      Pose pose;
      EXPECT_EQ(clip.Sample(track, 3, 0.5f, pose.position, pose.rotation, true, backward), 0u) << track;
      EXPECT_EQ(pose.position[0], -99) << track;
      EXPECT_EQ(pose.rotation[3], -99) << track;
    }
  }
  Pose pose;
  // A single key gives its own pose at any time, here 0.5, and returns 0.
  EXPECT_EQ(clip.Sample(1, 0, 0.5f, pose.position, pose.rotation, true, false), 0u);
  EXPECT_TRUE(Near(pose.Position(), {1, 1, 1}));
}

TEST(Animation, AFileThatCannotBeOpenedGivesAnEmptyClip) {
  LogCapture log;
  // The path is in the temporary folder but is never written, so the open fails.
  const std::string path = test::TemporaryFolder() + "missing.anim";
  const Animation clip("ANIM_MISSING", path.c_str());
  EXPECT_EQ(clip.mDuration, 0.0f);
  EXPECT_TRUE(clip.mTracks.empty());
  EXPECT_TRUE(Near(clip.mBox.mMax, {0, 0, 0}));
  EXPECT_TRUE(log.Contains("Could not open: " + path + " for reading.", mrl::LOG_WARNING));
}

// Every cut of the three-key file loads, with what was read before the cut
// and zeros after it.
struct TruncatedCase {
  const char* name;
  size_t length;
  float duration;
  size_t tracks;
  size_t keys;  // in track 0
  float lastKeyTime;
};

class AnimationTruncatedTest : public ::testing::TestWithParam<TruncatedCase> {};

TEST_P(AnimationTruncatedTest, LoadsWhatTheFileHolds) {
  const TruncatedCase& c = GetParam();
  std::vector<uint8_t> bytes = ThreeKeyFile().Bytes();
  // Cuts the 132-byte three-key file to the case's length.
  bytes.resize(c.length);
  LogCapture log;
  const Animation clip("ANIM_CUT", test::WriteTestFile(std::string(c.name) + ".anim", bytes).c_str());
  EXPECT_EQ(clip.mDuration, c.duration);
  ASSERT_EQ(clip.mTracks.size(), c.tracks);
  if (c.tracks == 0) return;
  ASSERT_EQ(clip.mTracks[0].size(), c.keys);
  if (c.keys > 0) {
    EXPECT_EQ(clip.mTracks[0].back().time, c.lastKeyTime);
  }
  // Only a cut at or before byte 120 (132 − 12) loses the max corner, the last 12 bytes, so only
  // then must it read as zero.
  if (c.length <= ThreeKeyFile().Bytes().size() - 12) {
    EXPECT_TRUE(Near(clip.mBox.mMax, {0, 0, 0}));
  }
}

// A length of 2 holds half the duration, which reads as 0. A length of 8 has the track count but
// no key count, giving no track. 12 + 32 + 16 holds one whole key and half the next, so one key at
// time 0. 12 + 96 + 12 keeps every key but only the min corner.
INSTANTIATE_TEST_SUITE_P(Cases, AnimationTruncatedTest,
                         ::testing::Values(TruncatedCase{"Empty", 0, 0, 0, 0, 0},
                                           TruncatedCase{"HalfADuration", 2, 0, 0, 0, 0},
                                           TruncatedCase{"NoTrackCount", 4, 2, 0, 0, 0},
                                           TruncatedCase{"NoKeyCount", 8, 2, 0, 0, 0},
                                           TruncatedCase{"OneKeyAndAHalf", 12 + 32 + 16, 2, 1, 1, 0},
                                           TruncatedCase{"TwoKeysAndAHalf", 12 + 64 + 20, 2, 1, 2, 1},
                                           TruncatedCase{"HalfTheCorners", 12 + 96 + 12, 2, 1, 3, 2}),
                         test::CaseName());

struct HugeCountCase {
  const char* name;
  AnimFile file;
  size_t tracks;
  size_t keys;
};

class AnimationHugeCountTest : public ::testing::TestWithParam<HugeCountCase> {};

TEST_P(AnimationHugeCountTest, CapsTheCountByTheBytesLeftWithALine) {
  const HugeCountCase& c = GetParam();
  LogCapture log;
  const std::string path = Write(std::string(c.name) + ".anim", c.file);
  const Animation clip("ANIM_HUGE", path.c_str());
  ASSERT_EQ(clip.mTracks.size(), c.tracks);
  if (c.tracks > 0) {
    EXPECT_EQ(clip.mTracks[0].size(), c.keys);
  }
  // Each case must log at least one such warning naming the file's path.
  const auto lines = log.Matching("is more than the file holds");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().level, mrl::LOG_WARNING);
  EXPECT_NE(lines.front().text.find(path), std::string::npos);
}

// A track count of 0xFFFFFFFF with only 8 bytes after it. Each track needs at least its 4-byte key
// count, so the expected cap is 8 / 4 = 2 tracks, each read with 0 keys.
AnimFile HugeTrackCount() {
  AnimFile file;
  return file.Float(1).Word(0xFFFFFFFFu).Word(0).Word(0);
}

// 0x7FFFFFFF keys with 56 bytes after the count, one 32-byte key and 24 bytes of corners: 56 / 32
// rounds down to the one key expected.
AnimFile HugeKeyCount() {
  AnimFile file;
  return file.Float(1).Word(1).Word(0x7FFFFFFFu).Key(0.5f, {1, 2, 3}, {}).Corner({}).Corner({});
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimationHugeCountTest,
                         ::testing::Values(HugeCountCase{"HugeTrackCount", HugeTrackCount(), 2, 0},
                                           HugeCountCase{"HugeKeyCount", HugeKeyCount(), 1, 1}),
                         test::CaseName());

}  // namespace
}  // namespace tvk
