/*
 * Reads a binary mesh file into interleaved vertex data, checks it, fills in tangents, and uploads
 * it to GL buffers drawn through vertex arrays. The constructor calls Load, which runs Read,
 * ComputeTangents and Upload in that order. Read takes the indices, the vertices, the bones and
 * skin weights of skinned meshes, the named points and the bounding volumes. Any refusal logs the
 * byte where reading stopped, and Clear empties the mesh. Each vertex starts with the file's eight
 * floats, then tangent and binormal, then, when skinned, weights and bone indices. Each binding
 * change here is mirrored into VertexBuffer's static records of the bound array and element
 * buffers.
 */
#include "Graphics/Mesh.h"

#include <cmath>
#include <cstring>

#include "Graphics/FileReader.h"
#include "Graphics/VertexBuffer.h"
#include "mrl/Hash.h"
#include "mrl/LogManager.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {

namespace {

// Position 3, normal 3 and texture coordinates 2: the floats at byte offsets 0, 12 and 24, which
// ComputeTangents reads as [6] and [7].
constexpr mrl::Uint32 kFileVertexFloats = 8;  // position, normal, uv
// Name length 4, parent 4, then two transforms of 7 floats each (position 3, rotation 4).
constexpr size_t kFileBoneBytes = 4 + 4 + 2 * 7 * 4;  // without the name
// One float weight and one 16-bit bone index.
constexpr size_t kFileSkinPairBytes = 6;
// Position 3 floats plus the 4-byte name length.
constexpr size_t kFilePointBytes = 3 * 4 + 4;  // without the name

// The fixed attribute locations that every vertex array and draw in this file binds.
enum Attribute : GLuint {
  kPosition = 0,
  kNormal = 1,
  kTexCoord = 2,
  kWeights = 3,
  kBoneIndices = 4,
  kTangent = 5,
  kBinormal = 6
};

// With a buffer bound, GL takes a byte offset into it in pointer form.
const void* Offset(mrl::Uint32 bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); }

long Position(const FileReader& file) { return file.mFile ? std::ftell(file.mFile) : 0; }

// The reason a file is refused, with where in the file it was found.
bool Refuse(const FileReader& file, const std::string& path, const char* reason) {
  // Every refusal returns false through here, so callers can return its result directly.
  MRL_LOG(mrl::LOG_WARNING) << path << ": byte " << Position(file) << ": " << reason
                            << "; the mesh is left empty.";
  return false;
}

template <class T>
bool ReadValue(FileReader& file, T& value) {
  return file.Read(&value, sizeof value);
}

bool ReadFloats(FileReader& file, float* values, size_t count) { return file.Read(values, count * sizeof(float)); }

bool ReadVector(FileReader& file, mrl::Vector3f& vector) {
  float values[3];
  if (!ReadFloats(file, values, 3)) return false;
  vector = {values[0], values[1], values[2]};
  return true;
}

bool ReadTransform(FileReader& file, BoneTransform& transform) {
  float rotation[4];
  if (!ReadVector(file, transform.position) || !ReadFloats(file, rotation, 4)) return false;
  transform.rotation = {rotation[0], rotation[1], rotation[2], rotation[3]};
  return true;
}

// A count of records of at least the given size each, which the rest of the
// file must be able to hold: a damaged count never makes us allocate.
bool ReadCount(FileReader& file, size_t bytesEach, mrl::Uint32& count) {
  // Example: 1000 indices at 2 bytes each need 2000 bytes still in the file, or the count is
  // refused before anything is resized.
  return ReadValue(file, count) && file.Holds(count, bytesEach);
}

bool ReadName(FileReader& file, std::string& name) {
  mrl::Uint32 length = 0;
  if (!ReadCount(file, 1, length)) return false;
  name.assign(length, '\0');
  // A zero length skips the read, so an empty name is accepted.
  return length == 0 || file.Read(name.data(), length);
}

void AddScaled(float* target, const mrl::Vector3f& a, float fa, const mrl::Vector3f& b, float fb) {
  target[0] += (a.x * fa + b.x * fb);
  target[1] += (a.y * fa + b.y * fb);
  target[2] += (a.z * fa + b.z * fb);
}

}  // namespace

