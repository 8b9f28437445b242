#pragma once
// A game whose path manager runs on a level grid of the test's size, with
// helpers that put walls, doors, waypoints, costly points and walkers with a
// Pathfinder into cells, and a recorder of a Pathfinder's five events.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "../ObjectComponents/ComponentFixture.h"
#include "AI/PathManager.h"
#include "Core/LevelGridNode.h"
#include "Core/LevelManager.h"
#include "Core/LevelSystem.h"
#include "ObjectComponents/Pathfinder.h"
#include "mrl/GameTime.h"
#include "mrl/Object.h"
#include "mrl/Services.h"

namespace tvk::test {

// Hears a Pathfinder's events and writes them down in order:
// "returned x|y|z", "nopath", "requested", "approximated", "complete".
class PathEventRecorder {
 public:
  // With a journal, every event also goes there after the label.
  explicit PathEventRecorder(OC::Pathfinder& pathfinder, std::string label = "",
                             std::vector<std::string>* journal = nullptr)
      : mPathfinder(&pathfinder), mLabel(std::move(label)), mJournal(journal) {
    pathfinder.OnPathReturned.Add<PathEventRecorder, &PathEventRecorder::Returned>(this);
    pathfinder.OnNoPath.Add<PathEventRecorder, &PathEventRecorder::NoPath>(this);
    pathfinder.OnPathRequested.Add<PathEventRecorder, &PathEventRecorder::Requested>(this);
    pathfinder.OnPathApproximated.Add<PathEventRecorder, &PathEventRecorder::Approximated>(this);
  }
  PathEventRecorder(const PathEventRecorder&) = delete;
  PathEventRecorder& operator=(const PathEventRecorder&) = delete;

  void Returned(const mrl::Vector3f& goal) {
    std::ostringstream text;
    text << "returned " << goal.x << '|' << goal.y << '|' << goal.z;
    Record(text.str());
  }
  void NoPath() { Record("nopath"); }
  void Requested() { Record("requested"); }
  void Approximated() { Record("approximated"); }
  void Record(const std::string& event) {
    mEvents.push_back(event);
    if (mJournal) mJournal->push_back(mLabel + " " + event);
  }

  std::string Joined() const {
    std::string joined;
    for (const std::string& event : mEvents) joined += (joined.empty() ? "" : ", ") + event;
    return joined;
  }

  OC::Pathfinder* mPathfinder;
  std::string mLabel;
  std::vector<std::string>* mJournal;
  std::vector<std::string> mEvents;
};

class PathFixture : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    // Other tests of the program may point the slots elsewhere.
    OC::Pathfinder::HookScriptSlots();
    mManager = mrl::Services::Get<PathManager>();
    ASSERT_NE(mManager, nullptr);
    SetGridSize(16, 16);
    mManager->Initialise();
  }

  static LevelSystem& Grid() { return mrl::Services::Get<LevelManager>()->mSystem; }
  static void SetGridSize(mrl::Uint32 width, mrl::Uint32 height) { Grid().Create(width, height, 1.0f); }
  static mrl::Vector3f Centre(mrl::Uint32 column, mrl::Uint32 row) { return Grid().GetNode(column, row)->mCentre; }

  static std::string PositionXml(const mrl::Vector3f& position) {
    std::ostringstream text;
    text << "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" << position.x
         << "</Float32><Float32 name=\"Y\">" << position.y << "</Float32><Float32 name=\"Z\">" << position.z
         << "</Float32></Vector3></Component><Component type=\"Type_GridObject\"/>";
    return text.str();
  }

  mrl::Object* Place(mrl::Uint32 column, mrl::Uint32 row, const std::string& components) {
    const std::string name = "Cell" + std::to_string(mPlaced++);
    return Make(name, "<Object>" + PositionXml(Centre(column, row)) + components + "</Object>");
  }
  mrl::Object* Wall(mrl::Uint32 column, mrl::Uint32 row) { return Place(column, row, "<Component type=\"Type_Wall\"/>"); }
  mrl::Object* Door(mrl::Uint32 column, mrl::Uint32 row, bool open) {
    return Place(column, row, std::string("<Component type=\"Type_Door\"><Boolean name=\"Open\">") +
                                  (open ? "true" : "false") + "</Boolean></Component>");
  }
  mrl::Object* Waypoint(mrl::Uint32 column, mrl::Uint32 row) {
    std::ostringstream text;
    const mrl::Vector3f centre = Centre(column, row);
    text << "<Component type=\"Type_Waypoint\"><Vector3 name=\"Position\"><Float32 name=\"X\">" << centre.x
         << "</Float32><Float32 name=\"Z\">" << centre.z << "</Float32></Vector3></Component>";
    return Place(column, row, text.str());
  }
  // A point of interest of the type, which a walker's Type_Cost may price.
  mrl::Object* Poi(mrl::Uint32 column, mrl::Uint32 row, const std::string& type) {
    return Place(column, row, "<Component type=\"Type_POI\"><String name=\"Type\">" + type + "</String></Component>");
  }

  // A walker standing in the cell, with a Pathfinder of the given members
  // and any further components.
  OC::Pathfinder* Walker(const std::string& name, mrl::Uint32 column, mrl::Uint32 row,
                         const std::string& members = "", const std::string& more = "") {
    std::ostringstream text;
    const mrl::Vector3f centre = Centre(column, row);
    text << "<Object><Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" << centre.x
         << "</Float32><Float32 name=\"Z\">" << centre.z << "</Float32></Vector3></Component>"
         << "<Component type=\"Pathfinder\">" << members << "</Component>" << more << "</Object>";
    mrl::Object* object = Make(name, text.str());
    return object ? object->GetComponents().Get<OC::Pathfinder>() : nullptr;
  }

  // Walls from a picture, row 0 first: '#' a wall, 'D' a closed door, 'd' an
  // open door, 'W' a waypoint; anything else is open.
  void Build(const std::vector<std::string>& rows) {
    for (mrl::Uint32 row = 0; row < rows.size(); ++row)
      for (mrl::Uint32 column = 0; column < rows[row].size(); ++column) {
        switch (rows[row][column]) {
          case '#': Wall(column, row); break;
          case 'D': Door(column, row, false); break;
          case 'd': Door(column, row, true); break;
          case 'W': Waypoint(column, row); break;
          default: break;
        }
      }
  }

  void Tick(int updates = 1) {
    for (int i = 0; i < updates; ++i) mManager->Update(mrl::GameTime(0.0, 0.016));
  }
  // Updates until the manager is idle with nothing queued; false after the limit.
  bool RunToEnd(int limit = 1000) {
    for (int i = 0; i < limit; ++i) {
      if (mManager->GetState() == Idle && mManager->GetQueueSize() == 0) return true;
      Tick();
    }
    return false;
  }

  PathManager* mManager = nullptr;
  int mPlaced = 0;
};

// Points as text, for messages.
inline std::string PointsText(const std::vector<mrl::Vector3f>& points) {
  std::ostringstream text;
  for (const mrl::Vector3f& point : points) text << "(" << point.x << "," << point.z << ")";
  return text.str();
}

}  // namespace tvk::test
