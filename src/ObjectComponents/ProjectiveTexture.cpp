/*
 * Registers the ProjectiveTexture component, which projects a material through a frustum placed at
 * its object's Transform. Initialise puts the component on the scene manager's projector list and
 * builds a material from up to four texture files; Shutdown takes it off the list and gives the
 * material back. Each frame, UpdateVisibility moves the frustum to the Transform and culls it
 * against the camera. The projection, view and volume matrices are then read from the same frustum
 * and Transform. The Transform is looked up on each call rather than kept, so a Transform removed
 * from the object only makes these fall back.
 */
#include "ObjectComponents/ProjectiveTexture.h"

#include <array>

#include "Graphics/GraphicsManager.h"
#include "Graphics/Material.h"
#include "Graphics/MaterialTextures.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"

namespace tvk::OC {

namespace {

const ComponentRegistrar<ProjectiveTexture> sRegistrar;

// The members after the frustum's, in file order.
template <class Self, class Visit>
void VisitMembers(Self& self, Visit visit) {
  visit("DiffuseFile", self.mDiffuseFile);
  visit("TexScale", self.mTexScale);
  visit("TexRotate", self.mTexRotate);
  visit("Alpha", self.mAlpha);
  visit("NormFile", self.mNormFile);
  visit("GlowFile", self.mGlowFile);
  visit("GlowBrightness", self.mGlowBrightness);
  visit("SpecularFile", self.mSpecularFile);
  visit("TexWrap", self.mTexWrap);
}

}  // namespace

ProjectiveTexture::ProjectiveTexture(mrl::Object& owner) : MemberComponent(owner) {}

// std::erase removes every occurrence, and finds nothing if Shutdown already removed this
// component.
ProjectiveTexture::~ProjectiveTexture() {
  // Initialise may have run without a matching Shutdown.
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) std::erase(scene->mProjectiveTextures, this);
}

Transform* ProjectiveTexture::GetTransform() const { return mObject->GetComponents().Get<Transform>(); }

void ProjectiveTexture::Initialise() {
  // The component is listed even when no graphics manager exists, in which case it has no material
  // and GetDiffuseTexture returns null.
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->mProjectiveTextures.push_back(this);
  // The cull and the pass look the Transform up every frame; here only its
  // absence is reported.
  FindRequiredTransform(*this);

  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  if (!graphics) return;
  // Slots that are not loaded stay null. The diffuse texture is requested even when its file name
  // is empty, while the other three are requested only when named.
  std::array<Texture*, 4> textures{};
  textures[Material::kDiffuse] = LoadTexture(mDiffuseFile);
  if (!mNormFile.empty()) textures[Material::kNormal] = LoadTexture(mNormFile);
  if (!mGlowFile.empty()) textures[Material::kGlow] = LoadTexture(mGlowFile);
  if (!mSpecularFile.empty()) textures[Material::kSpecular] = LoadTexture(mSpecularFile);
  mMaterial = graphics->GetMaterial(textures.data(), true, false);
}

void ProjectiveTexture::Shutdown() {
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->RemoveProjectiveTexture(this);
  // Forgets the material too: a second Shutdown gives nothing back.
  MaterialTextures::GiveBack(mMaterial);
}

mrl::Matrix4 ProjectiveTexture::GetProjectionMatrix() const {
  static constexpr std::string_view kNoPerspective = "no perspective";
  // Clearing the warning on success lets a later failure log again. For example, a bad near plane
  // warns once, a valid frustum clears the warning, and the next bad frame warns anew.
  if (const std::optional<mrl::Matrix4> projection = mFrustum.TryPerspectiveMatrix()) {
    mWarnings.Clear(this, kNoPerspective);
    return *projection;
  }
  if (mWarnings.First(this, kNoPerspective)) {
    MRL_LOG(mrl::LOG_WARNING) << "Projector " << mObject->GetName().GetText() << " has no perspective (near "
                              << mFrustum.mNearPlane << ", far " << mFrustum.mFarPlane << ", field of view "
                              << mFrustum.mFOV << ", aspect ratio " << mFrustum.mAspectRatio
                              << "); the identity is used.";
  }
  return mrl::Matrix4::IDENTITY;
}

Texture* ProjectiveTexture::LoadTexture(const std::string& path) const {
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  // This returns null without a graphics manager.
  return graphics ? MaterialTextures::Load(*graphics, path, mTexWrap, false) : nullptr;
}

GLenum ProjectiveTexture::WrapMode() const { return MaterialTextures::WrapModeOf(mTexWrap); }

Texture* ProjectiveTexture::GetDiffuseTexture() const {
  return mMaterial ? mMaterial->mTextures[Material::kDiffuse] : nullptr;
}

void ProjectiveTexture::UpdateVisibility(const Frustum& camera) {
  // A projector that is off leaves both its frustum and mVisible as they were.
  if (!mOn) return;
  const Transform* transform = GetTransform();
  if (!transform) {
    mVisible = false;
    return;
  }
  // The frustum is rebuilt from the current Transform before the test, so culling uses this
  // frame's pose.
  mFrustum.Update(Transform::MakeCameraWorldMatrix(transform->mOrientation, transform->mPosition));
  mVisible = mFrustum.IntersectsFrustum(camera);
}

// The orientation is normalised as for the frustum and the view matrix, so
// the volume, the cull and the projection agree.
mrl::Matrix4 ProjectiveTexture::GetVolumeMatrix() const {
  const Transform* transform = GetTransform();
  // The scaling uses the far plane's width, height and distance. Without a Transform, this scaling
  // alone is returned.
  const mrl::Matrix4 scaling = mrl::Matrix4::Scaling(mFrustum.mFarWidth, mFrustum.mFarHeight, mFrustum.mFarPlane);
  if (!transform) return scaling;
  // The matrices are composed as translation, then normalised rotation, then scaling.
  return mrl::Matrix4::Translation(transform->mPosition)
      .Concatenate(transform->mOrientation.GetNormalised().CreateMatrix())
      .Concatenate(scaling);
}

mrl::Matrix4 ProjectiveTexture::GetViewMatrix() const {
  const Transform* transform = GetTransform();
  // Without a Transform, the view is the identity.
  return transform ? Transform::MakeViewMatrix(transform->mOrientation, transform->mPosition)
                   : mrl::Matrix4::IDENTITY;
}

void ProjectiveTexture::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  // The frustum writes its own members to the same node before the listed members.
  mFrustum.Serialise(node);
  SaveListedMembers(*this, element, [](const ProjectiveTexture& self, auto visit) { VisitMembers(self, visit); });
}

void ProjectiveTexture::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  // Reading follows the same order as writing: the frustum first, then the listed members.
  mFrustum.Deserialise(node);
  LoadListedMembers(*this, element, [](ProjectiveTexture& self, auto visit) { VisitMembers(self, visit); });
}

}  // namespace tvk::OC
