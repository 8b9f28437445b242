#pragma once

// Start-up of the desktop's video services, shared by every part of the
// platform layer. Internal to the layer.
namespace vlm::platform {

// Starts the video services on first use; false (logged once) when there is
// no display to talk to. Later calls are cheap.
bool EnsureVideo();

}  // namespace vlm::platform
