#pragma once
// The built-in geometry drawn without meshes: the full-screen quad of the
// screen-space passes and the UI, and four closed volumes (sphere for point
// lights, cone for spot and NPC lights, pyramid for projected textures, cube
// for heat haze). Process-wide, filled when the graphics manager starts and
// emptied when it shuts down; drawn only in between.
#include <vector>

#include "Graphics/IndexedBuffer.h"
#include "Graphics/VertexBuffer.h"
#include "mrl/Types.h"

namespace tvk {

class Shapes {
 public:
  // Positions (three floats a vertex) and triangles of a volume.
  struct Geometry {
    std::vector<float> vertices;
    std::vector<mrl::Uint16> indices;
  };

  // Four vertices of (x, y, z, u, v) as one triangle strip.
  static void CreateQuad(const float (&vertices)[20]);
  static void CreateCone();
  static void CreateSphere();
  static void CreateCube();
  static void CreatePyramid();
  // Deletes every shape's buffers, then logs "Shutdown.".
  static void Shutdown();

  // Location 0 is the position; with texture coordinates location 2 the uv.
  static void DrawFullScreenQuad(bool withTexCoords);
  static void DrawSphere() { DrawVolume(sSphere); }
  static void DrawCone() { DrawVolume(sCone); }
  static void DrawPyramid() { DrawVolume(sPyramid); }
  static void DrawCube() { DrawVolume(sCube); }

  // The volumes as they are uploaded. The cone has its base, of radius 1,
  // centred on the origin in the plane z = 0 and its apex at (0, 0, 1).
  static Geometry ConeGeometry();
  static Geometry SphereGeometry();
  static Geometry CubeGeometry();
  static Geometry PyramidGeometry();

  static VertexBuffer sQuad;
  static IndexedBuffer sCone;
  static IndexedBuffer sSphere;
  static IndexedBuffer sCube;
  static IndexedBuffer sPyramid;

 private:
  static void Upload(IndexedBuffer& buffer, const Geometry& geometry);
  static void DrawVolume(IndexedBuffer& volume);
};

}  // namespace tvk
