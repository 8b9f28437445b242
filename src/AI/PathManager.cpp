/*
 * Runs path searches for Pathfinder owners over the level grid, a slice of passes per update.
 * Owners' request records wait by address in a queue. Update takes one at a time while idle,
 * copies it into mCurrent and runs A* on nodes from a block pool, with open and closed heaps and a
 * per-cell index that are wiped by stamping, not freeing. Results go back through the owner's
 * DeliverPath and ReportFailure, and its queued and searching bits track where its request stands.
 * A failed A* search may be rerun as an approximation that retargets short of the first blocked
 * cell. FindPathNow runs a whole search at once on spare lists.
 */
#include "AI/PathManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "AI/AStarRequest.h"
#include "AI/DijkstraRequest.h"
#include "Core/LevelGridNode.h"
#include "Core/LevelManager.h"
#include "Core/LevelSystem.h"
#include "ObjectComponents/Pathfinder.h"
#include "ObjectComponents/Type_Cost.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk {

// One allocation of the node pool.
struct PathManager::Block {
  // Blocks form a chain kept across searches; ResetPool rewinds to the first one without freeing
  // any.
  Block* next = nullptr;
  PathNode nodes[kNodesPerBlock];
};

// ---- search lists and per-slice cell answers

void PathManager::SearchLists::Clear(size_t cellCount) {
  open.Clear();
  closed.Clear();
  // Only a grid of another size reallocates the table; otherwise bumping the stamp sets every
  // stored entry apart as older without a pass over it.
  if (cells.size() != cellCount) cells.assign(cellCount, CellEntry());
  if (++stamp == 0) {  // the stamps wrapped: forget every entry for real
    std::fill(cells.begin(), cells.end(), CellEntry());
    stamp = 1;
  }
}

void PathManager::SearchLists::Index(PathNode& node) {
  const mrl::Uint32 index = node.mCell->mIndex;
  // The node is filed at its cell's index under the current stamp; an index past the table is left
  // unfiled.
  if (index < cells.size()) cells[index] = {&node, stamp};
}

// Same stamp scheme as SearchLists::Clear, for the cell costs memoised during one slice.
void PathManager::CellMemo::Forget(size_t cellCount) {
  if (entries.size() != cellCount) entries.assign(cellCount, Entry());
  if (++stamp == 0) {
    std::fill(entries.begin(), entries.end(), Entry());
    stamp = 1;
  }
}

// ---- life

PathManager::PathManager(mrl::Game& game) : mrl::GameComponent(game) {}

PathManager::~PathManager() { FreePool(); }

void PathManager::Initialise() {
  if (!mFirstBlock) {
    // nothrow: a failed allocation leaves the pool empty with a block count of 0, and AllocateNode
    // later starts it with a throwing new.
    mFirstBlock = new (std::nothrow) Block();
    mCurrentBlock = mFirstBlock;
    mNodesUsed = 0;
    mBlockCount = mFirstBlock ? 1 : 0;
  }
  if (!mLevel) {
    LevelManager* levels = mrl::Services::Get<LevelManager>();
    mLevel = levels ? &levels->mSystem : nullptr;
  }
  // Any earlier current request is dropped without a report to its owner.
  mCurrent = PathRequest();
  MRL_LOG(mrl::LOG_INFO) << "Initialized.";
}

void PathManager::Shutdown() {
  while (!mQueue.IsEmpty()) RemoveQueued(1);
  // The running owner loses its searching bit but hears no failure.
  if (mCurrent.mOwner) SetSearching(mCurrent.mOwner, false);
  mCurrent = PathRequest();
  mState = Idle;
  mPassesUsed = 0;
  mLists.Clear(0);
  mSpareLists.Clear(0);
  mPath.clear();
  mOccupancy.Forget();
  FreePool();
  mLevel = nullptr;
  MRL_LOG(mrl::LOG_INFO) << "Shutdown.";
}

void PathManager::SetLevelSystem(LevelSystem* level) { mLevel = level; }

// ---- node pool

