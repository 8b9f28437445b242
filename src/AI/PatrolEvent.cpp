/*
 * Runs the shared life of a patrol step. Start checks the kind's CanDrive, then the frequency,
 * run-once and probability gates, then the kind's Begin, and stops at the first false. The base
 * hooks accept everything and do nothing, so a kind overrides only what it drives. XML writing and
 * reading handle the common members first, then the kind's own through WriteMembers and
 * ReadMembers.
 */
#include "AI/PatrolEvent.h"

#include "AI/ElementFile.h"
#include "AI/PatrolMover.h"
#include "mrl/FileInfo.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/Random.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

PatrolEvent::PatrolEvent(PatrolWaypoint* waypoint) : mWaypoint(waypoint) {}

// CanDrive comes first, so a mover that lacks the component never advances the attempt counter or
// spends a run-once step.
bool PatrolEvent::Start(PatrolMover& mover) { return CanDrive(mover) && PassesGates() && Begin(mover); }

// The run-once flag is spent as soon as the gates pass, even when the kind's
// own start then fails.
bool PatrolEvent::PassesGates() {
  if (RunType == kRunSpent) return false;
  // With Frequency 3, attempts 1 and 2 are refused, and the third passes and resets the counter.
  // With Frequency 0 or 1, the first increment already passes.
  if (++mAttempts < Frequency) return false;
  mAttempts = 0;
  const double draw = mrl::Random::Next() / static_cast<double>(mrl::Random::MAX);
  // The draw lies in [0, 1], so a Probability of 1 or more always passes.
  if (draw > Probability) return false;
  if (RunType == kRunOnce) RunType = kRunSpent;
  return true;
}

bool PatrolEvent::CanDrive(PatrolMover&) { return true; }

bool PatrolEvent::Begin(PatrolMover&) { return true; }

void PatrolEvent::Stop(PatrolMover&) {}

bool PatrolEvent::ReportMissing(PatrolMover& mover, const char* component) {
  if (!mReportedMissing) {
    MRL_LOG(mrl::LOG_ERROR) << "Patrol step " << GetKindName() << ": object \""
                            << mover.GetMoverObject().GetName().GetText() << "\" has no " << component
                            << "; the step is passed over.";
    mReportedMissing = true;
  }
  // It always returns false, so CanDrive can return it directly to refuse the start.
  return false;
}

// ---- XML ----

void PatrolEvent::Serialise(vlm::xml::Node& parent, const std::string& elementName) const {
  vlm::xml::Element element = parent.AppendElement(elementName);
  element.SetAttribute(vlm::XMLTools::sNameAttribute, GetKindName());
  ForEachCommonMember(*this, MemberSaver{{this, element}});
  WriteMembers(element);
}

void PatrolEvent::Deserialise(const vlm::xml::Element& element) {
  ForEachCommonMember(*this, MemberLoader{{this, element}});
  ReadMembers(element);
}

bool PatrolEvent::Serialise(const mrl::FileInfo& file) const {
  return ElementFile::Save(file.GetPath(), [this](vlm::xml::Node& document) { Serialise(document, kFileRoot); });
}

bool PatrolEvent::Deserialise(const mrl::FileInfo& file) {
  return ElementFile::Load(file.GetPath(), kFileRoot, [this](const vlm::xml::Element& element) { Deserialise(element); });
}

void PatrolEvent::WriteMembers(vlm::xml::Element&) const {}

void PatrolEvent::ReadMembers(const vlm::xml::Element&) {}

}  // namespace tvk
