#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <array>
#include <string>

#include "Core/Cache.h"
#include "Graphics/SceneNode.h"
#include "Math/BoundingBox.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk {
struct Material;
class Mesh;
class Texture;
}  // namespace tvk

namespace tvk::OC {

class AnimationController;
class Transform;
class Type_Camera;

// The visible body of an object: one shared mesh and up to four textures
// (diffuse, normal map, glow, specular) combined into a shared material by
// the graphics manager, placed by the object's Transform plus "Offset", with
// the shading values and flags the scene and the passes read.
//
// The model holds one use of its mesh, of its material and, through the
// material, of each of its textures; it gives them back by lowering their
// use counts and never frees them (the graphics manager frees what nobody
// uses after a level load). Shutdown forgets what it gave back, so a later
// Initialise takes fresh uses and nothing is given back twice.
//
// Chosen defaults of the members a file may leave out: "HeightMultiplier"
// 1 (the normal map's heights as drawn), "GlowBrightness" 1 (a third of the
// strongest glow, getmaxglow), "CastShadow" true (solid things throw
// shadows; a file clears it for decals and the like).
//
// A model without a mesh (its file did not load) stays in the scene's list
// but is never bucketed; its world box is the empty box at its origin.
class Model final : public WithComponentFile<vlm::XMLObjectComponent>, public Cache, public SceneNode {
 public:
  enum TextureSlot : unsigned { kDiffuse, kNormal, kGlow, kSpecular, kSlotCount };
  static constexpr float kMaxGlow = 3.0f;

  explicit Model(mrl::Object& owner);
  ~Model() override;

  // Joins the scene (and its translucent list below alpha 1), takes the
  // mesh, the textures and the material.
  void Initialise() override;
  // Leaves the scene and gives back every use it holds.
  void Shutdown() override;

  // "IsDynamic" and then the twenty members; the same for both bases.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  void Invalidate() override;
  // The texture matrix always; the world matrix when stale.
  void UpdateMatrices() override;

  // Takes the mesh of the path; false, keeping the old mesh and
  // "MeshFile", when the path is null or gives no mesh.
  bool SetMesh(const char* path);
  // Replaces one texture of the material (slot 0 diffuse, 1 normal map,
  // 2 glow, 3 specular; any other number is 0). Slot 0 refuses a path that
  // gives no texture (false) and keeps the old "DiffuseFile"; the other
  // slots are cleared by a null path or one that does not load. Before
  // Initialise only the file member changes.
  bool SetTexture(const char* path, int slot);
  // Stores "Alpha" and joins or leaves the scene's translucent list.
  void SetAlpha(float alpha);

  // World = the Transform's world matrix after the "Offset" translation.
  void UpdateWorldMatrix();
  void UpdateTextureMatrix();
  // The world matrix, refreshed first when stale and there is a Transform.
  const mrl::Matrix4& GetWorldMatrix();
  // The axis-aligned world box around the mesh's box.
  BoundingBox GetWorldBoundingBox();
  mrl::Vector3<float> GetBoxHalfDims();
  // The 3×3 normal matrix for the camera's view, column by column. Needs a
  // Transform; without one the output is the identity.
  void ComputeNormalMatrix(Type_Camera& camera, float* out);

  Mesh* GetMesh() const { return mMesh; }
  Material* GetMaterial() const { return mMaterial; }
  // The object's Transform, looked up on each call so that a Transform
  // removed later leaves nothing dangling; null when there is none.
  Transform* GetTransform() const;

  // XML members, in file order.
  std::string mMeshFile;
  std::string mDiffuseFile;
  mrl::Vector2<float> mTexScale{1.0f, 1.0f};
  float mTexRotate = 0.0f;
  std::string mNormFile;
  float mHeightMultiplier = 1.0f;
  std::string mGlowFile;
  float mGlowBrightness = 1.0f;
  std::string mSpecularFile;
  bool mCull = true;
  bool mVisible = true;
  float mAlpha = 1.0f;
  bool mCastShadow = true;
  bool mLighted = true;
  bool mCullShadow = true;
  bool mDrawGhostObject = true;
  bool mCacheAssets = false;
  mrl::Vector3<float> mOffset{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mTint{1.0f, 1.0f, 1.0f};
  mrl::Uint32 mTexWrap = 0;

  mrl::Vector3<float> mGlowTint{1.0f, 1.0f, 1.0f};
  // Set by the animation controller when it initialises.
  AnimationController* mAnimationController = nullptr;

  mrl::Matrix4 mWorldMatrix = mrl::Matrix4::IDENTITY;
  bool mWorldMatrixValid = false;
  // Row by row.
  std::array<float, 9> mTextureMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool mTextureMatrixValid = false;
  // Set once the quad-tree cull has tested the model this frame, so a model
  // held by several leaves is tested and bucketed once.
  bool mVisitedThisFrame = false;

 private:
  // With the wrap of "TexWrap" (a value out of range repeats).
  Texture* LoadTexture(const std::string& path) const;
  void GiveBackUses();
  void EnsureTangents();
  std::string& FileOfSlot(unsigned slot);
  void WriteMembers(vlm::xml::Element& element) const;
  void ReadMembers(const vlm::xml::Element& element);

  Mesh* mMesh = nullptr;
  Material* mMaterial = nullptr;
};

}  // namespace tvk::OC