PathNode* PathManager::AllocateNode(const LevelGridNode& cell) {
  if (!mCurrentBlock) {
    // Used before Initialise: start the pool now.
    mFirstBlock = mCurrentBlock = new Block();
    mBlockCount = 1;
    mNodesUsed = 0;
  }
  if (mNodesUsed == kNodesPerBlock) {
    // A block left from an earlier search after ResetPool is reused before a new one is allocated.
    if (!mCurrentBlock->next) {
      mCurrentBlock->next = new Block();
      ++mBlockCount;
    }
    mCurrentBlock = mCurrentBlock->next;
    mNodesUsed = 0;
  }
  PathNode& node = mCurrentBlock->nodes[mNodesUsed++];
  // Pool nodes are reused, so each is reset to a default PathNode before its cell is set.
  node = PathNode();
  node.mCell = &cell;
  return &node;
}

void PathManager::ResetPool() {
  // Every node handed out before becomes reusable, so no pointer into an earlier search may be
  // followed after this.
  mCurrentBlock = mFirstBlock;
  mNodesUsed = 0;
}

void PathManager::FreePool() {
  while (mFirstBlock) {
    Block* next = mFirstBlock->next;
    delete mFirstBlock;
    mFirstBlock = next;
  }
  mCurrentBlock = nullptr;
  mNodesUsed = 0;
  mBlockCount = 0;
}

// ---- owners' bits and the queue

void PathManager::SetOwnerBit(OC::Pathfinder* owner, mrl::Uint32 bit, bool set) {
  if (!owner) return;
  owner->mFlags = set ? owner->mFlags | bit : owner->mFlags & ~bit;
}

void PathManager::SetQueued(OC::Pathfinder* owner, bool queued) { SetOwnerBit(owner, OC::Pathfinder::kQueued, queued); }

void PathManager::SetSearching(OC::Pathfinder* owner, bool searching) {
  SetOwnerBit(owner, OC::Pathfinder::kSearching, searching);
}

size_t PathManager::FindQueued(const OC::Pathfinder& owner) const {
  // The owner's own record knows its slot; any other record is looked for.
  const PathRequest& record = owner.GetRequestRecord();
  // The fast path holds only while the record still sits at the slot it noted and still names this
  // owner; 0 means not queued, as slots start at 1.
  if (mQueue.HoldsSlot(record.mQueueSlot) && mQueue.At(record.mQueueSlot) == &record && record.mOwner == &owner)
    return record.mQueueSlot;
  // Otherwise a linear scan of slots 1 to Size.
  for (size_t slot = 1; slot <= mQueue.Size(); ++slot)
    if (mQueue.At(slot)->mOwner == &owner) return slot;
  return 0;
}

void PathManager::RemoveQueued(size_t slot) {
  if (!mQueue.HoldsSlot(slot)) return;
  PathRequest* record = mQueue.At(slot);
  mQueue.RemoveAt(slot);
  SetQueued(record->mOwner, false);
}

void PathManager::AddRequest(PathRequest& request) {
  // A request the level cannot prepare is never queued, and the owner hears PathRefused before
  // this returns.
  if (!mLevel || !request.Prepare(*mLevel)) {
    if (request.mOwner) request.mOwner->ReportFailure(PathRefused);
    return;
  }
  // The queue keeps the caller's record by address, so that record must stay alive and in place
  // until it leaves the queue.
  mQueue.Push(&request);
  SetQueued(request.mOwner, true);
}

void PathManager::CancelRequest(OC::Pathfinder& owner) {
  // A running search stops here: with state Idle, Update does not continue it, and clearing the
  // current owner keeps any later result from reaching this owner.
  if (owner.mFlags & OC::Pathfinder::kSearching) {
    SetSearching(&owner, false);
    mPassesUsed = 0;
    mState = Idle;
    owner.ReportFailure(PathCancelled);
    if (mCurrent.mOwner == &owner) mCurrent.mOwner = nullptr;
  }
  if (owner.mFlags & OC::Pathfinder::kQueued) {
    if (const size_t slot = FindQueued(owner)) RemoveQueued(slot);
    // Cleared even when no record was found.
    SetQueued(&owner, false);
  }
}

