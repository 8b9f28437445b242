// The particle-effect component and the manager's order, through object XML
// and real scripts: culling against the active camera, emitters read from
// XML (names, duplicates, stray elements, damage), priorities, the script
// methods, both serialised forms, and what a removed Transform or Model
// leaves.
#include <fstream>
#include <sstream>

#include "../../ObjectComponents/ComponentFixture.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/ParticleEffect.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ParticleEffects/Emitter.h"
#include "ParticleEffects/ParticleEffectsManager.h"
#include "mrl/FileInfo.h"
#include "mrl/GameTime.h"
#include "mrl/Random.h"

namespace tvk::test {
namespace {

// Each test gets the fixture's object setup, a fixed seed of 7, and the particle-effects manager
// service. SetUp stops the test if that service is absent.
class ParticleEffectTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    mrl::Random::Seed(7);
    mManager = mrl::Services::Get<ParticleEffectsManager>();
    ASSERT_NE(mManager, nullptr);
  }
  void TearDown() override {
    // The active camera is cleared before the base tear-down, so no camera from this test is left
    // active in the scene.
    if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->SetActiveCamera(nullptr);
    ComponentFixture::TearDown();
  }

  // std::to_string writes six decimals, for example "-10.000000".
  static std::string Position(float x, float y, float z) {
    return "<Vector3 name=\"Position\"><Float32 name=\"X\">" + std::to_string(x) + "</Float32><Float32 name=\"Y\">" +
           std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) + "</Float32></Vector3>";
  }

  // The Transform is included because an effect on an object without one stays out of the manager.
  static std::string EffectObject(const std::string& members, float z = 0.0f) {
    return "<Object><Component type=\"Transform\">" + Position(0, 0, z) +
           "</Component><Component type=\"ParticleEffect\">" + members + "</Component></Object>";
  }

  // Returns null if the object could not be made, so callers ASSERT before use.
  OC::ParticleEffect* MakeEffect(const std::string& name, const std::string& members, float z = 0.0f) {
    mrl::Object* object = Make(name, EffectObject(members, z));
    return object ? object->GetComponents().Get<OC::ParticleEffect>() : nullptr;
  }

  // A camera at the origin looking down −Z, active, its frustum placed.
  OC::Type_Camera* MakeCamera() {
    mrl::Object* object = Make("Eye",
                               "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\">"
                               "<Boolean name=\"SetActive\">true</Boolean></Component></Object>");
    auto* camera = object ? object->GetComponents().Get<OC::Type_Camera>() : nullptr;
    if (!camera) return nullptr;
    // The view matrix and frustum are set by hand, so culling has a frustum before any frame runs.
    camera->UpdateViewMatrix();
    camera->mFrustum.Update(camera->mWorld);
    return camera;
  }

  // Frames go through the manager, not the emitters, so culling, AlwaysUpdate and the active
  // camera all apply.
  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) mManager->Update(mrl::GameTime(0.0, 1.0 / 60.0));
  }

  // Inside the fixture this helper hides the type of the same name, which is why tests write
  // tvk::Emitter for the type.
  static std::string Emitter(const std::string& name, const std::string& members = "") {
    return "<Emitter name=\"" + name + "\">" + members + "</Emitter>";
  }

  // Names come back in the effect's stored order, which the priority test shows is sorted.
  std::vector<std::string> EmitterNames(const OC::ParticleEffect& effect) {
    std::vector<std::string> names;
    for (const auto& emitter : effect.GetEmitters()) names.push_back(emitter->GetName().GetText());
    return names;
  }

  ParticleEffectsManager* mManager = nullptr;
};

