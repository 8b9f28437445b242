#pragma once
// Steered spheres on the physics fixture's level: the component update set
// runs in every frame, so Frame(seconds) steers and then moves the bodies.
// Two test constraints ("TestConstraintA", "TestConstraintB") whose
// violation comes from their XML ("Boolean" "Violated") count how often they
// are asked and, when they act, turn the goal into the velocity goal
// ("Float32" "Marker", 0, 0).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AI/Actuator.h"
#include "AI/Constraint.h"
#include "ObjectComponents/Steering.h"
#include "PhysicsFixture.h"
#include "vlm/util/XMLTools.h"

namespace tvk::test {

template <int Which>
class TestConstraint final : public Constraint {
 public:
  static constexpr const char* kName = Which == 0 ? "TestConstraintA" : "TestConstraintB";

  bool IsViolated(OC::Steering&) override {
    ++mAsked;
    return mViolated;
  }
  Goal& SuggestGoal(Goal& goal) override {
    goal.mFlags = GOAL_VELOCITY;
    goal.mVelocity = {mMarker, 0.0f, 0.0f};
    return goal;
  }
  void Serialise(vlm::xml::Node& parent) const override {
    vlm::xml::Element element = parent.AppendElement(kElement);
    element.SetAttribute("name", kName);
    vlm::XMLTools::SaveValue(vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, element}, "Violated", mViolated),
                             "Marker", mMarker);
  }
  void Deserialise(const vlm::xml::Element& element) override {
    vlm::XMLTools::LoadValue(vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, element}, "Violated", mViolated),
                             "Marker", mMarker);
  }
  const char* GetFactoryName() const override { return kName; }

  bool mViolated = false;
  float mMarker = 0.0f;
  int mAsked = 0;
};

inline const ConstraintRegistration<TestConstraint<0>> sTestConstraintA(TestConstraint<0>::kName);
inline const ConstraintRegistration<TestConstraint<1>> sTestConstraintB(TestConstraint<1>::kName);

// The members of an actuator element.
struct ActuatorXml {
  std::string name = "Default";
  float maxSpeed = 5.0f;
  float maxAccel = 20.0f;
  float posRadius = 0.5f;
  std::string more = {};

  std::string Text() const {
    std::ostringstream text;
    text << "<Actuator name=\"" << name << "\"><Float32 name=\"MaxSpeed\">" << maxSpeed
         << "</Float32><Float32 name=\"MaxAccel\">" << maxAccel << "</Float32><Float32 name=\"PosRadius\">"
         << posRadius << "</Float32>" << more << "</Actuator>";
    return text.str();
  }
};

class SteeringFixture : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    mGame->GetComponents().Add(mHandler.get());
    // The pause system would switch it on once a level has loaded.
    mHandler->mEnabled = true;
    // Vectors for the scripts: V(x, y, z).
    RunScript("function V(x, y, z) { local v = mrl.Vector3f(); v.X = x; v.Y = y; v.Z = z; return v; }");
    // Other tests of the program may point the slot elsewhere.
    OC::Steering::HookScriptSlots();
  }
  void TearDown() override {
    mrl::ObjectManager::Instance().DestroyAll();
    bind::Table::Root(VM()).DeleteSlot("V");
    mGame->GetComponents().Remove(mHandler.get());
    PhysicsFixture::TearDown();
  }

  // A sphere of radius 0.5 at (x, 0, z) with a Steering
  // of the given content and any further components.
  static mrl::Object* MakeSteered(const std::string& name, const std::string& steeringContent, float x = 0.0f,
                                  float z = 0.0f, const std::string& more = "") {
    PhysicsXml physics;
    physics.x = x;
    mrl::Object* object =
        Make(name, physics.Text() + "<Component type=\"Steering\">" + steeringContent + "</Component>" + more);
    if (object) PositionOf(object).z = z;
    return object;
  }
  static OC::Steering& SteeringOf(mrl::Object* object) { return *object->GetComponents().Get<OC::Steering>(); }
  static Actuator& ActuatorOf(mrl::Object* object) { return *SteeringOf(object).GetActuator(); }
};

}  // namespace tvk::test