void PathManager::UpdateRequest(const PathRequest& request) {
  // Only a request still waiting in the queue can be updated; a running or unknown one is left
  // alone.
  if (!request.mOwner) return;
  const size_t slot = FindQueued(*request.mOwner);
  if (!slot) return;
  // A copy is prepared so the queued record stays untouched unless preparation succeeds.
  PathRequest prepared = request;
  if (!mLevel || !prepared.Prepare(*mLevel)) {
    RemoveQueued(slot);
    request.mOwner->ReportFailure(PathRefused);
    return;
  }
  PathRequest& queued = *mQueue.At(slot);
  // The queued record keeps its own slot number, which FindQueued's fast path reads.
  prepared.mQueueSlot = queued.mQueueSlot;
  queued = prepared;
  // Either way the priority moved, the heap order holds again afterwards.
  mQueue.Reorder(slot);
}

void PathManager::ForgetOwner(OC::Pathfinder& owner) {
  if (owner.mFlags & (OC::Pathfinder::kQueued | OC::Pathfinder::kSearching))
    CancelRequest(owner);
  if (mCurrent.mOwner == &owner) mCurrent.mOwner = nullptr;
  // A record left behind without the queued bit (it cannot happen through
  // the bits, but the queue must never keep a freed record).
  while (const size_t slot = FindQueued(owner)) RemoveQueued(slot);
}

// ---- the update

void PathManager::Update(const mrl::GameTime&) {
  if (!mLevel) return;
  // Owners' handlers run inside this walk, so objects they destroy stay
  // valid memory until it ends.
  const mrl::ObjectManager::EventWalkScope walk;
  // GridReplaced is called first on every update, idle or not, so it always holds the latest grid
  // and a later search is not flagged for a load that came before it.
  if (GridReplaced() && (mState == Approximating || mState == Searching)) {
    // The running search holds cells of the grid that a level load replaced.
    ClearSearch();
    ResetPool();
    FinishCurrent();
    // The report comes after FinishCurrent, so the owner finds its searching bit already cleared.
    if (OC::Pathfinder* owner = mCurrent.mOwner) owner->ReportFailure(PathNone);
  }
  if (mState == Approximating || mState == Searching) {
    const PathSearchState before = mState;
    HandleSearchResult(before, Search());
  }
  // Requests that handlers add meanwhile wait for the next update: a handler
  // that asks again on every answer must not keep this loop going for ever.
  size_t waiting = mQueue.Size();
  while (mState == Idle && !mQueue.IsEmpty() && waiting-- > 0) TakeNextRequest();
}

bool PathManager::GridReplaced() {
  // A level load is recognised by a new node array address or a new cell count, e.g. the same
  // address but 64×64 cells against 32×32 counts as replaced.
  const LevelGridNode* nodes = mLevel->GetNode(0, 0);
  const size_t size = static_cast<size_t>(mLevel->GetWidth()) * mLevel->GetHeight();
  const bool replaced = nodes != mGridNodes || size != mGridSize;
  mGridNodes = nodes;
  mGridSize = size;
  return replaced;
}

void PathManager::FinishCurrent() {
  SetSearching(mCurrent.mOwner, false);
  mPassesUsed = 0;
  mState = Idle;
}

// Example: an A* search that fails after an approximation retargeted it reports PathNone, since
// mRetargeted is set.
mrl::Uint32 PathManager::FailureStatus(bool wasApproximating, const PathRequest& request, bool retargeted) {
  // Only an A* request's first failure may be approximated.
  return wasApproximating || retargeted || !AStarRequest::Is(request) ? PathNone : PathNotFound;
}

void PathManager::HandleSearchResult(PathSearchState before, PathSearchState result) {
  mState = result;
  if (result == Failed) {
    // mCurrent keeps the request after FinishCurrent, so a BeginApproximation call made during
    // ReportFailure still finds it; the state then becomes Approximating, which also keeps Update
    // from taking another request in the same update.
    FinishCurrent();
    if (OC::Pathfinder* owner = mCurrent.mOwner)
      owner->ReportFailure(FailureStatus(before == Approximating, mCurrent, mRetargeted));
  } else if (result == Found) {
    FinishCurrent();
    // mPath runs from the goal position back along the route (see BuildPath).
    if (OC::Pathfinder* owner = mCurrent.mOwner) owner->DeliverPath(mPath, PathSearched);
  }
}

