#pragma once
#include <functional>
#include <set>

#include "Tools/EventHook.h"
#include "mrl/GameComponent.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

class LevelGridObject;
class LevelSystem;

namespace OC {
class Type_Latchable;
}

// Finds, every frame, the latchable under the mouse pointer. A script names
// the origin object (the one that latches, such as the player); the pick
// casts the pointer's ray from the active camera down to a horizontal plane
// below every latchable and, among the latchables whose click boxes the ray
// passes through, takes the one nearest to the ray as the force-hovered
// latchable, and the nearest one the origin can also reach (within the
// latch distance, with a free line from the origin when line collision is
// on) as the hovered one. Scripts read both ("_latching").
//
// Candidates come from the level grid (the cells the ray passes over between
// its start and its floor point), so only latchables whose objects are also
// grid objects (Type_GridObject) are ever picked. The grid files an object
// by its position while its click box may reach into the cells around it,
// so the cells are taken within the farthest any known click box reaches
// from its object's position: a box under the pointer is found whichever
// cell the pointer is over.
class LatchingSystem : public mrl::GameComponent {
 public:
  // The latch-type bits of the skip mask, as scripts name them.
  static constexpr mrl::Uint32 BIT_NORMAL = 1;
  static constexpr mrl::Uint32 BIT_LEVERAGE = 2;
  static constexpr mrl::Uint32 BIT_CONVERTED = 4;
  static constexpr mrl::Uint32 BIT_PERISHABLE = 8;
  static constexpr mrl::Uint32 BIT_ALL = 255;

  explicit LatchingSystem(mrl::Game& game);
  ~LatchingSystem() override;

  // Hooks the level manager's OnLevelLoad with the plane-height update.
  void Initialise() override;
  void Shutdown() override;
  // The pick at the mouse pointer.
  void Update(const mrl::GameTime& gameTime) override;

  void AddLatchable(OC::Type_Latchable* latchable);
  // Takes the latchable out and clears each pick result that is this one,
  // so no pick keeps a latchable that has gone.
  void RemoveLatchable(OC::Type_Latchable* latchable);

  // Both results are cleared first; they stay null when there is no
  // latchable, no origin object, no ray at the pixel or a ray that does not
  // descend.
  void Pick(unsigned px, unsigned py);
  // The lowest of the level's floor height and, for every latchable with a
  // Transform, its click point's height less its click box's full height:
  // the picking plane lies under every click box.
  void UpdatePlaneHeight();
  // The widest click-box reach of the latchables known now.
  void UpdateCandidateMargin();

  // An empty name clears the origin.
  void SetOriginObject(const mrl::Hash& name) { mOriginName = name; }
  const mrl::Hash& GetOriginObject() const { return mOriginName; }
  OC::Type_Latchable* GetHovered() const { return mLatchCandidate; }
  OC::Type_Latchable* GetForceHovered() const { return mNearestHit; }
  void SetIgnoreLatchesForCollision(mrl::Uint32 latchTypeMask) { mIgnoreLatchesForCollision = latchTypeMask; }
  void SetLineCollisionEnabled(bool enabled) { mLineCollisionEnabled = enabled; }
  void SetLineCollisionTypes(mrl::Uint32 collisionBits) { mLineCollisionTypes = collisionBits; }
  // 0 lets any distance count; a negative distance becomes 0.
  void SetLatchDistance(float distance) { mLatchDistance = distance < 0.0f ? 0.0f : distance; }
  float GetLatchDistance() const { return mLatchDistance; }
  float GetPlaneHeight() const { return mPlanePoint.y; }
  const mrl::Vector3<float>& GetOriginPosition() const { return mOriginPosition; }

  const std::set<OC::Type_Latchable*>& GetLatchables() const { return mLatchables; }

  // The hovered latchable: the best latch candidate of the last pick.
  OC::Type_Latchable* mLatchCandidate = nullptr;
  // The force-hovered latchable: the nearest the last pick's ray hit,
  // reachable or not.
  OC::Type_Latchable* mNearestHit = nullptr;

 private:
  // The pointer's ray as the pick uses it: from its start on the near plane
  // along a unit direction, down to the picking plane that far along.
  struct PickRay {
    mrl::Vector3<float> origin;
    mrl::Vector3<float> direction;
    float floorDistance = 0.0f;
  };

  // The grid objects in the cells within the margin of the ray's ground
  // track, down to the picking plane.
  static void ForEachObjectNearTrack(const LevelSystem& grid, const PickRay& ray, float margin,
                                     const std::function<void(const LevelGridObject&)>& visit);

  void OnLevelLoad(const char* levelName);
  // How far from its object's position, along x or z, the latchable's click
  // box may reach in any orientation.
  static float ClickBoxReach(const OC::Type_Latchable& latchable);
  // The origin object's latch point, else its Transform position; false for
  // an origin with neither.
  bool FindOriginPosition(const mrl::Object& origin);
  bool BuildPickRay(unsigned px, unsigned py, PickRay& ray) const;
  void ConsiderCandidate(OC::Type_Latchable& latchable, const PickRay& ray, const mrl::Object& origin,
                         float& bestHover, float& bestForce);
  // Whether the origin may latch onto the latchable: in reach and, unless
  // its type skips the test, with a free line to its latch point.
  bool IsReachable(const OC::Type_Latchable& latchable, const mrl::Object& origin) const;
  bool IsLineBlocked(const mrl::Vector3<float>& latchPoint, const mrl::Object& origin) const;

  std::set<OC::Type_Latchable*> mLatchables;
  mrl::Hash mOriginName;
  mrl::Vector3<float> mOriginPosition;
  mrl::Vector3<float> mPlanePoint;
  float mLatchDistance = 0.0f;
  mrl::Uint32 mIgnoreLatchesForCollision = 0;
  bool mLineCollisionEnabled = true;
  mrl::Uint32 mLineCollisionTypes = 0;
  // OnLevelLoad on the level manager's event of that name.
  EventHook mLevelLoadHook;
  // The widest click-box reach of the latchables known since the last level
  // load; it only grows in between.
  float mCandidateMargin = 0.0f;
};

}  // namespace tvk
