// Latching at scale: a generated level of 10,000 latchable grid objects, one
// per cell of a 100 × 100 grid, with a row of wall bodies across it, seen by
// an isometric camera. The pointer sweeps the window; every position is one
// pick of the latching system (LatchingSystem::Update, line collision on
// against the walls). In the same run every position is also picked by brute
// force: the pointer's ray tested with IntersectRayBox against all 10,000
// click boxes. Finally IntersectRayBox is timed against a plain slab test
// written here. Times are the thread's processor time, medians of several
// sweeps, so other programs on a shared machine disturb them little.
//
// Bars: a pick costs less than the brute-force loop (goal a tenth of it);
// IntersectRayBox within 1.5 times the plain slab test.
//
//   build-rel/bin/bench_latching [sweeps]
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FrameTiming.h"

#include "Core/LatchingSystem.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "Graphics/SceneManager.h"
#include "Math/Quaternion.h"
#include "Math/RayCaster.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Latchable.h"
#include "Physics/PhysicsManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/MouseManager.h"
#include "vlm/util/XMLObject.h"

namespace {

using Vec3 = mrl::Vector3<float>;

// Side of the grid: 100 gives the 10,000 posts that WriteLevel writes and the level's GridWidth
// and GridHeight.
constexpr int kSide = 100;
constexpr unsigned kWidth = 1280;
constexpr unsigned kHeight = 720;
// Each sweep has 64 × 36 = 2,304 pointer positions, which spaces them 1280 / 64 = 20 pixels apart
// across and 720 / 36 = 20 pixels apart down.
constexpr int kSweepColumns = 64;
constexpr int kSweepRows = 36;

// Builds the XML of a Transform component. std::to_string prints six decimals, so 0.5 is written
// as "0.500000".
std::string Position(float x, float y, float z) {
  return "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3></Component>";
}

// 10,000 latchable posts, one per cell, and a wall of boxes across z = 0.5
// with a gap in the middle.
void WriteLevel(const std::string& path) {
  // The path is relative: main changes the current directory to the temporary folder before
  // calling this, so the file lands there.
  std::ofstream file(path);
  file << "<Level><Properties><Uint32 name=\"GridWidth\">" << kSide << "</Uint32><Uint32 name=\"GridHeight\">" << kSide
       << "</Uint32></Properties><Objects>";
  const float half = kSide * 0.5f;
  for (int index = 0; index < kSide * kSide; ++index) {
    // Cell centres run from -49.5 to 49.5 on both axes. Index 0 gives x = 0 - 50 + 0.5 = -49.5,
    // and index 9999 gives x = 99 - 50 + 0.5 = 49.5 and z = 99 - 50 + 0.5 = 49.5.
    const float x = static_cast<float>(index % kSide) - half + 0.5f;
    const float z = static_cast<float>(index / kSide) - half + 0.5f;
    file << "<Object name=\"post" << index << "\">" << Position(x, 0.5f, z)
         << "<Component type=\"Type_GridObject\"><Boolean name=\"GridUpdate\">false</Boolean></Component>"
            "<Component type=\"Type_Latchable\"><Vector3 name=\"ClickBox\"><Float32 name=\"X\">0.8</Float32>"
            "<Float32 name=\"Y\">1</Float32><Float32 name=\"Z\">0.8</Float32></Vector3></Component></Object>";
  }
  // Walls stand on even columns only. Columns 48, 50 and 52 have |column - 50| < 4 and are
  // skipped, which leaves the gap and 47 wall boxes of 1 × 2 × 0.2.
  for (int column = 0; column < kSide; column += 2) {
    if (std::abs(column - kSide / 2) < 4) continue;
    file << "<Object name=\"wall" << column << "\">" << Position(static_cast<float>(column) - half + 0.5f, 1.0f, 0.5f)
         << "<Component type=\"Physics\"><Float32 name=\"Mass\">0</Float32><CollisionType name=\"Type\">2</CollisionType>"
            "<Vector3 name=\"BoxDimensions\"><Float32 name=\"X\">1</Float32><Float32 name=\"Y\">2</Float32>"
            "<Float32 name=\"Z\">0.2</Float32></Vector3><StringList name=\"CollideBits\">Wall</StringList>"
            "<StringList name=\"CanCollideBits\">ALL</StringList></Component></Object>";
  }
  // main finds this object through mrl::Hash("Origin"), so the two names must match.
  file << "<Object name=\"Origin\">" << Position(0.0f, 0.5f, 8.0f) << "</Object>";
  file << "</Objects></Level>";
}

// The components are added while the object is uninitialised and only then initialised; position,
// orientation and far plane are set after that. The camera sits at (22, 26, 22) looking at the
// grid's centre, and is made the scene's active camera.
tvk::OC::Type_Camera* MakeIsometricCamera() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* object = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash("BenchEye"));
  auto* transform = object->GetComponents().Add<tvk::OC::Transform>();
  auto* camera = object->GetComponents().Add<tvk::OC::Type_Camera>();
  objects.InitialiseObject(object);
  transform->mPosition = {22.0f, 26.0f, 22.0f};
  transform->mOrientation = tvk::Quaternion::CreateLookAt(transform->mPosition, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  camera->mCurFarPlane = 200.0f;
  camera->Invalidate();
  mrl::Services::Get<tvk::SceneManager>()->SetActiveCamera(camera);
  return camera;
}