void PathManager::TakeNextRequest() {
  ClearSearch();
  ResetPool();
  // Copied by value, so the owner may rewrite its record later without touching the running
  // search; Top is not null because Update calls this only on a non-empty queue.
  mCurrent = *mQueue.Top();
  RemoveQueued(1);
  mRetargeted = false;
  SetSearching(mCurrent.mOwner, true);
  // Prepared again: a level load since it was queued replaces the cells.
  if (!mCurrent.Prepare(*mLevel)) {
    FinishCurrent();
    if (OC::Pathfinder* owner = mCurrent.mOwner) owner->ReportFailure(PathRefused);
    return;
  }
  if (!mCurrent.Start(*mLevel)) {
    FinishCurrent();
    if (OC::Pathfinder* owner = mCurrent.mOwner)
      owner->ReportFailure(mCurrent.mStartCell ? FailureStatus(false, mCurrent, false) : PathRefused);
    return;
  }
  // Start and goal joined by an open row or column: the path is the single goal position, and no
  // search runs.
  if (StraightLine(mCurrent.mGoalCell, mCurrent.mStartCell)) {
    mPath.assign(1, mCurrent.mGoalPosition);
    FinishCurrent();
    if (OC::Pathfinder* owner = mCurrent.mOwner) owner->DeliverPath(mPath, PathStraight);
    return;
  }
  // The first slice runs in the same update that takes the request.
  mState = Searching;
  HandleSearchResult(Searching, Search());
}

void PathManager::ClearSearch() {
  // The lists are sized to the grid's cell count, or emptied without a level.
  mLists.Clear(mLevel ? static_cast<size_t>(mLevel->GetWidth()) * mLevel->GetHeight() : 0);
  mPath.clear();
}

// ---- the search

void PathManager::ReadCells() {
  // Run at the start of each slice, so occupancy, its mask for this request's test and the cost
  // memo stay fixed within a slice but follow changes between slices.
  mOccupancy.Refresh(*mLevel);
  mOccupiedMask = mOccupancy.MaskOf(mCurrent.mOccupancyTest);
  mCosts.Forget(static_cast<size_t>(mLevel->GetWidth()) * mLevel->GetHeight());
}

float PathManager::StepCost(const LevelGridNode& cell) {
  const OC::Type_Cost* cost = mCurrent.mOwner ? mCurrent.mOwner->GetCost() : nullptr;
  if (!cost) return 1.0f;
  // Nothing stands in the cell: no point of interest adds to the cost.
  if (cost->mLevelSystem == mLevel && mOccupancy.IsEmpty(cell.mIndex)) return 1.0f;
  // A memoised cost is read only within the slice that stored it, as ReadCells starts a fresh
  // memo.
  if (const float* known = mCosts.Find(cell.mIndex)) return *known;
  // A cell's cost lies from 0 to Type_Cost::sMaxCellCost, whatever its
  // table holds: a negative cost would let a search lower its costs round a
  // loop for ever, and NaN or infinity would spoil every sum it joined.
  const float value = cost->GetCellCost(cell);
  mCosts.Store(cell.mIndex, value);
  return value;
}

size_t PathManager::OpenNeighboursOf(const LevelGridNode& cell, const LevelGridNode* (&neighbours)[8]) {
  // The grid's nodes lie in one array, row by row.
  const LevelGridNode* const here = mLevel->GetNode(0, 0) + cell.mIndex;
  // Example: width 10, cell at column 3, row 2 (index 23): west 22, east 24, then 13 with 12 and
  // 14, then 33 with 32 and 34, each only when on the grid and open.
  const long long width = mLevel->GetWidth();
  const bool hasWest = cell.mColumn > 0;
  const bool hasEast = cell.mColumn + 1 < mLevel->GetWidth();
  const bool hasBefore = cell.mRow > 0;
  const bool hasAfter = cell.mRow + 1 < mLevel->GetHeight();
  size_t count = 0;
  const auto take = [&](bool onGrid, long long offset) {
    // An off-grid or occupied cell gives false, which also withholds the diagonals beside it.
    if (!onGrid) return false;
    const LevelGridNode* node = here + offset;
    if (Occupied(*node)) return false;
    neighbours[count++] = node;
    return true;
  };
  // The order of LevelSystem::GetOpenNeighbors: west, east, then the row
  // before with its west and east diagonals, then the row after likewise; a
  // diagonal only when both straight cells beside it are open.
  const bool west = take(hasWest, -1);
  const bool east = take(hasEast, 1);
  if (take(hasBefore, -width)) {
    if (west) take(true, -width - 1);
    if (east) take(true, -width + 1);
  }
  if (take(hasAfter, width)) {
    if (west) take(true, width - 1);
    if (east) take(true, width + 1);
  }
  return count;
}

