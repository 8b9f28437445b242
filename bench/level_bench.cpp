// Level loading at scale: a generated level of 10,000 simple objects is
// loaded and built frame by frame through the level manager, against the
// time the XML parser alone needs to read the same file. Also reports the
// longest frame of the build, which the one-second budget per step bounds
// (plus one object).
//
//   build-rel/bin/bench_level [objects]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GeneratedLevel.h"

#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Document.h"

namespace {

using bench::Clock;
using bench::SecondsSince;

}  // namespace

int main(int argc, char** argv) {
  const int objectCount = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_level_bench";
  std::filesystem::create_directories(folder / "levels");
  std::filesystem::current_path(folder);
  bench::WriteGeneratedLevel("levels/generated.xml", objectCount, "Type_Obstacle");

  // The best of three parses: the first also warms the file cache.
  double parseSeconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point parseStart = Clock::now();
    vlm::xml::Document document;
    document.LoadFile("levels/generated.xml");
    parseSeconds = std::min(parseSeconds, SecondsSince(parseStart));
  }

  tvk::ProjectGame game;
  tvk::LevelManager* levels = mrl::Services::Get<tvk::LevelManager>();
  const Clock::time_point loadStart = Clock::now();
  levels->Load("generated");
  double longestFrame = 0.0;
  int frames = 0;
  while (levels->IsBuilding()) {
    const Clock::time_point frameStart = Clock::now();
    levels->Draw(mrl::GameTime(0.0, 1.0 / 60.0));
    longestFrame = std::max(longestFrame, SecondsSince(frameStart));
    ++frames;
  }
  const double loadSeconds = SecondsSince(loadStart);

  std::printf("objects %d: parse alone %.3f s, load and build %.3f s (%.2fx), %d frames, longest frame %.3f s\n",
              objectCount, parseSeconds, loadSeconds, loadSeconds / parseSeconds, frames, longestFrame);
  levels->Unload();
  mrl::ObjectManager::Instance().DestroyAll();
  return 0;
}
