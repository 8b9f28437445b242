// The light component: members by type, its matrices, frustum and tests, the
// flicker, the script class, its shadow casters, and the frustum updater.
// Shadow maps need GL: they are tested with the light pass.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "../../Math/MathTestSupport.h"
#include "../SceneFixture.h"
#include "Math/PerlinNoise.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/LightFrustumUpdater.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Transform.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

// std::to_string writes six decimals, so 3.5 appears as "3.500000" in the element text.
std::string Float(const char* name, float value) {
  return "<Float32 name=\"" + std::string(name) + "\">" + std::to_string(value) + "</Float32>";
}
std::string Vector(const char* name, float x, float y, float z) {
  return "<Vector3 name=\"" + std::string(name) + "\">" + Float("X", x) + Float("Y", y) + Float("Z", z) + "</Vector3>";
}
// The type is written as a bare number: 1 is a point light, 4 an NPC light, and an empty member
// list leaves the spot light default.
std::string Type(int type) { return "<LightType name=\"Type\">" + std::to_string(type) + "</LightType>"; }
std::string Flag(const char* name, bool value) {
  return "<Boolean name=\"" + std::string(name) + "\">" + (value ? "true" : "false") + "</Boolean>";
}

// Lights are built from object XML through the scene fixture, so they are read and initialised the
// way loaded objects are.
class LightTest : public SceneFixture {
 protected:
  // An initialised light at the position, with the members given.
  OC::Light* MakeLight(const std::string& name, const std::string& members, mrl::Vector3f position = {0, 0, 0},
                       const std::string& extraComponents = "") {
    // The Transform comes before the Light in the XML, because a light without one is refused when
    // it starts.
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Position(position.x, position.y, position.z) +
                       "</Component><Component type=\"Light\">" + members + "</Component>" + extraComponents +
                       "</Object>");
    return object ? object->GetComponents().Get<OC::Light>() : nullptr;
  }
  // The names of the member elements the light writes, in order.
  static std::vector<std::string> WrittenMembers(const OC::Light& light) {
    // The light is serialised into an empty Component element, and the name attribute of each
    // child is collected in document order.
    vlm::xml::Document document;
    vlm::xml::Element root = document.AppendElement("Component");
    light.Serialise(&root);
    std::vector<std::string> names;
    for (vlm::xml::Element child = root.FirstChildElement(); child; child = child.NextSiblingElement())
      names.push_back(child.GetAttribute("name"));
    return names;
  }
};

TEST_F(LightTest, ASpotLightWithDefaultMembersHasAQuarterTurnConeTenDeep) {
  OC::Light* light = MakeLight("Spot", "");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->mLightType, OC::Light::kSpotLight);
  // The depth is the far plane 10 minus the near plane 0.001, and the cone radius is that depth
  // times tan(45°).
  EXPECT_FLOAT_EQ(light->mFrustumDepth, 9.999f);
  EXPECT_NEAR(light->mConeRadius, 9.999f, 1e-4f) << "tan(45°) × 9.999";
  // A 90-degree field of view: f = 1; near 0.001, far 10.
  EXPECT_NEAR(light->mProjection[0][0], 1.0f, 1e-6f);
  EXPECT_NEAR(light->mProjection[1][1], 1.0f, 1e-6f);
  // These indices follow the usual column-major perspective matrix: [2][2] = −(f+n)/(f−n) and
  // [3][2] = −2fn/(f−n), with f = 10 and n = 0.001.
  EXPECT_FLOAT_EQ(light->mProjection[2][2], -(10.0f + 0.001f) / (10.0f - 0.001f));
  EXPECT_FLOAT_EQ(light->mProjection[2][3], -1.0f);
  EXPECT_FLOAT_EQ(light->mProjection[3][2], -2.0f * 10.0f * 0.001f / (10.0f - 0.001f));
  // The field of view is twice the 45° outer angle.
  EXPECT_FLOAT_EQ(light->mFrustum.mFOV, 90.0f);
  EXPECT_FALSE(light->mCastShadow);
  EXPECT_TRUE(light->mShadowMaps.empty());
  EXPECT_EQ(mScene->mSpotLights, std::vector<OC::Light*>{light});
}

