#pragma once
#include <vector>

#include "AI/PriorityHeap.h"
#include "AI/PathOccupancy.h"
#include "AI/PathRequest.h"
#include "Core/LevelGridNode.h"
#include "Core/LevelSystem.h"
#include "mrl/GameComponent.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

namespace OC {
class Pathfinder;
}

// Where the manager's search stands.
enum PathSearchState : mrl::Uint32 { Approximating = 0, Searching = 1, Found = 2, Failed = 3, Idle = 4 };

// The result the manager writes into the requesting Pathfinder.
enum PathStatus : mrl::Uint32 {
  PathSearched = 0,     // found by searching
  PathStraight = 1,     // found by the straight-line shortcut
  PathNotFound = 2,     // the search failed; may be approximated
  PathNone = 3,         // no path at all
  PathCancelled = 4,
  PathRefused = 5,      // no goal cell on the grid, or no start cell
};

// One search node, taken from the manager's pool.
struct PathNode {
  const LevelGridNode* mCell = nullptr;
  PathNode* mParent = nullptr;
  float mG = 0.0f;  // cost from the start
  float mH = 0.0f;  // estimate to the goal
  float mF = 0.0f;  // g + h
  // Slots in the open and closed lists (0: not there).
  mrl::Uint32 mOpenSlot = 0;
  mrl::Uint32 mClosedSlot = 0;
};

// Finds paths on the level grid for the Pathfinder components: requests
// wait in a priority queue (smaller priority values first) and are searched
// one at a time by A* with 8-way steps, a slice of at most 100 expansions
// each update, so long searches spread over frames. A request whose goal is
// blocked can be approximated: searched again ignoring obstacles and aimed
// at the last free cell on that route. FindPathNow answers at once.
//
// The owners hear the results through DeliverPath and ReportFailure, after
// the manager's own state is settled: their handlers may request, cancel,
// search at once or destroy their object. A Pathfinder withdraws its
// request when it shuts down or is destroyed, so neither the queue nor the
// current request ever points at a freed component.
class PathManager : public mrl::GameComponent {
 public:
  static constexpr mrl::Uint32 kNodesPerBlock = 500;
  static constexpr mrl::Uint32 kDefaultPassesPerSlice = 100;

  explicit PathManager(mrl::Game& game);
  ~PathManager() override;

  // Takes the level manager's grid and makes the first pool block.
  void Initialise() override;
  // Frees the pool and forgets every queued request (their owners' queued
  // bits are cleared).
  void Shutdown() override;
  // One slice of the running search, then the queue while the manager is idle.
  void Update(const mrl::GameTime& gameTime) override;

  // Queues the record (the owner's; the queue keeps its address) or, when it
  // cannot be prepared, reports status 5 to the owner.
  void AddRequest(PathRequest& request);
  // Withdraws the owner's running search (status 4, no event) and its queued
  // record.
  void CancelRequest(OC::Pathfinder& owner);
  // Copies the request over the owner's queued record (nothing when none is
  // queued); one that cannot be prepared withdraws the record with status 5.
  void UpdateRequest(const PathRequest& request);
  // The owner is going: withdraws what it has queued or running and forgets
  // it as the owner of the last request.
  void ForgetOwner(OC::Pathfinder& owner);
  // Called by the owner of a request that failed with status 2: searches
  // again ignoring obstacles. False when it cannot begin (the start cell is
  // occupied, or the request is not the owner's A* request that failed).
  bool BeginApproximation(OC::Pathfinder& owner);

  // A path between two positions at once (goal first, as the owners keep
  // theirs), with "IsBlocked" and "Cardinal"; empty when either end is off
  // the grid or blocked or no path exists. A search in progress is left as
  // it was; the queue and the owners are not touched.
  std::vector<mrl::Vector3f> FindPathNow(const mrl::Vector3f& from, const mrl::Vector3f& to);

  PathSearchState GetState() const { return mState; }
  const PathRequest& GetCurrentRequest() const { return mCurrent; }
  size_t GetQueueSize() const { return mQueue.Size(); }
  const std::vector<mrl::Vector3f>& GetPath() const { return mPath; }
  mrl::Uint32 GetPassesUsed() const { return mPassesUsed; }
  mrl::Uint32 GetBlockCount() const { return mBlockCount; }
  LevelSystem* GetLevelSystem() const { return mLevel; }
  // Points the manager at a grid other than the level manager's (tools, tests).
  void SetLevelSystem(LevelSystem* level);

  // Switches the straight-line shortcut and path smoothing together.
  bool mSmoothing = true;
  mrl::Uint32 mPassesPerSlice = kDefaultPassesPerSlice;