Mesh::Mesh(const std::string& path) {
  // Bone names are looked up by hash; the index starts with at least 8 buckets and a load factor
  // of 1.
  mBoneIndex.max_load_factor(1.0f);
  mBoneIndex.rehash(8);
  // Upload runs only after a full read, so a refused mesh holds no GL names and Clear only needs
  // to empty memory.
  if (!Load(path)) Clear();
}

Mesh::~Mesh() {
  // At exit, without a current context, the names are only forgotten.
  if (!vlm::platform::GLContext::HasCurrent()) return;
  if (mVertexArray != 0) glDeleteVertexArrays(1, &mVertexArray);
  if (mTangentVertexArray != 0) glDeleteVertexArrays(1, &mTangentVertexArray);
  // Both names come from one glGenBuffers call, so they are deleted together.
  if (mBuffers[0] != 0 || mBuffers[1] != 0) {
    // The buffer records must not name buffers that are gone.
    if (VertexBuffer::sBoundElementBuffer == IndexBufferName()) VertexBuffer::sBoundElementBuffer = 0;
    if (VertexBuffer::sBoundArrayBuffer == VertexBufferName()) VertexBuffer::sBoundArrayBuffer = 0;
    glDeleteBuffers(2, mBuffers);
  }
}

bool Mesh::Load(const std::string& path) {
  FileReader file(path);
  if (!file.IsOpen()) return false;
  std::vector<mrl::Uint16> indices;
  if (!Read(file, path, indices)) return false;
  // Tangents must be written into mVertexData before Upload copies it to the GPU.
  ComputeTangents(indices);
  mIndexCount = static_cast<mrl::Uint32>(indices.size());
  Upload(indices);
  return true;
}

bool Mesh::Read(FileReader& file, const std::string& path, std::vector<mrl::Uint16>& indices) {
  mrl::Int32 skinned = 0;
  if (!ReadValue(file, skinned)) return Refuse(file, path, "the file ends before the skinned flag");
  // Any positive value means skinned; 0 or a negative value means not.
  mSkinned = skinned > 0;

  mrl::Uint32 indexCount = 0;
  if (!ReadCount(file, sizeof(mrl::Uint16), indexCount)) return Refuse(file, path, "the index count is more than the file holds");
  // Indices are drawn as triangles, three per triangle.
  if (indexCount % 3 != 0) return Refuse(file, path, "the index count is not a multiple of 3");
  indices.resize(indexCount);
  if (indexCount != 0 && !file.Read(indices.data(), indexCount * sizeof(mrl::Uint16)))
    return Refuse(file, path, "the file ends within the indices");

  if (!ReadCount(file, kFileVertexFloats * sizeof(float), mVertexCount))
    return Refuse(file, path, "the vertex count is more than the file holds");
  // Checked before the vertices are allocated: every index must name a vertex, or ComputeTangents
  // and the draw would read past the data.
  for (mrl::Uint16 index : indices) {
    if (index >= mVertexCount) return Refuse(file, path, "an index is not below the vertex count");
  }
  // Sized at the full stride and zero filled. The file supplies only each vertex's first eight
  // floats; tangents and skin data are written later.
  mVertexData.assign(static_cast<size_t>(mVertexCount) * (GetStride() / sizeof(float)), 0.0f);
  for (mrl::Uint32 vertex = 0; vertex < mVertexCount; ++vertex) {
    if (!ReadFloats(file, VertexFloats(vertex), kFileVertexFloats))
      return Refuse(file, path, "the file ends within the vertices");
  }

  // File order: bones and skin only for skinned meshes, then points, then a box only for unskinned
  // meshes, then the sphere.
  if (mSkinned && (!ReadBones(file, path) || !ReadSkin(file, path))) return false;
  if (!ReadPoints(file, path)) return false;
  if (!mSkinned) {
    if (!ReadVector(file, mBox.mMin) || !ReadVector(file, mBox.mMax))
      return Refuse(file, path, "the file ends within the bounding box");
    // Skinned meshes carry no box, so mHasBox stays false for them.
    mHasBox = true;
  }
  if (!ReadVector(file, mSphere.mCentre) || !ReadValue(file, mSphere.mRadius))
    return Refuse(file, path, "the file ends within the bounding sphere");
  return true;
}

