// figuregen: writes the sample figure of the game folder, its mesh
// meshes/figure.mdl and its clips animations/figure_*.anim.
// Usage: figuregen <game folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "SampleFigure.h"

int main(int argc, char** argv) {
  using namespace tvk::tools;
  // Needs exactly one argument, the game folder; anything else exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: figuregen <game folder>\n");
    return 2;
  }
  const std::filesystem::path game = argv[1];
  std::error_code error;
  // Creation errors land in error and are not checked; a folder that could not be made shows up as
  // a failed write below.
  std::filesystem::create_directories(game / "meshes", error);
  std::filesystem::create_directories(game / "animations", error);
  // Each failed write is reported and the rest are still tried; the exit code is 1 if any write
  // failed.
  bool written = true;
  const std::string mesh = (game / "meshes" / "figure.mdl").string();
  if (!FigureMesh().Write(mesh)) {
    std::fprintf(stderr, "figuregen: could not write %s\n", mesh.c_str());
    written = false;
  }
  // Writes all four clips, under the file names FigureClipFile gives.
  for (FigureClip clip : {FigureClip::Idle, FigureClip::Walk, FigureClip::Run, FigureClip::Attack}) {
    const std::string path = (game / "animations" / FigureClipFile(clip)).string();
    if (FigureAnimation(clip).Write(path)) continue;
    std::fprintf(stderr, "figuregen: could not write %s\n", path.c_str());
    written = false;
  }
  return written ? 0 : 1;
}
