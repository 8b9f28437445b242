/*
 * Holds the steering machinery the actuators share. Seek, Arrive, MatchVelocity and Align add into
 * mOutput. ApplyOutput then caps the acceleration and resulting speed and writes them to the body
 * and Transform. The tests compare positions, headings and velocities against the radii.
 * Parameters travel to and from XML through the kParameters member-pointer table, plus one element
 * per scale entry. Reading a file sets SpeedScale and AccelScale again from the two default
 * entries.
 */
#include "AI/Actuator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "AI/ElementFile.h"
#include "Math/GameMath.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "mrl/FileInfo.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "vlm/Xml/TextConversion.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Arrive reaches the desired velocity over this many seconds.
constexpr float kArriveSeconds = 0.1f;
// Squared speeds this close count as the same speed.
constexpr float kSpeedMatchTolerance = 0.01f;

// Height is dropped, so a target above or below still gives a purely horizontal offset.
mrl::Vector3f GroundOffset(const mrl::Vector3f& from, const mrl::Vector3f& to) { return {to.x - from.x, 0.0f, to.z - from.z}; }

// The change of velocity per second that reaches the wanted velocity in
// kArriveSeconds.
mrl::Vector3f VelocityChange(const mrl::Vector3f& wanted, const mrl::Vector3f& current) {
  const mrl::Vector3f change = wanted - current;
  // Example: wanted (2,0,0) and current (1,0,0) differ by 1, which over 0.1 s gives (10,0,0) per
  // second.
  return {change.x / kArriveSeconds, change.y / kArriveSeconds, change.z / kArriveSeconds};
}

float Clamped01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The share of full speed (or turn rate) left at this distance (or angle)
// from the goal: the distance over the slow radius inside it, all of it
// beyond. A slow radius of 0 or less (the default) has no slowing band:
// nothing is left once the goal is reached exactly, where the ratio would
// be 0 over 0.
float SlowedShare(float remaining, float slowRadius) {
  // Example with slow radius 4: distance 6 gives 1 and distance 2 gives 0.5. The negated test
  // below also sends a NaN radius to 0.
  if (remaining > slowRadius) return 1.0f;
  if (!(slowRadius > 0.0f)) return 0.0f;
  return remaining / slowRadius;
}

// The vector cut to the length when it is longer.
mrl::Vector3f LimitedTo(const mrl::Vector3f& v, float limit) {
  // Squared lengths are compared, so no square root is taken when nothing is cut.
  if (v.LengthSquared() > limit * limit) return v.GetNormalised() * limit;
  return v;
}

}  // namespace

// The phase is drawn once here and never redrawn. The table starts with the two default entries at
// 1.
Actuator::Actuator()
    : mRandomPhase(OC::Steering::RandomFloat(0.0f, 7.0f)),
      mScales{{kDefaultSpeedScale, 1.0f}, {kDefaultAccelScale, 1.0f}} {}

// ---- XML ----

// The "Float32" parameters in file order.
const std::array<std::pair<const char*, float Actuator::*>, 7> Actuator::kParameters{{
    {"MaxSpeed", &Actuator::mMaxSpeed},
    {"MaxAccel", &Actuator::mMaxAccel},
    {"MaxRotSpeed", &Actuator::mMaxRotSpeed},
    {"PosRadius", &Actuator::mPosRadius},
    {"RotRadius", &Actuator::mRotRadius},
    {"ArriveSlowRadius", &Actuator::mArriveSlowRadius},
    {"AlignSlowRadius", &Actuator::mAlignSlowRadius},
}};

void Actuator::Serialise(vlm::xml::Node& parent) const {
  vlm::xml::Element element = parent.AppendElement(kElement);
  element.SetAttribute(vlm::XMLTools::sNameAttribute, GetFactoryName());
  WriteMembers(element);
}

void Actuator::Deserialise(const vlm::xml::Element& element) { ReadMembers(element); }

void Actuator::Serialise(const mrl::FileInfo& file) const {
  // The document is built by running the element form on its root node.
  ElementFile::Save(file.GetPath(), [this](vlm::xml::Node& document) { Serialise(document); });
}

void Actuator::Deserialise(const mrl::FileInfo& file) {
  ElementFile::Load(file.GetPath(), kElement, [this](const vlm::xml::Element& element) { Deserialise(element); });
}

void Actuator::WriteMembers(vlm::xml::Element& element) const {
  const vlm::XMLTools::MemberWriter writer{this, element};
  // Each parameter is written through its member pointer, so the order of kParameters is the order
  // in the file.
  for (const auto& [name, member] : kParameters) vlm::XMLTools::SaveValue(writer, name, this->*member);
  // Scale entries follow the parameters, one element each, in table order.
  for (const auto& [name, value] : mScales) {
    vlm::xml::Element scale = element.AppendElement(kScaleElement);
    scale.SetAttribute(vlm::XMLTools::sNameAttribute, name);
    scale.SetText(vlm::xml::FormatText(value));
  }
}