TEST_F(ParticleEffectTest, ScriptsAddAnEffectAndEmittersSetTheirPropertiesAndStartThem) {
  mrl::Object* object = Make("Sparks", "<Object><Component type=\"Transform\"/></Object>");
  Expose(object);
  ASSERT_TRUE(RunScript(
      "local effect = _obj.addParticleEffect();\n"
      "local sparks = effect.addemitter(\"sparks\");\n"
      "sparks.maxparticles = 50; sparks.initparticles = 5; sparks.blend = 1; sparks.fade = true;\n"
      "local direction = mrl.Vector3f(); direction.X = 3; direction.Z = 4; sparks.dir = direction;\n"
      "effect.startall();"));
  auto* effect = object->GetComponents().Get<OC::ParticleEffect>();
  ASSERT_NE(effect, nullptr);
  // The object has a Transform, so the added effect joins the manager.
  EXPECT_TRUE(effect->IsInManager());
  const tvk::Emitter* sparks = effect->GetEmitter("sparks");
  ASSERT_NE(sparks, nullptr);
  EXPECT_EQ(sparks->mMaxParticles, 50u);
  EXPECT_EQ(sparks->mBlend, 1u);
  EXPECT_TRUE(sparks->mFade);
  // startall births the five initial particles at once.
  EXPECT_EQ(sparks->GetActiveCount(), 5u);
  EXPECT_EQ(Evaluate<int>("_obj.getParticleEffect().getnumactiveparticles()"), 5);
  EXPECT_TRUE(Evaluate<bool>("_obj.getParticleEffect().getemitter(\"sparks\").running()"));
  // (3, 0, 4) reads back as (0.6, 0, 0.8).
  EXPECT_FLOAT_EQ(Evaluate<float>("_obj.getParticleEffect().getemitter(\"sparks\").dir.Z"), 0.8f)
      << "the direction reads back unit once a particle is born";

  // "addemitter" of a known name hands back that emitter unchanged.
  ASSERT_TRUE(RunScript("_obj.getParticleEffect().addemitter(\"sparks\").maxparticles = 60;"));
  // Still one emitter, and the change shows through the earlier pointer.
  EXPECT_EQ(effect->GetEmitters().size(), 1u);
  EXPECT_EQ(sparks->mMaxParticles, 60u);
  EXPECT_TRUE(Evaluate<bool>("_obj.getParticleEffect().getemitter(\"nothing\") == null"));

  ASSERT_TRUE(RunScript("_obj.getParticleEffect().stopall();"));
  // stopall ends emission only; whether it is still running is not checked.
  EXPECT_FALSE(sparks->IsEmitting());
}

TEST_F(ParticleEffectTest, AnEffectWithoutEmittersHasNoParticlesAndAnEmitterOfARemovedEffectRefusesScripts) {
  mrl::Object* object = Make("Bare", EffectObject(""));
  Expose(object);
  EXPECT_EQ(Evaluate<int>("_obj.getParticleEffect().getnumactiveparticles()", -1), 0);
  // The emitter is kept in a root-table global, so a later script can reach it after its effect is
  // gone.
  ASSERT_TRUE(RunScript("::_emitter <- _obj.getParticleEffect().addemitter(\"kept\");"));
  ASSERT_TRUE(RunScript("_obj.removecmp(\"ParticleEffect\");"));
  EXPECT_FALSE(RunScript("_emitter.maxparticles = 3;")) << "its emitter was deleted with it";
  // The global is deleted so it does not outlive the test.
  bind::Table::Root(VM()).DeleteSlot("_emitter");
  // Removing the component also takes the effect out of the manager.
  EXPECT_TRUE(mManager->GetEffects().empty());
}

TEST_F(ParticleEffectTest, OutOfViewAnEffectThatAlwaysUpdatesSimulatesWithoutDrawingAndOneThatDoesNotIsFrozen) {
  // The camera sits at the origin looking down −Z, so z = 10 is behind it and z = −10 in front.
  ASSERT_NE(MakeCamera(), nullptr);
  const std::string emitting = Emitter("e", "<Uint32 name=\"MaxParticles\">100</Uint32>"
                                            "<Boolean name=\"Running\">true</Boolean>");
  // Behind the camera at z = 10; in front at z = −10.
  OC::ParticleEffect* always = MakeEffect("Always", emitting, 10.0f);
  OC::ParticleEffect* frozen =
      MakeEffect("Frozen", "<Boolean name=\"AlwaysUpdate\">false</Boolean>" + emitting, 10.0f);
  OC::ParticleEffect* seen = MakeEffect("Seen", "<Boolean name=\"AlwaysUpdate\">false</Boolean>" + emitting, -10.0f);
  ASSERT_TRUE(always && frozen && seen);
  Frames(30);
  // 30 frames is 0.5 s at the default rate of 100, about 50 births, hence more than 40.
  EXPECT_GT(always->GetNumActiveParticles(), 40);
  EXPECT_FALSE(always->GetEmitters().front()->mVisible);
  // Out of view, and not set to always update, so it never receives a frame.
  EXPECT_EQ(frozen->GetNumActiveParticles(), 0);
  EXPECT_GT(seen->GetNumActiveParticles(), 40);
  EXPECT_TRUE(seen->GetEmitters().front()->mVisible);

  // Without an active camera nothing is updated.
  mrl::Services::Get<SceneManager>()->SetActiveCamera(nullptr);
  const int before = seen->GetNumActiveParticles();
  Frames(30);
  EXPECT_EQ(seen->GetNumActiveParticles(), before);
}

