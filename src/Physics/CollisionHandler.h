#pragma once
#include <Bind/Life.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Physics/Body.h"
#include "Physics/CollisionGrid.h"
#include "Physics/Contact.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

class LevelManager;

// A moving body's search rectangle for the broad phase: its cells widened by
// one in each direction.
struct CellQuery {
  Body* body = nullptr;
  CellRange range;
};

// What one pair test finds when it resolves: the unit directions that move
// self and other apart and the depth of the overlap.
struct PairPush {
  mrl::Vector3<float> self;
  mrl::Vector3<float> other;
  float depth = 0.0f;
};

// Finds the bodies that touch. Keeps a uniform grid laid over the level grid
// in the x/z plane, files every body in the cells its footprint covers,
// gathers candidate pairs around the bodies that moved (broad phase), tests
// them by shape (narrow phase), fills the bodies' contact lists and lists the
// contacts to push apart. Also answers neighbour and segment queries.
//
// The grid exists from a level load until the level is unloaded and is built
// again from scratch on every checkpoint load. Scripts reach it through the
// physics manager's "collisionhandler"; their handles go stale when the
// manager deletes it (at shutdown).
class CollisionHandler : public bind::Tracked {
 public:
  using BodyList = std::vector<Body*>;
  // Distinct bodies in the order they were found.
  using BodySet = std::vector<Body*>;

  // The three lists are the physics manager's; they must outlive the handler.
  CollisionHandler(BodyList* allBodies, BodyList* movedBodies, BodyList* restingBodies);
  ~CollisionHandler();

  CollisionHandler(const CollisionHandler&) = delete;
  CollisionHandler& operator=(const CollisionHandler&) = delete;

  // Level load and checkpoint load: a fresh grid holding every body, every
  // contact list emptied (no leave events are raised for those).
  void BuildGrid();
  // Level unload.
  void FreeGrid();
  bool HasGrid() const { return mGrid != nullptr; }

  // Files every listed body that has a position in a freshly emptied grid.
  void InsertBodies(const BodyList& bodies);
  // Takes the body out of the grid and out of the moved and resting lists.
  void RemoveBody(Body* body);

  // One physics step's detection: grid update, broad phase, narrow phase.
  void Update();
  // The first half of Update: the queries and pairs of this step.
  void FindCandidates();
  void UpdateGrid();
  void BroadPhase();
  void NarrowPhase();

  // The distinct bodies filed in the cells under the body, widened by the
  // number of cells (the body itself included; flags and masks ignored).
  bool GetNearbyBodies(const Body* body, BodySet& nearby, mrl::Uint32 widen) const;
  // The cells GetNearbyBodies walks for the body, clamped to the grid, on a
  // level grid of the geometry (GetGeometry's, for the same cells); false
  // (range untouched) without a grid or for a body with no position.
  bool GetNearbyRange(const GridGeometry& geometry, const Body* body, mrl::Uint32 widen, CellRange& range) const;

  // The nearest point where the segment from start to end enters a sphere or
  // a box whose CollideBits meet the mask, with the surface normal there.
  // hit and normal are written only on a hit.
  bool IsLineCollide(const mrl::Vector3<float>& start, const mrl::Vector3<float>& end, mrl::Vector3<float>& hit,
                     mrl::Vector3<float>& normal, mrl::Uint32 mask, const Body* ignore) const;

  // The pair tests by shape; each writes the pushes and the depth when it
  // resolves (the plane tests always do).
  static bool TestPointSphere(const Body& self, const Body& other, bool resolve, PairPush& push);
  static bool TestPointBox(const Body& self, const Body& other, bool resolve, PairPush& push);
  static bool TestSphereSphere(const Body& self, const Body& other, bool resolve, PairPush& push);
  static bool TestSphereBox(const Body& self, const Body& other, bool resolve, PairPush& push);
  static bool TestSpherePlane(const Body& self, const Body& other, bool resolve, PairPush& push);
  static bool TestBoxBox(const Body& self, const Body& other, bool resolve, PairPush& push);
  static bool TestBoxPlane(const Body& self, const Body& other, bool resolve, PairPush& push);

  // Pushes every listed contact apart (the physics step's positional
  // correction), in list order.
  void SeparateContacts() const;

  const std::vector<CellQuery>& GetQueries() const { return mQueries; }
  const std::vector<BodyPair>& GetPairs() const { return mPairs; }
  const std::vector<Contact>& GetContacts() const { return mContacts; }
  const CollisionGrid* GetGrid() const { return mGrid.get(); }
  // The grid's geometry, read from the level grid each time.
  GridGeometry GetGeometry() const;

 private:
  void OnLevelLoad(const char* levelName);
  void OnLevelUnload();
  void OnCheckpointLoad(const char* checkpointName, mrl::Uint32 index);

  // Files the body in its current cells, remembering them so that it is
  // later taken out of exactly those.
  CellRange FileBody(Body* body, const GridGeometry& geometry);
  // Moves the body from the cells it was filed in to its current ones.
  CellRange RefileBody(Body* body, const GridGeometry& geometry);
  void UnfileBody(Body* body);
  void QueryCells(const CellQuery& query);
  void TestPair(Body* first, Body* second);

  std::unique_ptr<CollisionGrid> mGrid;
  BodyList* mAllBodies;
  BodyList* mMovedBodies;
  BodyList* mRestingBodies;
  LevelManager* mLevelManager;
  std::vector<CellQuery> mQueries;
  std::vector<BodyPair> mPairs;
  std::vector<Contact> mContacts;
  // The cells each body is filed in. Removal goes by this record rather than
  // by the body's refresh snapshot, so no cell ever keeps a body that left it
  // (a body filed by a rebuild at a position other than its previous one
  // would otherwise stay behind and be read after it is destroyed).
  struct Filing {
    CellRange range;
    CellEntry entry;
  };
  std::unordered_map<const Body*, Filing> mFilings;
  // Working sets of the line test, kept to reuse their memory.
  mutable std::vector<const Body*> mLineCandidates;
  mutable std::unordered_set<const Body*> mLineCandidatesSeen;
};

}  // namespace tvk