// Scale values read from a file are not clamped; a value that does not read
// as a number is logged and skipped, leaving the entry as it was.
void Actuator::ReadMembers(const vlm::xml::Element& element) {
  const vlm::XMLTools::MemberReader reader{this, element};
  for (const auto& [name, member] : kParameters) vlm::XMLTools::LoadValue(reader, name, this->*member);
  for (vlm::xml::Element scale = element.FirstChildElement(kScaleElement); scale;
       scale = scale.NextSiblingElement(kScaleElement)) {
    float value = 0.0f;
    if (!vlm::xml::ParseText(scale.GetText(), value)) {
      vlm::XMLTools::ReportSkipped(scale, "its text is not a number");
      continue;
    }
    // SetScale overwrites an entry of the same name or appends one, so a name repeated in the file
    // ends with its last value.
    SetScale(scale.GetAttribute(vlm::XMLTools::sNameAttribute), value);
  }
  // The active scales are refreshed from the default entries after the table is read. A scale
  // chosen earlier by name is replaced.
  if (const float* speed = FindScale(kDefaultSpeedScale)) mSpeedScale = *speed;
  if (const float* accel = FindScale(kDefaultAccelScale)) mAccelScale = *accel;
}

// ---- Primitives ----

void Actuator::Seek(const mrl::Vector3f& target, const mrl::Vector3f& position) {
  const mrl::Vector3f direction = GroundOffset(position, target).GetNormalised();
  mOutput.mAcceleration += direction * (mAccelScale * mMaxAccel);
}

void Actuator::Arrive(const mrl::Vector3f& target, const mrl::Vector3f& position, const mrl::Vector3f& velocity) {
  const mrl::Vector3f offset = GroundOffset(position, target);
  const float distance = offset.Length();
  // Inside the position radius nothing is added, so this call alone does not brake the body.
  if (mPosRadius > distance) return;
  // Example: MaxSpeed 5, SpeedScale 1, slow radius 4 and distance 2 give a desired speed of 2.5
  // toward the target.
  const float speed = mSpeedScale * mMaxSpeed * SlowedShare(distance, mArriveSlowRadius);
  const mrl::Vector3f desired = offset.GetNormalised() * speed;
  mOutput.mAcceleration += VelocityChange(desired, velocity);
}

float Actuator::AngleTo(const mrl::Vector3f& forward, const mrl::Vector3f& direction) {
  const mrl::Vector3f f = forward.GetNormalised();
  const mrl::Vector3f d = direction.GetNormalised();
  // Headings are measured in the x-z plane. Example: a forward of 170 degrees and a direction of
  // -170 degrees give 340, wrapped below to -20.
  float angle = std::atan2(f.z, f.x) - std::atan2(d.z, d.x);
  if (angle > kPi)
    angle -= kTwoPi;
  else if (angle < -kPi)
    angle += kTwoPi;
  return angle;
}

void Actuator::Align(const OC::Transform& transform, const mrl::Vector3f& direction, float dt) {
  // A zero direction has no heading, so the orientation output stays unset.
  if (direction.LengthSquared() == 0.0f) return;
  const float angle = AngleTo(transform.GetForwardVector(), direction);
  const float size = std::fabs(angle);
  // Within the rotation radius the orientation output stays unset, and ApplyOutput leaves the
  // Transform alone.
  if (mRotRadius > size) return;
  // The turn starts from the current orientation, so each call turns by one step from where the
  // object faces now.
  mOutput.mOrientation = transform.mOrientation;
  mOutput.mHasOrientation = true;
  // The turn rate uses mRotScale, not a table entry, and shrinks inside the align slow radius as
  // Arrive's speed does.
  const float rate = mRotScale * mMaxRotSpeed * SlowedShare(size, mAlignSlowRadius);
  gamemath::IntegrateOrientation(mOutput.mOrientation, {0.0f, angle, 0.0f}, rate * dt);
}

// Nothing that is not finite reaches the body or the Transform: a body
// velocity or an orientation gone NaN would spread through the physics and
// every later frame. Such an output is dropped whole, logged once.
void Actuator::ApplyOutput(OC::Physics& physics, OC::Transform& transform, float dt) {
  Body* body = physics.GetBody();
  // Without a body, or with zero acceleration, the body is not written and velocity stays
  // default-constructed for the finite check.
  const bool accelerates = body && mOutput.mAcceleration.LengthSquared() != 0.0f;
  mrl::Vector3f velocity;
  if (accelerates) {
    velocity = mOutput.mVelocity;
    // Only the x and z of the body's velocity are added to the output velocity.
    velocity.x += body->mVelocity.x;
    velocity.z += body->mVelocity.z;
    // The capped acceleration is written back, so the output holds what was applied. Example:
    // MaxAccel 10 and AccelScale 0.5 cut an acceleration of length 8 to 5.
    const mrl::Vector3f acceleration = LimitedTo(mOutput.mAcceleration, mAccelScale * mMaxAccel);
    mOutput.mAcceleration = acceleration;
    velocity = LimitedTo(velocity + acceleration * dt, mSpeedScale * mMaxSpeed);
  }
  // The check runs before anything is written, so a dropped output leaves both the body and the
  // Transform unchanged.
  if (!gamemath::IsFinite(mOutput.mAcceleration) || !gamemath::IsFinite(velocity) ||
      (mOutput.mHasOrientation && !gamemath::IsFinite(mOutput.mOrientation))) {
    ReportNonFiniteOutput(physics);
    mOutput.Reset();
    return;
  }
  if (accelerates) body->mVelocity = velocity;
  if (mOutput.mHasOrientation) transform.mOrientation = mOutput.mOrientation;
}