bool Mesh::ReadBones(FileReader& file, const std::string& path) {
  mrl::Uint32 boneCount = 0;
  if (!ReadCount(file, kFileBoneBytes, boneCount)) return Refuse(file, path, "the bone count is more than the file holds");
  mBones.resize(boneCount);
  for (mrl::Uint32 i = 0; i < boneCount; ++i) {
    MeshBone& bone = mBones[i];
    // A negative parent marks a root; otherwise bone i's parent must be 0 to i − 1, so bone 3 may
    // name only bones 0 to 2.
    if (!ReadName(file, bone.mName) || !ReadValue(file, bone.mParent) || !ReadTransform(file, bone.mFirst) ||
        !ReadTransform(file, bone.mSecond))
      return Refuse(file, path, "the file ends within the bones");
    // The animation controller poses parents before their children.
    if (bone.mParent >= 0 && static_cast<mrl::Uint32>(bone.mParent) >= i)
      return Refuse(file, path, "a bone's parent does not come before it");
    // Keyed by the name's hash; GetBoneIndex hashes the requested name the same way.
    mBoneIndex.emplace(mrl::HashFunction<0>::Generate(bone.mName), static_cast<int>(i));
  }
  return true;
}

bool Mesh::ReadSkin(FileReader& file, const std::string& path) {
  // Checked once for all vertices: four weight and bone pairs of 6 bytes each, 24 bytes per
  // vertex.
  if (!file.Holds(mVertexCount, 4 * kFileSkinPairBytes))
    return Refuse(file, path, "the file ends within the skin weights");
  for (mrl::Uint32 vertex = 0; vertex < mVertexCount; ++vertex) {
    float* weights = VertexFloats(vertex) + kWeightsOffset / sizeof(float);
    mrl::Uint16 bones[4];
    for (int slot = 0; slot < 4; ++slot) {
      if (!ReadValue(file, weights[slot]) || !ReadValue(file, bones[slot]))
        return Refuse(file, path, "the file ends within the skin weights");
      // Each bone index must name a bone already read, which is why bones come before skin.
      if (bones[slot] >= mBones.size()) return Refuse(file, path, "a skin bone index is not below the bone count");
    }
    // The four 16-bit indices are stored bit for bit in the float slots at kBoneIndicesOffset (8
    // bytes, two floats). They reach the shader through glVertexAttribIPointer, never as floats.
    std::memcpy(VertexFloats(vertex) + kBoneIndicesOffset / sizeof(float), bones, sizeof bones);
  }
  return true;
}

bool Mesh::ReadPoints(FileReader& file, const std::string& path) {
  mrl::Uint32 pointCount = 0;
  if (!ReadCount(file, kFilePointBytes, pointCount)) return Refuse(file, path, "the point count is more than the file holds");
  for (mrl::Uint32 i = 0; i < pointCount; ++i) {
    MeshPoint point;
    if (!ReadVector(file, point.mPosition) || !ReadName(file, point.mName))
      return Refuse(file, path, "the file ends within the points");
    point.mHash = mrl::HashFunction<0>::Generate(point.mName);
    // Keyed by the name's hash, the same way GetPoint looks points up.
    mPoints.emplace(point.mHash, std::move(point));
  }
  return true;
}

