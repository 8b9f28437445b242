#include "Physics/PhysicsManager.h"

#include <algorithm>
#include <string_view>

#include "ObjectComponents/Physics.h"
#include "Physics/CollisionHandler.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"

namespace tvk {

namespace {

const mrl::Hash& AllBitsName() {
  static const mrl::Hash all("ALL");
  return all;
}

// Swap-with-last removal of the first entry equal to body.
bool EraseSwapped(std::vector<Body*>& list, const Body* body) {
  const auto found = std::find(list.begin(), list.end(), body);
  if (found == list.end()) return false;
  *found = list.back();
  list.pop_back();
  return true;
}

// Takes body out of the same-index list of every body it lists there, then
// empties that list of its own.
void DetachContactList(Body& body, size_t listIndex) {
  for (Body* other : body.mContacts[listIndex]) {
    if (other && other != &body) EraseSwapped(other->mContacts[listIndex], &body);
  }
  body.mContacts[listIndex].clear();
}

}  // namespace

PhysicsManager::PhysicsManager(mrl::Game& game) : mrl::GameComponent(game) {
  mBodies.reserve(kReservedBodies);
  mMovedBodies.reserve(kReservedBodies);
  mRestingBodies.reserve(kReservedBodies);
}

PhysicsManager::~PhysicsManager() {
  // Components still holding bodies delete them themselves once they find
  // no manager listing them.
  mCollisionHandler.reset();
}

void PhysicsManager::Initialise() {
  mCollisionHandler = std::make_unique<CollisionHandler>(&mBodies, &mMovedBodies, &mRestingBodies);
  for (size_t bit = 0; bit < DefaultCollisionBitNames.size(); ++bit)
    SetCollisionBitName(DefaultCollisionBitNames[bit], static_cast<unsigned int>(bit));
}

void PhysicsManager::Shutdown() { mCollisionHandler.reset(); }

// The step: integrate every body, find contacts, note what was filed in
// the grid, push overlapping bodies apart, then let the components raise
// their contact events.
void PhysicsManager::Update(const mrl::GameTime& gameTime) {
  const float dt = static_cast<float>(gameTime.GetElapsedSeconds());
  IntegrateBodies(dt);
  if (mCollisionHandler) mCollisionHandler->Update();
  TakeRefreshSnapshots();
  CorrectPositions();
  FirePostUpdate(dt);
}

void PhysicsManager::IntegrateBodies(float dt) {
  mMovedBodies.clear();
  mRestingBodies.clear();
  for (Body* body : mBodies) {
    // A Transform added since the last step gives the body its position.
    if (body->mOwner) body->mOwner->FollowTransform();
    body->FlipContactLists();
    const bool refresh = body->Update(dt, 1.0f);
    body->mStatic = !refresh;
    (refresh ? mMovedBodies : mRestingBodies).push_back(body);
  }
}

void PhysicsManager::TakeRefreshSnapshots() {
  for (Body* body : mMovedBodies) body->TakeRefreshSnapshot();
}

// One pass, no iteration, velocities untouched: each body of a contact
// moves by its share of the depth by inverse mass.
void PhysicsManager::CorrectPositions() {
  if (mCollisionHandler) mCollisionHandler->SeparateContacts();
}

// Contact handlers may destroy objects, their own or the other one: those
// are shut down at once (detaching their bodies) but deleted only after
// the walk, so no handler leaves freed memory behind for the next.
void PhysicsManager::FirePostUpdate(float dt) {
  {
    const mrl::ObjectManager::EventWalkScope walk;
    OnPostUpdate.Fire(dt);
  }
}

void PhysicsManager::AddBody(Body* body) {
  if (body) mBodies.push_back(body);
}

void PhysicsManager::DetachBody(Body* body) {
  if (!body) return;
  DetachContacts(*body);
  if (mCollisionHandler) {
    mCollisionHandler->RemoveBody(body);
  } else {
    EraseSwapped(mMovedBodies, body);
    EraseSwapped(mRestingBodies, body);
  }
}

void PhysicsManager::DetachContacts(Body& body) {
  DetachContactList(body, body.mCurrentList);
  DetachContactList(body, body.mCurrentList ^ 1u);
}

bool PhysicsManager::RemoveBody(Body* body) {
  if (!body || !EraseSwapped(mBodies, body)) return false;
  // Never left behind in a list the next step or a query would read.
  EraseSwapped(mMovedBodies, body);
  EraseSwapped(mRestingBodies, body);
  delete body;
  return true;
}

void PhysicsManager::Refresh() {
  if (mCollisionHandler) mCollisionHandler->InsertBodies(mBodies);
}

void PhysicsManager::SetCollisionBitName(const char* name, unsigned int index) {
  if (index >= kCollisionBitCount) {
    MRL_LOG(mrl::LOG_ERROR) << "Error setting collision bit: " << index << ". Invalid value.";
    return;
  }
  mCollisionBitNames[index] = mrl::Hash(name);
}

const mrl::Hash& PhysicsManager::GetCollisionBitName(unsigned int index) const {
  static const mrl::Hash none;
  return index < kCollisionBitCount ? mCollisionBitNames[index] : none;
}

CollisionBits PhysicsManager::GetCollisionBitValue(const char* name) const {
  return GetCollisionBitValue(mrl::Hash(name));
}

CollisionBits PhysicsManager::GetCollisionBitValue(const mrl::Hash& key) const {
  // The empty name is what unnamed slots hold: it names nothing.
  if (key.IsEmpty()) return 0;
  if (key == AllBitsName()) return GetAllCollisionBits();
  for (size_t bit = 0; bit < kCollisionBitCount; ++bit)
    if (mCollisionBitNames[bit] == key) return CollisionBits{1} << bit;
  return 0;
}

CollisionBits PhysicsManager::GetCollisionBitValueList(const char* list) const {
  if (!list) return 0;
  CollisionBits mask = 0;
  std::string_view rest(list);
  for (;;) {
    const size_t comma = rest.find(',');
    mask |= GetCollisionBitValue(std::string(rest.substr(0, comma)).c_str());
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return mask;
}

CollisionBits PhysicsManager::GetAllCollisionBits() const {
  CollisionBits mask = 0;
  for (size_t bit = 0; bit < kCollisionBitCount; ++bit)
    if (!mCollisionBitNames[bit].IsEmpty()) mask |= CollisionBits{1} << bit;
  return mask == 0 ? ALL_COLLISION_BITS : mask;
}

std::string PhysicsManager::GetCollisionBitNames(CollisionBits mask) const {
  if (mask == GetAllCollisionBits()) return "ALL";
  std::string names;
  for (size_t bit = 0; bit < kCollisionBitCount; ++bit) {
    if (!(mask & (CollisionBits{1} << bit))) continue;
    names += mCollisionBitNames[bit].GetText();
    names += ',';
  }
  if (!names.empty()) names.pop_back();
  return names;
}

}  // namespace tvk
