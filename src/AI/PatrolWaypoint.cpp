/*
 * Owns a waypoint's step lists and walks them for each mover. Steps are made by kind name into the
 * incoming or outgoing list and bound to this waypoint. Copying clones the steps, while moving
 * rebinds the moved ones. StartSteps and UpdateSteps keep the running index on the mover: a step
 * runs until Update gives kDone, then it is stopped and the next step that starts takes over. The
 * lists are written and read as child elements named after their list.
 */
#include "AI/PatrolWaypoint.h"

#include <functional>
#include <utility>

#include "AI/ElementFile.h"
#include "AI/PatrolEvent.h"
#include "AI/PatrolFace.h"
#include "AI/PatrolMover.h"
#include "AI/PatrolScaleMovement.h"
#include "AI/PatrolSetAnim.h"
#include "AI/PatrolTransition.h"
#include "AI/PatrolWait.h"
#include "mrl/FileInfo.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {

using StepMaker = std::unique_ptr<PatrolEvent> (*)(PatrolWaypoint*);

// There is one maker per kind, so the table can hold plain function pointers.
template <class Step>
std::unique_ptr<PatrolEvent> Make(PatrolWaypoint* waypoint) {
  return std::make_unique<Step>(waypoint);
}

// The kinds a waypoint makes by name, compared exactly.
constexpr std::pair<const char*, StepMaker> kStepKinds[] = {
    {PatrolWait::kKind, &Make<PatrolWait>},
    {PatrolFace::kKind, &Make<PatrolFace>},
    {PatrolTransition::kKind, &Make<PatrolTransition>},
    {PatrolScaleMovement::kKind, &Make<PatrolScaleMovement>},
    {PatrolSetAnim::kKind, &Make<PatrolSetAnim>},
};

// The element name of each list that is kept in files.
const char* ListElement(mrl::Uint32 list) {
  // Any list other than kIncoming maps to the outgoing element; only the two step lists are ever
  // passed here.
  return list == PatrolWaypoint::kIncoming ? PatrolWaypoint::kIncomingElement : PatrolWaypoint::kOutgoingElement;
}

bool IsStepList(mrl::Uint32 list) { return list == PatrolWaypoint::kIncoming || list == PatrolWaypoint::kOutgoing; }

}  // namespace

PatrolWaypoint::PatrolWaypoint() = default;

PatrolWaypoint::~PatrolWaypoint() = default;

PatrolWaypoint::PatrolWaypoint(const PatrolWaypoint& other)
    : Position(other.Position), Owner(other.Owner), IsValid(other.IsValid), ID(other.ID) {
  // Steps are cloned, not shared, so runs through one copy leave the other copy's attempt counters
  // and run-once flags untouched.
  CloneStepsOf(other);
}

PatrolWaypoint& PatrolWaypoint::operator=(const PatrolWaypoint& other) {
  if (this == &other) return *this;
  Position = other.Position;
  Owner = other.Owner;
  IsValid = other.IsValid;
  ID = other.ID;
  // Existing steps are dropped before cloning, so assignment replaces the lists instead of
  // appending to them.
  for (StepList& list : mSteps) list.clear();
  CloneStepsOf(other);
  return *this;
}

PatrolWaypoint::PatrolWaypoint(PatrolWaypoint&& other) noexcept
    : Position(other.Position),
      Owner(other.Owner),
      IsValid(other.IsValid),
      ID(other.ID),
      mSteps(std::move(other.mSteps)) {
  // The moved steps still point at the source waypoint until they are rebound here.
  BindSteps();
}

PatrolWaypoint& PatrolWaypoint::operator=(PatrolWaypoint&& other) noexcept {
  if (this == &other) return *this;
  Position = other.Position;
  Owner = other.Owner;
  IsValid = other.IsValid;
  ID = other.ID;
  mSteps = std::move(other.mSteps);
  BindSteps();
  return *this;
}

// Lists 1 and 2 only: list 0 is never copied.
void PatrolWaypoint::CloneStepsOf(const PatrolWaypoint& other) {
  for (const mrl::Uint32 list : {kIncoming, kOutgoing}) {
    mSteps[list].reserve(other.mSteps[list].size());
    for (const SharedPtr<PatrolEvent>& step : other.mSteps[list]) {
      SharedPtr<PatrolEvent> copy(step->Clone());
      // Rebinding also lets a Face step rebuild its facing point from this waypoint's Position.
      copy->SetWaypoint(this);
      mSteps[list].push_back(std::move(copy));
    }
  }
}

void PatrolWaypoint::BindSteps() {
  for (StepList& list : mSteps)
    for (const SharedPtr<PatrolEvent>& step : list) step->SetWaypoint(this);
}

PatrolEvent* PatrolWaypoint::CreateStep(mrl::Uint32 list, const std::string& kind) {
  // List 0 and unknown kinds return null; the returned step stays owned by the list.
  if (!IsStepList(list)) return nullptr;
  for (const auto& [name, make] : kStepKinds) {
    if (kind != name) continue;
    mSteps[list].push_back(SharedPtr<PatrolEvent>(make(this)));
    return mSteps[list].back().get();
  }
  return nullptr;
}