struct ClickBox {
  Vec3 centre;
  Vec3 half;
};

// The order follows GetLatchables. BruteForcePick returns indices into this vector, and main
// matches them to the latching system's picks by click point, not by index.
std::vector<ClickBox> CollectClickBoxes() {
  std::vector<ClickBox> boxes;
  for (const tvk::OC::Type_Latchable* latchable : mrl::Services::Get<tvk::LatchingSystem>()->GetLatchables())
    boxes.push_back({latchable->GetClickPoint(), latchable->mClickBox * 0.5f});
  return boxes;
}

// Multiplying before dividing keeps whole pixels. Step 65 is column 1 and row 1, giving (1 × 20 +
// 7, 1 × 20 + 5) = (27, 25). x runs from 7 to 1267 and y from 5 to 705.
unsigned SweepX(int step) { return static_cast<unsigned>((step % kSweepColumns) * kWidth / kSweepColumns + 7); }
unsigned SweepY(int step) { return static_cast<unsigned>((step / kSweepColumns) * kHeight / kSweepRows + 5); }

// The nearest click box the pixel's ray enters, by brute force.
int BruteForcePick(const std::vector<ClickBox>& boxes, unsigned px, unsigned py) {
  Vec3 direction, origin;
  // A pixel that yields no ray is reported like a miss, as -1.
  if (!tvk::RayCaster::ScreenPointToRay(px, py, direction, origin)) return -1;
  direction.Normalise();
  int best = -1;
  float bestDistance = FLT_MAX;
  for (size_t index = 0; index < boxes.size(); ++index) {
    Vec3 hit;
    if (!tvk::RayCaster::IntersectRayBox(boxes[index].centre, origin, direction, boxes[index].half, hit)) continue;
    const Vec3 offset = boxes[index].centre - origin;
    // Boxes are ranked by the perpendicular distance from their centre to the ray's line, not by
    // distance along the ray. Because the test is a strict <, a tie keeps the lower index.
    const float distance = (offset - direction * offset.Dot(direction)).Length();
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(index);
    }
  }
  return best;
}

// The slab test written plainly, the yardstick of IntersectRayBox.
bool PlainSlab(const Vec3& centre, const Vec3& origin, const Vec3& direction, const Vec3& half, Vec3& hit) {
  // Starting entry at 0 clips the interval to the part of the ray in front of the origin. When the
  // origin is inside the box, the hit is the origin itself.
  float entry = 0.0f;
  float exit = FLT_MAX;
  for (unsigned axis = 0; axis < 3; ++axis) {
    const float lo = centre[axis] - half[axis];
    const float hi = centre[axis] + half[axis];
    // On an axis where the ray is nearly parallel to the slab, no division is done. The ray can
    // only hit if its origin already lies between that slab's faces.
    if (std::fabs(direction[axis]) < 0.00048828125f) {
      if (origin[axis] < lo || origin[axis] > hi) return false;
      continue;
    }
    const float a = (lo - origin[axis]) / direction[axis];
    const float b = (hi - origin[axis]) / direction[axis];
    entry = std::max(entry, std::min(a, b));
    exit = std::min(exit, std::max(a, b));
  }
  // The test rejects boxes wholly behind the origin and slabs whose intervals do not overlap. The
  // last clause holds only when every axis took the parallel branch.
  if (exit < 0.0f || entry > exit || (entry == 0.0f && exit == FLT_MAX)) return false;
  hit = origin + direction * entry;
  return true;
}

