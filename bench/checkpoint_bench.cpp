// Checkpoints at scale: a level of 2,000 checkpointable objects is saved to
// a checkpoint slot and restored from it through the checkpoint system,
// against the time the XML library alone needs to write and to parse the
// same document. The checkpoints folder lies below the per-user folder, as
// in the game, so each write opens its folder one level at a time without
// following a link; "outside" leaves it outside, where the folder is opened
// by its path, to compare.
//
//   build-rel/bin/bench_checkpoint [objects] [outside]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GeneratedLevel.h"

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "mrl/FileSystem.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Document.h"

namespace {

using bench::Clock;
using bench::SecondsSince;

const mrl::GameTime kFrame(0.0, 1.0 / 60.0);

}  // namespace

int main(int argc, char** argv) {
  const int objectCount = argc > 1 ? std::atoi(argv[1]) : 2000;
  const bool belowUserFolder = !(argc > 2 && std::string(argv[2]) == "outside");
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_checkpoint_bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "levels");
  std::filesystem::current_path(folder);
  bench::WriteGeneratedLevel("levels/generated.xml", objectCount, "Type_Checkpointable");

  tvk::ProjectGame game;
  if (game.FoundUserFolderInUse()) return 1;
  mrl::FileSystem::Instance().SetUserFolder(belowUserFolder ? folder.string() : std::string());
  auto* levels = mrl::Services::Get<tvk::LevelManager>();
  auto* checkpoints = mrl::Services::Get<tvk::CheckpointSystem>();
  checkpoints->SetFolder((folder / "checkpoints").string());
  checkpoints->Initialise();
  levels->Load("generated");
  while (levels->IsBuilding()) levels->Draw(kFrame);

  // The save: the frame that writes the slot, the best of three slots, as
  // the XML library's times below are.
  double saveSeconds = 1e9;
  for (mrl::Uint32 slot = 1; slot <= 3; ++slot) {
    checkpoints->Save(slot);
    checkpoints->Draw(kFrame);
    checkpoints->Draw(kFrame);
    const Clock::time_point saveStart = Clock::now();
    checkpoints->Draw(kFrame);
    saveSeconds = std::min(saveSeconds, SecondsSince(saveStart));
  }
  const std::string path = checkpoints->SlotPath(checkpoints->GetCurrentSlot());

  // The restore: from the call to the last frame, countdown frames included.
  const Clock::time_point loadStart = Clock::now();
  checkpoints->Load();
  int frames = 0;
  while (checkpoints->IsRestoring()) {
    checkpoints->Draw(kFrame);
    ++frames;
  }
  const double loadSeconds = SecondsSince(loadStart);

  // The XML library alone, the best of three each.
  double parseSeconds = 1e9;
  double writeSeconds = 1e9;
  double durableSeconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point parseStart = Clock::now();
    vlm::xml::Document document;
    document.LoadFile(path);
    parseSeconds = std::min(parseSeconds, SecondsSince(parseStart));
    const Clock::time_point writeStart = Clock::now();
    std::ofstream((folder / "plain.xml").string(), std::ios::binary | std::ios::trunc) << document.ToString();
    writeSeconds = std::min(writeSeconds, SecondsSince(writeStart));
    // The same, flushed to disk and renamed over the old file, as every
    // checkpoint is written.
    const Clock::time_point durableStart = Clock::now();
    document.SaveFile((folder / "durable.xml").string());
    durableSeconds = std::min(durableSeconds, SecondsSince(durableStart));
  }

  std::printf(
      "objects %d, %s: save %.4f s vs XML write %.4f s (%.2fx; %.4f s, %.2fx, when it too is flushed and renamed); "
      "restore %.4f s over %d frames vs XML parse %.4f s (%.2fx)\n",
      objectCount, belowUserFolder ? "below the per-user folder" : "outside it", saveSeconds, writeSeconds, saveSeconds / writeSeconds, durableSeconds, saveSeconds / durableSeconds,
      loadSeconds, frames, parseSeconds, loadSeconds / parseSeconds);
  checkpoints->Shutdown();
  levels->Unload();
  mrl::ObjectManager::Instance().DestroyAll();
  return 0;
}