// Running in the XML starts the emitter on load, at the object's position (0, 0, −4).
TEST_F(ParticleEffectTest, EmittersReadAsRunningRestartWithTheirParticlesWhereTheObjectStands) {
  OC::ParticleEffect* effect = MakeEffect("Placed", Emitter("e", "<Uint32 name=\"InitialParticles\">2</Uint32>"
                                                                  "<Boolean name=\"Running\">true</Boolean>"),
                                          -4.0f);
  ASSERT_NE(effect, nullptr);
  const tvk::Emitter& emitter = *effect->GetEmitters().front();
  EXPECT_TRUE(emitter.IsRunning());
  ASSERT_EQ(emitter.GetActiveCount(), 2u);
  for (const tvk::Emitter::Particle& particle : emitter.GetPool()) {
    EXPECT_EQ(particle.mPosition, (mrl::Vector3f{0.0f, 0.0f, -4.0f}));
    EXPECT_GE(particle.mVelocity.y, 1.0f) << "along Dir, at Speed_S to Speed_E";
  }
}

// The stray Boolean after the first emitter becomes an emitter named AlwaysUpdate. It sorts first,
// below priority 1. "a" comes before "b" at equal priority in read order, and the second "a"
// merges into the first, where 7 replaces 5.
TEST_F(ParticleEffectTest, EmittersAreReadFromTheFirstEmitterElementOnInPriorityOrder) {
  OC::ParticleEffect* effect = MakeEffect(
      "Order", "<Int32 name=\"Priority\">4</Int32>" +
                   Emitter("three", "<Int32 name=\"Priority\">3</Int32>") +
                   Emitter("a", "<Int32 name=\"Priority\">1</Int32><Uint32 name=\"MaxParticles\">5</Uint32>") +
                   Emitter("b", "<Int32 name=\"Priority\">1</Int32>") +
                   // The same name again: read into the one emitter, later values win.
                   Emitter("a", "<Uint32 name=\"MaxParticles\">7</Uint32>") +
                   // A member after the first emitter is an emitter of its name.
                   "<Boolean name=\"AlwaysUpdate\">false</Boolean>");
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(EmitterNames(*effect), (std::vector<std::string>{"AlwaysUpdate", "a", "b", "three"}));
  EXPECT_EQ(effect->GetEmitter("a")->mMaxParticles, 7u);
  EXPECT_FALSE(effect->mAlwaysUpdate) << "members are found by name wherever they stand";
  // 4 is the effect's own priority, not any emitter's.
  EXPECT_EQ(effect->mPriority, 4);
}

// The manager keeps effects by ascending priority: −1, −1, 5. Ties keep the order in which they
// initialised.
TEST_F(ParticleEffectTest, TheManagerKeepsEffectsInPriorityOrderAndEqualOnesInTheOrderTheyInitialised) {
  OC::ParticleEffect* five = MakeEffect("Five", "<Int32 name=\"Priority\">5</Int32>");
  OC::ParticleEffect* first = MakeEffect("First", "<Int32 name=\"Priority\">-1</Int32>");
  OC::ParticleEffect* second = MakeEffect("Second", "<Int32 name=\"Priority\">-1</Int32>");
  // A reference to the manager's own list, so the later checks see each change to it.
  const auto& effects = mManager->GetEffects();
  EXPECT_EQ(std::vector<OC::ParticleEffect*>(effects.begin(), effects.end()),
            (std::vector<OC::ParticleEffect*>{first, second, five}));
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("First"));
  EXPECT_EQ(std::vector<OC::ParticleEffect*>(effects.begin(), effects.end()),
            (std::vector<OC::ParticleEffect*>{second, five}));
  // Shutdown empties the list while the objects still exist.
  mManager->Shutdown();
  EXPECT_TRUE(effects.empty());
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Five"));  // finds nothing to remove
}

