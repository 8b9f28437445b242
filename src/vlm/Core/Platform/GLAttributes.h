#pragma once

// The drawing surface the renderer needs, asked of the window system before a
// window or context is made. Internal to the platform layer.
namespace vlm::platform {

// A compatibility-profile OpenGL 3.3 context, double-buffered RGBA with 8 bits
// a channel, the given depth bits and 8 stencil bits.
void RequestGLAttributes(int depthBits);

}  // namespace vlm::platform
