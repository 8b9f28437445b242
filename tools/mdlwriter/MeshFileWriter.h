#pragma once
// Builds the bytes of a ".mdl" mesh file (the layout is described in
// src/Graphics/Mesh.h) from plain records, and writes them whole to a file.
// The shapes below are the sample meshes of the game folder and the tests'
// fixtures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tvk::tools {

class MeshFileWriter {
 public:
  struct Vertex {
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 3> normal{0, 0, 1};
    std::array<float, 2> uv{0, 0};
  };
  struct Bone {
    std::string name;
    int32_t parent = -1;
    // Position, then rotation w, x, y, z, for both transforms.
    std::array<float, 7> first{0, 0, 0, 1, 0, 0, 0};
    std::array<float, 7> second{0, 0, 0, 1, 0, 0, 0};
  };
  struct Influence {
    float weight = 0.0f;
    uint16_t bone = 0;
  };
  using Skin = std::array<Influence, 4>;
  struct Point {
    std::array<float, 3> position{0, 0, 0};
    std::string name;
  };

  // Written as the first field: skinned when above 0.
  int32_t mSkinned = 0;
  std::vector<uint16_t> mIndices;
  std::vector<Vertex> mVertices;
  std::vector<Bone> mBones;
  // One per vertex, for a skinned mesh.
  std::vector<Skin> mSkin;
  std::vector<Point> mPoints;
  std::array<float, 3> mBoxMin{0, 0, 0};
  std::array<float, 3> mBoxMax{0, 0, 0};
  std::array<float, 4> mSphere{0, 0, 0, 0};  // centre x, y, z, radius

  std::vector<uint8_t> Bytes() const;
  // Replaces the file whole (a temporary file renamed over it).
  bool Write(const std::string& path) const;

  // Box and sphere around the vertices' positions.
  void FitBounds();
  // Appends an axis-aligned box, four vertices a face; returns the index of
  // its first vertex (the box has 24).
  size_t AppendBox(const std::array<float, 3>& min, const std::array<float, 3>& max);

  // One triangle (0,0,0), (1,0,0), (0,1,0) with uvs (0,0), (1,0), (0,1),
  // no points: 158 bytes.
  static MeshFileWriter Triangle();
  // A square of the given side in the x–z plane, facing +y, uvs 0 to 1.
  static MeshFileWriter FloorPlane(float side);
  // A unit cube centred on the origin, four vertices a face.
  static MeshFileWriter Cube();
  // A column of two boxes bound to a root and a child bone, with a point
  // "Tip" at its top.
  static MeshFileWriter SkinnedColumn();
};

}  // namespace tvk::tools
