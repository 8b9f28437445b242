#pragma once
// The geometry of a model: an indexed triangle list read from a ".mdl" file,
// uploaded once into a GL vertex and index buffer with a vertex array
// object, optionally skinned (four bone weights per vertex and a bone
// hierarchy), with a bounding box, a bounding sphere and named points.
//
// The ".mdl" file (binary, little-endian, no header), front to back:
//   skinned (i32, skinned when > 0); index count N (u32); N × u16 indices;
//   vertex count V (u32); V × {position 3 f32, normal 3 f32, uv 2 f32};
//   skinned only: bone count B (u32); B × {name length u32, name bytes,
//     parent i32, first transform (position 3 f32, rotation w x y z),
//     second transform (the same)}; V × 4 × {weight f32, bone index u16};
//   point count P (u32); P × {position 3 f32, name length u32, name bytes};
//   static only: box min 3 f32, max 3 f32;
//   sphere centre 3 f32, radius f32.
// A file that breaks the format (it ends early, N is no multiple of 3, an
// index reaches past the vertices, a bone's parent does not come before it,
// a skin index reaches past the bones) is logged at level 4 and gives an
// empty mesh, which draws nothing.
//
// Meshes are shared: the graphics manager's cache creates one per resource
// id, counts its users and deletes it when it has none and is not kept.
#include <GL/glew.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "Math/BoneTransform.h"
#include "Math/BoundingBox.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

class FileReader;

struct MeshBone {
  std::string mName;
  // Below 0 for a root; otherwise always the index of an earlier bone.
  mrl::Int32 mParent = -1;
  BoneTransform mFirst;
  // The inverse bind transform the animation controller composes each
  // bone's model-space pose with.
  BoneTransform mSecond;
};

struct MeshPoint {
  mrl::Uint32 mHash = 0;
  std::string mName;
  mrl::Vector3f mPosition{0, 0, 0};
};

struct BoundingSphere {
  float mRadius = 0.0f;
  mrl::Vector3f mCentre{0, 0, 0};
};

class Mesh {
 public:
  // Interleaved vertex layout: position, normal, uv, tangent, binormal; a
  // skinned vertex adds four float weights and four 16-bit bone indices.
  static constexpr mrl::Uint32 kStaticStride = 56;
  static constexpr mrl::Uint32 kSkinnedStride = 80;
  static constexpr mrl::Uint32 kTangentOffset = 32;
  static constexpr mrl::Uint32 kBinormalOffset = 44;
  static constexpr mrl::Uint32 kWeightsOffset = 56;
  static constexpr mrl::Uint32 kBoneIndicesOffset = 72;

  // Reads the file and, while a GL context is current, uploads it.
  explicit Mesh(const std::string& path);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // Draws every triangle through the plain vertex array, or the one with
  // tangent attributes. Nothing while that array does not exist (the
  // tangent one until CreateTangentVertexArray). The caller has bound and
  // set up the program.
  void Draw(bool useTangentArrays);
  // Positions only, plus weights and bone indices when asked (depth passes).
  void DrawPositions(bool skinAttributes);
  // The vertex array with tangent and binormal attributes; once, on need.
  void CreateTangentVertexArray();
  // The index of the first bone of that name; −1 when there is none.
  int GetBoneIndex(const std::string& name) const;
  const MeshPoint* GetPoint(const std::string& name) const;

  mrl::Uint32 GetStride() const { return mSkinned ? kSkinnedStride : kStaticStride; }
  // The vertex's floats (position at 0, normal 3, uv 6, tangent 8, binormal
  // 11, weights 14); null past the last vertex.
  const float* GetVertex(mrl::Uint32 index) const;
  // The four bone indices of a skinned vertex; zeros otherwise.
  std::array<mrl::Uint16, 4> GetBoneIndices(mrl::Uint32 index) const;

  mrl::Uint32 mUseCount = 0;
  // Kept meshes survive UnloadUnusedResources.
  bool mKeep = false;

  // The interleaved vertices as uploaded, stride / 4 floats each (the bone
  // indices share the last two floats' bytes).
  std::vector<float> mVertexData;
  mrl::Uint32 mVertexCount = 0;
  GLuint mVertexArray = 0;
  GLuint mTangentVertexArray = 0;
  // Index buffer first, then vertex buffer: generated and deleted together.
  GLuint mBuffers[2] = {0, 0};
  mrl::Uint32 mVertexBufferSize = 0;
  mrl::Uint32 mIndexCount = 0;
  BoundingSphere mSphere;
  BoundingBox mBox{{0, 0, 0}, {0, 0, 0}};
  // Set when the file gave the box; a skinned mesh gets the box of its
  // first animation from the animation controller.
  bool mHasBox = false;
  bool mSkinned = false;
  std::vector<MeshBone> mBones;
  std::unordered_map<mrl::Uint32, int> mBoneIndex;
  std::unordered_map<mrl::Uint32, MeshPoint> mPoints;

 private:
  bool Load(const std::string& path);
  bool Read(FileReader& file, const std::string& path, std::vector<mrl::Uint16>& indices);
  bool ReadBones(FileReader& file, const std::string& path);
  bool ReadSkin(FileReader& file, const std::string& path);
  bool ReadPoints(FileReader& file, const std::string& path);
  void ComputeTangents(const std::vector<mrl::Uint16>& indices);
  void Clear();
  void Upload(const std::vector<mrl::Uint16>& indices);
  GLuint CreateVertexArray(bool withTangents) const;
  GLuint IndexBufferName() const { return mBuffers[0]; }
  GLuint VertexBufferName() const { return mBuffers[1]; }
  float* VertexFloats(mrl::Uint32 index);
  void EnableSkinAttributes() const;
};

}  // namespace tvk
