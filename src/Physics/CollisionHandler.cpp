/*
 * Runs collision detection over a CollisionGrid that level loads and checkpoint loads rebuild and
 * a level unload frees, through events the constructor subscribes to and the destructor removes.
 * Each Update refiles the moved bodies and records a widened query for each moved body with
 * collision. It then walks each query's cells to collect the pairs whose masks meet in both
 * directions, and runs the narrow phase. mFilings records the range and entry each body was filed
 * with, so refiling and removal take a body out of exactly the cells it was put in. Neighbour
 * queries clamp a widened footprint to the grid and gather distinct bodies.
 */
#include "Physics/CollisionHandler.h"

#include <algorithm>
#include <cstdint>

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "mrl/Services.h"

namespace tvk {
namespace {

// Reserved once, so the contact list does not reallocate until it holds more than this many
// contacts.
constexpr size_t RESERVED_CONTACTS = 1024;

// A null list is ignored, and only the first occurrence is removed. The last element fills the
// gap, so order is not kept.
void EraseBySwap(CollisionHandler::BodyList* list, const Body* body) {
  if (!list) return;
  auto found = std::find(list->begin(), list->end(), body);
  if (found == list->end()) return;
  *found = list->back();
  list->pop_back();
}

// The range widened by one cell each way, not below the first cell nor more
// than one past the last.
CellRange WidenedByOne(CellRange range, const CollisionGrid& grid) {
  if (range.firstColumn > 0) --range.firstColumn;
  if (range.firstRow > 0) --range.firstRow;
  // A last column already at the width is one past the grid and stays there: with width 32, 31
  // becomes 32 and 32 stays 32.
  if (range.lastColumn != grid.GetWidth()) ++range.lastColumn;
  if (range.lastRow != grid.GetHeight()) ++range.lastRow;
  return range;
}

}  // namespace

CollisionHandler::CollisionHandler(BodyList* allBodies, BodyList* movedBodies, BodyList* restingBodies)
    : mAllBodies(allBodies),
      mMovedBodies(movedBodies),
      mRestingBodies(restingBodies),
      mLevelManager(mrl::Services::Get<LevelManager>()) {
  mContacts.reserve(RESERVED_CONTACTS);
  if (mLevelManager) {
    // Level events are subscribed only if the level manager existed when the handler was built.
    mLevelManager->OnLevelLoad.Add<CollisionHandler, &CollisionHandler::OnLevelLoad>(this);
    mLevelManager->OnLevelUnload.Add<CollisionHandler, &CollisionHandler::OnLevelUnload>(this);
  }
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>())
    checkpoints->OnCheckpointLoad.Add<CollisionHandler, &CollisionHandler::OnCheckpointLoad>(this);
}

CollisionHandler::~CollisionHandler() {
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>())
    checkpoints->OnCheckpointLoad.Remove<CollisionHandler, &CollisionHandler::OnCheckpointLoad>(this);
  // Looked up again: the level manager may be gone before the physics.
  if (LevelManager* levels = mrl::Services::Get<LevelManager>()) {
    levels->OnLevelUnload.Remove<CollisionHandler, &CollisionHandler::OnLevelUnload>(this);
    levels->OnLevelLoad.Remove<CollisionHandler, &CollisionHandler::OnLevelLoad>(this);
  }
}

void CollisionHandler::OnLevelLoad(const char*) { BuildGrid(); }

void CollisionHandler::OnLevelUnload() { FreeGrid(); }

void CollisionHandler::OnCheckpointLoad(const char*, mrl::Uint32) { BuildGrid(); }

GridGeometry CollisionHandler::GetGeometry() const {
  if (LevelManager* levels = mrl::Services::Get<LevelManager>()) return GridGeometry::FromLevelGrid(levels->mSystem);
  return GridGeometry();
}