TEST_F(ParticleEffectTest, AnObjectWithoutATransformLogsItAndStaysOutOfTheManager) {
  LogCapture log;
  mrl::Object* object = Make("Loose", "<Object><Component type=\"ParticleEffect\"/></Object>");
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->GetComponents().Get<OC::ParticleEffect>()->IsInManager());
  // Exactly one log line names the object.
  EXPECT_EQ(log.Matching("Object Loose").size(), 1u);
  EXPECT_TRUE(mManager->GetEffects().empty());
}

TEST_F(ParticleEffectTest, ARemovedModelLeavesTheEffectPlacedByTheTransformAndARemovedTransformLeavesItInert) {
  mrl::Object* object = Make("Placed", "<Object><Component type=\"Transform\">" + Position(1, 2, 3) +
                                           "</Component><Component type=\"Model\"><Vector3 name=\"Offset\">"
                                           "<Float32 name=\"X\">0</Float32><Float32 name=\"Y\">5</Float32>"
                                           "<Float32 name=\"Z\">0</Float32></Vector3></Component>"
                                           "<Component type=\"ParticleEffect\"/></Object>");
  auto* effect = object->GetComponents().Get<OC::ParticleEffect>();
  effect->UpdateTransform();
  // Row 3 of the world matrix holds the translation: Transform (1, 2, 3) plus the Model's offset
  // (0, 5, 0) gives (1, 7, 3).
  EXPECT_EQ(effect->GetWorldMatrix().GetRow3(3), (mrl::Vector3f{1, 7, 3})) << "the Model's offset counts";

  object->GetComponents().Remove(mrl::Hash("Model"));
  object->GetComponents().Get<OC::Transform>()->mPosition = {4, 5, 6};
  effect->UpdateTransform();
  // With the Model gone, the Transform's position is the translation unchanged.
  EXPECT_EQ(effect->GetWorldMatrix().GetRow3(3), (mrl::Vector3f{4, 5, 6}));

  object->GetComponents().Remove(mrl::Hash("Transform"));
  EXPECT_FALSE(effect->IsInManager());
  // With no Transform, UpdateTransform keeps the last matrix.
  effect->UpdateTransform();
  EXPECT_EQ(effect->GetWorldMatrix().GetRow3(3), (mrl::Vector3f{4, 5, 6}));
  effect->AddEmitter("late")->Start();
  // No longer in the manager, the new emitter's world box keeps its minimum at the origin instead
  // of moving to (4, 5, 6).
  EXPECT_EQ(effect->GetEmitter("late")->GetWorldBoundingBox().mMin, (mrl::Vector3f{0, 0, 0}));
}

// Every member of an emitter set away from its default.
std::string EveryMember() {
  const auto vector = [](const char* name, float x, float y, float z) {
    return std::string("<Vector3 name=\"") + name + "\"><Float32 name=\"X\">" + std::to_string(x) +
           "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" +
           std::to_string(z) + "</Float32></Vector3>";
  };
  const auto colour = [](const char* name, float value) {
    const std::string v = std::to_string(value);
    return std::string("<Colour name=\"") + name + "\"><Float32 name=\"R\">" + v + "</Float32><Float32 name=\"G\">" +
           v + "</Float32><Float32 name=\"B\">" + v + "</Float32><Float32 name=\"A\">" + v + "</Float32></Colour>";
  };
  const auto real = [](const char* name, float value) {
    return std::string("<Float32 name=\"") + name + "\">" + std::to_string(value) + "</Float32>";
  };
  std::string members = "<Int32 name=\"Priority\">2</Int32><Boolean name=\"Lighted\">true</Boolean>"
                        "<Uint32 name=\"Blend\">1</Uint32><Uint32 name=\"Shape\">1</Uint32>"
                        "<Uint32 name=\"MaxParticles\">30</Uint32><Uint32 name=\"InitialParticles\">3</Uint32>";
  members += vector("Offset", 1, 2, 3) + vector("OffsetLimits", 4, 5, 6);
  // Values rise 0.75, 1.25 … 3.75 for the seven reals, then 3.8125 … 4.0 for the colours, then 4.5
  // … 10 for the twelve reals. So Speed_E is 10, and any two swapped members would show. All are
  // exact in float, so the written text matches again.
  float value = 0.25f;
  for (const char* name : {"CylMaxRadius", "CylMinRadius", "CylHeight", "CurrEmissionRate", "InitEmissionRate",
                           "FinalEmissionRate", "EmissionChangeTime"})
    members += real(name, value += 0.5f);
  for (const char* name : {"InitColor_S", "InitColor_E", "FinalColor_S", "FinalColor_E"})
    members += colour(name, value += 0.0625f);
  for (const char* name : {"InitSize_S", "InitSize_E", "FinalSize_S", "FinalSize_E", "Rot_S", "Rot_E", "RotSpeed_S",
                           "RotSpeed_E", "LifeSpan_S", "LifeSpan_E", "Speed_S", "Speed_E"})
    members += real(name, value += 0.5f);
  members += vector("Dir", 0, 0, 1) + real("RandDirVar", 0.5f) + vector("Accel", 0, -0.5f, 0);
  // Running false keeps the emitter from starting while it loads.
  members += "<Boolean name=\"Running\">false</Boolean><String name=\"TextureName\">TEX_None</String>";
  members += "<BoundingBox name=\"BB\">" + vector("Min", -1, -2, -3) + vector("Max", 1, 2, 3) + "</BoundingBox>";
  return members;
}

