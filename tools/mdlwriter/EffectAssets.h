#pragma once
// The sample assets of the screen effects (lava, fog layer, heat haze): the
// floor-plane mesh they are laid on and their small generated textures.
#include <filesystem>

namespace tvk::tools {

// Writes meshes/floors/floor_plane.mdl and the effect textures under
// textures/doodads and textures/misc of the game folder; false when a file
// could not be written (the reason is printed).
bool WriteEffectAssets(const std::filesystem::path& game);

}  // namespace tvk::tools