PathSearchState PathManager::Search() {
  ReadCells();
  // Empty lists mean a fresh search after ClearSearch: the start node is seeded with f and h equal
  // to its heuristic.
  if (mLists.open.IsEmpty() && mLists.closed.IsEmpty()) {
    if (!mCurrent.mStartCell) return Failed;
    PathNode* start = AllocateNode(*mCurrent.mStartCell);
    start->mH = start->mF = mCurrent.Heuristic(*mCurrent.mStartCell);
    mLists.Index(*start);
    mLists.open.Push(start);
  }
  for (mrl::Uint32 pass = 0; pass < mPassesPerSlice && !mLists.open.IsEmpty(); ++pass) {
    // 0 means no limit. mPassesUsed counts across slices and is reset only when the request
    // finishes or is cancelled, so the search after a retargeted approximation shares the same
    // budget.
    if (mCurrent.mMaxPasses != 0) {
      if (mPassesUsed >= mCurrent.mMaxPasses) {
        MRL_LOG(mrl::LOG_ERROR) << "Path exceeded maximum A* passes of request.";
        return Failed;
      }
      ++mPassesUsed;
    }
    PathNode& current = *mLists.open.PopTop();
    if (mCurrent.IsGoal(*current.mCell, *mLevel)) {
      // An approximation that reaches the goal delivers nothing: it retargets and returns
      // Searching, so the next update seeds a normal search from the cleared lists.
      if (mState == Approximating) {
        Retarget(current);
        ClearSearch();
        ResetPool();
        return Searching;
      }
      BuildPath(current);
      return Found;
    }
    const LevelGridNode* neighbours[8];
    const size_t count = OpenNeighboursOf(*current.mCell, neighbours);
    for (size_t i = 0; i < count; ++i) {
      const LevelGridNode& cell = *neighbours[i];
      const bool diagonal = cell.mColumn != current.mCell->mColumn && cell.mRow != current.mCell->mRow;
      // OpenNeighboursOf gives a diagonal only past two open cells, which
      // is the corner rule; approximations move straight only.
      if (diagonal && mState == Approximating) continue;
      ExpandNeighbour(current, cell, diagonal);
    }
    // Closed only after its neighbours, so ExpandNeighbour never finds the node it is expanding
    // from in either list.
    mLists.closed.Push(&current);
  }
  // With nodes still open the state comes back unchanged, and the search resumes in the next
  // update.
  return mLists.open.IsEmpty() ? Failed : mState;
}

void PathManager::ExpandNeighbour(PathNode& current, const LevelGridNode& cell, bool diagonal) {
  float cost = StepCost(cell);
  if (diagonal) cost *= PathRequest::sDiagonalFactor;
  const float g = current.mG + cost;
  PathNode* node = mLists.Find(cell);
  float h = 0.0f;
  bool wasOpen = false;
  if (node && node->mOpenSlot) {
    // Not cheaper: a route of equal cost found later never replaces the first.
    if (node->mG <= g) return;
    // h is taken back as f minus g, not computed again.
    h = node->mF - node->mG;
    wasOpen = true;
  } else if (node && node->mClosedSlot) {
    if (node->mG <= g) return;
    h = node->mF - node->mG;
    // A closed node reached more cheaply is reopened, so its lower g can pass on to the cells
    // after it.
    mLists.closed.RemoveAt(node->mClosedSlot);
  } else {
    node = AllocateNode(cell);
    h = mCurrent.Heuristic(cell);
    node->mH = h;
    mLists.Index(*node);
  }
  // Example: current g 3 and a straight step cost of 1 give g 4; an open node at g 5, f 9 gets h
  // 4, then g 4 and f 8, and is reordered up the heap.
  node->mG = g;
  node->mF = g + h;
  node->mParent = &current;
  if (wasOpen)
    mLists.open.Reorder(node->mOpenSlot);
  else
    mLists.open.Push(node);
}