TEST_F(LightTest, EachTypeJoinsItsOwnListAndOtherTypesStayOut) {
  LogCapture log;
  OC::Light* point = MakeLight("Point", Type(1));
  // The file asks this NPC light not to cast shadows, yet the flag ends up true.
  OC::Light* npc = MakeLight("Npc", Type(4) + Flag("mCastShadow", false));
  // Type 2 is not a known light type: the light joins no list and a warning is logged.
  OC::Light* odd = MakeLight("Odd", Type(2));
  EXPECT_EQ(mScene->mPointLights, std::vector<OC::Light*>{point});
  EXPECT_EQ(mScene->mNPCLights, std::vector<OC::Light*>{npc});
  EXPECT_TRUE(mScene->mSpotLights.empty());
  EXPECT_FALSE(odd->IsInScene());
  EXPECT_TRUE(log.Contains("Unrecognized light type.", mrl::LOG_WARNING));
  EXPECT_TRUE(npc->mCastShadow) << "an NPC light always casts shadows";
  // The point light's projection: 90 degrees, far = its radius.
  EXPECT_NEAR(point->mProjection[0][0], 1.0f, 1e-6f);
  // The far plane is the default radius of 2, with the same near plane of 0.001.
  EXPECT_FLOAT_EQ(point->mProjection[2][2], -(2.0f + 0.001f) / (2.0f - 0.001f));

  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Point"));
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Npc"));
  EXPECT_TRUE(mScene->mPointLights.empty());
  EXPECT_TRUE(mScene->mNPCLights.empty());
}

TEST_F(LightTest, ALightWithoutTransformIsRefusedAndStaysOutOfTheScene) {
  LogCapture log;
  // The Light is the object's only component, so it has no Transform to take its position from.
  mrl::Object* object = Make("Bare", "<Object><Component type=\"Light\">" + Type(1) + "</Component></Object>");
  OC::Light* light = object->GetComponents().Get<OC::Light>();
  EXPECT_FALSE(light->IsInScene());
  EXPECT_TRUE(mScene->mPointLights.empty());
  EXPECT_EQ(log.Matching("needs a Transform").size(), 1u);
  EXPECT_EQ(log.Matching("needs a Transform").front().level, mrl::LOG_ERROR);

  // A light that loses its Transform later leaves the scene too.
  OC::Light* spot = MakeLight("Spot", "");
  ASSERT_TRUE(spot->IsInScene());
  // Removing the Transform later takes the light out of the scene and clears its pointer, so it
  // keeps no pointer to a destroyed component.
  spot->mObject->GetComponents().Remove<OC::Transform>();
  EXPECT_FALSE(spot->IsInScene());
  EXPECT_TRUE(mScene->mSpotLights.empty());
  EXPECT_EQ(spot->mTransform, nullptr);
}

