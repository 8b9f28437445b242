#pragma once
#include <GL/glew.h>

#include <string>

#include "Math/Frustum.h"
#include "ObjectComponents/MemberComponent.h"
#include "mrl/LogOnce.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector2.h"

namespace tvk {
struct Material;
class Texture;
}  // namespace tvk

namespace tvk::OC {

class Transform;

// Projects a texture from its object's position and orientation through a
// perspective frustum, like a slide projector: the projective-texture pass
// paints the texture on the scene surfaces inside that frustum. The frustum
// looks along the object's +Z axis. The component joins the scene's list of
// projective textures from Initialise to Shutdown (or its destruction, when
// Shutdown did not run); every frame the scene's
// cull places the frustum and decides whether the camera sees it.
//
// It needs its object's Transform, which it looks up at every use: without
// one Initialise logs that at level 8 with the object's name, and the cull
// and the pass take the projector as out of view.
//
// Its four textures live in one shared material of the graphics manager.
// It holds one use of the material and of each texture while initialised;
// Shutdown gives them back and forgets them, so nothing is given back twice.
class ProjectiveTexture final : public MemberComponent {
 public:
  explicit ProjectiveTexture(mrl::Object& owner);
  ~ProjectiveTexture() override;

  // Joins the scene, checks for the Transform and loads the textures into
  // the material.
  void Initialise() override;
  // Leaves the scene and gives the material and its textures back.
  void Shutdown() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  // The frustum's members, then the component's in file order.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // The scene's cull: places the frustum where the Transform stands and
  // sets the visible flag to whether the camera's frustum meets it. Off,
  // nothing changes; without a Transform the projector is out of view.
  void UpdateVisibility(const Frustum& camera);

  // The model matrix of the projection volume: the unit pyramid (apex at
  // the origin, base of side 1 at z = 1) scaled to the far rectangle of the
  // frustum, turned by the orientation and moved to the position. Without a
  // Transform, the volume at the origin, unturned.
  mrl::Matrix4 GetVolumeMatrix() const;
  // The view matrix of the projector (Transform::MakeViewMatrix); the
  // identity without a Transform.
  mrl::Matrix4 GetViewMatrix() const;
  // The frustum's perspective; the identity when it has none (a field of
  // view of 0, say), logged once while the frustum stays so.
  mrl::Matrix4 GetProjectionMatrix() const;

  // The Transform of the object now, or null.
  Transform* GetTransform() const;
  Material* GetMaterial() const { return mMaterial; }
  // The first texture of the material (from DiffuseFile), or null.
  Texture* GetDiffuseTexture() const;
  // The GL wrap mode of "TexWrap": 0 repeat, 1 clamp to edge, 2 clamp; any
  // other value repeats.
  GLenum WrapMode() const;

  float mGlowBrightness = 1.0f;
  float mAlpha = 1.0f;
  mrl::Uint32 mTexWrap = 0;
  // The scene culls and the pass draws the projector only while it is on.
  bool mOn = true;
  // Whether the camera saw the frustum at the last cull.
  bool mVisible = true;
  Frustum mFrustum{0.01f, 1.0f, 45.0f, 1.0f};
  std::string mDiffuseFile;
  std::string mNormFile;
  std::string mGlowFile;
  std::string mSpecularFile;
  mrl::Vector2<float> mTexScale{1.0f, 1.0f};
  float mTexRotate = 0.0f;

 private:
  Texture* LoadTexture(const std::string& path) const;

  // The pass asks for the projection every frame.
  mutable mrl::LogOnce mWarnings;

  Material* mMaterial = nullptr;
};

}  // namespace tvk::OC