// Per vertex, the mean of the tangents and binormals of the triangles that
// use it, neither normalised nor made orthogonal. A triangle whose texture
// coordinates span no area has no tangent direction: it adds nothing and is
// not counted. A vertex no triangle gives a tangent keeps zeros.
void Mesh::ComputeTangents(const std::vector<mrl::Uint16>& indices) {
  std::vector<mrl::Uint32> counts(mVertexCount, 0);
  // Steps through the indices one whole triangle at a time.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const mrl::Uint16 corner[3] = {indices[i], indices[i + 1], indices[i + 2]};
    const float* v0 = VertexFloats(corner[0]);
    const float* v1 = VertexFloats(corner[1]);
    const float* v2 = VertexFloats(corner[2]);
    const mrl::Vector3f e1{v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const mrl::Vector3f e2{v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    // Floats 6 and 7 of a vertex are its texture coordinates u and v.
    const float du1 = v1[6] - v0[6], dv1 = v1[7] - v0[7];
    const float du2 = v2[6] - v0[6], dv2 = v2[7] - v0[7];
    // Example: uvs (0,0), (1,0) and (0,1) give du1 = 1, dv1 = 0, du2 = 0, dv2 = 1 and a
    // determinant of 1, so the tangent is e1 and the binormal e2.
    const float determinant = dv2 * du1 - du2 * dv1;
    if (determinant == 0.0f) continue;
    const float r = 1.0f / determinant;
    // A determinant so small that its reciprocal overflows is skipped like a zero one.
    if (!std::isfinite(r)) continue;
    for (mrl::Uint16 index : corner) {
      float* vertex = VertexFloats(index);
      AddScaled(vertex + kTangentOffset / sizeof(float), e1, dv2 * r, e2, -dv1 * r);
      AddScaled(vertex + kBinormalOffset / sizeof(float), e2, du1 * r, e1, -du2 * r);
      // Counted once per corner, for the mean taken below.
      ++counts[index];
    }
  }
  for (mrl::Uint32 vertex = 0; vertex < mVertexCount; ++vertex) {
    if (counts[vertex] == 0) continue;
    float* tangents = VertexFloats(vertex) + kTangentOffset / sizeof(float);
    // Six floats, since the binormal's three follow the tangent's directly.
    for (int i = 0; i < 6; ++i) tangents[i] /= static_cast<float>(counts[vertex]);
  }
}

void Mesh::Clear() {
  mVertexData.clear();
  mVertexCount = 0;
  mIndexCount = 0;
  mVertexBufferSize = 0;
  mBones.clear();
  mBoneIndex.clear();
  mPoints.clear();
  mHasBox = false;
  mBox = BoundingBox{{0, 0, 0}, {0, 0, 0}};
  mSphere = BoundingSphere{};
}

void Mesh::Upload(const std::vector<mrl::Uint16>& indices) {
  // Without a context (tools, tests of the reader) the data stays in memory.
  if (!vlm::platform::GLContext::HasCurrent()) return;
  glGenBuffers(2, mBuffers);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBufferName());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(mrl::Uint16)),
               indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, VertexBufferName());
  mVertexBufferSize = GetStride() * mVertexCount;
  glBufferData(GL_ARRAY_BUFFER, mVertexBufferSize, mVertexData.data(), GL_STATIC_DRAW);
  // Only the plain array is made here; CreateTangentVertexArray makes the tangent one on request,
  // and it needs these buffers.
  mVertexArray = CreateVertexArray(false);
}

GLuint Mesh::CreateVertexArray(bool withTangents) const {
  const GLsizei stride = static_cast<GLsizei>(GetStride());
  GLuint array = 0;
  glGenVertexArrays(1, &array);
  glBindVertexArray(array);
  // The element buffer binding is recorded in the vertex array; the array buffer is captured only
  // through the attribute pointers set next.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBufferName());
  glBindBuffer(GL_ARRAY_BUFFER, VertexBufferName());
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, Offset(0));
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, Offset(12));
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride, Offset(24));
  glEnableVertexAttribArray(kTexCoord);
  if (withTangents) {
    glVertexAttribPointer(kTangent, 3, GL_FLOAT, GL_FALSE, stride, Offset(kTangentOffset));
    glEnableVertexAttribArray(kTangent);
    glVertexAttribPointer(kBinormal, 3, GL_FLOAT, GL_FALSE, stride, Offset(kBinormalOffset));
    glEnableVertexAttribArray(kBinormal);
  }
  if (mSkinned) EnableSkinAttributes();
  // Unbinding the array buffer while the vertex array is bound leaves its attribute pointers
  // intact. The element buffer is unbound only after the vertex array, so the array keeps it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // The plain GL bindings are 0 now; keep the buffer records in step.
  VertexBuffer::sBoundArrayBuffer = 0;
  VertexBuffer::sBoundElementBuffer = 0;
  return array;
}