void PatrolWaypoint::PrepareSteps() {
  for (StepList& list : mSteps)
    for (const SharedPtr<PatrolEvent>& step : list) step->Prepare();
}

bool PatrolWaypoint::HasSteps() const { return !mSteps[kIncoming].empty() || !mSteps[kOutgoing].empty(); }

const PatrolWaypoint::StepList& PatrolWaypoint::GetSteps(mrl::Uint32 list) const {
  static const StepList kEmpty;
  // A list out of range reads as empty, so starting or updating it finishes at once.
  return list < kListCount ? mSteps[list] : kEmpty;
}

bool PatrolWaypoint::StartSteps(mrl::Uint32 list, PatrolMover& mover) { return StartFrom(list, 0, mover); }

// Starts the steps from the index on until one starts; the mover's running
// step is then that one. Past the end it rests at the list's length.
bool PatrolWaypoint::StartFrom(mrl::Uint32 list, mrl::Uint32 first, PatrolMover& mover) {
  const StepList& steps = GetSteps(list);
  // With steps [A, B, C] from index 1 and B refusing, B is tried, then C starts and the running
  // index stays at 2.
  for (mover.mRunningStep = first; mover.mRunningStep < steps.size(); ++mover.mRunningStep) {
    if (steps[mover.mRunningStep]->Start(mover)) return true;
  }
  return false;
}

// A running index that no longer names a step of the list (the list was
// run by another caller, or replaced) counts as a finished list.
mrl::Uint32 PatrolWaypoint::UpdateSteps(mrl::Uint32 list, float seconds, PatrolMover& mover) {
  const StepList& steps = GetSteps(list);
  // This is also reached when StartSteps found no step to start: that leaves the index at the
  // list's length, so the first update reports the list done and resets the index.
  if (mover.mRunningStep >= steps.size()) {
    mover.mRunningStep = 0;
    return PatrolEvent::kDone;
  }
  PatrolEvent& step = *steps[mover.mRunningStep];
  if (step.Update(static_cast<double>(seconds), mover) != PatrolEvent::kDone) return PatrolEvent::kRunning;
  step.Stop(mover);
  // The next step is started in the same frame in which the finished one stopped.
  if (StartFrom(list, mover.mRunningStep + 1, mover)) return PatrolEvent::kRunning;
  mover.mRunningStep = 0;
  return PatrolEvent::kDone;
}

void PatrolWaypoint::StopAllSteps(PatrolMover& mover) {
  // This covers every list, list 0 included, and calls Stop on steps that never started, so each
  // kind's Stop must cope with that.
  for (StepList& list : mSteps)
    for (const SharedPtr<PatrolEvent>& step : list) step->Stop(mover);
}

// ---- XML ----

void PatrolWaypoint::Serialise(vlm::xml::Element& element) const {
  using vlm::XMLTools::SaveValue;
  // Each SaveValue returns the writer, so the chain writes ID, Position and IsValid in that order
  // before the steps.
  SaveValue(SaveValue(SaveValue(vlm::XMLTools::MemberWriter{this, element}, "ID", ID), "Position", Position),
            "IsValid", IsValid);
  SerialiseSteps(element);
}

void PatrolWaypoint::Deserialise(const vlm::xml::Element& element) {
  using vlm::XMLTools::LoadValue;
  LoadValue(LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "ID", ID),
                      "Position", Position),
            "IsValid", IsValid);
  DeserialiseSteps(element);
}

void PatrolWaypoint::SerialiseSteps(vlm::xml::Node& node) const {
  for (const mrl::Uint32 list : {kIncoming, kOutgoing})
    for (const SharedPtr<PatrolEvent>& step : mSteps[list]) step->Serialise(node, ListElement(list));
}

void PatrolWaypoint::DeserialiseSteps(const vlm::xml::Element& element) {
  for (const mrl::Uint32 list : {kIncoming, kOutgoing}) {
    const char* tag = ListElement(list);
    for (vlm::xml::Element child = element.FirstChildElement(tag); child; child = child.NextSiblingElement(tag)) {
      const std::string kind = child.GetAttribute(vlm::XMLTools::sNameAttribute);
      // Steps read here are appended after any the list already holds; unknown kind names are
      // reported and skipped.
      if (PatrolEvent* step = CreateStep(list, kind))
        step->Deserialise(child);
      else
        vlm::XMLTools::ReportSkipped(child, "no patrol step is called \"" + kind + "\"");
    }
  }
}

bool PatrolWaypoint::Serialise(const mrl::FileInfo& file) const {
  return ElementFile::Save(file.GetPath(), [this](vlm::xml::Node& document) {
    vlm::xml::Element root = document.AppendElement(kElement);
    Serialise(root);
  });
}

bool PatrolWaypoint::Deserialise(const mrl::FileInfo& file) {
  return ElementFile::Load(file.GetPath(), kElement, [this](const vlm::xml::Element& root) { Deserialise(root); });
}

}  // namespace tvk
