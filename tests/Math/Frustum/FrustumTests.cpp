/*
 * Checks the frustum's parameters and derived geometry. The four-parameter constructor already
 * fills the sizes and local corners, but the planes and world corners need Update with a world
 * matrix, which PlacedAtOrigin and Placement provide. Table-driven suites probe IntersectsBox,
 * IntersectsSphere and IntersectsFrustum just inside and just outside each boundary. Degenerate
 * parameters must log a warning and stay finite. The last tests carry the four parameters through
 * an XML element tree and through a file in a per-process temporary folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <string>
#include <unistd.h>

#include "../MathTestSupport.h"
#include "Math/Frustum.h"
#include "Math/Quaternion.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

using test::PrintTo;

constexpr float kPi = std::numbers::pi_v<float>;

// A camera at the origin looking down −Z: fov 90 and aspect 1 make the side
// planes 45° from the axis; near 1, far 10.
Frustum PlacedAtOrigin(float fov = 90, float aspect = 1) {
  Frustum frustum(1, 10, fov, aspect);
  // Update with the identity leaves world corners at their view-space positions, but stores them
  // near first, whereas the local corners are far first.
  frustum.Update(mrl::Matrix4::IDENTITY);
  return frustum;
}

// A world matrix at the position, turned by the quaternion.
mrl::Matrix4 Placement(const Quaternion& orientation, const mrl::Vector3f& position) {
  // The position goes into row 3 of the rotation matrix, so a view-space point lands at its turned
  // position plus the offset; the placed-corners test checks a point on the view axis this way
  // with turn.Rotate.
  mrl::Matrix4 world = orientation.CreateMatrix();
  world[3][0] = position.x;
  world[3][1] = position.y;
  world[3][2] = position.z;
  return world;
}

// The value of the plane equation is negative on the inner side: the outward planes give the point
// on the view axis a negative result. With unit normals, as the expected planes have, it is the
// distance.
float SignedDistance(const Frustum::Plane& plane, const mrl::Vector3f& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

bool AllFinite(const Frustum& frustum) {
  for (const Frustum::Plane& p : frustum.mPlanes) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.w)) return false;
  }
  for (const mrl::Vector3f& c : frustum.mWorldCorners) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
  }
  return true;
}

TEST(FrustumTest, DefaultHasItsParametersAndNothingComputed) {
  const Frustum frustum;
  EXPECT_FLOAT_EQ(frustum.mNearPlane, 0.0001f);
  EXPECT_FLOAT_EQ(frustum.mFarPlane, 1.0f);
  EXPECT_FLOAT_EQ(frustum.mFOV, 45.0f);
  EXPECT_FLOAT_EQ(frustum.mAspectRatio, 1.0f);
  for (const mrl::Vector3f& corner : frustum.mLocalCorners) EXPECT_EQ(corner, mrl::Vector3f());
  for (const mrl::Vector3f& corner : frustum.mWorldCorners) EXPECT_EQ(corner, mrl::Vector3f());
  for (const Frustum::Plane& plane : frustum.mPlanes) EXPECT_EQ(plane.x + plane.y + plane.z + plane.w, 0.0f);
  EXPECT_EQ(frustum.mFarWidth + frustum.mFarHeight + frustum.mNearWidth + frustum.mNearHeight, 0.0f);
}

// Fov 90 gives a half-angle of 45°, so the height is twice the distance: 2 at near 1 and 20 at far
// 10. Aspect 2 doubles the widths to 4 and 40. Corners run bottom-left, bottom-right, top-right,
// top-left, far set first, at x = ±half width and y = ±half height.
TEST(FrustumTest, PerspectiveGivesSizesAndViewSpaceCornersFarFirst) {
  const Frustum frustum(1, 10, 90, 2);
  EXPECT_NEAR(frustum.mFarHeight, 20, 1e-4);
  EXPECT_NEAR(frustum.mFarWidth, 40, 1e-4);
  EXPECT_NEAR(frustum.mNearHeight, 2, 1e-5);
  EXPECT_NEAR(frustum.mNearWidth, 4, 1e-5);
  const mrl::Vector3f expected[8] = {{-20, -10, -10}, {20, -10, -10}, {20, 10, -10}, {-20, 10, -10},
                                     {-2, -1, -1},    {2, -1, -1},    {2, 1, -1},    {-2, 1, -1}};
  for (unsigned i = 0; i < 8; ++i) EXPECT_TRUE(Near(frustum.mLocalCorners[i], expected[i], 1e-4f)) << i;
}

// With f = 1/tan(45°) = 1: f/aspect = 0.5, (far+near)/(near−far) = 102/−100 = −1.02, and
// 2·far·near/(near−far) = −2.02. The static overload takes fov, near, far, aspect, unlike the
// constructor's near, far, fov, aspect.
TEST(FrustumTest, ProjectionIsTheGluPerspectiveMatrix) {
  const mrl::Matrix4 expected =
      mrl::Matrix4::FromRows({0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -2.02f, 0});
  EXPECT_TRUE(Near(Frustum::CreatePerspectiveMatrix(90, 1, 101, 2), expected));
  EXPECT_TRUE(Near(Frustum(1, 101, 90, 2).CreatePerspectiveMatrix(), expected));
}

// World corner 0 is near bottom-left and corner 4 is far bottom-left. The planes run near, far,
// left, right, top, bottom, with normals pointing out of the volume.
TEST(FrustumTest, IdentityPlacementGivesNearCornersFirstAndOutwardPlanes) {
  const Frustum frustum = PlacedAtOrigin(90, 2);
  EXPECT_TRUE(Near(frustum.mWorldCorners[0], {-2, -1, -1}));
  EXPECT_TRUE(Near(frustum.mWorldCorners[2], {2, 1, -1}));
  EXPECT_TRUE(Near(frustum.mWorldCorners[4], {-20, -10, -10}, 1e-4f));
  EXPECT_TRUE(Near(frustum.mWorldCorners[7], {-20, 10, -10}, 1e-4f));

  // Aspect 2 makes the side half-width twice the depth, so the left plane through the origin
  // contains (−2, 0, −1) and has normal (−1, 0, 2)/√5. Top and bottom, with slope 1, have normals
  // (0, ±1, 1)/√2.
  const float fifth = 1 / std::sqrt(5.0f);
  const Frustum::Plane expected[6] = {{0, 0, 1, 1},
                                      {0, 0, -1, -10},
                                      {-fifth, 0, 2 * fifth, 0},
                                      {fifth, 0, 2 * fifth, 0},
                                      {0, std::sqrt(0.5f), std::sqrt(0.5f), 0},
                                      {0, -std::sqrt(0.5f), std::sqrt(0.5f), 0}};
  for (unsigned i = 0; i < 6; ++i) {
    const Frustum::Plane& p = frustum.mPlanes[i];
    EXPECT_TRUE(Near(mrl::Vector3f{p.x, p.y, p.z}, {expected[i].x, expected[i].y, expected[i].z})) << i;
    EXPECT_NEAR(p.w, expected[i].w, 1e-5) << i;
  }
}

TEST(FrustumTest, PlacedCornersLieOnTheirPlanesAndTheAxisInsideAll) {
  // A turn about the unit axis (1, 2, 2)/3 plus an offset, so that no plane is axis-aligned.
  const Quaternion turn = Quaternion::CreateFromAngleAxis(0.8f, mrl::Vector3f{1, 2, 2} * (1.0f / 3));
  Frustum frustum(0.5f, 30, 60, 1.5f);
  frustum.Update(Placement(turn, {4, -2, 7}));
  // Each plane holds four corners: near 0-3, far 4-7, left 0 3 4 7, ...
  const unsigned onPlane[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 4, 7},
                                  {1, 2, 5, 6}, {2, 3, 6, 7}, {0, 1, 4, 5}};
  for (unsigned plane = 0; plane < 6; ++plane) {
    for (const unsigned corner : onPlane[plane]) {
      EXPECT_NEAR(SignedDistance(frustum.mPlanes[plane], frustum.mWorldCorners[corner]), 0, 1e-3)
          << "plane " << plane << ", corner " << corner;
    }
  }
  // 15 along the turned −Z from the position lies between near 0.5 and far 30 on the axis, so
  // every plane must give it a negative value.
  const mrl::Vector3f middle = mrl::Vector3f{4, -2, 7} + turn.Rotate({0, 0, -15});
  for (const Frustum::Plane& plane : frustum.mPlanes) EXPECT_LT(SignedDistance(plane, middle), 0);
}

struct BoxCase {
  const char* name;
  mrl::Vector3f min;
  mrl::Vector3f max;
  bool visible;
};

class FrustumBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FrustumBoxTest, SeesTheBoxUnlessItIsWhollyOutsideAPlane) {
  const BoxCase& c = GetParam();
  BoundingBox box;
  box.mMin = c.min;
  box.mMax = c.max;
  // A box is rejected only when it lies wholly on the outer side of one plane, so a box enclosing
  // the whole frustum still counts as seen.
  EXPECT_EQ(PlacedAtOrigin().IntersectsBox(box), c.visible);
}

// The left plane of PlacedAtOrigin has the normal (−1, 0, 1)/√2 through the
// origin; the point (−5, 0, −5) lies on it.
constexpr float kDiagonal = 0.70710678f;

// The 0.0004 and 0.001 pairs bracket a tolerance: a box 0.0004 outside the far, near or left plane
// is still seen, and one 0.001 outside is not. For the left pair, the box's most inward vertex (−5
// − d·k, y, −5 + d·k), with k = 1/√2, gives (−x + z)·k = 2d·k² = d outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrustumBoxTest,
    ::testing::Values(BoxCase{"Inside", {-1, -1, -6}, {1, 1, -4}, true},
                      BoxCase{"HoldsTheWholeFrustum", {-50, -50, -50}, {50, 50, 50}, true},
                      BoxCase{"StraddlesTheFarPlane", {-1, -1, -12}, {1, 1, -8}, true},
                      BoxCase{"BeyondFarBy0_0004", {-1, -1, -12}, {1, 1, -10.0004f}, true},
                      BoxCase{"BeyondFarBy0_001", {-1, -1, -12}, {1, 1, -10.001f}, false},
                      BoxCase{"BeforeNearBy0_0004", {-0.1f, -0.1f, -0.9996f}, {0.1f, 0.1f, 2}, true},
                      BoxCase{"BeforeNearBy0_001", {-0.1f, -0.1f, -0.999f}, {0.1f, 0.1f, 2}, false},
                      BoxCase{"BehindTheCamera", {-1, -1, 1}, {1, 1, 3}, false},
                      BoxCase{"LeftBy0_0004",
                              {-5 - 0.0004f * kDiagonal - 1, -1, -5 + 0.0004f * kDiagonal},
                              {-5 - 0.0004f * kDiagonal, 1, -4 + 0.0004f * kDiagonal},
                              true},
                      BoxCase{"LeftBy0_001",
                              {-5 - 0.001f * kDiagonal - 1, -1, -5 + 0.001f * kDiagonal},
                              {-5 - 0.001f * kDiagonal, 1, -4 + 0.001f * kDiagonal},
                              false},
                      BoxCase{"AboveEverything", {-1, 20, -9}, {1, 21, -2}, false}),
    CaseName());

struct SphereCase {
  const char* name;
  mrl::Vector3f centre;
  float radius;
  bool visible;
};

class FrustumSphereTest : public ::testing::TestWithParam<SphereCase> {};

TEST_P(FrustumSphereTest, SeesTheSphereUnlessItIsWhollyOutsideAPlane) {
  const SphereCase& c = GetParam();
  // The sphere counts as seen while its centre lies at most one radius outside every plane.
  EXPECT_EQ(PlacedAtOrigin().IntersectsSphere(c.centre, c.radius), c.visible);
}

// A centre at z = −12 is 2 beyond the far plane, so radius 2 is seen and radius 1.99 is not. The
// centre (10, 0, −5) is (10 − 5)/√2 ≈ 3.54 from the right plane, which falls between radii 3 and
// 3.6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrustumSphereTest,
    ::testing::Values(SphereCase{"Inside", {0, 0, -5}, 1, true},
                      SphereCase{"BeyondFarByExactlyItsRadius", {0, 0, -12}, 2, true},
                      SphereCase{"BeyondFarByMoreThanItsRadius", {0, 0, -12}, 1.99f, false},
                      SphereCase{"BeforeNearByExactlyItsRadius", {0, 0, 2}, 3, true},
                      SphereCase{"BeforeNearByMoreThanItsRadius", {0, 0, 2}, 2.99f, false},
                      SphereCase{"RightOfTheVolume", {10, 0, -5}, 3, false},
                      SphereCase{"ReachingIntoTheRightPlane", {10, 0, -5}, 3.6f, true}),
    CaseName());

struct PairCase {
  const char* name;
  Quaternion orientation;
  mrl::Vector3f position;
  bool overlapping;
};

class FrustumPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(FrustumPairTest, OverlapIsTheSameFromEitherSide) {
  const PairCase& c = GetParam();
  const Frustum a = PlacedAtOrigin();
  Frustum b(1, 10, 90, 1);
  // b has a's shape and is placed by the case; both call orders are checked against the same
  // answer.
  b.Update(Placement(c.orientation, c.position));
  EXPECT_EQ(a.IntersectsFrustum(b), c.overlapping);
  EXPECT_EQ(b.IntersectsFrustum(a), c.overlapping);
}

// A half turn about Y, so b looks along +Z towards a.
const Quaternion kLookingBack = Quaternion::CreateFromAngleAxis(kPi, {0, 1, 0});
// A quarter turn about Y, which carries −Z to +X.
const Quaternion kLookingRight = Quaternion::CreateFromAngleAxis(-kPi / 2, {0, 1, 0});
// 0.25 radians about the view axis, so b's side edges are not parallel to a's.
const Quaternion kRolled = Quaternion::CreateFromAngleAxis(0.25f, {0, 0, 1});

// Facing each other, b at z = −15 reaches z = −5, past a's far plane at −10; at −25 it reaches
// only −15. At z = 30, b ends at 20, before a's near plane at −1. At x = 40, b spans 30 to 50 at
// depth 10, where a spans ±10.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrustumPairTest,
    ::testing::Values(PairCase{"Same", Quaternion::IDENTITY, {0, 0, 0}, true},
                      PairCase{"ParallelSideBySideOverlapping", Quaternion::IDENTITY, {5, 0, 0}, true},
                      // Parallel: the edge axes are all skipped, the plane axes decide.
                      PairCase{"ParallelFarApart", Quaternion::IDENTITY, {40, 0, 0}, false},
                      PairCase{"ParallelOneBehindTheOther", Quaternion::IDENTITY, {0, 0, 30}, false},
                      PairCase{"FacingEachOtherOverlapping", kLookingBack, {0, 0, -15}, true},
                      PairCase{"FacingEachOtherApart", kLookingBack, {0, 0, -25}, false},
                      PairCase{"CrossingAtRightAngles", kLookingRight, {-5, 0, -5}, true},
                      PairCase{"AtRightAnglesBelow", kLookingRight, {-5, -30, -5}, false},
                      // No plane axis separates these two; a cross product of
                      // their side edges does.
                      PairCase{"RolledAlongsideApart", kRolled, {14, 0, -7}, false},
                      PairCase{"RolledAlongsideOverlapping", kRolled, {12, 0, -7}, true}),
    CaseName());

struct DegenerateCase {
  const char* name;
  float nearPlane;
  float farPlane;
  float fov;
  float aspect;
};

class FrustumDegenerateTest : public ::testing::TestWithParam<DegenerateCase> {};

// A frustum without depth, height or width gives finite planes and matrices,
// answers its tests without NaN, and says so at level 4.
TEST_P(FrustumDegenerateTest, StaysFiniteAndLogs) {
  const DegenerateCase& c = GetParam();
  LogCapture log;
  Frustum frustum(c.nearPlane, c.farPlane, c.fov, c.aspect);
  // The warning already comes from the constructor, before Update or any query.
  EXPECT_TRUE(log.Contains("Degenerate frustum", mrl::LOG_WARNING));
  frustum.Update(Placement(Quaternion::CreateFromAngleAxis(0.3f, {0, 1, 0}), {1, 2, 3}));
  EXPECT_TRUE(AllFinite(frustum));

  const mrl::Matrix4 projection = frustum.CreatePerspectiveMatrix();
  // For degenerate parameters the projection falls back to exactly the identity, with a second
  // warning.
  EXPECT_EQ(projection, mrl::Matrix4::IDENTITY);
  EXPECT_TRUE(log.Contains("the identity is used", mrl::LOG_WARNING));

  BoundingBox far;
  far.mMin = {100, 100, 100};
  far.mMax = {101, 101, 101};
  // Even degenerate planes must reject the box and sphere near (100, 100, 100), and the frustum
  // must overlap itself.
  EXPECT_FALSE(frustum.IntersectsBox(far));
  EXPECT_FALSE(frustum.IntersectsSphere({100, 100, 100}, 1));
  EXPECT_TRUE(frustum.IntersectsFrustum(frustum));
}

// One case per missing extent: depth (near equals far), height (fov 0), width (aspect 0), then all
// of them at once.
INSTANTIATE_TEST_SUITE_P(Cases, FrustumDegenerateTest,
                         ::testing::Values(DegenerateCase{"NearEqualsFar", 5, 5, 60, 1.5f},
                                           DegenerateCase{"ZeroFieldOfView", 1, 10, 0, 1.5f},
                                           DegenerateCase{"ZeroAspectRatio", 1, 10, 60, 0},
                                           DegenerateCase{"AllZero", 0, 0, 0, 0}),
                         CaseName());

TEST(FrustumTest, ZeroNearDistanceSidePlanesSeparateNothingButGiveNoNaN) {
  // Near 0 gives zero near height and width, collapsing the four near corners onto the camera. The
  // sphere at z = −50 is still rejected, 40 beyond the far plane.
  Frustum frustum(0, 10, 60, 1);
  frustum.Update(mrl::Matrix4::IDENTITY);
  EXPECT_TRUE(AllFinite(frustum));
  BoundingBox ahead;
  ahead.mMin = {-1, -1, -6};
  ahead.mMax = {1, 1, -4};
  EXPECT_TRUE(frustum.IntersectsBox(ahead));
  EXPECT_TRUE(frustum.IntersectsSphere({0, 0, -5}, 1));
  EXPECT_FALSE(frustum.IntersectsSphere({0, 0, -50}, 1));
}

// The element tree of a frustum's members, as stored files hold it.
const char* const kMembersText =
    "<Camera>"
    "<Float32 name=\"FOV\">75</Float32>"
    "<Float32 name=\"NearPlane\">0.25</Float32>"
    "<Float32 name=\"FarPlane\">500</Float32>"
    "<Vector3 name=\"AspectRatio\">1.5</Vector3>"
    "</Camera>";

// The expected text is parsed and reprinted so that it compares in the same formatting as the
// document under test.
std::string Canonical(const std::string& text) {
  vlm::xml::Document document;
  document.Parse(text);
  return document.ToString();
}

// A frustum read from the members of the text's root element.
Frustum ReadFrom(const std::string& text) {
  vlm::xml::Document document;
  document.Parse(text);
  // The Camera element itself is handed over, and Deserialise reads its child members.
  const vlm::xml::Element root = document.FirstChildElement();
  Frustum frustum;
  frustum.Deserialise(&root);
  return frustum;
}

// The four parameters, and the perspective recomputed from them.
void ExpectParameters(const Frustum& frustum, float nearPlane, float farPlane, float fov, float aspect) {
  EXPECT_FLOAT_EQ(frustum.mNearPlane, nearPlane);
  EXPECT_FLOAT_EQ(frustum.mFarPlane, farPlane);
  EXPECT_FLOAT_EQ(frustum.mFOV, fov);
  EXPECT_FLOAT_EQ(frustum.mAspectRatio, aspect);
  const Frustum expected(nearPlane, farPlane, fov, aspect);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(frustum.mLocalCorners[i], expected.mLocalCorners[i]) << i;
}

TEST(FrustumXmlTest, WritesFourMembersWithTheAspectRatioInAVector3Element) {
  vlm::xml::Document document;
  vlm::xml::Element root = document.AppendElement("Camera");
  // Serialise writes into the given element rather than making its own root, so the output is
  // compared with the whole Camera text.
  Frustum(0.25f, 500, 75, 1.5f).Serialise(&root);
  EXPECT_EQ(document.ToString(), Canonical(kMembersText));
}

TEST(FrustumXmlTest, ReadsTheMembersAndRecomputesThePerspective) {
  ExpectParameters(ReadFrom(kMembersText), 0.25f, 500, 75, 1.5f);
}

TEST(FrustumXmlTest, MissingOrMistypedMembersKeepTheirValuesAndThePerspectiveIsRecomputed) {
  // The aspect ratio as a real vector (children, no text) is not read, nor a
  // FarPlane of another element type; the FOV text does not parse.
  const Frustum frustum = ReadFrom(
      "<Camera><Float32 name=\"FOV\">wide</Float32><Float32 name=\"NearPlane\">2</Float32>"
      "<Vector3 name=\"AspectRatio\"><Float32 name=\"X\">3</Float32></Vector3>"
      "<Int32 name=\"FarPlane\">9</Int32></Camera>");
  // Only NearPlane 2 is taken; far, fov and aspect keep the default 1, 45 and 1 of the frustum
  // that ReadFrom builds.
  ExpectParameters(frustum, 2, 1, 45, 1);
}

class FrustumFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps concurrent runs apart, and TearDown removes the
    // folder with all its files.
    mFolder = std::filesystem::temp_directory_path() / ("tvk_frustum_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }
  mrl::FileInfo File(const char* name) const { return mrl::FileInfo((mFolder / name).string()); }

  std::filesystem::path mFolder;
};

TEST_F(FrustumFileTest, RoundTripThroughAFrustumFile) {
  // Writing to a file makes its own root Frustum element, unlike the element overload.
  Frustum(0.5f, 250, 70, 1.25f).Serialise(File("camera.xml"));
  std::ifstream written(File("camera.xml").GetPath());
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<Frustum>"), std::string::npos);
  EXPECT_NE(text.find("<Vector3 name=\"AspectRatio\">1.25</Vector3>"), std::string::npos);

  Frustum read;
  read.Deserialise(File("camera.xml"));
  ExpectParameters(read, 0.5f, 250, 70, 1.25f);
}

TEST_F(FrustumFileTest, BrokenOrMissingFileIsLoggedAndTheFrustumKeepsItsValues) {
  {
    // The inner scope closes the stream, flushing the unterminated root, before Deserialise opens
    // the file.
    std::ofstream broken(File("broken.xml").GetPath());
    broken << "<Frustum><Float32 name=\"FOV\">30</Float32>";
  }
  // missing.xml is never created. Both cases must log at error level and leave the parameters and
  // corners untouched.
  for (const char* name : {"broken.xml", "missing.xml"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    Frustum frustum(1, 20, 60, 2);
    frustum.Deserialise(File(name));
    EXPECT_TRUE(log.Contains("", mrl::LOG_ERROR));
    ExpectParameters(frustum, 1, 20, 60, 2);
  }
}

}  // namespace
}  // namespace tvk::test