TEST_F(LightTest, MembersAreWrittenByTypeAndReadBack) {
  struct Case {
    int type;
    std::vector<std::string> members;
  };
  // These five members are written first for every type, and each type adds its own members after
  // them, in a fixed order.
  const std::vector<std::string> common{"Type", "On", "OverrideMap", "mStatic", "Offset"};
  const auto with = [&common](std::vector<std::string> rest) {
    std::vector<std::string> all = common;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  const std::vector<Case> cases{
      {1, with({"Intensity", "IntensityFlux", "Persistence", "NoiseCalcs", "mSphereRadius", "HurtPlayer", "Diffuse",
                "Specular"})},
      {3, with({"Intensity", "IntensityFlux", "Persistence", "NoiseCalcs", "mOuterAngle", "mFarPlane", "mDir",
                "mInnerAngle", "Falloff", "Atten", "mCastShadow", "HurtPlayer", "Diffuse", "Specular"})},
      {4, with({"mOuterAngle", "mFarPlane", "mDir"})},
      {7, common},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    mrl::Object* object = Read("Written" + std::to_string(c.type),
                               "<Object><Component type=\"Light\">" + Type(c.type) + "</Component></Object>");
    EXPECT_EQ(WrittenMembers(*object->GetComponents().Get<OC::Light>()), c.members);
  }
  EXPECT_EQ(WrittenMembers(*Read("Npc", "<Object><Component type=\"Light\">" + Type(4) + "</Component></Object>")
                                ->GetComponents()
                                .Get<OC::Light>())
                .size(),
            8u);

  // Members of another type are not read: a point light ignores a far plane.
  mrl::Object* point = Read("Point", "<Object><Component type=\"Light\">" + Type(1) + Float("mSphereRadius", 3.5f) +
                                         Float("mFarPlane", 4) + Vector("Offset", 1, 2, 3) + "</Component></Object>");
  const OC::Light& read = *point->GetComponents().Get<OC::Light>();
  EXPECT_FLOAT_EQ(read.mSphereRadius, 3.5f);
  // The point light ignores mFarPlane from the file and keeps the default far plane of 10, while
  // its own members and the common ones are read.
  EXPECT_FLOAT_EQ(read.mFarPlane, 10.0f);
  EXPECT_TRUE(Near(read.mOffset, {1, 2, 3}));
}

TEST_F(LightTest, ScriptSettersClampAnglesAndTheFarPlane) {
  OC::Light* light = MakeLight("Spot", "");
  Expose(light->mObject);
  // Negative values clamp: the inner angle to 0, the far plane to kMinFarPlane.
  ASSERT_TRUE(RunScript("_cmp <- _obj.getLight(); _cmp.setinnerangle(-5); _cmp.setfarplane(-5);"));
  EXPECT_FLOAT_EQ(light->mInnerAngle, 0.0f);
  EXPECT_FLOAT_EQ(light->mFarPlane, OC::Light::kMinFarPlane);
  ASSERT_TRUE(RunScript("_cmp.setfarplane(6); _cmp.setouterangle(-5);"));
  EXPECT_FLOAT_EQ(light->mOuterAngle, 0.0f);
  // Trace: far 6 gives depth 5.999 and a frustum far plane of 6; outer 30 gives a cone radius of
  // tan(30°) × 5.999 and a 60° field of view.
  ASSERT_TRUE(RunScript("_cmp.setouterangle(30); _cmp.setinnerangle(20);"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.getfarplane()"), 6.0f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.getouterangle()"), 30.0f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.getinnerangle()"), 20.0f);
  EXPECT_FLOAT_EQ(light->mFrustumDepth, 5.999f);
  EXPECT_NEAR(light->mConeRadius, std::tan(30.0 * M_PI / 180.0) * 5.999, 1e-4);
  EXPECT_FLOAT_EQ(light->mFrustum.mFarPlane, 6.0f);
  EXPECT_FLOAT_EQ(light->mFrustum.mFOV, 60.0f);

  // Variables are read and written directly; "intensity" is the base value.
  ASSERT_TRUE(RunScript("_cmp.intensity = 0.25; _cmp.on = false; _cmp.spec = 8;"));
  EXPECT_FLOAT_EQ(light->mIntensity, 0.25f);
  EXPECT_FALSE(light->mOn);
  EXPECT_FLOAT_EQ(light->mSpecular, 8.0f);
}

TEST_F(LightTest, APointLightAskedForShadowsLogsEachTimeAndMakesNoMap) {
  OC::Light* light = MakeLight("Point", Type(1));
  Expose(light->mObject);
  LogCapture log;
  // Each request logs an error, so two requests give two lines; the flag is still set, but no
  // shadow map is made.
  ASSERT_TRUE(RunScript("_obj.getLight().setshadowcast(true); _obj.getLight().setshadowcast(true);"));
  const auto lines = log.Matching("Pointlight shadows not supported!");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.front().level, mrl::LOG_ERROR);
  EXPECT_TRUE(light->mCastShadow);
  EXPECT_FALSE(light->HasShadowMap());
}

TEST_F(LightTest, AVerticalAxisTurnsTheUpVectorToX) {
  struct Case {
    mrl::Vector3f dir;
    mrl::Vector3f viewUp;
    mrl::Vector3f frustumUp;
  };
  const mrl::Vector3f x{1, 0, 0}, y{0, 1, 0};
  // Straight down uses X as the up vector for both matrices. At 0.9995 down, the view still uses X
  // but the frustum keeps Y, so the two switch at different angles. A horizontal direction uses Y
  // for both.
  for (const Case& c : {Case{{0, -1, 0}, x, x}, Case{{0, -0.9995f, 0.03f}, x, y}, Case{{0, 0, -1}, y, y}}) {
    SCOPED_TRACE(::testing::PrintToString(c.dir));
    OC::Light* light = MakeLight("Axis", Vector("mDir", c.dir.x, c.dir.y, c.dir.z), {1, 4, 2});
    const mrl::Vector3f eye{1, 4, 2};
    EXPECT_TRUE(Near(light->GetViewMatrix(), OC::Transform::MakeLookAtViewMatrix(eye, eye + c.dir, c.viewUp)));
    mrl::Matrix4 lookAt = OC::Transform::MakeLookAtWorldMatrix(eye, eye + c.dir, c.frustumUp);
    // mLookAt holds only the frustum's rotation, so the expected matrix has its translation row
    // cleared before comparing.
    lookAt[3][0] = lookAt[3][1] = lookAt[3][2] = 0;
    EXPECT_TRUE(Near(light->mLookAt, lookAt)) << "the frustum's rotation only";
    mrl::ObjectManager::Instance().Destroy(mrl::Hash("Axis"));
  }
}

TEST_F(LightTest, APointLightReachesABoxByTheDistanceToItsNearestPoint) {
  struct Case {
    const char* what;
    BoundingBox box;
    bool reached;
  };
  // The light sits at (0, 0, 0) with radius 2.
  const std::vector<Case> cases{
      {"inside a large box, far from its centre", {{50, 50, 50}, {-1, -1, -1}}, true},
      {"a face 1.9 away", {{3.9f, 1, 1}, {1.9f, -1, -1}}, true},
      {"a face 2.1 away", {{4.1f, 1, 1}, {2.1f, -1, -1}}, false},
      {"a corner 1.5 away on two axes (2.12)", {{3, 3, 1}, {1.5f, 1.5f, -1}}, false},
      {"a corner 1.2 away on two axes (1.70)", {{3, 3, 1}, {1.2f, 1.2f, -1}}, true},
  };
  OC::Light* light = MakeLight("Point", Type(1));
  for (const Case& c : cases) EXPECT_EQ(light->IntersectsBox(c.box), c.reached) << c.what;

  OC::Light* spot = MakeLight("Spot", "", {0, 5, 0});
  EXPECT_TRUE(spot->IntersectsBox({{1, 1, 1}, {-1, -1, -1}})) << "below the spot light, inside its cone";
  EXPECT_FALSE(spot->IntersectsBox({{1, 9, 1}, {-1, 7, -1}})) << "above it";
}

TEST_F(LightTest, VolumeMatricesCoverTheSphereAndTheCone) {
  OC::Light* point = MakeLight("Point", Type(1) + Float("mSphereRadius", 3), {1, 2, 3});
  const mrl::Matrix4 sphere = point->GetVolumeMatrix();
  // The sphere is scaled to the radius plus 0.2, so the unit X point lands 3.2 from the centre at
  // (1, 2, 3).
  EXPECT_TRUE(Near(sphere * mrl::Vector3f{1, 0, 0}, {1 + 3.2f, 2, 3}));

  OC::Light* spot = MakeLight("Spot", Float("mOuterAngle", 45) + Float("mFarPlane", 5), {0, 6, 0});
  const mrl::Matrix4 cone = spot->GetVolumeMatrix();
  // The cone shape's base centre (origin) goes to the centre of the lit
  // base, its apex (0, 0, 1) to the light.
  EXPECT_TRUE(Near(cone * mrl::Vector3f{0, 0, 0}, {0, 1, 0}, 1e-4f));
  // The apex sits at the light minus the 0.001 near plane, and the base lies 4.999 below it at y =
  // 1.
  EXPECT_TRUE(Near(cone * mrl::Vector3f{0, 0, 1}, {0, 6 - 0.001f, 0}, 1e-4f));
  const mrl::Vector3f rim = cone * mrl::Vector3f{1, 0, 0};
  // The rim radius is tan(45°) × 4.999 plus the same 0.2 margin the sphere has.
  EXPECT_NEAR((rim - mrl::Vector3f{0, 1, 0}).Length(), 4.999f + 0.2f, 1e-3f);
}

TEST_F(LightTest, WithoutNoiseTheIntensityIsTheLowerBoundOrZero) {
  struct Case {
    float intensity;
    float flux;
    float expected;
  };
  // A camera is needed for Frame to run the cull that updates the light.
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Light* light = MakeLight("Point", Type(1));
  // Without noise, the result is intensity minus flux, clamped at zero: 1 − 0.25 = 0.75, and 0.5 −
  // 0.75 gives 0. The cases with negative flux also expect 0, so a negative flux does not raise
  // the value.
  for (const Case& c : {Case{1.0f, 0.0f, 1.0f}, Case{1.0f, 0.25f, 0.75f}, Case{0.5f, 0.75f, 0.0f},
                        Case{0.0f, -1.0f, 0.0f}, Case{-1.0f, -3.0f, 0.0f}}) {
    light->mIntensity = c.intensity;
    light->mIntensityFlux = c.flux;
    Frame();
    EXPECT_TRUE(light->mVisible);
    EXPECT_FLOAT_EQ(light->mCurrentIntensity, c.expected) << c.intensity << " ± " << c.flux;
  }
}

TEST_F(LightTest, WithNoiseTheIntensityFollowsTheNoiseAtSeedPlusTime) {
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Light* light = MakeLight("Point", Type(1) + Float("Intensity", 1) + Float("IntensityFlux", 0.5f) +
                                            Float("Persistence", 0.5f) + "<Int32 name=\"NoiseCalcs\">3</Int32>");
  // The seed is a whole number from 0 to 1024, so the curve differs from light to light.
  EXPECT_GE(light->mFluxSeed, 0.0f);
  EXPECT_LE(light->mFluxSeed, 1024.0f);
  EXPECT_EQ(light->mFluxSeed, std::floor(light->mFluxSeed));
  for (double time : {0.0, 1.3, 2.7}) {
    // The scene is drawn once for each game time. The expected value uses the same noise sampled
    // at seed + time: the lower bound 1 − 0.5 = 0.5 plus the magnitude of the noise, clamped at
    // zero.
    for (OC::Model* model : mScene->mModels) model->Invalidate();
    mScene->Draw(mrl::GameTime(time, 0.016));
    const float noise =
        std::fabs(gamemath::PerlinNoise::CosineNoise1D(0.5f, 3, light->mFluxSeed + static_cast<float>(time)));
    EXPECT_FLOAT_EQ(light->mCurrentIntensity, std::max(0.5f + noise * 1.0f, 0.0f)) << "time " << time;
  }
}

// A cone of a quarter turn or more has no finite radius, and a far plane at
// the near one divides by zero: setters and files keep both in range.
TEST_F(LightTest, TheConeAngleFarPlaneAndNoiseOctavesAreKeptInTheirRanges) {
  struct Case {
    float outerAngle, farPlane;
    float keptAngle, keptFar;
  };
  OC::Light* spot = MakeLight("Spot", "");
  Expose(spot->mObject);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A 90° angle and any larger or NaN angle are clamped, to kMaxOuterAngle or 0. A far plane equal
  // to the near one, zero, negative or NaN becomes kMinFarPlane. An in-range pair is kept as
  // given.
  for (const Case& c : {Case{90.0f, 0.001f, OC::Light::kMaxOuterAngle, OC::Light::kMinFarPlane},
                        Case{120.0f, 0.0f, OC::Light::kMaxOuterAngle, OC::Light::kMinFarPlane},
                        Case{-5.0f, -1.0f, 0.0f, OC::Light::kMinFarPlane}, Case{nan, nan, 0.0f, OC::Light::kMinFarPlane},
                        Case{30.0f, 20.0f, 30.0f, 20.0f}}) {
    SCOPED_TRACE(std::to_string(c.outerAngle) + " " + std::to_string(c.farPlane));
    // The values travel as script globals, so NaN reaches the setters as a float, not as text.
    bind::Table::Root(VM()).SetValue("_angle", c.outerAngle);
    bind::Table::Root(VM()).SetValue("_far", c.farPlane);
    ASSERT_TRUE(RunScript("_obj.getLight().setfarplane(_far); _obj.getLight().setouterangle(_angle);"));
    EXPECT_EQ(spot->mOuterAngle, c.keptAngle);
    EXPECT_EQ(spot->mFarPlane, c.keptFar);
    // The cone radius stays finite and non-negative, and every projection entry stays finite, even
    // for the worst inputs.
    EXPECT_GE(spot->mConeRadius, 0.0f);
    EXPECT_LT(spot->mConeRadius, 1e4f);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(spot->mProjection[i][j])) << i << j;
  }

  LogCapture log;
  // A file with all three members out of range logs one warning for each, and each line names the
  // object. NoiseCalcs is capped at 16.
  OC::Light* read = MakeLight("Read", Float("mOuterAngle", 95) + Float("mFarPlane", 0) +
                                          "<Int32 name=\"NoiseCalcs\">2147483647</Int32>");
  EXPECT_EQ(read->mOuterAngle, OC::Light::kMaxOuterAngle);
  EXPECT_EQ(read->mFarPlane, OC::Light::kMinFarPlane);
  EXPECT_EQ(read->mNoiseCalcs, OC::Light::kMaxNoiseCalcs);
  EXPECT_EQ(log.Matching("Light of object Read").size(), 3u);
  EXPECT_TRUE(log.Contains("NoiseCalcs 2147483647 is out of range; 16 is used.", mrl::LOG_WARNING));
  // The two globals added by the loop are removed, so later scripts in this VM do not see them.
  bind::Table::Root(VM()).DeleteSlot("_angle");
  bind::Table::Root(VM()).DeleteSlot("_far");
}

