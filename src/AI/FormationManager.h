#pragma once
#include "AI/DefensiveCircle.h"
#include "AI/Formation.h"
#include "mrl/GameComponent.h"
#include "mrl/Hash.h"

namespace mrl {
class Object;
}

namespace tvk {

namespace OC {
class Pathfinder;
class Physics;
class Transform;
}  // namespace OC

// Groups units into one formation round a leader object. While the formation
// has units the manager keeps a leader (made from "OBJ_UNIT_FormationLeader")
// and every frame sends it along a path towards the player until it comes
// within 2.5 ring radii, where it holds it still. Scripts reach it as
// "_formations" ("addunit", "removeunit").
//
// Leader and units are held by their objects' names and looked up on each
// use: one destroyed by others (a level unload) is dropped from the
// formation, never read. A leader that cannot be made or lacks its
// Transform, Physics or Pathfinder is logged once and the formation goes on
// without one.
class FormationManager : public mrl::GameComponent {
 public:
  static constexpr const char* kLeaderName = "FORMATION_LEADER_";
  static constexpr const char* kLeaderResource = "OBJ_UNIT_FormationLeader";
  // The leader halts within this many ring radii of the player.
  static constexpr float kHaltRadii = 2.5f;

  explicit FormationManager(mrl::Game& game);
  // Leaves the leader object to the object manager.
  ~FormationManager() override;

  void Update(const mrl::GameTime& gameTime) override;

  // Appends the unit and renumbers the slots; the first unit brings a new
  // leader at its position. False for a unit without an object or one the
  // formation cannot hold.
  bool AddUnit(OC::Transform* unit);
  // Takes the first entry of that Transform out, renumbers, and destroys the
  // leader when no unit is left. A Transform not in the formation changes
  // nothing.
  void RemoveUnit(const OC::Transform* unit);

  const Formation::UnitList& GetUnits() const { return mUnits; }
  DefensiveCircle& GetFormation() { return mFormation; }
  // The live leader object, or null.
  mrl::Object* GetLeader() const;

 private:
  // The leader's parts that the manager drives; all null when one is missing.
  struct LeaderParts {
    OC::Transform* transform = nullptr;
    OC::Physics* physics = nullptr;
    OC::Pathfinder* pathfinder = nullptr;
    bool IsComplete() const { return transform && physics && pathfinder; }
  };

  // The live leader; forgets one that others destroyed.
  mrl::Object* FindLeader();
  void CreateLeader(const mrl::Vector3<float>& position);
  void DestroyLeader();
  LeaderParts FindLeaderParts(mrl::Object& leader);
  // The unit's Transform while its object lives and still has it.
  static OC::Transform* Resolve(const FormationUnit& unit);
  // Drops the units whose objects are gone; the leader goes with the last.
  void DropLostUnits();
  void Renumber();
  void Halt(const LeaderParts& leader);

  mrl::Hash mLeader;
  bool mHasLeader = false;
  // A leader's fault is logged once while that leader lasts.
  bool mLeaderFaultLogged = false;
  Formation::UnitList mUnits;
  DefensiveCircle mFormation;
};

}  // namespace tvk