// ---- approximation

bool PathManager::BeginApproximation(OC::Pathfinder& owner) {
  // Only the owner of a plain A* request that has just finished, with a start cell and no earlier
  // retarget, and with nothing running.
  if (!mLevel || mState != Idle || mCurrent.mOwner != &owner || !AStarRequest::Is(mCurrent) || mRetargeted ||
      !mCurrent.mStartCell)
    return false;
  ClearSearch();
  ResetPool();
  // The lists and pool are already cleared, so a refusal here also drops what the failed search
  // held.
  if (PathRequest::CellAtPositionOccupied(*mLevel, mCurrent.mStartCell->mCentre, mCurrent.mOccupancyTest)) return false;
  SetSearching(&owner, true);
  mState = Approximating;
  mSavedOccupancyTest = mCurrent.mOccupancyTest;
  // AlwaysWalkable lets the approximation cross blocked cells; Search also keeps it to straight
  // moves.
  mCurrent.mOccupancyTest = &PathRequest::AlwaysWalkable;
  return true;
}

void PathManager::Retarget(const PathNode& goalNode) {
  mCurrent.mOccupancyTest = mSavedOccupancyTest;
  // Cells are read again under the restored test, so Occupied judges the route by the request's
  // own test.
  ReadCells();
  const LevelGridNode& goal = *mCurrent.mGoalCell;
  const LevelGridNode* candidate = &goal;
  // The walk runs from goal to start; each blocked node moves the candidate to its parent's cell,
  // so the last move wins: the route cell just before its first blocked cell as seen from the
  // start.
  for (const PathNode* node = &goalNode; node; node = node->mParent)
    if (node->mParent && Occupied(*node->mCell)) candidate = node->mParent->mCell;
  mCurrent.mGoalCell = candidate;
  mRetargeted = true;
  // No blocked cell on the route: the goal stays where it was.
  if (candidate == &goal) return;

  const mrl::Vector3f& c = candidate->mCentre;
  // How far the goal position sits from its cell's centre; the straight cases keep that same
  // offset from the new point.
  const mrl::Vector3f offset = goal.mCentre - mCurrent.mGoalPosition;
  const float half = mLevel->GetSquareSize() * 0.5f;
  const long long dc = static_cast<long long>(candidate->mColumn) - goal.mColumn;
  const long long dr = static_cast<long long>(candidate->mRow) - goal.mRow;
  // The axis with the larger cell distance decides, and the new point lies half a square from the
  // candidate's centre along it. Example: square size 2, dc 3, dr 1: x becomes c.x − 1 and z stays
  // c.z before the offset is taken off.
  if (std::llabs(dc) > std::llabs(dr)) {
    mCurrent.mGoalPosition = mrl::Vector3f(dc >= 0 ? c.x - half : c.x + half, c.y, c.z) - offset;
  } else if (std::llabs(dc) < std::llabs(dr)) {
    mCurrent.mGoalPosition = mrl::Vector3f(c.x, c.y, dr > 0 ? c.z - half : c.z + half) - offset;
  } else {
    // Equal distances step from the candidate towards the goal's centre; dc = dr = 2 moves a
    // quarter of the way, half a square on each axis. dc is never 0 here, since that would make
    // the candidate the goal.
    mCurrent.mGoalPosition = c - (c - goal.mCentre) * (0.5f / static_cast<float>(std::llabs(dc)));
  }
}

// ---- shortcut, path and smoothing

bool PathManager::StraightLine(const LevelGridNode* goal, const LevelGridNode* start) {
  // With smoothing off the shortcut is never taken; a start and goal in one cell always take it.
  if (!goal || !start || !mSmoothing) return false;
  if (goal == start) return true;
  ReadCells();
  if (goal->mColumn == start->mColumn) {
    // Example: shared column, rows 2 and 5: rows 2, 3 and 4 are tested, not row 5.
    for (mrl::Uint32 row = std::min(goal->mRow, start->mRow); row < std::max(goal->mRow, start->mRow); ++row)
      if (Occupied(goal->mColumn, row)) return false;
    return true;
  }
  if (goal->mRow == start->mRow) {
    for (mrl::Uint32 column = std::min(goal->mColumn, start->mColumn); column < std::max(goal->mColumn, start->mColumn);
         ++column)
      if (Occupied(column, goal->mRow)) return false;
    return true;
  }
  // Any diagonal offset gives false, however open the cells between.
  return false;
}