TEST_F(LightTest, TheCullTestsLightsAgainstTheCameraAndMarksNearPlaneCrossing) {
  // The near plane lies at z = 19.9. Behind is at 30, past the camera. AtCamera is at 19, within
  // its radius 2 of the plane. SpotBehind at 40 points +Z, away from the view.
  ASSERT_NE(MakeCamera(), nullptr);  // at (0, 0, 20) looking down −Z, near 0.1
  OC::Light* seen = MakeLight("Seen", Type(1), {0, 0, 0});
  OC::Light* behind = MakeLight("Behind", Type(1), {0, 0, 30});
  OC::Light* atCamera = MakeLight("AtCamera", Type(1), {0, 0, 19});
  OC::Light* spotAhead = MakeLight("SpotAhead", "", {0, 4, 0});
  OC::Light* spotBehind = MakeLight("SpotBehind", Vector("mDir", 0, 0, 1), {0, 0, 40});
  // NPC lights without a dynamic model are culled as spot lights are.
  OC::Light* npcAhead = MakeLight("NpcAhead", Type(4), {0, 4, 0});
  OC::Light* npcBehind = MakeLight("NpcBehind", Type(4) + Vector("mDir", 0, 0, 1), {0, 0, 40});
  Frame();
  EXPECT_TRUE(npcAhead->mVisible);
  EXPECT_FALSE(npcBehind->mVisible);
  EXPECT_TRUE(seen->mVisible);
  EXPECT_FALSE(behind->mVisible);
  EXPECT_TRUE(atCamera->mVisible);
  EXPECT_TRUE(spotAhead->mVisible);
  EXPECT_FALSE(spotBehind->mVisible);
  // A point light counts as crossing whenever its centre is no further
  // than its radius beyond the near plane on the camera's side, which holds
  // for every point light in view: those are marked from inside.
  EXPECT_TRUE(seen->mNearPlaneCrossed);
  EXPECT_TRUE(atCamera->mNearPlaneCrossed);
  EXPECT_FALSE(behind->mNearPlaneCrossed);
  EXPECT_FALSE(spotAhead->mNearPlaneCrossed);

  // The cull places spot lights every frame: a moved Transform moves the cone.
  spotAhead->mTransform->mPosition = {0, 4, 18};
  spotAhead->mTransform->Invalidate();
  spotAhead->Invalidate();
  Frame();
  EXPECT_GT(spotAhead->mBoundingBox.mMax.z, 18.0f);
  EXPECT_TRUE(spotAhead->mNearPlaneCrossed) << "its cone reaches through the near plane";
}

