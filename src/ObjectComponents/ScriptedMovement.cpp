#include "ObjectComponents/ScriptedMovement.h"

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "Physics/Body.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

constexpr const char* kNameMember = "MovementObjectName";

const ComponentRegistrar<ScriptedMovement> sRegistrar;
const ComponentAccessorBinding<ScriptedMovement> sAccessors;

// The class lives in "tvk::OC"; scripts reach it through
// "addScriptedMovement" and "getScriptedMovement".
[[maybe_unused]] const bool sScriptClass = [] {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  bind::Class<ScriptedMovement, mrl::ObjectComponent>(engine.GetNamespace("tvk::OC"), "ScriptedMovement")
      .Func("set", &ScriptedMovement::SetMovementObject)
      .Func("Pause", &ScriptedMovement::Pause)
      .Func("Resume", &ScriptedMovement::Resume)
      .Func("HasMovementType", &ScriptedMovement::HasMovementType);
  return true;
}();

}  // namespace

ScriptedMovement::ScriptedMovement(mrl::Object& owner) : WithComponentFile<Updatable>(owner, true) {}

ScriptedMovement::~ScriptedMovement() { StopListeningToSteering(); }

// ---- lifecycle ----

void ScriptedMovement::Initialise() {
  mSteering = mObject->GetComponents().Get<Steering>();
  if (!mSteering) return ReportMissingSteering();
  ListenToSteering();
  Attach();
}

void ScriptedMovement::Shutdown() {
  StopListeningToSteering();
  (void)FindMovementType;
}

void ScriptedMovement::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed != mSteering) return;
  StopListeningToSteering();
  mSteering = nullptr;
  ReportMissingSteering();
}

void ScriptedMovement::ReportMissingSteering() {
  if (mReportedMissingSteering) return;
  mReportedMissingSteering = true;
  MRL_LOG(mrl::LOG_ERROR) << "Object " << mObject->GetName().GetText()
                          << ": its ScriptedMovement component needs a Steering component and stays detached.";
}

void ScriptedMovement::ListenToSteering() {
  if (!mSteering || mListening) return;
  mSteering->OnTargetReached.Add<ScriptedMovement, &ScriptedMovement::OnTargetReached>(this);
  mListening = true;
}

void ScriptedMovement::StopListeningToSteering() {
  if (!mSteering || !mListening) return;
  mSteering->OnTargetReached.Remove<ScriptedMovement, &ScriptedMovement::OnTargetReached>(this);
  mListening = false;
}

// ---- XML ----

void ScriptedMovement::Serialise(vlm::xml::Node* node) const {
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()},
                           kNameMember, mMovementObjectName);
}

void ScriptedMovement::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, element}, kNameMember, mMovementObjectName);
}

// ---- moving ----

void ScriptedMovement::Attach() {}

void ScriptedMovement::MoveToCurrent() {}

void ScriptedMovement::ResumeAt() {}

void ScriptedMovement::HeadFor(PatrolWaypoint*) {}

// Without a Physics component only the Steering is stopped.
void ScriptedMovement::Halt() {
  if (Physics* physics = mObject->GetComponents().Get<Physics>()) {
    if (Body* body = physics->GetBody()) {
      body->mVelocity = mrl::Vector3f();
      body->mAcceleration = mrl::Vector3f();
    }
  }
  if (mSteering) mSteering->ClearGoal();
}

void ScriptedMovement::OnTargetReached() {}

void ScriptedMovement::Update(const mrl::GameTime&) {}

void ScriptedMovement::FinishSteps() {}

bool ScriptedMovement::SetMovementObject(const std::string&) { return false; }

void ScriptedMovement::Pause() {}

void ScriptedMovement::Resume() {}

void ScriptedMovement::RequestTransition(const std::string& routeName, mrl::Uint32 waypointIndex,
                                         mrl::Uint32 direction) {
  mResumePending = true;
  mMovementObjectName = routeName;
  mResumeWaypointIndex = waypointIndex;
  mDirection = direction;
}

void ScriptedMovement::DetachFromMovementType() {}

Type_ScriptedMovement* ScriptedMovement::FindMovementType(const std::string&) { return nullptr; }

}  // namespace tvk::OC