TEST_F(ParticleEffectTest, TheXmlFormKeepsEveryEmitterMemberAndTheFileFormOnlyTheEffectsOwnTwo) {
  const std::string members = "<Boolean name=\"AlwaysUpdate\">false</Boolean><Int32 name=\"Priority\">3</Int32>";
  mrl::Object* object = Make("Written", EffectObject(members + Emitter("full", EveryMember()) + Emitter("plain")));
  ASSERT_NE(object, nullptr);
  // Written gives the object's XML text as saved.
  const std::string written = Written(*object);
  const tvk::Emitter* full = object->GetComponents().Get<OC::ParticleEffect>()->GetEmitter("full");
  EXPECT_EQ(full->mBoundingBox.mMin, (mrl::Vector3f{-1, -2, -3}));
  EXPECT_EQ(full->mShape, 1u);
  EXPECT_FLOAT_EQ(full->mSpeedEnd, 10.0f);

  // Written again from what was read back: the same text.
  mrl::Object* copy = Make("Copy", written.substr(written.find("<Object")));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Written(*copy), written);
  const size_t emitterAt = written.find("<Emitter name=\"full\">");
  ASSERT_NE(emitterAt, std::string::npos);
  const std::string emitterText = written.substr(emitterAt, written.find("</Emitter>", emitterAt) - emitterAt);
  // A sample of members across the list, each of which must appear inside the "full" emitter's
  // text.
  for (const char* key : {"\"Priority\"", "\"Lighted\"", "\"Shape\"", "\"CylMaxRadius\"", "\"FinalColor_E\"",
                          "\"RotSpeed_E\"", "\"Speed_E\"", "\"Accel\"", "\"Running\"", "\"TextureName\"", "\"BB\""})
    EXPECT_NE(emitterText.find(key), std::string::npos) << key;

  // The file form: "ParticleEffect" with the two members and no emitter.
  auto* effect = object->GetComponents().Get<OC::ParticleEffect>();
  // The file goes into the fixture's folder.
  const std::string path = (mFolder / "effect.xml").string();
  effect->Serialise(mrl::FileInfo(path));
  std::stringstream file;
  file << std::ifstream(path).rdbuf();
  EXPECT_NE(file.str().find("<ParticleEffect>"), std::string::npos) << file.str();
  EXPECT_EQ(file.str().find("Emitter"), std::string::npos) << file.str();
  OC::ParticleEffect* other = MakeEffect("Other", "");
  // Reading the file sets the two effect members and adds no emitter.
  other->Deserialise(mrl::FileInfo(path));
  EXPECT_FALSE(other->mAlwaysUpdate);
  EXPECT_EQ(other->mPriority, 3);
  EXPECT_TRUE(other->GetEmitters().empty());
}