TEST_F(LightTest, ShadowCastersLeaveTheListsWhenTheirModelOrObjectGoes) {
  OC::Light* npc = MakeLight("Npc", Type(4));
  OC::Light* spot = MakeLight("Spot", "");
  OC::Model* crate = MakeModel("Crate", 0, 0);
  OC::Model* barrel = MakeModel("Barrel", 1, 0);
  Expose(npc->mObject);
  Expose(crate->mObject, "_other");
  // The script and the direct call both register the crate, so the list holds it twice;
  // registering a model again is not refused.
  ASSERT_TRUE(RunScript("_obj.getLight().registermodelshadow(_other.getModel());"));
  npc->RegisterModelShadow(crate);
  npc->RegisterModelShadow(barrel);
  spot->RegisterModelShadow(barrel);
  EXPECT_EQ(npc->mShadowModels, (std::vector<OC::Model*>{crate, crate, barrel}));

  // Destroying the object removes every entry it had in the list, not just the first one.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Crate"));
  EXPECT_EQ(npc->mShadowModels, std::vector<OC::Model*>{barrel}) << "both entries of the destroyed object go";

  // Removing only the Model component takes it out of the lists of both the NPC light and the spot
  // light.
  barrel->mObject->GetComponents().Remove<OC::Model>();
  EXPECT_TRUE(npc->mShadowModels.empty()) << "a model that shuts down leaves every light";
  EXPECT_TRUE(spot->mShadowModels.empty());
}

