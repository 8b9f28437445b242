#pragma once
#include <Bind/Life.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "AI/Goal.h"
#include "AI/SteeringOutput.h"
#include "AI/TaskFactoryRegistry.h"
#include "mrl/Hash.h"
#include "mrl/LogOnce.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Node.h"

namespace mrl {
class FileInfo;
}

namespace tvk {

namespace OC {
class Physics;
class Steering;
class Transform;
}  // namespace OC

// Turns a steering goal into an acceleration and an orientation each frame
// and applies them to its object's physics body and Transform. The concrete
// actuators ("Default", "Human", "Player") are made by name through the
// actuator registry (TaskFactoryRegistry<Actuator>) and owned by one
// Steering component.
//
// All steering works on the ground plane: distances and directions to
// targets ignore height. MaxSpeed and MaxAccel are scaled by SpeedScale and
// AccelScale wherever they drive or limit motion; the scale table holds the
// named multipliers scripts switch between.
//
// Scripts reach an actuator through its Steering component; their instances
// go stale when the actuator is destroyed (bind::Tracked).
//
// XML: the element "Actuator" (attribute "name") holds the seven parameters
// as "Float32" members and one "Scale" element per table entry; the file
// form is a document whose root is that element.
class Actuator : public bind::Tracked {
 public:
  using RegistryBase = Actuator;
  using ScaleTable = std::vector<std::pair<std::string, float>>;
  static constexpr const char* kElement = "Actuator";
  static constexpr const char* kScaleElement = "Scale";
  static constexpr const char* kDefaultSpeedScale = "DefaultSpeed";
  static constexpr const char* kDefaultAccelScale = "DefaultAccel";

  Actuator();
  virtual ~Actuator() = default;
  Actuator(const Actuator&) = delete;
  Actuator& operator=(const Actuator&) = delete;

  // This frame's output for the goal; the output is reset first.
  virtual SteeringOutput& Actuate(OC::Steering& steering, const Goal& goal) = 0;
  // Appends the element "Actuator" with the actuator's name and members.
  virtual void Serialise(vlm::xml::Node& parent) const;
  virtual void Serialise(const mrl::FileInfo& file) const;
  // Members missing from the element keep their values.
  virtual void Deserialise(const vlm::xml::Element& element);
  virtual void Deserialise(const mrl::FileInfo& file);
  // The name the actuator is registered under.
  virtual const char* GetFactoryName() const = 0;

  // Steering primitives: they add to the output.
  void Seek(const mrl::Vector3f& target, const mrl::Vector3f& position);
  void Arrive(const mrl::Vector3f& target, const mrl::Vector3f& position, const mrl::Vector3f& velocity);
  // Accelerates to reach the wanted velocity in a tenth of a second (all
  // three components).
  void MatchVelocity(const mrl::Vector3f& wanted, const mrl::Vector3f& velocity);
  // Turns the output orientation towards the direction (ground plane) at
  // the turn rate over dt seconds; nothing when already facing it.
  void Align(const OC::Transform& transform, const mrl::Vector3f& direction, float dt);
  // Applies the output to the body (when there is an acceleration) and the
  // Transform (when there is an orientation); an output with a value that is
  // not finite is dropped, logged once per actuator.
  void ApplyOutput(OC::Physics& physics, OC::Transform& transform, float dt);

  // Tests.
  bool AtPos(const mrl::Vector3f& a, const mrl::Vector3f& b) const;
  bool AtOrientation(const mrl::Vector3f& direction, const OC::Transform& transform) const;
  // True, and the body takes v exactly, when the squared speeds lie within
  // 0.01 of each other.
  bool AtVel(const mrl::Vector3f& v, OC::Physics& physics) const;

  // The scale table. A name not in the table changes nothing, gives 0 and is
  // logged.
  float GetScale(const std::string& name) const;
  void SetSpeedScaleByName(const std::string& name);
  void SetAccelScaleByName(const std::string& name);
  // The value is clamped to [0, 1].
  void ModifyScale(const std::string& name, float value);
  // The value is clamped to [0, 1].
  void SetSpeedScale(float value);
  float GetMaxSpeed() const { return mMaxSpeed; }
  const ScaleTable& GetScales() const { return mScales; }
  SteeringOutput& GetOutput() { return mOutput; }
  const SteeringOutput& GetOutput() const { return mOutput; }

  // The signed angle (in [-pi, pi]) from the direction to the forward
  // vector, both on the ground plane.
  static float AngleTo(const mrl::Vector3f& forward, const mrl::Vector3f& direction);

  float mMaxSpeed = 0.0f;
  float mMaxAccel = 0.0f;
  float mMaxRotSpeed = 0.0f;
  float mPosRadius = 0.0f;
  float mRotRadius = 0.0f;
  float mArriveSlowRadius = 0.0f;
  float mAlignSlowRadius = 0.0f;
  float mSpeedScale = 1.0f;
  float mAccelScale = 1.0f;
  float mRotScale = 1.0f;
  // Drawn once, 0 to 7: of two agents that avoid each other, the one with
  // the lower phase gives way.
  float mRandomPhase = 0.0f;

 protected:
  // What Actuate reads at the start of a call: the Transform (null when the
  // component has none) and the body's velocity.
  struct SteeringInputs {
    const OC::Transform* transform = nullptr;
    mrl::Vector3f velocity;
    // The frame's elapsed seconds.
    float dt = 0.0f;
  };
  static SteeringInputs ReadInputs(const OC::Steering& steering);

  // The element's content after the name, in file order.
  virtual void WriteMembers(vlm::xml::Element& element) const;
  virtual void ReadMembers(const vlm::xml::Element& element);

  SteeringOutput mOutput;
  ScaleTable mScales;

 private:
  static const std::array<std::pair<const char*, float Actuator::*>, 7> kParameters;
  mrl::LogOnce mWarnings;

  void ReportNonFiniteOutput(const OC::Physics& physics);
  float* FindScale(const std::string& name);
  const float* FindScale(const std::string& name) const;
  void SetScale(const std::string& name, float value);
};

// A static object in the source file of each actuator class: registers T
// under its factory name in the actuator registry.
template <class T>
struct ActuatorRegistration {
  explicit ActuatorRegistration(const char* name) {
    TaskFactoryRegistry<Actuator>::Instance().Register(mrl::Hash(name), [] { return static_cast<Actuator*>(new T()); });
  }
};

}  // namespace tvk