 private:
  struct QueueOrder {
    static bool Before(const PathRequest* a, const PathRequest* b) { return a->HasLowerPriority(*b); }
    static void Place(PathRequest* request, size_t slot) { request->mQueueSlot = static_cast<mrl::Uint32>(slot); }
  };
  struct OpenOrder {
    static bool Before(const PathNode* a, const PathNode* b) { return a->mF < b->mF; }
    static void Place(PathNode* node, size_t slot) { node->mOpenSlot = static_cast<mrl::Uint32>(slot); }
  };
  struct ClosedOrder {
    static bool Before(const PathNode* a, const PathNode* b) { return a->mF < b->mF; }
    static void Place(PathNode* node, size_t slot) { node->mClosedSlot = static_cast<mrl::Uint32>(slot); }
  };
  using RequestQueue = PriorityHeap<PathRequest*, QueueOrder>;

  // The open and closed lists with an index from cell to node, so a cell's
  // node is found without a scan (a cell never has two nodes in a search).
  struct SearchLists {
    struct CellEntry {
      PathNode* node = nullptr;
      mrl::Uint32 stamp = 0;
    };
    PriorityHeap<PathNode*, OpenOrder> open;
    PriorityHeap<PathNode*, ClosedOrder> closed;
    std::vector<CellEntry> cells;
    mrl::Uint32 stamp = 1;

    void Clear(size_t cellCount);
    PathNode* Find(const LevelGridNode& cell) const {
      return cell.mIndex < cells.size() && cells[cell.mIndex].stamp == stamp ? cells[cell.mIndex].node : nullptr;
    }
    void Index(PathNode& node);
  };

  // Per-cell step costs that hold for one slice: the world does not change
  // within a slice.
  struct CellMemo {
    struct Entry {
      mrl::Uint32 stamp = 0;
      float value = 0.0f;
    };
    std::vector<Entry> entries;
    mrl::Uint32 stamp = 1;

    void Forget(size_t cellCount);
    const float* Find(mrl::Uint32 index) const {
      return index < entries.size() && entries[index].stamp == stamp ? &entries[index].value : nullptr;
    }
    void Store(mrl::Uint32 index, float value) {
      if (index < entries.size()) entries[index] = {stamp, value};
    }
  };

  struct Block;

  void HandleSearchResult(PathSearchState before, PathSearchState result);
  void TakeNextRequest();
  PathSearchState Search();
  void ExpandNeighbour(PathNode& current, const LevelGridNode& cell, bool diagonal);
  size_t OpenNeighboursOf(const LevelGridNode& cell, const LevelGridNode* (&neighbours)[8]);
  void Retarget(const PathNode& goalNode);
  bool StraightLine(const LevelGridNode* goal, const LevelGridNode* start);
  void BuildPath(PathNode& goalNode);
  void Smooth(PathNode& goalNode);
  bool AreaOccupied(const LevelGridNode& corner, const LevelGridNode& otherCorner);
  // Under the current request's test, as of the last ReadCells.
  bool Occupied(mrl::Uint32 column, mrl::Uint32 row) const {
    return mOccupancy.IsOccupied(row * mLevel->GetWidth() + column, mOccupiedMask);
  }
  bool Occupied(const LevelGridNode& cell) const { return mOccupancy.IsOccupied(cell.mIndex, mOccupiedMask); }
  float StepCost(const LevelGridNode& cell);
  // Brings the cells' answers up to date with the grid for the current
  // request's test; the step costs are asked again.
  void ReadCells();
  void ClearSearch();

  // The grid's cells were made anew since the last look (a level load).
  bool GridReplaced();
  // Ends the current search: the owner's searching bit, passes and state.
  void FinishCurrent();
  static void SetOwnerBit(OC::Pathfinder* owner, mrl::Uint32 bit, bool set);
  void SetQueued(OC::Pathfinder* owner, bool queued);
  void SetSearching(OC::Pathfinder* owner, bool searching);
  // The queued record of the owner: its slot, or 0.
  size_t FindQueued(const OC::Pathfinder& owner) const;
  void RemoveQueued(size_t slot);
  static mrl::Uint32 FailureStatus(bool wasApproximating, const PathRequest& request, bool retargeted);

  PathNode* AllocateNode(const LevelGridNode& cell);
  void ResetPool();
  void FreePool();

  Block* mFirstBlock = nullptr;
  Block* mCurrentBlock = nullptr;
  mrl::Uint32 mNodesUsed = 0;
  mrl::Uint32 mBlockCount = 0;
  LevelSystem* mLevel = nullptr;
  const LevelGridNode* mGridNodes = nullptr;
  size_t mGridSize = 0;
  PathOccupancyTest mSavedOccupancyTest = nullptr;
  mrl::Uint32 mPassesUsed = 0;
  PathSearchState mState = Idle;
  PathRequest mCurrent;
  // The current request was retargeted by an approximation: a failure now
  // is final.
  bool mRetargeted = false;
  RequestQueue mQueue;
  std::vector<mrl::Vector3f> mPath;
  SearchLists mLists;
  // FindPathNow's lists, kept apart from a search in progress.
  SearchLists mSpareLists;
  PathOccupancy mOccupancy;
  // The current request's test in mOccupancy's answers.
  mrl::Uint8 mOccupiedMask = 0;
  CellMemo mCosts;
};

}  // namespace tvk