TEST_F(LightTest, TheFrustumUpdaterFollowsTheConeAndLeavesTheProjection) {
  OC::Light* spot = MakeLight("Spot", "", {0, 5, 0}, "<Component type=\"LightFrustumUpdater\"/>");
  OC::Light* point = MakeLight("Point", Type(1), {0, 5, 0}, "<Component type=\"LightFrustumUpdater\"/>");
  auto* spotUpdater = spot->mObject->GetComponents().Get<OC::LightFrustumUpdater>();
  auto* pointUpdater = point->mObject->GetComponents().Get<OC::LightFrustumUpdater>();
  ASSERT_EQ(spotUpdater->mLight, spot);

  const mrl::Matrix4 projection = spot->mProjection;
  spot->mFarPlane = 20;
  spot->mOuterAngle = 30;
  // The updater copies the new far plane and the doubled angle into the frustum and rebuilds the
  // box, which reaches 20 down from y = 5 to below −14. The projection is left as it was.
  spotUpdater->Update(mrl::GameTime());
  EXPECT_FLOAT_EQ(spot->mFrustum.mFarPlane, 20.0f);
  EXPECT_FLOAT_EQ(spot->mFrustum.mFOV, 60.0f);
  EXPECT_LT(spot->mBoundingBox.mMin.y, -14.0f) << "the box reaches 20 down from y = 5";
  EXPECT_EQ(spot->mProjection, projection) << "the projection waits for a setter";

  const Frustum before = point->mFrustum;
  const BoundingBox box = point->mBoundingBox;
  point->mFarPlane = 20;
  // On a point light the updater changes nothing, whatever its far plane is.
  pointUpdater->Update(mrl::GameTime());
  EXPECT_EQ(point->mFrustum.mFarPlane, before.mFarPlane) << "idle on a point light";
  EXPECT_TRUE(Near(point->mBoundingBox.mMax, box.mMax));

  mrl::Object* lonely = Make("Lonely", "<Object><Component type=\"LightFrustumUpdater\"/></Object>");
  auto* idle = lonely->GetComponents().Get<OC::LightFrustumUpdater>();
  // With no Light on its object, the updater holds null, and Update must return without touching a
  // light.
  EXPECT_EQ(idle->mLight, nullptr);
  idle->Update(mrl::GameTime());

  // Removing the Light clears the updater's pointer, so the following Update does not reach a
  // destroyed light.
  spot->mObject->GetComponents().Remove<OC::Light>();
  EXPECT_EQ(spotUpdater->mLight, nullptr) << "a removed light is let go of";
  spotUpdater->Update(mrl::GameTime());
}

