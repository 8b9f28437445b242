/*
 * Runs a grid A* search for one request and returns either a one-point straight path or a
 * shortened list of positions ordered from the goal back toward the start. Run first tries a clear
 * shared row or column. Otherwise it keeps taking the lowest-f node from the open heap, relaxes
 * its neighbours and moves it to the closed heap, reopening a closed node when a cheaper route
 * reaches it. On reaching the goal, Build skips nodes wherever a clear rectangle allows and lists
 * cell centres. The goal, every node and both heaps live in the object, and Run sets the goal
 * before any estimate reads it.
 */
#pragma once
// The path search written out plainly, step by step as the path manager is
// meant to run it: open and closed lists as 1-based heaps found by scanning,
// neighbours from LevelSystem::GetOpenNeighbors, occupancy asked of the grid
// each time. The tests hold the manager's faster search to its paths, node
// for node.
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "AI/PathRequest.h"
#include "Core/LevelGridNode.h"
#include "Core/LevelSystem.h"
#include "ObjectComponents/Type_Cost.h"

namespace tvk::test {

class ReferencePathSearch {
 public:
  // found with straight means the shortcut was taken and path holds only the goal position; found
  // alone means the search reached the goal; neither leaves path empty.
  struct Result {
    bool found = false;
    bool straight = false;
    std::vector<mrl::Vector3f> path;
  };

  ReferencePathSearch(LevelSystem& grid, PathOccupancyTest test, PathHeuristic heuristic,
                      const OC::Type_Cost* cost = nullptr)
      : mGrid(grid), mTest(test), mHeuristic(heuristic), mCost(cost) {}

  // As the manager takes a request: the straight-line shortcut, else the search.
  Result Run(const LevelGridNode& start, const LevelGridNode& goal, const mrl::Vector3f& goalPosition) {
    Result result;
    mGoal = &goal;
    // Only the same cell, a shared column or a shared row can pass; any other pair goes to the
    // search even when the line between them is open.
    if (StraightLine(goal, start)) {
      result.found = result.straight = true;
      result.path.push_back(goalPosition);
      return result;
    }
    Node* first = NewNode(start);
    first->h = first->f = Estimate(start);
    Push(mOpen, first);
    // Slot 0 holds the nullptr sentinel, so a size of 1 means the open heap is empty and the
    // search has failed.
    while (mOpen.size() > 1) {
      Node* current = mOpen[1];
      RemoveAt(mOpen, 1);
      if (current->cell == &goal) {
        result.found = true;
        result.path = Build(current, goalPosition);
        return result;
      }
      for (LevelGridNode* cell : mGrid.GetOpenNeighbors(current->cell->mColumn, current->cell->mRow, mTest)) {
        const long long dc = static_cast<long long>(cell->mColumn) - current->cell->mColumn;
        const long long dr = static_cast<long long>(cell->mRow) - current->cell->mRow;
        const bool diagonal = dc != 0 && dr != 0;
        // A diagonal step may not cut a corner: from column 2, row 3 to column 3, row 4 it is
        // skipped if column 3, row 3 or column 2, row 4 is occupied. The long long sums let a step
        // off column or row 0 reach -1, which Occupied treats as outside and free.
        if (diagonal && (Occupied(current->cell->mColumn + dc, current->cell->mRow) ||
                         Occupied(current->cell->mColumn, current->cell->mRow + dr)))
          continue;
        // Without a cost component every cell costs 1; a diagonal step costs the cell cost times
        // sDiagonalFactor.
        float cost = mCost ? mCost->GetCellCost(*cell) : 1.0f;
        if (diagonal) cost *= PathRequest::sDiagonalFactor;
        const float g = current->g + cost;
        Node* node = nullptr;
        float h = 0.0f;
        const size_t openSlot = Find(mOpen, cell);
        if (openSlot) {
          node = mOpen[openSlot];
          // An equal cost keeps the existing parent, so among equal routes the first one found
          // stands.
          if (node->g <= g) continue;
          // Only the first node stores h, so h is recovered as f minus g.
          h = node->f - node->g;
          node->g = g;
          node->f = g + h;
          node->parent = current;
          // g only falls here, so the node rises; SiftDown then runs from the slot where it
          // stopped.
          SiftDown(mOpen, SiftUp(mOpen, openSlot));
          continue;
        }
        const size_t closedSlot = Find(mClosed, cell);
        if (closedSlot) {
          node = mClosed[closedSlot];
          if (node->g <= g) continue;
          h = node->f - node->g;
          // A closed cell reached more cheaply is reopened: taken out of the closed heap and
          // pushed to the open one with its old estimate.
          RemoveAt(mClosed, closedSlot);
        } else {
          node = NewNode(*cell);
          h = Estimate(*cell);
        }
        node->g = g;
        node->f = g + h;
        node->parent = current;
        Push(mOpen, node);
      }
      Push(mClosed, current);
    }
    return result;
  }

 private:
  struct Node {
    const LevelGridNode* cell = nullptr;
    Node* parent = nullptr;
    float g = 0, h = 0, f = 0;
  };
  using Heap = std::vector<Node*>;

