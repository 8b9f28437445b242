#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Physics/Body.h"
#include "mrl/Delegate.h"
#include "mrl/GameComponent.h"
#include "mrl/Hash.h"

namespace tvk {

class CollisionHandler;

// The ten collision categories every game starts with, in bit order: the
// manager names slots 0 to 9 after them when it initialises, and scripts see
// them as g_phys.BitTypes.
inline constexpr std::array<const char*, 10> DefaultCollisionBitNames = {
    "Boundary", "Door", "Enemy", "EnemyAbility", "EnemyTrigger", "Particle", "Player", "PlayerUnit", "Trigger", "Wall"};

// Owns the physics step: integrates every body once a frame, lets the
// collision handler find contacts, pushes overlapping bodies apart and then
// fires OnPostUpdate, from which every Physics component raises its contact
// events. It also names the 32 collision categories that every collision
// mask in XML, scripts and AI code is written with.
//
// The game switches it off once every service exists; the pause system and
// scripts ("enabled") switch it on and off. While off, bodies keep their
// state and contact lists and no events fire.
class PhysicsManager : public mrl::GameComponent {
 public:
  static constexpr size_t kCollisionBitCount = 32;
  static constexpr size_t kReservedBodies = 1024;

  explicit PhysicsManager(mrl::Game& game);
  ~PhysicsManager() override;

  // The physics step (see the source for its order).
  void Update(const mrl::GameTime& gameTime) override;
  // Creates the collision handler and names the default categories.
  void Initialise() override;
  // Destroys the collision handler.
  void Shutdown() override;

  // Bodies come in only through their Physics component, which lists its
  // body when it is made.
  void AddBody(Body* body);
  // Takes the body out of every other body's contact lists (both), empties
  // its own, and out of the grid and this step's moved and resting lists.
  // It stays listed until RemoveBody.
  void DetachBody(Body* body);
  // Takes the body out of the contact lists of every body it touches (this
  // step's and the last) and empties its own; needs no manager.
  static void DetachContacts(Body& body);
  // Unlists and destroys the body. False, and the body untouched, when it is
  // not listed here.
  bool RemoveBody(Body* body);
  // Files every body in the collision grid anew.
  void Refresh();

  // Names slot index (0 to 31); any other index is logged and ignored.
  void SetCollisionBitName(const char* name, unsigned int index);
  // The bit of the first slot holding the name, every named bit for "ALL",
  // 0 for a name no slot holds. An empty name gives no bit.
  CollisionBits GetCollisionBitValue(const char* name) const;
  // The same for a name already hashed (callers that ask every frame).
  CollisionBits GetCollisionBitValue(const mrl::Hash& name) const;
  // The OR of GetCollisionBitValue over the comma-separated names (no
  // trimming); 0 for null.
  CollisionBits GetCollisionBitValueList(const char* list) const;
  // Every named bit; all 32 while no slot is named.
  CollisionBits GetAllCollisionBits() const;
  // "ALL" for every named bit, else the names of the set bits joined by
  // commas (an unnamed slot gives an empty name); "" for 0.
  std::string GetCollisionBitNames(CollisionBits mask) const;
  const mrl::Hash& GetCollisionBitName(unsigned int index) const;

  CollisionHandler* GetCollisionHandler() const { return mCollisionHandler.get(); }
  const std::vector<Body*>& GetBodies() const { return mBodies; }
  const std::vector<Body*>& GetMovedBodies() const { return mMovedBodies; }
  const std::vector<Body*>& GetRestingBodies() const { return mRestingBodies; }

  // Fired at the end of every step with the frame time.
  DelegateList<float> OnPostUpdate;

 private:
  void IntegrateBodies(float dt);
  void TakeRefreshSnapshots();
  void CorrectPositions();
  void FirePostUpdate(float dt);

  std::vector<Body*> mBodies;
  std::vector<Body*> mMovedBodies;
  std::vector<Body*> mRestingBodies;
  std::array<mrl::Hash, kCollisionBitCount> mCollisionBitNames;
  std::unique_ptr<CollisionHandler> mCollisionHandler;
};

}  // namespace tvk