// "UpdateLight" reaches scripts while the object's light is on and in view,
// "UpdateModel" while its model was in view at the last cull; an object with
// neither hears neither, whatever its scripts registered.
TEST_F(LightTest, ScriptsHearUpdateLightAndUpdateModelOnlyWhileInView) {
  // The lit and seen arrays collect the object names reported by the two callbacks, and they are
  // cleared before each case.
  ASSERT_TRUE(RunScript("g_root <- {};"));
  ASSERT_TRUE(RunScript("lit <- []; seen <- [];"));
  AddScript("SCT_Seen",
            "function UpdateLight(obj, dt) { ::lit.append(obj.getname()); }\n"
            "function UpdateModel(obj, dt) { ::seen.append(obj.getname()); }\n");
  ASSERT_NE(mScripts->Load(mrl::Hash("SCT_Seen")), nullptr);
  OC::Light* light = MakeLight("Lamp", Type(1));
  OC::Model* model = MakeModel("Statue", 0, 0);
  std::vector<OC::ScriptExtension*> extensions;
  // All three objects register both callbacks, including the bare object, which has no light and
  // no model. It must stay silent in every case.
  for (mrl::Object* object : {light->mObject, model->mObject, Make("Bare")}) {
    Expose(object);
    ASSERT_TRUE(RunScript("local scripts = _obj.addScriptExtension(); scripts.regupdatelight(\"SCT_Seen\");"
                          "scripts.regupdatemodel(\"SCT_Seen\");"));
    extensions.push_back(object->GetComponents().Get<OC::ScriptExtension>());
  }
  struct Case {
    const char* what;
    bool lightOn, lightInView, modelInView;
    int lightCalls, modelCalls;
  };
  const Case cases[] = {
      {"both in view", true, true, true, 1, 1},        {"the light off", false, true, true, 0, 1},
      {"the light out of view", true, false, true, 0, 1}, {"the model out of view", true, true, false, 1, 0},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    // The flags are set by hand instead of running a cull, so each case isolates one condition:
    // UpdateLight needs mOn and mVisible, and UpdateModel needs mInView.
    light->mOn = item.lightOn;
    light->mVisible = item.lightInView;
    model->mInView = item.modelInView;
    ASSERT_TRUE(RunScript("lit.clear(); seen.clear();"));
    for (OC::ScriptExtension* extension : extensions) extension->Update(mrl::GameTime(1.0, 0.016));
    EXPECT_EQ(Evaluate<int>("lit.len()"), item.lightCalls);
    EXPECT_EQ(Evaluate<int>("seen.len()"), item.modelCalls);
  }
}

