/*
 * Builds sample meshes as plain vertex, index, bone and point records and turns them into the mesh
 * file's bytes. The shape builders go through AddBox, AddBoxFace and AddQuad, which append
 * vertices and index triangles over them. FitBounds must run once the vertices are final, because
 * Bytes writes the stored box and sphere as they stand. Bytes writes the fields in a fixed order,
 * with the bone and skin block only for a skinned mesh and the box only for an unskinned one.
 * Write stores the result through the file system's atomic write.
 */
#include "MeshFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "mrl/FileSystem.h"

namespace tvk::tools {

namespace {

// Appends values in the file's byte order (little-endian, as this machine).
class ByteSink {
 public:
  template <class T>
  void Put(const T& value) {
    // Copies the value's in-memory bytes, sizeof value of them, so a float takes 4 and a uint16_t
    // takes 2.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    mBytes.insert(mBytes.end(), bytes, bytes + sizeof value);
  }
  template <class T, size_t N>
  void Put(const std::array<T, N>& values) {
    // This overload is the more specialised one, so arrays go element by element: a
    // std::array<float, 3> gives 12 bytes.
    for (const T& value : values) Put(value);
  }
  void PutName(const std::string& name) {
    // A name is its length as a 32-bit count and then its characters, with no terminator: "Tip"
    // takes 4 + 3 = 7 bytes.
    Put(static_cast<uint32_t>(name.size()));
    mBytes.insert(mBytes.end(), name.begin(), name.end());
  }
  std::vector<uint8_t> mBytes;
};

using Vertex = MeshFileWriter::Vertex;

// Two triangles over the four corners given counter-clockwise.
void AddQuad(MeshFileWriter& mesh, const std::array<Vertex, 4>& corners) {
  // The number of the first new vertex is taken before the insert. The offsets 0,1,2 and 0,2,3
  // split the quad along its 0–2 diagonal and keep the corners' winding.
  const auto first = static_cast<uint16_t>(mesh.mVertices.size());
  mesh.mVertices.insert(mesh.mVertices.end(), corners.begin(), corners.end());
  for (uint16_t offset : {0, 1, 2, 0, 2, 3}) mesh.mIndices.push_back(static_cast<uint16_t>(first + offset));
}

// The face of an axis-aligned box on the given side of the axis: the
// other two axes span it counter-clockwise seen from outside.
void AddBoxFace(MeshFileWriter& mesh, const std::array<float, 3>& min, const std::array<float, 3>& max, int axis,
                bool positive) {
  // u and v are the other two axes in cyclic order: axis 0 (x) gives u = y and v = z, while axis 2
  // gives u = x and v = y.
  const int u = (axis + 1) % 3;
  const int v = (axis + 2) % 3;
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::array<Vertex, 4> corners;
  for (int i = 0; i < 4; ++i) {
    // On the negative side the u direction is flipped to keep the winding.
    const float s = positive ? uvs[i][0] : 1.0f - uvs[i][0];
    Vertex& corner = corners[i];
    corner.position[axis] = positive ? max[axis] : min[axis];
    corner.position[u] = min[u] + (max[u] - min[u]) * s;
    corner.position[v] = min[v] + (max[v] - min[v]) * uvs[i][1];
    corner.normal = {0, 0, 0};
    corner.normal[axis] = positive ? 1.0f : -1.0f;
    // The uvs are not flipped with s, so u still runs 0 to 1 over the corners in their order on
    // the negative face too.
    corner.uv = {uvs[i][0], uvs[i][1]};
  }
  AddQuad(mesh, corners);
}

void AddBox(MeshFileWriter& mesh, const std::array<float, 3>& min, const std::array<float, 3>& max) {
  // Six faces, +axis then -axis for each axis, with 4 vertices and 6 indices apiece: 24 vertices
  // and 36 indices per box.
  for (int axis = 0; axis < 3; ++axis) {
    AddBoxFace(mesh, min, max, axis, true);
    AddBoxFace(mesh, min, max, axis, false);
  }
}

}  // namespace

std::vector<uint8_t> MeshFileWriter::Bytes() const {
  ByteSink sink;
  // The skinned flag comes first, so a reader knows which of the later blocks are present.
  sink.Put(mSkinned);
  sink.Put(static_cast<uint32_t>(mIndices.size()));
  for (uint16_t index : mIndices) sink.Put(index);
  sink.Put(static_cast<uint32_t>(mVertices.size()));
  for (const Vertex& vertex : mVertices) {
    sink.Put(vertex.position);
    sink.Put(vertex.normal);
    sink.Put(vertex.uv);
  }
  // The skin count is not written, because the vertex count stands for it, so mSkin must hold
  // exactly one entry per vertex for the bytes after it to line up.
  if (mSkinned > 0) {
    sink.Put(static_cast<uint32_t>(mBones.size()));
    for (const Bone& bone : mBones) {
      sink.PutName(bone.name);
      sink.Put(bone.parent);
      sink.Put(bone.first);
      sink.Put(bone.second);
    }
    for (const Skin& skin : mSkin) {
      for (const Influence& influence : skin) {
        sink.Put(influence.weight);
        sink.Put(influence.bone);
      }
    }
  }
  sink.Put(static_cast<uint32_t>(mPoints.size()));
  for (const Point& point : mPoints) {
    sink.Put(point.position);
    sink.PutName(point.name);
  }
  // Only an unskinned mesh carries its box, while the sphere below is written for both kinds.
  if (mSkinned <= 0) {
    sink.Put(mBoxMin);
    sink.Put(mBoxMax);
  }
  sink.Put(mSphere);
  // Moving out of the sink hands over its buffer without a copy.
  return std::move(sink.mBytes);
}

bool MeshFileWriter::Write(const std::string& path) const {
  const std::vector<uint8_t> bytes = Bytes();
  return mrl::FileSystem::Instance().WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

size_t MeshFileWriter::AppendBox(const std::array<float, 3>& min, const std::array<float, 3>& max) {
  // Taken before the append, this is the index of the box's first vertex.
  const size_t first = mVertices.size();
  AddBox(*this, min, max);
  return first;
}

void MeshFileWriter::FitBounds() {
  // With no vertices, the bounds keep their old values, which are zeros on a new mesh.
  if (mVertices.empty()) return;
  // Seeding from the first vertex instead of from zero keeps the box tight for a mesh that lies
  // wholly off the origin.
  mBoxMin = mBoxMax = mVertices.front().position;
  for (const Vertex& vertex : mVertices) {
    for (int axis = 0; axis < 3; ++axis) {
      mBoxMin[axis] = std::min(mBoxMin[axis], vertex.position[axis]);
      mBoxMax[axis] = std::max(mBoxMax[axis], vertex.position[axis]);
    }
  }
  // The radius is half the box's diagonal: for the unit cube each half is 0.5, so the radius is
  // sqrt(3 × 0.25) ≈ 0.866 around the origin.
  float radius = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    mSphere[axis] = (mBoxMin[axis] + mBoxMax[axis]) * 0.5f;
    const float half = (mBoxMax[axis] - mBoxMin[axis]) * 0.5f;
    radius += half * half;
  }
  mSphere[3] = std::sqrt(radius);
}

MeshFileWriter MeshFileWriter::Triangle() {
  MeshFileWriter mesh;
  mesh.mIndices = {0, 1, 2};
  // A 4-byte flag, 4 + 6 index bytes, 4 + 3 × 32 vertex bytes, a 4-byte point count, a 24-byte box
  // and a 16-byte sphere add up to the 158 bytes.
  mesh.mVertices = {Vertex{{0, 0, 0}, {0, 0, 1}, {0, 0}}, Vertex{{1, 0, 0}, {0, 0, 1}, {1, 0}},
                    Vertex{{0, 1, 0}, {0, 0, 1}, {0, 1}}};
  mesh.FitBounds();
  return mesh;
}

MeshFileWriter MeshFileWriter::FloorPlane(float side) {
  MeshFileWriter mesh;
  const float h = side * 0.5f;
  // Seen from +y, the corners run -x+z, +x+z, +x-z, -x-z, which is counter-clockwise and agrees
  // with the 0,1,0 normals; a side of 10 puts them at ±5.
  AddQuad(mesh, {Vertex{{-h, 0, h}, {0, 1, 0}, {0, 0}}, Vertex{{h, 0, h}, {0, 1, 0}, {1, 0}},
                 Vertex{{h, 0, -h}, {0, 1, 0}, {1, 1}}, Vertex{{-h, 0, -h}, {0, 1, 0}, {0, 1}}});
  mesh.FitBounds();
  return mesh;
}

MeshFileWriter MeshFileWriter::Cube() {
  MeshFileWriter mesh;
  AddBox(mesh, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  mesh.FitBounds();
  return mesh;
}

MeshFileWriter MeshFileWriter::SkinnedColumn() {
  MeshFileWriter mesh;
  // FitBounds still computes a box, but Bytes leaves it out because this flag is above 0.
  mesh.mSkinned = 1;
  AddBox(mesh, {-0.25f, 0.0f, -0.25f}, {0.25f, 1.0f, 0.25f});
  AddBox(mesh, {-0.25f, 1.0f, -0.25f}, {0.25f, 2.0f, 0.25f});
  // Both transforms are the identity: position 0 and rotation w = 1.
  Bone root{"Root", -1, {0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}};
  // The child sits one unit up; its inverse bind transform takes it back.
  Bone upper{"Upper", 0, {0, 1, 0, 1, 0, 0, 0}, {0, -1, 0, 1, 0, 0, 0}};
  mesh.mBones = {root, upper};
  // The lower box's 24 vertices follow the root, the upper box's the child.
  const size_t lowerBoxVertices = mesh.mVertices.size() / 2;
  for (size_t vertex = 0; vertex < mesh.mVertices.size(); ++vertex) {
    const uint16_t bone = vertex < lowerBoxVertices ? 0 : 1;
    // Each vertex gets one full-weight influence, and the three unused slots stay at weight 0,
    // bone 0.
    mesh.mSkin.push_back(Skin{Influence{1.0f, bone}, Influence{}, Influence{}, Influence{}});
  }
  // The point sits at the column's top, y = 2, where the upper box ends.
  mesh.mPoints = {Point{{0, 2, 0}, "Tip"}};
  mesh.FitBounds();
  return mesh;
}

}  // namespace tvk::tools