// Moved and resting lists are emptied first, because they may name bodies the rebuild refiles from
// scratch.
void CollisionHandler::BuildGrid() {
  if (mMovedBodies) mMovedBodies->clear();
  if (mRestingBodies) mRestingBodies->clear();
  const GridGeometry geometry = GetGeometry();
  // The old grid and its cells are freed here; InsertBodies then clears mFilings, so no record
  // describes the old grid.
  mGrid = std::make_unique<CollisionGrid>(geometry.width, geometry.height);
  if (mAllBodies) {
    InsertBodies(*mAllBodies);
    for (Body* body : *mAllBodies) {
      body->mContacts[0].clear();
      body->mContacts[1].clear();
    }
  }
}

void CollisionHandler::FreeGrid() {
  // Queries, pairs and filings hold body pointers and describe the old grid, so they are dropped
  // along with it.
  mContacts.clear();
  mQueries.clear();
  mPairs.clear();
  mFilings.clear();
  mGrid.reset();
}

void CollisionHandler::InsertBodies(const BodyList& bodies) {
  if (!mGrid) return;
  // Emptying the grid and the records together keeps each body filed once and each record matching
  // the cells it was filed in.
  mGrid->Clear();
  mFilings.clear();
  const GridGeometry geometry = GetGeometry();
  for (Body* body : bodies) {
    if (body->HasPosition()) FileBody(body, geometry);
  }
}

CellRange CollisionHandler::FileBody(Body* body, const GridGeometry& geometry) {
  const Filing filing{CellRange::OfBody(geometry, *body), CellEntry::Of(body)};
  mGrid->Register(filing.entry, filing.range);
  // operator[] replaces any earlier record of the body.
  mFilings[body] = filing;
  return filing.range;
}

CellRange CollisionHandler::RefileBody(Body* body, const GridGeometry& geometry) {
  const Filing current{CellRange::OfBody(geometry, *body), CellEntry::Of(body)};
  // try_emplace stores the current filing only for a body it has no record of. For a known body
  // whose cells changed, the old cells are unregistered before the new ones are registered: in the
  // other order, cells shared by both ranges would lose the body. With the same cells but other
  // masks, Insert updates the entry in place. With nothing changed there is no grid call and no
  // new revision.
  const auto [filed, isNew] = mFilings.try_emplace(body, current);
  if (isNew) {
    mGrid->Register(current.entry, current.range);
  } else if (filed->second.range != current.range) {
    mGrid->Unregister(body, filed->second.range);
    mGrid->Register(current.entry, current.range);
    filed->second = current;
  } else if (!filed->second.entry.SameFilterAs(current.entry)) {
    mGrid->Register(current.entry, current.range);  // updated in place
    filed->second = current;
  }
  // A body that stays in its cells keeps its place in them.
  return current.range;
}

void CollisionHandler::UnfileBody(Body* body) {
  auto filed = mFilings.find(body);
  if (filed == mFilings.end()) return;
  // Without a grid the record is still dropped.
  if (mGrid) mGrid->Unregister(body, filed->second.range);
  mFilings.erase(filed);
}

void CollisionHandler::RemoveBody(Body* body) {
  UnfileBody(body);
  EraseBySwap(mRestingBodies, body);
  EraseBySwap(mMovedBodies, body);
}

void CollisionHandler::Update() {
  FindCandidates();
  if (mGrid) NarrowPhase();
}

void CollisionHandler::FindCandidates() {
  // Cleared even without a grid, so pairs from before a level unload do not survive.
  mQueries.clear();
  mPairs.clear();
  if (!mGrid) return;
  UpdateGrid();
  BroadPhase();
}

void CollisionHandler::UpdateGrid() {
  if (!mGrid || !mMovedBodies) return;
  const GridGeometry geometry = GetGeometry();
  for (Body* body : *mMovedBodies) {
    // A body without a position is neither refiled nor queried and keeps its old filing.
    if (!body->HasPosition()) continue;
    const CellRange filed = RefileBody(body, geometry);
    // A body without collision is still refiled, so its emptied masks reach the grid, but it does
    // not query. The query is widened by one cell, so bodies filed only in neighbouring cells are
    // paired too.
    if (body->mCollision) mQueries.push_back({body, WidenedByOne(filed, *mGrid)});
  }
}