void Mesh::EnableSkinAttributes() const {
  // Called only for skinned meshes, whose vertices use kSkinnedStride.
  const GLsizei stride = static_cast<GLsizei>(kSkinnedStride);
  glVertexAttribPointer(kWeights, 4, GL_FLOAT, GL_FALSE, stride, Offset(kWeightsOffset));
  glEnableVertexAttribArray(kWeights);
  glVertexAttribIPointer(kBoneIndices, 4, GL_SHORT, stride, Offset(kBoneIndicesOffset));
  glEnableVertexAttribArray(kBoneIndices);
}

void Mesh::CreateTangentVertexArray() {
  // Needs Upload to have made the plain array and the buffers; a second call keeps the array
  // already made.
  if (mTangentVertexArray != 0 || mVertexArray == 0) return;
  mTangentVertexArray = CreateVertexArray(true);
}

void Mesh::Draw(bool useTangentArrays) {
  // Without its vertex array (the tangent one not created yet) the draw
  // would read indices from client memory at address 0: draw nothing.
  const GLuint array = useTangentArrays ? mTangentVertexArray : mVertexArray;
  if (mIndexCount == 0 || array == 0) return;
  glBindVertexArray(array);
  // Indices are read from offset 0 of the element buffer the vertex array holds.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mIndexCount), GL_UNSIGNED_SHORT, Offset(0));
  glBindVertexArray(0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  VertexBuffer::sBoundElementBuffer = 0;
  glDisableVertexAttribArray(kPosition);
  glDisableVertexAttribArray(kNormal);
  glDisableVertexAttribArray(kTexCoord);
  if (mSkinned) {
    glDisableVertexAttribArray(kWeights);
    glDisableVertexAttribArray(kBoneIndices);
  }
  if (useTangentArrays) {
    glDisableVertexAttribArray(kTangent);
    glDisableVertexAttribArray(kBinormal);
  }
}

void Mesh::DrawPositions(bool skinAttributes) {
  // Draws without a vertex array, binding the buffers itself and setting only positions (and skin
  // when asked). A 0 buffer name means nothing was uploaded.
  if (mIndexCount == 0 || VertexBufferName() == 0) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBufferName());
  glBindBuffer(GL_ARRAY_BUFFER, VertexBufferName());
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(GetStride()), Offset(0));
  glEnableVertexAttribArray(kPosition);
  // Skin attributes exist only in a skinned mesh's vertices.
  const bool skin = skinAttributes && mSkinned;
  if (skin) EnableSkinAttributes();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mIndexCount), GL_UNSIGNED_SHORT, Offset(0));
  glDisableVertexAttribArray(kPosition);
  if (skin) {
    glDisableVertexAttribArray(kWeights);
    glDisableVertexAttribArray(kBoneIndices);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  VertexBuffer::sBoundArrayBuffer = 0;
  VertexBuffer::sBoundElementBuffer = 0;
}

int Mesh::GetBoneIndex(const std::string& name) const {
  const auto found = mBoneIndex.find(mrl::HashFunction<0>::Generate(name));
  // -1 when no bone's name has this hash.
  return found == mBoneIndex.end() ? -1 : found->second;
}

const MeshPoint* Mesh::GetPoint(const std::string& name) const {
  const auto found = mPoints.find(mrl::HashFunction<0>::Generate(name));
  return found == mPoints.end() ? nullptr : &found->second;
}

float* Mesh::VertexFloats(mrl::Uint32 index) {
  // Unchecked, unlike GetVertex; every caller in this file passes an index already checked against
  // mVertexCount.
  return mVertexData.data() + static_cast<size_t>(index) * (GetStride() / sizeof(float));
}

const float* Mesh::GetVertex(mrl::Uint32 index) const {
  if (index >= mVertexCount) return nullptr;
  return mVertexData.data() + static_cast<size_t>(index) * (GetStride() / sizeof(float));
}

std::array<mrl::Uint16, 4> Mesh::GetBoneIndices(mrl::Uint32 index) const {
  std::array<mrl::Uint16, 4> bones{0, 0, 0, 0};
  // Zeros for an unskinned mesh or an index past the last vertex.
  if (!mSkinned || index >= mVertexCount) return bones;
  std::memcpy(bones.data(), GetVertex(index) + kBoneIndicesOffset / sizeof(float), sizeof bones);
  return bones;
}

}  // namespace tvk