  // A deque keeps every earlier node at its address when one is appended, so parent links and heap
  // entries stay valid.
  Node* NewNode(const LevelGridNode& cell) {
    mNodes.push_back(Node{&cell});
    return &mNodes.back();
  }
  // Passes the heuristic the absolute column and row gaps: column 2, row 5 with the goal at column
  // 6, row 2 gives mHeuristic(4, 3).
  float Estimate(const LevelGridNode& cell) const {
    return mHeuristic(std::fabs(float(cell.mColumn) - float(mGoal->mColumn)), std::fabs(float(cell.mRow) - float(mGoal->mRow)));
  }
  bool Occupied(long long column, long long row) const {
    // Cells outside the grid count as free, so corner and smoothing checks at the edge never block
    // on them.
    if (column < 0 || row < 0 || column >= mGrid.GetWidth() || row >= mGrid.GetHeight()) return false;
    return mGrid.IsCellOccupied(static_cast<mrl::Uint32>(column), static_cast<mrl::Uint32>(row), mTest);
  }
  bool StraightLine(const LevelGridNode& goal, const LevelGridNode& start) const {
    if (&goal == &start) return true;
    if (goal.mColumn == start.mColumn) {
      // Checks from the lower row up to but not including the higher one.
      for (mrl::Uint32 row = std::min(goal.mRow, start.mRow); row < std::max(goal.mRow, start.mRow); ++row)
        if (Occupied(goal.mColumn, row)) return false;
      return true;
    }
    if (goal.mRow == start.mRow) {
      for (mrl::Uint32 column = std::min(goal.mColumn, start.mColumn); column < std::max(goal.mColumn, start.mColumn); ++column)
        if (Occupied(column, goal.mRow)) return false;
      return true;
    }
    return false;
  }
  std::vector<mrl::Vector3f> Build(Node* goal, const mrl::Vector3f& goalPosition) {
    size_t count = 0;
    for (Node* node = goal; node; node = node->parent) ++count;
    // a is the kept node and c the candidate two links back. If the inclusive rectangle spanning
    // their cells holds no occupied cell, a links straight to c and tries further; otherwise b
    // becomes a. With goal, P1, P2, start and both rectangles clear, goal ends up linked straight
    // to start.
    if (count >= 3) {
      Node* a = goal;
      Node* b = a->parent;
      Node* c = b->parent;
      while (c) {
        bool blocked = false;
        for (mrl::Uint32 row = std::min(a->cell->mRow, c->cell->mRow); row <= std::max(a->cell->mRow, c->cell->mRow); ++row)
          for (mrl::Uint32 column = std::min(a->cell->mColumn, c->cell->mColumn);
               column <= std::max(a->cell->mColumn, c->cell->mColumn); ++column)
            blocked = blocked || Occupied(column, row);
        if (!blocked)
          a->parent = c;
        else
          a = b;
        b = c;
        c = c->parent;
      }
    }
    // The exact goal position stands in for the goal cell's centre, then each parent's centre
    // follows; the last entry, the start cell, is dropped when anything precedes it.
    std::vector<mrl::Vector3f> path{goalPosition};
    for (Node* node = goal->parent; node; node = node->parent) path.push_back(node->cell->mCentre);
    if (path.size() > 1) path.pop_back();
    return path;
  }

  static size_t Find(const Heap& heap, const LevelGridNode* cell) {
    for (size_t slot = 1; slot < heap.size(); ++slot)
      if (heap[slot]->cell == cell) return slot;
    return 0;
  }
  // True when slot a has the strictly lower f; equal f never swaps.
  static bool Before(const Heap& heap, size_t a, size_t b) { return heap[b]->f > heap[a]->f; }
  static void Push(Heap& heap, Node* node) {
    heap.push_back(node);
    SiftUp(heap, heap.size() - 1);
  }
  // Only sifts down. Run removes either the open heap's top or a closed entry, and the closed heap
  // is only scanned by Find, so its order is never read.
  static void RemoveAt(Heap& heap, size_t slot) {
    heap[slot] = heap.back();
    heap.pop_back();
    if (slot < heap.size()) SiftDown(heap, slot);
  }
  // Returns the slot where the node came to rest, which Run hands to SiftDown.
  static size_t SiftUp(Heap& heap, size_t slot) {
    while (slot > 1 && Before(heap, slot, slot / 2)) {
      std::swap(heap[slot], heap[slot / 2]);
      slot /= 2;
    }
    return slot;
  }
  static void SiftDown(Heap& heap, size_t slot) {
    while (true) {
      size_t picked = 0;
      if (slot * 2 < heap.size() && Before(heap, slot * 2, slot)) picked = slot * 2;
      // The right child must beat the picked left child, else the parent, so the smaller child
      // moves up.
      if (slot * 2 + 1 < heap.size() && Before(heap, slot * 2 + 1, picked ? picked : slot)) picked = slot * 2 + 1;
      if (!picked) return;
      std::swap(heap[slot], heap[picked]);
      slot = picked;
    }
  }

  LevelSystem& mGrid;
  PathOccupancyTest mTest;
  PathHeuristic mHeuristic;
  const OC::Type_Cost* mCost;
  const LevelGridNode* mGoal = nullptr;
  std::deque<Node> mNodes;
  // Slot 0 is a nullptr, so children of slot s sit at 2s and 2s+1 and a Find result of 0 means not
  // found.
  Heap mOpen{nullptr};
  Heap mClosed{nullptr};
};

}  // namespace tvk::test
