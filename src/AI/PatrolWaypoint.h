#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Node.h"

namespace mrl {
class FileInfo;
}

namespace tvk {

class PatrolEvent;
class PatrolMover;

namespace OC {
class Type_ScriptedMovement;
}

// Shared ownership of the patrol steps: the last owner destroys the step.
template <class T>
using SharedPtr = std::shared_ptr<T>;

// One point of a movement object (a patrol route or zone): where the mover
// goes, a route-unique ID, whether a zone may pick it, and the steps that
// run when a mover arrives there. List 1 holds the "IncomingEvent" steps (a
// mover arriving forward runs them), list 2 the "OutgoingEvent" steps (run
// arriving backward); list 0 stays empty.
//
// Copies are deep: every step is cloned and bound to the copy, so each
// mover's copy of a route keeps its own step state. Moving a waypoint (as a
// vector of them grows) rebinds its steps to the new place.
//
// The steps of a list run one after another for a mover; the index of the
// running one is kept by the mover (PatrolMover::mRunningStep), so movers
// sharing a waypoint never disturb each other's place in the list.
//
// XML, the content of a route's "Waypoint" element: "Uint32" "ID",
// "Vector3" "Position", "Boolean" "IsValid", then one "IncomingEvent" per
// list-1 step and one "OutgoingEvent" per list-2 step, each with the
// attribute name = the step's kind. An element of an unknown kind is logged
// with its file and line and skipped; the rest loads. The file form is a
// document whose root "Waypoint" holds the same.
struct PatrolWaypoint {
  using StepList = std::vector<SharedPtr<PatrolEvent>>;
  static constexpr mrl::Uint32 kNoList = 0;
  static constexpr mrl::Uint32 kIncoming = 1;
  static constexpr mrl::Uint32 kOutgoing = 2;
  static constexpr mrl::Uint32 kListCount = 3;
  static constexpr const char* kElement = "Waypoint";
  static constexpr const char* kIncomingElement = "IncomingEvent";
  static constexpr const char* kOutgoingElement = "OutgoingEvent";

  PatrolWaypoint();
  ~PatrolWaypoint();
  PatrolWaypoint(const PatrolWaypoint& other);
  PatrolWaypoint& operator=(const PatrolWaypoint& other);
  PatrolWaypoint(PatrolWaypoint&& other) noexcept;
  PatrolWaypoint& operator=(PatrolWaypoint&& other) noexcept;

  // Makes a step of the kind ("Wait", "Face", "Transition", "ScaleMovement",
  // "SetAnim"; exact case) with its defaults, bound to this waypoint, and
  // appends it to list 1 or 2. Null, and nothing added, for any other kind
  // or list.
  PatrolEvent* CreateStep(mrl::Uint32 list, const std::string& kind);
  // Prepare of every step, list 0 to 2.
  void PrepareSteps();
  // A step in list 1 or 2.
  bool HasSteps() const;
  // Starts the first step of the list that starts (from the front); false
  // when none does (the list is then finished at once).
  bool StartSteps(mrl::Uint32 list, PatrolMover& mover);
  // Once a frame while the list runs: updates the running step; when it is
  // done, stops it and starts the next one that starts. kRunning (1) while a
  // step runs, kDone (2) when the list is finished.
  mrl::Uint32 UpdateSteps(mrl::Uint32 list, float seconds, PatrolMover& mover);
  // Stop of every step, list 0 to 2 (a paused mover).
  void StopAllSteps(PatrolMover& mover);
  // The list (an empty one for an index out of range).
  const StepList& GetSteps(mrl::Uint32 list) const;

  // The whole waypoint (members, then steps) into or from its element.
  void Serialise(vlm::xml::Element& element) const;
  void Deserialise(const vlm::xml::Element& element);
  // The step elements alone.
  void SerialiseSteps(vlm::xml::Node& node) const;
  void DeserialiseSteps(const vlm::xml::Element& element);
  // The file form; false, logged, when the file cannot be written or read.
  bool Serialise(const mrl::FileInfo& file) const;
  bool Deserialise(const mrl::FileInfo& file);

  mrl::Vector3f Position;
  // The movement object whose own list holds the waypoint; null in copies
  // that no movement object owns yet.
  OC::Type_ScriptedMovement* Owner = nullptr;
  bool IsValid = true;
  mrl::Uint32 ID = 0;

 private:
  void CloneStepsOf(const PatrolWaypoint& other);
  void BindSteps();
  bool StartFrom(mrl::Uint32 list, mrl::Uint32 first, PatrolMover& mover);

  std::array<StepList, kListCount> mSteps;
};

}  // namespace tvk