// The empty-named emitter and the one with no name attribute are both dropped, with two log lines.
// The other three still load.
TEST_F(ParticleEffectTest, DamagedEmitterXmlLoadsWhatItCanAndSaysWhatItSkipped) {
  LogCapture log;
  OC::ParticleEffect* effect = MakeEffect(
      "Damaged", Emitter("", "<Uint32 name=\"MaxParticles\">9</Uint32>") + "<Emitter/>" +
                     Emitter("texture", "<String name=\"TextureName\">TEX_Nowhere</String>"
                                        "<Uint32 name=\"MaxParticles\">4</Uint32>") +
                     Emitter("numbers", "<Uint32 name=\"MaxParticles\">lots</Uint32>"
                                        "<Float32 name=\"Speed_S\">2.5</Float32><Float32 name=\"Speed_E\">fast</Float32>") +
                     Emitter("halfbox", "<BoundingBox name=\"BB\"><Vector3 name=\"Max\"><Float32 name=\"X\">4</Float32>"
                                        "</Vector3></BoundingBox>"));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(EmitterNames(*effect), (std::vector<std::string>{"texture", "numbers", "halfbox"}));
  EXPECT_EQ(log.Matching("an emitter needs a name").size(), 2u);

  const tvk::Emitter* texture = effect->GetEmitter("texture");
  // An unknown texture leaves no texture but still reads the members after it.
  EXPECT_EQ(texture->GetTexture(), nullptr);
  EXPECT_EQ(texture->mMaxParticles, 4u);
  EXPECT_EQ(log.Matching("TEX_Nowhere").size(), 1u);

  const tvk::Emitter* numbers = effect->GetEmitter("numbers");
  // "lots" and "fast" leave the defaults of 0 and 1.5, while the readable Speed_S of 2.5 is kept.
  EXPECT_EQ(numbers->mMaxParticles, 0u);
  EXPECT_FLOAT_EQ(numbers->mSpeedStart, 2.5f);
  EXPECT_FLOAT_EQ(numbers->mSpeedEnd, 1.5f);
  EXPECT_EQ(log.Matching("skipped").size(), 5u);

  const BoundingBox& box = effect->GetEmitter("halfbox")->mBoundingBox;
  // Only X of Max was given; Y and Z keep 0.1 and Min stays at the origin.
  EXPECT_EQ(box.mMax, (mrl::Vector3f{4.0f, 0.1f, 0.1f})) << "the part read changes, the rest stays";
  EXPECT_EQ(box.mMin, (mrl::Vector3f{0.0f, 0.0f, 0.0f}));
}

// A pool size from a level (4000000000 once ended the game with bad_alloc
// while the level built) or a script is bounded, with a line that says so.
TEST_F(ParticleEffectTest, PoolSizesFromFilesAndScriptsAreBoundedWithALogLine) {
  // 4000000000 still fits a Uint32. Both sizes are cut to kMaxPoolSize, and because the emitter is
  // Running the pool grows to that size at load.
  LogCapture log;
  OC::ParticleEffect* effect = MakeEffect(
      "Huge", Emitter("e", "<Uint32 name=\"MaxParticles\">4000000000</Uint32>"
                           "<Uint32 name=\"InitialParticles\">4000000000</Uint32><Boolean name=\"Running\">true</Boolean>"));
  ASSERT_NE(effect, nullptr);
  const tvk::Emitter& read = *effect->GetEmitter("e");
  EXPECT_EQ(read.mMaxParticles, tvk::Emitter::kMaxPoolSize);
  EXPECT_EQ(read.GetPool().size(), tvk::Emitter::kMaxPoolSize);
  EXPECT_EQ(log.Matching("at most 65536 are kept").size(), 1u);

  log.Clear();
  Expose(effect->mObject);
  // initparticles is given as a float because 3000000000 is past the signed 32-bit range.
  // partialstart then births the bounded count.
  ASSERT_TRUE(RunScript("local e = _obj.getParticleEffect().addemitter(\"s\");"
                        "e.maxparticles = 2000000000; e.initparticles = 3000000000.0; e.partialstart();"));
  const tvk::Emitter& scripted = *effect->GetEmitter("s");
  EXPECT_EQ(scripted.mInitialParticles, tvk::Emitter::kMaxPoolSize);
  EXPECT_EQ(scripted.GetActiveCount(), tvk::Emitter::kMaxPoolSize);
  // The log line names the emitter and the maxparticles value asked for.
  EXPECT_EQ(log.Matching("\"s\" asks for 2000000000 particles").size(), 1u);
}

}  // namespace
}  // namespace tvk::test