void Actuator::ReportNonFiniteOutput(const OC::Physics& physics) {
  // mWarnings passes this message once for this actuator and key.
  if (!mWarnings.First(this, "non-finite motion")) return;
  MRL_LOG(mrl::LOG_ERROR) << "Steering of object \"" << physics.GetObject()->GetName().GetText()
                          << "\" computed a motion that is not a finite number; it is dropped (said once).";
}

void Actuator::MatchVelocity(const mrl::Vector3f& wanted, const mrl::Vector3f& velocity) {
  mOutput.mAcceleration += VelocityChange(wanted, velocity);
}

Actuator::SteeringInputs Actuator::ReadInputs(const OC::Steering& steering) {
  SteeringInputs in;
  in.transform = steering.GetTransform();
  const OC::Physics* physics = steering.GetPhysics();
  if (physics && physics->GetBody()) in.velocity = physics->GetBody()->mVelocity;
  in.dt = OC::Steering::FrameSeconds();
  return in;
}

// ---- Tests ----

bool Actuator::AtPos(const mrl::Vector3f& a, const mrl::Vector3f& b) const { return mPosRadius > GroundOffset(a, b).Length(); }

bool Actuator::AtOrientation(const mrl::Vector3f& direction, const OC::Transform& transform) const {
  return mRotRadius > std::fabs(AngleTo(transform.GetForwardVector(), direction));
}

bool Actuator::AtVel(const mrl::Vector3f& v, OC::Physics& physics) const {
  Body* body = physics.GetBody();
  if (!body || !gamemath::IsFinite(v)) return false;
  // Only squared speeds are compared, so a velocity of equal speed in another direction also
  // passes and is then given to the body. Example: speeds 3 and 3.001 square to 9 and about 9.006,
  // within 0.01.
  if (std::fabs(v.LengthSquared() - body->mVelocity.LengthSquared()) > kSpeedMatchTolerance) return false;
  body->mVelocity = v;
  return true;
}

// ---- Scale table ----

float* Actuator::FindScale(const std::string& name) {
  // This is a linear search. Names stay unique because SetScale replaces an existing entry instead
  // of adding a second one.
  for (auto& [entry, value] : mScales)
    if (entry == name) return &value;
  return nullptr;
}

// The const form reuses the mutable search and hands the pointer back as const.
const float* Actuator::FindScale(const std::string& name) const { return const_cast<Actuator*>(this)->FindScale(name); }

void Actuator::SetScale(const std::string& name, float value) {
  if (float* existing = FindScale(name))
    *existing = value;
  else
    mScales.emplace_back(name, value);
}

namespace {
void ReportUnknownScale(const char* caller, const std::string& name) {
  MRL_LOG(mrl::LOG_ERROR) << "Actuator " << caller << ": no scale named \"" << name << "\"; nothing changed.";
}
}  // namespace

float Actuator::GetScale(const std::string& name) const {
  if (const float* value = FindScale(name)) return *value;
  // A stored 0 and an unknown name both return 0; only the log tells them apart.
  ReportUnknownScale("getscale", name);
  return 0.0f;
}

void Actuator::SetSpeedScaleByName(const std::string& name) {
  // The value is copied, so a later ModifyScale of that entry leaves the active speed scale as it
  // was until this is called again.
  if (const float* value = FindScale(name))
    mSpeedScale = *value;
  else
    ReportUnknownScale("setspeedscalestr", name);
}

void Actuator::SetAccelScaleByName(const std::string& name) {
  if (const float* value = FindScale(name))
    mAccelScale = *value;
  else
    ReportUnknownScale("SetAccelScaleStr", name);
}

void Actuator::ModifyScale(const std::string& name, float value) {
  // Only the table entry changes; mSpeedScale and mAccelScale keep their values.
  if (float* entry = FindScale(name))
    *entry = Clamped01(value);
  else
    ReportUnknownScale("ModifyScale", name);
}

void Actuator::SetSpeedScale(float value) { mSpeedScale = Clamped01(value); }

}  // namespace tvk