TEST_F(LightTest, CollectModelsFindsTheVisibleModelsInAFrustumOnce) {
  OC::Model* below = MakeModel("Below", 0, 0);
  OC::Model* aside = MakeModel("Aside", 30, 0);
  OC::Model* hidden = MakeModel("Hidden", 0.5f, 0, "<Boolean name=\"Visible\">false</Boolean>");
  OC::Model* moving = MakeModel("Moving", -1, 0, "<Boolean name=\"IsDynamic\">true</Boolean>");
  // Wide enough to lie in many leaves of the tree.
  OC::Model* ground = MakeModel("Ground", 0, 0, "", Vector("Scale", 60, 0.1f, 60));
  // Six more models are placed far from the spot light, so they must never be collected.
  for (int i = 0; i < 6; ++i) MakeModel("Far" + std::to_string(i), 25.0f + i, -25.0f + 10.0f * i);
  OC::Light* spot = MakeLight("Spot", "", {0, 6, 0});
  // The same query runs twice, first over the scene's model list and then through the quad tree,
  // and both must give the same set.
  for (bool built : {false, true}) {
    SCOPED_TRACE(built ? "through the tree" : "one by one");
    if (built) {
      mScene->BuildQuadTree();
      // A model count above the number of models shows the ground is stored in more than one leaf.
      // The set holding it once shows the query drops duplicates.
      ASSERT_GT(mScene->GetQuadTree().GetModelCount(), 12u) << "the ground lies in several leaves";
    }
    std::vector<OC::Model*> models;
    mScene->CollectModels(spot->mFrustum, models);
    // Both lists are sorted by pointer because the order of collection is not fixed. The hidden
    // model and the models out of the cone must be missing from the result.
    std::sort(models.begin(), models.end());
    std::vector<OC::Model*> expected{below, moving, ground};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(models, expected);
  }
  (void)aside;
  (void)hidden;
}

}  // namespace
}  // namespace tvk::test