void CollisionHandler::BroadPhase() {
  if (!mGrid) return;
  for (const CellQuery& query : mQueries) QueryCells(query);
}

void CollisionHandler::QueryCells(const CellQuery& query) {
  Body* querying = query.body;
  if (!querying->mCollision) return;
  mGrid->ForEachCell(query.range, [this, querying](const GridCell& cell) {
    cell.ForEach([this, querying](const CellEntry& found) {
      // Pairs are not made unique here: a body met in two cells of the range is pushed twice, and
      // two moved bodies each find the other.
      if (found.body == querying) return;
      // Both directions must meet, e.g. collide 01 / can 10 against collide 10 / can 01 passes.
      // The querying body's masks are read live; the found body's come from its filing snapshot.
      if ((querying->mCanCollideBits & found.collideBits) == 0 || (querying->mCollideBits & found.canCollideBits) == 0)
        return;
      mPairs.push_back({querying, found.body});
    });
  });
}

bool CollisionHandler::GetNearbyRange(const GridGeometry& geometry, const Body* body, mrl::Uint32 widen,
                                      CellRange& range) const {
  if (!mGrid || !body || !body->HasPosition()) return false;
  range = CellRange::OfBody(geometry, *body);
  if (widen != 0) {
    // Subtraction stops at 0 rather than wrapping: first 1 widened by 3 gives 0.
    range.firstColumn = range.firstColumn > widen ? range.firstColumn - widen : 0;
    range.firstRow = range.firstRow > widen ? range.firstRow - widen : 0;
    // Saturating: the indices are clamped to the grid just below.
    range.lastColumn = widen > UINT32_MAX - range.lastColumn ? UINT32_MAX : range.lastColumn + widen;
    range.lastRow = widen > UINT32_MAX - range.lastRow ? UINT32_MAX : range.lastRow + widen;
  }
  // A zero-sized grid caps every index at 0.
  const mrl::Uint32 maxColumn = mGrid->GetWidth() == 0 ? 0 : mGrid->GetWidth() - 1;
  const mrl::Uint32 maxRow = mGrid->GetHeight() == 0 ? 0 : mGrid->GetHeight() - 1;
  range.firstColumn = std::min(range.firstColumn, maxColumn);
  range.lastColumn = std::min(range.lastColumn, maxColumn);
  range.firstRow = std::min(range.firstRow, maxRow);
  range.lastRow = std::min(range.lastRow, maxRow);
  // The swaps restore first ≤ last if clamping left a range reversed.
  if (range.lastColumn < range.firstColumn) std::swap(range.firstColumn, range.lastColumn);
  if (range.lastRow < range.firstRow) std::swap(range.firstRow, range.lastRow);
  return true;
}

bool CollisionHandler::GetNearbyBodies(const Body* body, BodySet& nearby, mrl::Uint32 widen) const {
  CellRange range;
  if (!GetNearbyRange(GetGeometry(), body, widen, range)) return false;
  // nearby is emptied only once the range is known; on false it is left as it was.
  nearby.clear();
  // Most queries find a handful of bodies, among which a linear look is
  // cheaper than filling a hash set; a crowded one switches to the set.
  constexpr size_t kLinearLookLimit = 32;
  std::unordered_set<const Body*> seen;
  mGrid->ForEachCell(range, [&nearby, &seen](const GridCell& cell) {
    cell.ForEach([&nearby, &seen](const CellEntry& found) {
      if (nearby.size() < kLinearLookLimit) {
        if (std::find(nearby.begin(), nearby.end(), found.body) == nearby.end()) nearby.push_back(found.body);
        return;
      }
      if (seen.empty()) seen.insert(nearby.begin(), nearby.end());
      if (seen.insert(found.body).second) nearby.push_back(found.body);
    });
  });
  return true;
}

void CollisionHandler::SeparateContacts() const {
  for (const Contact& contact : mContacts) contact.Separate();
}

}  // namespace tvk