void PathManager::BuildPath(PathNode& goalNode) {
  mPath.clear();
  size_t count = 0;
  for (const PathNode* node = &goalNode; node; node = node->mParent) ++count;
  // Smoothing needs three nodes at least, as it can only drop a middle one.
  if (count >= 3 && mSmoothing) Smooth(goalNode);
  // The path runs backward: the goal position, then each parent's cell centre. The last entry, the
  // start's centre, is dropped when there is more than one, so a route goal, B, start gives [goal
  // position, B's centre].
  mPath.push_back(mCurrent.mGoalPosition);
  for (const PathNode* node = goalNode.mParent; node; node = node->mParent) mPath.push_back(node->mCell->mCentre);
  if (mPath.size() > 1) mPath.pop_back();
}

void PathManager::Smooth(PathNode& goalNode) {
  PathNode* a = &goalNode;
  PathNode* b = a->mParent;
  PathNode* c = b ? b->mParent : nullptr;
  while (c) {
    // When the box of cells spanned by a and c holds no occupied cell, b is cut out and a stays to
    // try the next c; otherwise a moves up to b. Example: goal, P1, P2, start with a clear goal–P2
    // box links goal to P2, then tests goal against start.
    if (!AreaOccupied(*a->mCell, *c->mCell))
      a->mParent = c;  // b is dropped
    else
      a = b;
    b = c;
    c = c->mParent;
  }
}

bool PathManager::AreaOccupied(const LevelGridNode& corner, const LevelGridNode& otherCorner) {
  // The box includes both corner cells.
  const auto [firstColumn, lastColumn] = std::minmax(corner.mColumn, otherCorner.mColumn);
  const auto [firstRow, lastRow] = std::minmax(corner.mRow, otherCorner.mRow);
  for (mrl::Uint32 row = firstRow; row <= lastRow; ++row)
    for (mrl::Uint32 column = firstColumn; column <= lastColumn; ++column)
      if (Occupied(column, row)) return true;
  return false;
}

// ---- at once

std::vector<mrl::Vector3f> PathManager::FindPathNow(const mrl::Vector3f& from, const mrl::Vector3f& to) {
  if (!mLevel) return {};
  const LevelGridNode* start = PathRequest::NodeAt(*mLevel, from);
  const LevelGridNode* goal = PathRequest::NodeAt(*mLevel, to);
  if (!start || !goal) return {};
  // Refused outright when the start cell or the goal's cell is blocked under IsBlocked.
  if (mLevel->IsCellOccupied(start->mColumn, start->mRow, &PathRequest::IsBlocked) ||
      PathRequest::CellAtPositionOccupied(*mLevel, goal->mCentre, &PathRequest::IsBlocked))
    return {};

  // No owner, so StepCost rates every cell 1 and no one is told the outcome.
  AStarRequest request(nullptr, &PathRequest::IsBlocked, 2, 0, to, &PathRequest::Cardinal);
  request.mGoalCell = goal;
  request.mStartCell = start;
  // Swapped in before StraightLine, since ReadCells builds its occupancy mask from mCurrent's
  // test.
  const PathRequest savedRequest = std::exchange(mCurrent, request);
  std::vector<mrl::Vector3f> result;
  if (StraightLine(goal, start)) {
    result.push_back(to);
  } else {
    // The running search's lists are swapped aside so they survive. Its nodes survive too, since
    // the pool is not reset and this search takes the slots after them.
    std::swap(mLists, mSpareLists);
    const PathSearchState savedState = std::exchange(mState, Searching);
    ClearSearch();
    PathSearchState state = Searching;
    while (state == Searching) state = Search();
    if (state == Found) result = mPath;
    std::swap(mLists, mSpareLists);
    mState = savedState;
  }
  // The interrupted request is back in place, with its lists and state, before returning.
  mCurrent = savedRequest;
  return result;
}

}  // namespace tvk