// The test is passed in as a callable, so both functions run through the same loop. Summing the
// hits keeps the results in use and lets the printed counts of the two tests be compared.
template <class Test>
double TimeBoxTests(const std::vector<ClickBox>& boxes, const std::vector<Vec3>& origins,
                    const std::vector<Vec3>& directions, Test test, int& hits) {
  const double start = bench::ThreadSeconds();
  hits = 0;
  for (size_t ray = 0; ray < origins.size(); ++ray)
    for (const ClickBox& box : boxes) {
      Vec3 hit;
      hits += test(box.centre, origins[ray], directions[ray], box.half, hit) ? 1 : 0;
    }
  return bench::ThreadSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  // The number of sweeps defaults to 5.
  const int sweeps = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_latching_bench";
  std::filesystem::create_directories(folder / "levels");
  // Both WriteLevel's relative path and the level load below resolve inside this folder.
  std::filesystem::current_path(folder);
  WriteLevel("levels/latching.xml");

  tvk::ProjectGame game;
  auto* physics = mrl::Services::Get<tvk::PhysicsManager>();
  auto* latching = mrl::Services::Get<tvk::LatchingSystem>();
  auto* levels = mrl::Services::Get<tvk::LevelManager>();
  auto* mouse = mrl::Services::Get<vlm::MouseManager>();
  auto* window = mrl::Services::Get<vlm::GameWindow>();
  physics->Initialise();
  latching->Initialise();
  vlm::GameWindowSettings settings = window->GetSettings();
  // The window is set to the size the sweep positions assume, so those positions cover it.
  settings.WindowDimensions = {kWidth, kHeight, 32};
  window->SetWindowSettings(settings);

  levels->Load("latching");
  while (levels->IsBuilding()) levels->Draw(mrl::GameTime(0.0, 1.0 / 60.0));
  MakeIsometricCamera();
  latching->SetOriginObject(mrl::Hash("Origin"));
  // Line collision uses the "Wall" bit, the one each wall lists in CollideBits.
  latching->SetLineCollisionTypes(physics->GetCollisionBitValueList("Wall"));
  const std::vector<ClickBox> boxes = CollectClickBoxes();

  const int positions = kSweepColumns * kSweepRows;
  std::vector<double> pickSweeps, bruteSweeps;
  int hovered = 0, forceHovered = 0, bruteHits = 0, disagreements = 0;
  const mrl::GameTime frame(0.0, 1.0 / 60.0);
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    // picked is recreated each sweep and holds, for each position, the force-hovered latchable or
    // null.
    std::vector<const tvk::OC::Type_Latchable*> picked(positions);
    double start = bench::ThreadSeconds();
    for (int step = 0; step < positions; ++step) {
      mouse->OnWindowMouseMove(static_cast<int>(SweepX(step)), static_cast<int>(SweepY(step)));
      latching->Update(frame);
      picked[step] = latching->GetForceHovered();
      // The hover counts come from the first sweep only, so they are counts for one sweep.
      if (sweep == 0) {
        hovered += latching->GetHovered() ? 1 : 0;
        forceHovered += latching->GetForceHovered() ? 1 : 0;
      }
    }
    pickSweeps.push_back(bench::ThreadSeconds() - start);

    start = bench::ThreadSeconds();
    std::vector<int> brute(positions);
    for (int step = 0; step < positions; ++step) brute[step] = BruteForcePick(boxes, SweepX(step), SweepY(step));
    bruteSweeps.push_back(bench::ThreadSeconds() - start);
    if (sweep == 0) {
      for (int step = 0; step < positions; ++step) {
        bruteHits += brute[step] >= 0 ? 1 : 0;
        // Two picks agree when both found nothing, or when the picked latchable's click point
        // equals the brute-force box's centre exactly.
        const bool same = brute[step] < 0 ? picked[step] == nullptr
                                           : picked[step] && picked[step]->GetClickPoint() == boxes[brute[step]].centre;
        disagreements += same ? 0 : 1;
      }
    }
  }
  // The cost per position is the median sweep time divided by 2,304.
  const double pick = bench::Summarise(pickSweeps).median / positions;
  const double brute = bench::Summarise(bruteSweeps).median / positions;

  // Rays of the sweep for the box-test timing.
  std::vector<Vec3> origins, directions;
  // Every eighth position gives 2,304 / 8 = 288 rays, so one timing round makes 288 × 10,000 =
  // 2,880,000 box tests.
  for (int step = 0; step < positions; step += 8) {
    Vec3 direction, origin;
    tvk::RayCaster::ScreenPointToRay(SweepX(step), SweepY(step), direction, origin);
    direction.Normalise();
    origins.push_back(origin);
    directions.push_back(direction);
  }
  std::vector<double> oursTimes, plainTimes;
  int oursHits = 0, plainHits = 0;
  // The two tests alternate, so both run under the same machine load. The hit counts printed are
  // those of the last round.
  for (int round = 0; round < 5; ++round) {
    oursTimes.push_back(TimeBoxTests(boxes, origins, directions, &tvk::RayCaster::IntersectRayBox, oursHits));
    plainTimes.push_back(TimeBoxTests(boxes, origins, directions, &PlainSlab, plainHits));
  }
  const double tests = static_cast<double>(origins.size() * boxes.size());
  const double ours = bench::Summarise(oursTimes).median / tests;
  const double plain = bench::Summarise(plainTimes).median / tests;

  std::printf("latchables %zu, pointer positions %d: hovered %d, force-hovered %d (brute force hits %d, %d differ)\n",
              boxes.size(), positions, hovered, forceHovered, bruteHits, disagreements);
  std::printf("pick %.2f us (%.0f picks/s), brute force %.2f us: pick/brute %.3f (bar < 1, goal < 0.1)\n", pick * 1e6,
              1.0 / pick, brute * 1e6, pick / brute);
  std::printf("IntersectRayBox %.2f ns, plain slab %.2f ns: %.2fx (bar < 1.5; hits %d and %d)\n", ours * 1e9,
              plain * 1e9, ours / plain, oursHits, plainHits);

  // The active camera is cleared before the level is unloaded and all objects destroyed, since the
  // camera is one of those objects.
  mrl::Services::Get<tvk::SceneManager>()->SetActiveCamera(nullptr);
  levels->Unload();
  mrl::ObjectManager::Instance().DestroyAll();
  latching->Shutdown();
  physics->Shutdown();
  return 0;
}
