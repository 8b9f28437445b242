/*
 * Keeps units in formation around a leader object it creates, and moves that leader toward the
 * player. Units are held by object name; DropLostUnits prunes gone ones, renumbers the slots and
 * destroys the leader once none remain. The first unit creates the leader at its position. Each
 * Update recentres on the leader and either halts it near the player or requests a path to the
 * player.
 */
#include "AI/FormationManager.h"

#include <algorithm>

#include "Core/LevelManager.h"
#include "ObjectComponents/Pathfinder.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectManager.h"
#include "vlm/util/XMLObject.h"

namespace tvk {

namespace {

// The live object of that name; one being destroyed counts as gone.
mrl::Object* FindLive(const mrl::Hash& name) {
  mrl::Object* object = mrl::ObjectManager::Instance().Get(name);
  return object && !object->IsDestroying() ? object : nullptr;
}

}  // namespace

FormationManager::FormationManager(mrl::Game& game) : mrl::GameComponent(game) {}

FormationManager::~FormationManager() = default;

mrl::Object* FormationManager::GetLeader() const { return mHasLeader ? FindLive(mLeader) : nullptr; }

mrl::Object* FormationManager::FindLeader() {
  mrl::Object* leader = GetLeader();
  // One destroyed by others is forgotten: the next first unit makes anew.
  if (!leader) mHasLeader = false;
  return leader;
}

bool FormationManager::AddUnit(OC::Transform* unit) {
  if (!unit || !unit->GetObject()) {
    MRL_LOG(mrl::LOG_ERROR) << "FormationManager: addunit needs the Transform of an object.";
    return false;
  }
  DropLostUnits();
  // Lost units are pruned first, so a group whose units all vanished starts over with a new leader
  // at this unit.
  if (mUnits.empty()) {
    CreateLeader(unit->mPosition);
    mFormation.Centre() = unit->mPosition;
  }
  // The count including the new unit decides; a refused unit is not added.
  if (!mFormation.CanHold(static_cast<mrl::Uint32>(mUnits.size() + 1))) return false;
  // The slot is a placeholder until Renumber gives it its number.
  mUnits.push_back({unit, unit->GetObject()->GetName(), 0});
  Renumber();
  return true;
}

void FormationManager::RemoveUnit(const OC::Transform* unit) {
  const auto found = std::find_if(mUnits.begin(), mUnits.end(),
                                  [unit](const FormationUnit& entry) { return entry.unit == unit; });
  // Matched by Transform pointer; a null or unknown unit removes nothing, but lost units are still
  // pruned.
  if (unit && found != mUnits.end()) {
    mUnits.erase(found);
    Renumber();
  }
  DropLostUnits();
  if (mUnits.empty()) DestroyLeader();
}

void FormationManager::Update(const mrl::GameTime&) {
  DropLostUnits();
  if (mUnits.empty()) return;
  const mrl::Object* player = FindLive(PlayerObjectName);
  const OC::Transform* playerTransform = player ? player->GetComponents().Get<OC::Transform>() : nullptr;
  mrl::Object* leaderObject = FindLeader();
  if (!playerTransform || !leaderObject) return;
  const LeaderParts leader = FindLeaderParts(*leaderObject);
  if (!leader.IsComplete()) return;

  const mrl::Vector3<float> target = playerTransform->mPosition;
  mFormation.Centre() = leader.transform->mPosition;
  const float distance = target.Distance(leader.transform->mPosition);
  // With one unit the radius is 0, so this test never holds and the leader keeps requesting paths
  // to the player.
  if (mFormation.mRadius * kHaltRadii > distance) {
    Halt(leader);
  } else {
    leader.pathfinder->RequestPath(target);
  }
}

void FormationManager::Halt(const LeaderParts& leader) {
  if (Body* body = leader.physics->GetBody()) {
    body->mVelocity = {0.0f, 0.0f, 0.0f};
    body->mAcceleration = {0.0f, 0.0f, 0.0f};
  }
  leader.pathfinder->CancelCurrentPath();
}

void FormationManager::CreateLeader(const mrl::Vector3<float>& position) {
  // Any earlier leader is destroyed first, and the fault flag is reset so that this leader's
  // missing parts are logged once.
  DestroyLeader();
  mLeaderFaultLogged = false;
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* leader = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash(kLeaderName), mrl::Hash(kLeaderResource));
  // A leader that starts destroying during initialisation counts as a failure and is destroyed.
  if (!leader || !objects.InitialiseObject(leader) || leader->IsDestroying()) {
    MRL_LOG(mrl::LOG_ERROR) << "FormationManager: the leader " << kLeaderName << " could not be made from "
                            << kLeaderResource << "; the formation goes on without one.";
    if (leader) objects.Destroy(leader);
    return;
  }
  const LeaderParts parts = FindLeaderParts(*leader);
  if (!parts.IsComplete()) {
    // Logged by FindLeaderParts; a leader that cannot move is no leader.
    objects.Destroy(leader);
    return;
  }
  mLeader = leader->GetName();
  mHasLeader = true;
  // Placed before the first frame, so its body starts where the unit stands.
  parts.transform->mPosition = position;
}

void FormationManager::DestroyLeader() {
  if (!mHasLeader) return;
  mHasLeader = false;
  // Only an object that is still the leader: a destroyed one has no name.
  mrl::ObjectManager::Instance().Destroy(mLeader);
}

FormationManager::LeaderParts FormationManager::FindLeaderParts(mrl::Object& leader) {
  const mrl::ObjectComponentTable& components = leader.GetComponents();
  LeaderParts parts{components.Get<OC::Transform>(), components.Get<OC::Physics>(), components.Get<OC::Pathfinder>()};
  if (parts.IsComplete()) return parts;
  // Logged only once until the next CreateLeader, since Update calls this every frame.
  if (!mLeaderFaultLogged) {
    mLeaderFaultLogged = true;
    MRL_LOG(mrl::LOG_ERROR) << "FormationManager: the leader " << leader.GetName().GetText() << " lacks"
                            << (parts.transform ? "" : " a Transform") << (parts.physics ? "" : " a Physics")
                            << (parts.pathfinder ? "" : " a Pathfinder") << "; the formation goes on without it.";
  }
  return {};
}

OC::Transform* FormationManager::Resolve(const FormationUnit& unit) {
  const mrl::Object* object = FindLive(unit.object);
  OC::Transform* transform = object ? object->GetComponents().Get<OC::Transform>() : nullptr;
  // The stored pointer is only compared, never read: an object under the same name with another
  // Transform counts as lost.
  return transform == unit.unit ? transform : nullptr;
}

void FormationManager::DropLostUnits() {
  // remove_if keeps the survivors in order, so renumbering keeps their relative slots.
  const auto lost = std::remove_if(mUnits.begin(), mUnits.end(),
                                   [](const FormationUnit& unit) { return Resolve(unit) == nullptr; });
  if (lost == mUnits.end()) return;
  mUnits.erase(lost, mUnits.end());
  Renumber();
  if (mUnits.empty()) DestroyLeader();
}

void FormationManager::Renumber() {
  mrl::Uint32 slot = 0;
  for (FormationUnit& unit : mUnits) unit.slot = slot++;
  // An empty list still counts as one slot. Slots run from 0 to n-1 in list order; with three
  // units and spacing 0.2, the ring radius becomes 0.2 / sin(60°), about 0.23.
  mFormation.mSlotCount = mUnits.empty() ? 1 : slot;
  // The returned average is dropped; the call is made for the radius it stores in the formation.
  mFormation.AverageSlot(mUnits);
}

}  // namespace tvk
