/*
 * Tests of the Physics component on PhysicsFixture: collision events reaching scripts and C++
 * listeners step by step, push-out and velocity, the pause bit and the enabled flag, handlers that
 * destroy objects during a step, the XML and file forms of a body, removal of a Transform, stale
 * script handles and doors. Most tests build spheres with PhysicsXml and register SCT_Coll, whose
 * handlers append one line per event to the script array calls. They then compare TakeCalls after
 * each Step. EventLog records the same events in C++ into a vector. Loops end each round with
 * DestroyAll so names can be reused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Core/PauseSystem.h"
#include "PhysicsFixture.h"
#include "Physics/CollisionHandler.h"
#include "mrl/FileInfo.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"

namespace tvk::test {
namespace {

// Each handler appends "self event other" to calls. nameof turns null into "null" and an object
// being destroyed into "gone", which is how a destroyed object's leave events appear in the
// expected text.
const char* const kCollisionScript = R"(
// An object on its way out no longer answers getname.
function nameof(obj) { return obj == null ? "null" : obj.isdestroying() ? "gone" : obj.getname(); }
function rec(obj, text, other) { ::calls.append(nameof(obj) + " " + text + " " + nameof(other)); }
function OnEnterCollision(obj, other) { rec(obj, "enter", other); }
function OnCollision(obj, other) { rec(obj, "stay", other); }
function OnLeaveCollision(obj, other) { rec(obj, "leave", other); }
)";

// Registers SCT_Coll for enter, stay and leave; run through WithExtension, so _ext is the object's
// own ScriptExtension.
const char* const kRegisterAll =
    "_ext.regentercoll(\"SCT_Coll\"); _ext.regcoll(\"SCT_Coll\"); _ext.regleavecoll(\"SCT_Coll\");";

class PhysicsComponentTest : public PhysicsFixture {
 protected:
  // The query lambdas capture this and reach the ball and post remade in each round through these
  // members.
  mrl::Object* mBall = nullptr;
  mrl::Object* mPost = nullptr;

  void SetUp() override {
    PhysicsFixture::SetUp();
    // Other tests of this program point the slots at stand-ins.
    OC::Physics::HookScriptSlots();
    // The script must be added before Load can find it by hash.
    AddScript("SCT_Coll", kCollisionScript);
    mScripts->Load(mrl::Hash("SCT_Coll"));
  }

  // A sphere whose script records its three collision events.
  mrl::Object* Recording(const std::string& name, const PhysicsXml& physics) {
    mrl::Object* object = MakeSphere(name, physics, "SCT_Coll");
    // EXPECT rather than ASSERT, as the helper returns a value; a null object skips registration.
    EXPECT_NE(object, nullptr);
    if (object) WithExtension(object, kRegisterAll);
    return object;
  }
};

// Records the events of one component in C++; its enter handler may
// destroy objects.
struct EventLog {
  std::vector<std::string>* lines = nullptr;
  mrl::Object* self = nullptr;
  std::function<void(mrl::Object* other)> onEnter;

  static std::string NameOf(mrl::Object* object) { return object ? object->GetName().GetText() : "null"; }
  void Record(const char* what, mrl::Object* other) { lines->push_back(NameOf(self) + " " + what + " " + NameOf(other)); }
  // The first enter moves the handler out and clears it before calling, so it runs at most once
  // even when the shot enters two bodies in one step; later enters are only recorded.
  void OnEnter(mrl::Object* other) {
    Record("enter", other);
    if (!onEnter) return;
    auto handler = std::move(onEnter);
    onEnter = nullptr;
    handler(other);
  }
  void OnStay(mrl::Object* other) { Record("stay", other); }
  void OnLeave(mrl::Object* other) { Record("leave", other); }

  // Binds this log to the three events of the object's Physics; Record writes through lines, so
  // Listen must come before any event, and the test destroys all objects before its logs leave
  // scope.
  void Listen(mrl::Object* object, std::vector<std::string>& into) {
    self = object;
    lines = &into;
    OC::Physics& physics = *object->GetComponents().Get<OC::Physics>();
    physics.OnEnterCollision.Add<EventLog, &EventLog::OnEnter>(this);
    physics.OnCollision.Add<EventLog, &EventLog::OnStay>(this);
    physics.OnLeaveCollision.Add<EventLog, &EventLog::OnLeave>(this);
  }
};

void DestroyDuringWalk(mrl::Object* victim) {
  mrl::ObjectManager::Instance().Destroy(victim);
  // Shut down and forgotten at once, but its memory lasts until the walk
  // is over.
  EXPECT_TRUE(mrl::ObjectManager::Instance().IsDestroying(victim));
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(victim->GetName()), nullptr);
}

// Joins with commas and empties the vector it was given.
std::string Joined(std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : ",") + line;
  lines.clear();
  return text;
}

// Spheres of radius 0.5 touch when centres are under 1 apart: at -3 and 0 nothing; at -0.6 an
// enter on both sides, mover first; then a stay each step while resolution is off and nothing
// moves them; a leave when the mover returns to -3; then silence.
TEST_F(PhysicsComponentTest, ScriptsHearEnterStayAndLeaveInTheStepsTheyHappen) {
  mrl::Object* mover = Recording("mover", {.x = -3.0f, .resolution = false});
  Recording("post", {.x = 0.0f, .mass = 0.0f, .resolution = false});
  Step();
  EXPECT_EQ(TakeCalls(), "");

  PositionOf(mover).x = -0.6f;
  Step();
  EXPECT_EQ(TakeCalls(), "mover enter post,post enter mover");
  Step();
  EXPECT_EQ(TakeCalls(), "mover stay post,post stay mover");
  Step();
  EXPECT_EQ(TakeCalls(), "mover stay post,post stay mover");

  PositionOf(mover).x = -3.0f;
  Step();
  EXPECT_EQ(TakeCalls(), "mover leave post,post leave mover");
  Step();
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(PhysicsComponentTest, AMovingSphereIsPushedOutOfAStaticOneAndVelocityCarriesIt) {
  mrl::Object* ball = Recording("ball", {.x = -2.0f, .extra = "<Vector3 name=\"Velocity\"><Float32 name=\"X\">10</Float32></Vector3>"});
  mrl::Object* wall = Recording("wall", {.x = 0.0f, .mass = 0.0f});
  Step(0.1);  // to -1.0: touching faces do not count
  EXPECT_EQ(TakeCalls(), "");
  EXPECT_FLOAT_EQ(PositionOf(ball).x, -1.0f);
  Step(0.05);  // to -0.5, pushed back out to -1.0 by the full depth
  // The wall has mass 0 and stays at 0, so all of the 0.5 overlap is taken from the ball.
  EXPECT_EQ(TakeCalls(), "ball enter wall,wall enter ball");
  EXPECT_NEAR(PositionOf(ball).x, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(PositionOf(wall).x, 0.0f);
}

TEST_F(PhysicsComponentTest, ShuttingDownOneOfTwoTouchingObjectsGivesOneLeaveEachSide) {
  mrl::Object* first = Recording("first", {.x = 0.0f, .resolution = false});
  mrl::Object* second = Recording("second", {.x = 0.5f, .resolution = false});
  Step();
  EXPECT_EQ(TakeCalls(), "first enter second,second enter first");

  // Destroyed outside any step, second sends the leave on both sides at once, shown as "gone".
  // Both of first's contact lists are cleared, so later steps bring no second leave.
  mrl::ObjectManager::Instance().Destroy(second);
  EXPECT_EQ(TakeCalls(), "gone leave first,first leave gone");
  EXPECT_TRUE(BodyOf(first).GetCurrentContacts().empty());
  EXPECT_TRUE(BodyOf(first).GetPreviousContacts().empty());
  for (int step = 0; step < 3; ++step) Step();
  EXPECT_EQ(TakeCalls(), "");
}

// Two static bodies overlapping by 0.5 enter in the first step and leave in the second though
// neither moved; after that no event comes.
TEST_F(PhysicsComponentTest, OverlappingStaticBodiesEnterOnceThenLeaveWhileStillOverlapping) {
  Recording("left", {.x = 0.0f, .mass = 0.0f});
  Recording("right", {.x = 0.5f, .mass = 0.0f});
  Step();
  EXPECT_EQ(TakeCalls(), "left enter right,right enter left");
  Step();
  EXPECT_EQ(TakeCalls(), "left leave right,right leave left");
  Step();
  EXPECT_EQ(TakeCalls(), "");
}

// The ball moves 1 unit a second from -1.5. With the PHYSICS pause bit set a frame moves nothing.
// Cleared, it reaches -0.5, 0.5 from the post, and enters. With enabled false set through the
// script binding no frame moves it or sends a stay. Turned back on, it reaches 0.5 and the pair
// stays.
TEST_F(PhysicsComponentTest, PauseBitOrEnabledFalseStopsMovementAndEvents) {
  const std::string moving = "<Vector3 name=\"Velocity\"><Float32 name=\"X\">1</Float32></Vector3>";
  mrl::Object* ball = Recording("ball", {.x = -1.5f, .resolution = false, .extra = moving});
  Recording("post", {.x = 0.0f, .mass = 0.0f, .resolution = false});
  PauseSystem pause;
  // A local pause system registered as a service for this test and removed at its end.
  mrl::Services::Add<PauseSystem>(&pause);

  pause.set(PauseSystem::PHYSICS);
  Frame(1.0);
  EXPECT_FLOAT_EQ(PositionOf(ball).x, -1.5f);
  EXPECT_EQ(TakeCalls(), "");
  pause.unset(PauseSystem::PHYSICS);
  Frame(1.0);
  EXPECT_FLOAT_EQ(PositionOf(ball).x, -0.5f);
  EXPECT_EQ(TakeCalls(), "ball enter post,post enter ball");

  RunScript("_physics.enabled = false;");
  EXPECT_FALSE(mPhysics->mEnabled);
  Frame(1.0);
  EXPECT_FLOAT_EQ(PositionOf(ball).x, -0.5f);
  EXPECT_EQ(TakeCalls(), "");
  RunScript("_physics.enabled = true;");
  Frame(1.0);
  EXPECT_FLOAT_EQ(PositionOf(ball).x, 0.5f);
  EXPECT_EQ(TakeCalls(), "ball stay post,post stay ball");
  mrl::Services::Remove<PauseSystem>();
}

// A projectile's handler destroys what it hit, itself, both, or a body it
// has not reached yet: the walk reads no freed memory (the sanitizers
// watch), fires no event twice, none about an object after its leave, and
// the destroyed objects are deleted once the step's events are over.
TEST_F(PhysicsComponentTest, HandlersDestroyingEitherObjectLeaveTheStepSound) {
  // Shot at 0 overlaps near at -0.6 and far at 0.6, each 0.6 apart against summed radii of 1,
  // while near and far, 1.2 apart, never touch. Each round the single enter handler destroys the
  // body entered, the shot, both, or whichever of near and far it did not enter.
  enum Victim { Other, Self, Both, Bystander };
  for (Victim victim : {Other, Self, Both, Bystander}) {
    SCOPED_TRACE(static_cast<int>(victim));
    mrl::Object* shot = MakeSphere("shot", {.x = 0.0f, .resolution = false});
    mrl::Object* near = MakeSphere("near", {.x = -0.6f, .mass = 0.0f, .resolution = false});
    mrl::Object* far = MakeSphere("far", {.x = 0.6f, .mass = 0.0f, .resolution = false});
    std::vector<std::string> lines;
    EventLog shotLog, nearLog, farLog;
    shotLog.Listen(shot, lines);
    nearLog.Listen(near, lines);
    farLog.Listen(far, lines);
    std::vector<std::string> destroyed;
    shotLog.onEnter = [&](mrl::Object* other) {
      mrl::Object* bystander = other == near ? far : near;
      std::vector<mrl::Object*> victims;
      if (victim == Other || victim == Both) victims.push_back(other);
      if (victim == Self || victim == Both) victims.push_back(shot);
      if (victim == Bystander) victims.push_back(bystander);
      for (mrl::Object* gone : victims) {
        destroyed.push_back(EventLog::NameOf(gone));
        DestroyDuringWalk(gone);
      }
    };
    Step();

    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    // Sorting brings equal lines together, so adjacent_find finds any event recorded twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << Joined(sorted);
    // After an object's leave, nothing more is heard about that pair.
    for (auto line = lines.begin(); line != lines.end(); ++line) {
      const size_t leave = line->find(" leave ");
      if (leave == std::string::npos) continue;
      // 7 is the length of " leave ", so other is the rest of the line.
      const std::string self = line->substr(0, leave), other = line->substr(leave + 7);
      for (auto later = line + 1; later != lines.end(); ++later)
        EXPECT_FALSE(later->starts_with(self + " ") && later->ends_with(" " + other)) << *later;
    }
    for (const std::string& name : destroyed) {
      EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash(name)), nullptr);
      // Its body had touched the shot or was the shot: both sides heard it go.
      const std::string partner = name == "shot" ? (destroyed.size() > 1 ? "" : "near") : "shot";
      if (!partner.empty() && mrl::ObjectManager::Instance().Get(mrl::Hash(partner))) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), partner + " leave " + name), lines.end()) << Joined(sorted);
      }
    }
    // Every destroyed body has left the manager's list once the step's events end: with Both, 3 -
    // 2 leaves one body.
    EXPECT_EQ(mPhysics->GetBodies().size(), 3u - destroyed.size());

    // What is left carries on with stays and leaves only.
    lines.clear();
    // A second step must bring no enter, and every body in any contact list must be one the
    // manager still lists.
    Step();
    for (const std::string& line : lines) EXPECT_EQ(line.find(" enter "), std::string::npos) << line;
    for (Body* body : mPhysics->GetBodies()) {
      for (Body* other : body->GetCurrentContacts()) {
        EXPECT_NE(std::find(mPhysics->GetBodies().begin(), mPhysics->GetBodies().end(), other),
                  mPhysics->GetBodies().end());
      }
    }
    // Clears the round's objects while its EventLogs are still in scope.
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

// One body of each shape, with every member away from its default; masks
// "ALL", none, and a pair. Written and read into a fresh object, every value
// comes back.
TEST_F(PhysicsComponentTest, EveryMemberAndShapeSurvivesAnXmlRoundTrip) {
  // collideText is what the CollideBits StringList must hold once written.
  struct Case {
    BodyShape shape;
    std::array<float, 6> data;
    CollisionBits collide;
    CollisionBits canCollide;
    const char* collideText;
  };
  const CollisionBits all = mPhysics->GetAllCollisionBits();
  // NONE and the unknown shape 7 collide with all bits, written as "ALL"; the sphere's mask of 0
  // is written as an empty list.
  const Case cases[] = {
      {BODY_SHAPE_NONE, {1, 0, 0, 0, 0, 0}, all, 0u, "ALL"},
      {BODY_SHAPE_SPHERE, {0.75f, 0, 0, 0, 0, 0}, 0u, all, ""},
      {BODY_SHAPE_BOX, {2.0f, 10.0f, 4.0f, 0, 0, 0}, 0x41u, 0x200u, "Boundary,Player"},
      {BODY_SHAPE_PLANE, {0.5f, 0.5f, 0.5f, 0.5f, 3.0f, 4.0f}, 0x2u, 0x300u, "Door"},
      {7u, {1, 0, 0, 0, 0, 0}, all, all, "ALL"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    const std::string name = "written" + std::to_string(index++);
    // A Physics with no Transform, whose body is then set member by member to the values compared
    // below.
    mrl::Object* original = Make(name, "<Component type=\"Physics\"/>");
    Body& body = BodyOf(original);
    body.mCollision = false;
    body.mResolution = false;
    body.mRestitution = 0.25f;
    body.mDragCoefficient = 1.5f;
    body.mVelocity = {1.0f, -2.0f, 3.0f};
    body.mAcceleration = {-0.5f, 9.5f, 0.125f};
    body.mMass = 2.5f;
    body.mShape = c.shape;
    body.mShapeData = c.data;
    body.mCollideBits = c.collide;
    body.mCanCollideBits = c.canCollide;
    const std::string written = Written(*original);
    // The "<" after the text means the list must end there: an empty mask must give an empty
    // element, and "ALL" must be the whole text.
    EXPECT_NE(written.find(std::string("<StringList name=\"CollideBits\">") + c.collideText + "<"), std::string::npos)
        << written;

    // The copy is read but not initialised, so these values come from reading alone.
    mrl::Object* copy = ReadObject(name + "copy", written);
    ASSERT_NE(copy, nullptr);
    const Body& read = BodyOf(copy);
    EXPECT_FALSE(read.mCollision);
    EXPECT_FALSE(read.mResolution);
    EXPECT_EQ(read.mRestitution, 0.25f);
    EXPECT_EQ(read.mDragCoefficient, 1.5f);
    EXPECT_EQ(read.mVelocity, body.mVelocity);
    EXPECT_EQ(read.mAcceleration, body.mAcceleration);
    EXPECT_EQ(read.mMass, 2.5f);
    EXPECT_EQ(read.mShape, c.shape);
    // Only the floats a shape uses are compared: 1 for the sphere, 3 for the box, 6 for the plane,
    // none for NONE or shape 7.
    if (c.shape >= BODY_SHAPE_SPHERE && c.shape <= BODY_SHAPE_PLANE) {
      const size_t used = c.shape == BODY_SHAPE_SPHERE ? 1 : c.shape == BODY_SHAPE_BOX ? 3 : 6;
      for (size_t i = 0; i < used; ++i) EXPECT_EQ(read.mShapeData[i], c.data[i]) << i;
    }
    EXPECT_EQ(read.mCollideBits, c.collide);
    EXPECT_EQ(read.mCanCollideBits, c.canCollide);
  }
}

TEST_F(PhysicsComponentTest, AnEmptyMaskListReadsAsNoCategoryAndUnknownNamesAsNothing) {
  // An empty CollideBits list gives 0. In "Wall,Nonsense,,Door," the unknown name and the empty
  // entries add nothing, so the result equals the bits of "Wall,Door"; the element named Other is
  // not read as a mask.
  mrl::Object* object = ReadObject("masks", R"(<Object><Component type="Physics">
      <StringList name="CollideBits"></StringList>
      <StringList name="CanCollideBits">Wall,Nonsense,,Door,</StringList>
      <StringList name="Other">Wall</StringList>
    </Component></Object>)");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(BodyOf(object).mCollideBits, 0u);
  EXPECT_EQ(BodyOf(object).mCanCollideBits, mPhysics->GetCollisionBitValueList("Wall,Door"));
}

TEST_F(PhysicsComponentTest, DamagedPhysicsXmlLoadsWhatItCanAndNamesTheObject) {
  LogCapture log;
  // Reading goes on past bad members. "heavy" leaves Mass 0 and logs a line naming Crate7. Shape 9
  // is kept and logged. Its SphereRadius is not read, so the first shape float stays 1, and the
  // later Velocity X of 2 is still read.
  mrl::Object* object = ReadObject("Crate7", R"(<Object><Component type="Physics">
      <Boolean name="Resolution">false</Boolean>
      <Float32 name="Mass">heavy</Float32>
      <CollisionType name="Type">9</CollisionType>
      <Float32 name="SphereRadius">4</Float32>
      <Vector3 name="Velocity"><Float32 name="X">2</Float32></Vector3>
    </Component></Object>)");
  ASSERT_NE(object, nullptr);
  const Body& body = BodyOf(object);
  EXPECT_FALSE(body.mResolution);
  EXPECT_EQ(body.mMass, 0.0f);
  EXPECT_EQ(body.mShape, 9u);
  EXPECT_EQ(body.mShapeData[0], 1.0f);  // no shape reads a radius
  EXPECT_EQ(body.mVelocity.x, 2.0f);
  const auto mass = log.Matching("\"Mass\"");
  ASSERT_EQ(mass.size(), 1u);
  EXPECT_NE(mass[0].text.find("Crate7"), std::string::npos) << mass[0].text;
  const auto shape = log.Matching("unknown collision shape 9");
  ASSERT_EQ(shape.size(), 1u);
  EXPECT_NE(shape[0].text.find("Crate7"), std::string::npos) << shape[0].text;

  // Initialised, the unknown shape gives no footprint and no crash.
  mrl::ObjectManager::Instance().InitialiseObject(object);
  Step();
  EXPECT_EQ(body.mBoundingRadius, 0.0f);
}

TEST_F(PhysicsComponentTest, TheComponentFileHoldsTheMembersAndAFileWithoutThemChangesNothing) {
  mrl::Object* object = MakeSphere("filed", {.radius = 0.75f, .mass = 3.0f});
  // A file written by Serialise fills a bare Physics with mass 3, a sphere shape and radius 0.75.
  // A file rooted at Other changes nothing, though it holds a Mass of 9.
  const mrl::FileInfo file("physics.xml");
  PhysicsOf(object).Serialise(file);
  mrl::Object* copy = Make("copy", "<Component type=\"Physics\"/>");
  PhysicsOf(copy).Deserialise(file);
  EXPECT_EQ(BodyOf(copy).mMass, 3.0f);
  EXPECT_EQ(BodyOf(copy).mShape, BODY_SHAPE_SPHERE);
  EXPECT_EQ(BodyOf(copy).mShapeData[0], 0.75f);

  mScratch->Write("other.xml", "<Other><Float32 name=\"Mass\">9</Float32></Other>");
  PhysicsOf(copy).Deserialise(mrl::FileInfo("other.xml"));
  EXPECT_EQ(BodyOf(copy).mMass, 3.0f);
}

// A script removes the Transform and keeps the Physics: the body stops
// moving and colliding at once (its contacts end), nothing writes into the
// freed Transform, and a new Transform brings it back.
TEST_F(PhysicsComponentTest, ATransformRemovedByScriptLeavesTheBodyInert) {
  const std::string moving = "<Vector3 name=\"Velocity\"><Float32 name=\"X\">1</Float32></Vector3>";
  // At -0.5 the ball overlaps the post at 0, 0.5 apart against summed radii of 1, and moves 1 unit
  // a second.
  mrl::Object* ball = Recording("ball", {.x = -0.5f, .resolution = false, .extra = moving});
  mrl::Object* post = Recording("post", {.x = 0.0f, .mass = 0.0f, .resolution = false});
  Step();
  EXPECT_EQ(TakeCalls(), "ball enter post,post enter ball");

  Expose(ball);
  EXPECT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  // Removing _obj leaves scripts no handle to the ball.
  bind::Table::Root(VM()).DeleteSlot("_obj");
  // After this step the body has no position, the pair has left, and the neighbour query around
  // the post no longer lists the ball.
  Step(0.1);
  EXPECT_EQ(BodyOf(ball).mPosition, nullptr);
  EXPECT_EQ(TakeCalls(), "ball leave post,post leave ball");
  std::vector<Body*> nearby;
  EXPECT_TRUE(mPhysics->GetCollisionHandler()->GetNearbyBodies(&BodyOf(post), nearby, 2));
  EXPECT_EQ(std::find(nearby.begin(), nearby.end(), &BodyOf(ball)), nearby.end());
  Step(0.1);
  EXPECT_EQ(TakeCalls(), "");

  // A new Transform at -0.5 is picked up by the next step: the body points at its position and the
  // pair enters again. Step(0.0) keeps the velocity from moving the ball first.
  ball->GetComponents().Add<OC::Transform>()->mPosition.x = -0.5f;
  Step(0.0);
  EXPECT_EQ(BodyOf(ball).mPosition, &PositionOf(ball));
  EXPECT_EQ(TakeCalls(), "ball enter post,post enter ball");
}

TEST_F(PhysicsComponentTest, ScriptsReachTheBodyThroughTheComponent) {
  mrl::Object* object = MakeSphere("scripted", {.mass = 4.0f});
  Expose(object);
  EXPECT_TRUE(RunScript("calls.append(_obj.getPhysics().getbody() != null);"));
  EXPECT_EQ(TakeCalls(), "true");
  bind::Table::Root(VM()).DeleteSlot("_obj");
}

// Scripts may keep what "getbody" and "collisionhandler" gave them: after
// the native object is deleted every use is a script error, never a read of
// freed memory.
TEST_F(PhysicsComponentTest, ScriptHandlesOfABodyAndTheCollisionHandlerGoStaleWithThem) {
  mrl::Object* object = MakeSphere("kept", {});
  Expose(object);
  // b, v and a come from the body and h from the manager. Removing the Physics and shutting the
  // manager down deletes what each one refers to.
  ASSERT_TRUE(RunScript("::b <- _obj.getPhysics().getbody(); ::v <- b.velocity; ::a <- b.accel;"
                        "::h <- _physics.collisionhandler;"));
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Physics\");"));
  mPhysics->Shutdown();  // deletes the collision handler
  LogCapture log;
  const char* const uses[] = {"b.velocity.X;", "b.addimpulse(1, 0, 0);", "v.X;", "a.Y = 1;",
                              "h.islinecollide(mrl.Vector3f(), mrl.Vector3f(), mrl.Vector3f(), mrl.Vector3f(), -1, null);"};
  // Each of the five uses fails as a script error and logs one "was destroyed" line, so the count
  // equals the number of uses.
  for (const char* use : uses) EXPECT_FALSE(RunScript(use)) << use;
  EXPECT_EQ(log.Matching("was destroyed").size(), std::size(uses));
  for (const char* slot : {"b", "v", "a", "h", "_obj"}) bind::Table::Root(VM()).DeleteSlot(slot);
}

// A Transform removed between two steps leaves nothing pointing at it: every
// query of that frame passes over the body, whether physics runs or not.
TEST_F(PhysicsComponentTest, QueriesInTheFrameATransformIsRemovedPassOverItsBody) {
  // Each round makes a ball at -2 and a post at 0, files them with one step, removes the ball's
  // Transform and runs one query. The line from -3 to -1 crosses the ball's span of -2.5 to -1.5,
  // so no hit means the body was passed over. The neighbour query must not list the ball, and the
  // rebuild and the script refresh run in the same state.
  const std::vector<std::pair<const char*, std::function<void()>>> queries = {
      {"line test",
       [this] {
         mrl::Vector3f hit, normal;
         EXPECT_FALSE(mPhysics->GetCollisionHandler()->IsLineCollide({-3, 0, 0}, {-1, 0, 0}, hit, normal,
                                                                     ALL_COLLISION_BITS, nullptr));
       }},
      {"neighbours",
       [this] {
         std::vector<Body*> nearby;
         mPhysics->GetCollisionHandler()->GetNearbyBodies(&BodyOf(mPost), nearby, 4);
         EXPECT_EQ(std::find(nearby.begin(), nearby.end(), &BodyOf(mBall)), nearby.end());
       }},
      {"level rebuild", [this] { mLevels->OnLevelLoad.Fire("test"); }},
      {"refresh", [] { EXPECT_TRUE(RunScript("_physics.refresh();")); }},
  };
  for (const auto& [name, query] : queries) {
    SCOPED_TRACE(name);
    mBall = MakeSphere("ball", {.x = -2.0f});
    mPost = MakeSphere("post", {.x = 0.0f, .mass = 0.0f});
    Step();
    ASSERT_TRUE(mBall->GetComponents().Remove<OC::Transform>());
    EXPECT_EQ(BodyOf(mBall).mPosition, nullptr);
    query();
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

// A Physics shut down inside an event walk is deleted only when the walk
// ends; a level rebuild in between must not file its body again, or the
// grid would keep a body that is about to be freed.
TEST_F(PhysicsComponentTest, AShutDownBodyIsNotFiledAgainBeforeItIsDeleted) {
  mrl::Object* keeper = MakeSphere("keeper", {.x = 0.0f});
  mrl::Object* leaving = MakeSphere("leaving", {.x = 0.5f});
  Step();
  {
    // While this scope lives, the removed Physics is shut down but not yet deleted; the rebuild
    // runs in this window, and the neighbour query then checks how many bodies the grid holds near
    // keeper.
    const mrl::ObjectManager::EventWalkScope walk;
    EXPECT_TRUE(leaving->GetComponents().Remove<OC::Physics>());
    mLevels->OnLevelLoad.Fire("test");  // a rebuild files every listed body
    std::vector<Body*> nearby;
    mPhysics->GetCollisionHandler()->GetNearbyBodies(&BodyOf(keeper), nearby, 1);
    EXPECT_EQ(nearby.size(), 1u);
  }
  // After the scope only keeper's body is listed. At 0.25 keeper would overlap a body at 0.5, 0.25
  // apart against 1, so empty contacts after two steps show no stale body stayed in the grid.
  EXPECT_EQ(mPhysics->GetBodies().size(), 1u);
  PositionOf(keeper).x = 0.25f;
  Step();
  Step();
  EXPECT_TRUE(BodyOf(keeper).GetCurrentContacts().empty());
}

// A closed door's body blocks a sphere rolling at it; an open door's body
// does not collide, so the sphere rolls through.
TEST_F(PhysicsComponentTest, AClosedDoorBlocksAMovingSphereAndAnOpenOneLetsItPass) {
  // A ball of radius 0.3 at -2 moves 2 units a second for 40 steps of 0.05, 2 seconds. Through an
  // open door it travels 4 units to 2.0. A closed box 1 wide centred at the origin has its face at
  // -0.5, so the ball stops at -0.5 - 0.3 = -0.8.
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open);
    const std::string rolling = "<Vector3 name=\"Velocity\"><Float32 name=\"X\">2</Float32></Vector3>";
    mrl::Object* ball = MakeSphere("ball", {.x = -2.0f, .radius = 0.3f, .extra = rolling});
    Make("door", std::string(R"(<Component type="Transform"/><Component type="Physics">
        <CollisionType name="Type">2</CollisionType>
        <Vector3 name="BoxDimensions"><Float32 name="X">1</Float32><Float32 name="Y">2</Float32><Float32 name="Z">1</Float32></Vector3>
      </Component><Component type="Type_Door"><Boolean name="Open">)") +
                     (open ? "true" : "false") + "</Boolean></Component>");
    for (int step = 0; step < 40; ++step) Step(0.05);
    EXPECT_NEAR(PositionOf(ball).x, open ? 2.0f : -0.8f, 1e-3f);
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

// Tests and the end of the game make and destroy components with no
// physics manager about: one line says so, nothing breaks.
TEST(PhysicsWithoutManagerTest, ComponentsComeAndGoWithOneLogLine) {
  // A plain TEST, so no fixture registers a physics manager. Both objects still initialise with a
  // body colliding with all bits, and over two objects and their destruction only one log line
  // matches.
  ASSERT_EQ(mrl::Services::Get<PhysicsManager>(), nullptr);
  LogCapture log;
  for (const char* name : {"lonely1", "lonely2"}) {
    mrl::Object* object = ReadObject(name, R"(<Object><Component type="Transform"/><Component type="Physics">
        <CollisionType name="Type">1</CollisionType></Component></Object>)");
    ASSERT_NE(object, nullptr);
    mrl::ObjectManager::Instance().InitialiseObject(object);
    EXPECT_EQ(object->GetComponents().Get<OC::Physics>()->mBody->mCollideBits, ALL_COLLISION_BITS);
  }
  mrl::ObjectManager::Instance().DestroyAll();
  EXPECT_EQ(log.Matching("without the physics manager").size(), 1u);
}

}  // namespace
}  // namespace tvk::test
