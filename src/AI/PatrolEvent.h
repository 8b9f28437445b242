#pragma once
#include <memory>
#include <string>

#include "mrl/Types.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Node.h"
#include "vlm/util/XMLTools.h"

namespace mrl {
class FileInfo;
}

namespace tvk {

class PatrolMover;
struct PatrolWaypoint;

// One action a mover performs on reaching a waypoint: wait, face a
// direction, scale its movement, play an animation, switch routes. Every
// step carries three gates that decide at each arrival whether it runs:
//   Frequency    it runs on every Frequency-th start attempt (0 and 1: every
//                one); the attempt counter is not saved;
//   RunType      0 run whenever the gates pass, 1 run once (becomes 2 when
//                it runs), 2 never again; other values act like 0;
//   Probability  the chance in [0, 1] that an attempt past the frequency
//                gate runs: one draw from mrl::Random against it.
// Steps are made by kind name by their waypoint, cloned per mover (a clone
// carries the counter and the RunType), started in list order, updated once
// a frame until Update gives kDone, then stopped.
//
// XML: an element named by the caller ("IncomingEvent", "OutgoingEvent")
// with the attribute name = the kind name, holding "Uint32" "Frequency",
// "Uint32" "Probability" (a float under the tag "Uint32": stored files use
// it), "Uint32" "RunType", then the kind's own members. Missing members keep
// their values; text that is no number is logged with its file and line.
// The file form is a document whose root "PatrolEvent" holds the same.
class PatrolEvent {
 public:
  static constexpr mrl::Uint32 kRunning = 1;
  static constexpr mrl::Uint32 kDone = 2;
  static constexpr mrl::Uint32 kRunAlways = 0;
  static constexpr mrl::Uint32 kRunOnce = 1;
  static constexpr mrl::Uint32 kRunSpent = 2;
  static constexpr const char* kFileRoot = "PatrolEvent";

  explicit PatrolEvent(PatrolWaypoint* waypoint);
  virtual ~PatrolEvent() = default;

  // A full copy (gates, counter, own members), still bound to the same
  // waypoint until SetWaypoint binds it to another.
  virtual std::unique_ptr<PatrolEvent> Clone() const = 0;
  // The kind name the waypoint makes the step by ("Wait", "Face", ...).
  virtual const char* GetKindName() const = 0;

  // Once, when the movement object that owns the waypoint initialises.
  virtual void Prepare() {}
  // The gates, then the kind's own start. True when the step now runs and
  // is to be updated; false when it is passed over this time.
  bool Start(PatrolMover& mover);
  // Once a frame while the step runs: kRunning, or kDone when finished.
  virtual mrl::Uint32 Update(double seconds, PatrolMover& mover) = 0;
  // After Update gave kDone, and for every step of a waypoint whose mover
  // pauses, running or not.
  virtual void Stop(PatrolMover& mover);
  virtual void SetWaypoint(PatrolWaypoint* waypoint) { mWaypoint = waypoint; }
  PatrolWaypoint* GetWaypoint() const { return mWaypoint; }

  // Appends the step's element (attribute name = kind name) to the parent.
  void Serialise(vlm::xml::Node& parent, const std::string& elementName) const;
  // Reads the members of a step element.
  void Deserialise(const vlm::xml::Element& element);
  // The file form; false, logged, when the file cannot be written or read.
  bool Serialise(const mrl::FileInfo& file) const;
  bool Deserialise(const mrl::FileInfo& file);

  // Start attempts since the step last passed the frequency gate.
  mrl::Uint32 GetAttempts() const { return mAttempts; }

  mrl::Uint32 Frequency = 1;
  mrl::Uint32 RunType = kRunAlways;
  float Probability = 1.0f;

 protected:
  PatrolEvent(const PatrolEvent&) = default;
  PatrolEvent& operator=(const PatrolEvent&) = default;

  // Whether the mover has what the kind drives; the kinds that drive a
  // component of the mover say so once (per step) and are not started.
  virtual bool CanDrive(PatrolMover& mover);
  // The kind's own start, after the gates passed.
  virtual bool Begin(PatrolMover& mover);
  // The members after the common ones.
  virtual void WriteMembers(vlm::xml::Element& element) const;
  virtual void ReadMembers(const vlm::xml::Element& element);
  // Logs once per step that the mover's object lacks the component.
  bool ReportMissing(PatrolMover& mover, const char* component);

  // Members are listed once, in file order, by a function that calls
  // visit(name, member) for each, or visit(name, member, tag) for one kept
  // under a tag other than its type's; these two visitors write and read.
  struct MemberSaver {
    vlm::XMLTools::MemberWriter writer;
    template <class T>
    void operator()(const char* name, const T& value, const char* tag = nullptr) const {
      if (tag)
        vlm::XMLTools::SaveValue(writer, name, value, tag);
      else
        vlm::XMLTools::SaveValue(writer, name, value);
    }
  };
  struct MemberLoader {
    vlm::XMLTools::MemberReader reader;
    template <class T>
    void operator()(const char* name, T& value, const char* tag = nullptr) const {
      if (tag)
        vlm::XMLTools::LoadValue(reader, name, value, tag);
      else
        vlm::XMLTools::LoadValue(reader, name, value);
    }
  };

 private:
  template <class Self, class Visit>
  static void ForEachCommonMember(Self& self, Visit visit) {
    visit("Frequency", self.Frequency);
    visit("Probability", self.Probability, "Uint32");
    visit("RunType", self.RunType);
  }
  bool PassesGates();

  PatrolWaypoint* mWaypoint = nullptr;
  mrl::Uint32 mAttempts = 0;
  bool mReportedMissing = false;
};

}  // namespace tvk
