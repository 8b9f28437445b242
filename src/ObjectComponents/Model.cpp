/*
 * Builds an object's drawable from a shared mesh and a material of up to four textures, keeps its
 * world and texture matrices, and reads and writes its members. Initialise joins the scene
 * manager's lists, takes the mesh, loads each named texture and asks the graphics manager for the
 * material. SetMesh, SetTexture and SetAlpha change these later, taking the new asset before
 * giving back the old use. The world matrix comes from the Transform, looked up on each use, and
 * is rebuilt only after Invalidate marks it stale. One visitor lists the members for both saving
 * and loading.
 */
#include "ObjectComponents/Model.h"

#include <GL/glew.h>

#include <cmath>

#include "Graphics/GraphicsManager.h"
#include "Graphics/Material.h"
#include "Graphics/MaterialTextures.h"
#include "Graphics/Mesh.h"
#include "Graphics/SceneManager.h"
#include "Graphics/Texture.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// This is a free function that takes the model so the binding can expose the constant as a method.
// It ignores its argument and always gives 3.
float MaxGlow(const Model&) { return Model::kMaxGlow; }
// Alpha is bound as a getter here, with SetAlpha as the setter, rather than as a Var. A script's
// change therefore passes through SetAlpha and updates the scene's translucent list.
float ScriptAlpha(const Model& model) { return model.mAlpha; }

void BindModelMembers(bind::Class<Model, mrl::ObjectComponent>& scriptClass) {
  // The Vars let scripts read and write these members directly, and no setter runs on a write. For
  // example, a new offset reaches the world matrix only after the next Invalidate.
  scriptClass.Var("visible", &Model::mVisible)
      .Var("glowbrightness", &Model::mGlowBrightness)
      .Var("drawghostobject", &Model::mDrawGhostObject)
      .Var("glowtint", &Model::mGlowTint)
      .Var("tint", &Model::mTint)
      .Var("offset", &Model::mOffset)
      .Func("getboxhalfdims", &Model::GetBoxHalfDims)
      .Func("setalpha", &Model::SetAlpha)
      .Func("getalpha", &ScriptAlpha)
      .Func("getmaxglow", &MaxGlow)
      .Func("settexture", &Model::SetTexture);
}

const ComponentRegistrar<Model> sRegistrar;
const ComponentAccessorBinding<Model> sAccessors;
const ScriptClassBinding<Model> sScriptClass(&BindModelMembers);

// Scripts hear "UpdateModel" only while their object's model was in view at
// the scene's last cull.
bool IsModelInView(const mrl::Object& object) {
  // mInView is whatever the scene's last cull left. An object without a Model never hears the
  // event.
  const Model* model = object.GetComponents().Get<Model>();
  return model && model->mInView;
}
const ScriptExtension::InViewTestRegistrar sInViewTest(ScriptExtension::UpdateModelSlot, &IsModelInView);

// What a BoundingBox of no extent at a point looks like.
BoundingBox PointBox(const mrl::Vector3<float>& point) { return BoundingBox{point, point}; }

// The mesh and texture paths share this helper, so every use count is lowered the same way.
void GiveBack(mrl::Uint32& useCount) { MaterialTextures::GiveBackUse(useCount); }

}  // namespace

Model::Model(mrl::Object& owner) : WithComponentFile<vlm::XMLObjectComponent>(owner) {}

Model::~Model() = default;

Transform* Model::GetTransform() const { return mObject->GetComponents().Get<Transform>(); }

void Model::Initialise() {
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) {
    // The model joins the list even when the mesh below fails to load. UpdateTranslucentModel
    // files it by the alpha read from the file.
    scene->mModels.push_back(this);
    scene->UpdateTranslucentModel(this);
  }
  // SetMesh is called before the material exists, so its own tangent step does not run here. The
  // normal-map branch below calls EnsureTangents itself.
  SetMesh(mMeshFile.c_str());

  // The array is value-initialised, so slots whose file is empty stay null. The diffuse slot is
  // loaded whatever its file holds.
  std::array<Texture*, kSlotCount> textures{};
  textures[kDiffuse] = LoadTexture(mDiffuseFile);
  if (!mNormFile.empty()) {
    textures[kNormal] = LoadTexture(mNormFile);
    EnsureTangents();
  }
  if (!mGlowFile.empty()) textures[kGlow] = LoadTexture(mGlowFile);
  if (!mSpecularFile.empty()) textures[kSpecular] = LoadTexture(mSpecularFile);
  // Without a graphics manager, mMaterial stays null and SetTexture later only records file names.
  if (GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>())
    mMaterial = graphics->GetMaterial(textures.data(), mCull, mCacheAssets);
}

void Model::Shutdown() {
  // The model leaves the scene's lists first, then lowers the material and mesh counts.
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->RemoveModel(this);
  GiveBackUses();
}

void Model::GiveBackUses() {
  MaterialTextures::GiveBack(mMaterial);
  // mMesh is cleared after its count is lowered, so a second Shutdown, or a SetMesh after it,
  // gives nothing back twice.
  if (mMesh) GiveBack(mMesh->mUseCount);
  mMesh = nullptr;
}

bool Model::SetMesh(const char* path) {
  if (!path) return false;
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  // The new mesh is fetched before the old use is given back, so a path that gives no mesh leaves
  // the model's mesh and MeshFile as they were.
  Mesh* mesh = graphics ? graphics->GetMesh(path, mCacheAssets) : nullptr;
  if (!mesh) return false;
  if (mMesh) GiveBack(mMesh->mUseCount);
  mMesh = mesh;
  mMeshFile = path;
  // When the material already holds a normal map, the new mesh needs its tangent array too.
  if (mMaterial && mMaterial->mTextures[kNormal]) EnsureTangents();
  return true;
}

void Model::EnsureTangents() {
  if (mMesh && !mMesh->mTangentVertexArray) mMesh->CreateTangentVertexArray();
}

std::string& Model::FileOfSlot(unsigned slot) {
  switch (slot) {
    case kNormal:
      return mNormFile;
    case kGlow:
      return mGlowFile;
    case kSpecular:
      return mSpecularFile;
    // kDiffuse and any unexpected slot both map to mDiffuseFile.
    default:
      return mDiffuseFile;
  }
}

bool Model::SetTexture(const char* path, int slotNumber) {
  // Numbers 1 to 3 map to normal, glow and specular. For example, 0, 4 or -1 all fall back to the
  // diffuse slot.
  const unsigned slot = (slotNumber >= 1 && slotNumber <= 3) ? static_cast<unsigned>(slotNumber) : kDiffuse;
  // A null path can clear only the three optional slots.
  if (!path && slot == kDiffuse) return false;
  // Before Initialise there is no material: the file is taken up then.
  if (!mMaterial) {
    FileOfSlot(slot) = path ? path : "";
    return true;
  }
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  if (!graphics) return false;
  // A null path clears the slot. For slots 1 to 3, a path that fails to load also leaves the slot
  // null.
  Texture* texture = path ? LoadTexture(path) : nullptr;
  // A diffuse texture that does not load changes nothing, its file included.
  if (slot == kDiffuse && !texture) return false;
  FileOfSlot(slot) = path ? path : "";
  // Tangents are built whenever a normal-map path is set, whether or not it loaded.
  if (slot == kNormal && path) EnsureTangents();

  // The current textures are copied and one slot is swapped. The old texture's use and the old
  // material's use are given back, then the material of the new set is requested. The other three
  // slots carry over unchanged.
  std::array<Texture*, kSlotCount> textures = mMaterial->mTextures;
  if (textures[slot]) GiveBack(textures[slot]->mUseCount);
  textures[slot] = texture;
  GiveBack(mMaterial->mUseCount);
  mMaterial = graphics->GetMaterial(textures.data(), mCull, mCacheAssets);
  return true;
}

void Model::SetAlpha(float alpha) {
  mAlpha = alpha;
  // The model is re-filed on every alpha change, so the scene can move it into or out of its
  // translucent list.
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->UpdateTranslucentModel(this);
}

Texture* Model::LoadTexture(const std::string& path) const {
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  // The result is null when no graphics manager is registered.
  return graphics ? MaterialTextures::Load(*graphics, path, mTexWrap, mCacheAssets) : nullptr;
}

void Model::Invalidate() {
  // Both marks are cleared, but UpdateMatrices rebuilds the texture matrix on every call anyway
  // and the world matrix only when stale.
  mWorldMatrixValid = false;
  mTextureMatrixValid = false;
}

void Model::UpdateMatrices() {
  UpdateTextureMatrix();
  // Without a Transform, the world matrix keeps its last value and stays marked stale.
  if (!mWorldMatrixValid && GetTransform()) UpdateWorldMatrix();
}

void Model::UpdateWorldMatrix() {
  Transform* transform = GetTransform();
  if (!transform) return;
  // With an identity Transform and Offset (0, 1, 0), the world matrix is a plain translation of
  // one unit along y.
  mWorldMatrix = transform->GetWorldMatrix().Concatenate(mrl::Matrix4::Translation(mOffset));
  mWorldMatrixValid = true;
}

void Model::UpdateTextureMatrix() {
  // TexRotate is in degrees and the constant is pi/180. For 90 degrees and TexScale (2, 1), c = 0
  // and s = 1, so the rows are (0, 2, 0), (-1, 0, 0) and (0, 0, 1).
  const float angle = mTexRotate * 0.01745329238474369f;
  const float c = std::cos(angle), s = std::sin(angle);
  const float sx = mTexScale.x, sy = mTexScale.y;
  mTextureMatrix = {sx * c, sx * s, 0.0f, -sy * s, sy * c, 0.0f, 0.0f, 0.0f, 1.0f};
  mTextureMatrixValid = true;
}

const mrl::Matrix4& Model::GetWorldMatrix() {
  if (!mWorldMatrixValid) UpdateWorldMatrix();
  return mWorldMatrix;
}

BoundingBox Model::GetWorldBoundingBox() {
  const mrl::Matrix4& world = GetWorldMatrix();
  // Without a mesh, the box collapses to the world matrix's translation row, a box of no extent.
  if (!mMesh) return PointBox(world.GetRow3(3));
  return mMesh->mBox.Transformed(world);
}

mrl::Vector3<float> Model::GetBoxHalfDims() {
  const BoundingBox box = GetWorldBoundingBox();
  // For a box from (-1, 0, -2) to (3, 4, 2), this gives (2, 2, 2).
  return (box.mMax - box.mMin) * 0.5f;
}

void Model::ComputeNormalMatrix(Type_Camera& camera, float* out) {
  Transform* transform = GetTransform();
  if (!transform) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(std::begin(identity), std::end(identity), out);
    return;
  }
  // The view matrix is refreshed first, so the normal matrix follows the camera's current
  // placement.
  camera.UpdateViewMatrix();
  mrl::Matrix4 modelView = camera.mView.Concatenate(GetWorldMatrix());
  const mrl::Vector3<float> scale = transform->mScale;
  for (unsigned column = 0; column < 3; ++column) {
    modelView[0][column] /= scale.x;
    modelView[1][column] /= scale.y;
    modelView[2][column] /= scale.z;
  }
  // The inverse scale is combined with the transposed, row-divided model-view. The Transform's
  // scale needs no zero component for these divisions.
  const mrl::Matrix4 normal =
      mrl::Matrix4::Scaling(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z).Concatenate(modelView.Transpose());
  for (unsigned column = 0; column < 3; ++column)
    for (unsigned row = 0; row < 3; ++row) out[column * 3 + row] = normal[row][column];
}

// The members in file order; the visitor gets each name and member.
template <class M, class Visit>
void VisitModelMembers(M& model, Visit visit) {
  // Saving and loading both walk this one list, so names and order match both ways, and a member
  // added here is both written and read.
  visit("MeshFile", model.mMeshFile);
  visit("DiffuseFile", model.mDiffuseFile);
  visit("TexScale", model.mTexScale);
  visit("TexRotate", model.mTexRotate);
  visit("NormFile", model.mNormFile);
  visit("HeightMultiplier", model.mHeightMultiplier);
  visit("GlowFile", model.mGlowFile);
  visit("GlowBrightness", model.mGlowBrightness);
  visit("SpecularFile", model.mSpecularFile);
  visit("Cull", model.mCull);
  visit("Visible", model.mVisible);
  visit("Alpha", model.mAlpha);
  visit("CastShadow", model.mCastShadow);
  visit("Lighted", model.mLighted);
  visit("CullShadow", model.mCullShadow);
  visit("DrawGhostObject", model.mDrawGhostObject);
  visit("CacheAssets", model.mCacheAssets);
  visit("Offset", model.mOffset);
  visit("Tint", model.mTint);
  visit("TexWrap", model.mTexWrap);
}

void Model::WriteMembers(vlm::xml::Element& element) const {
  // The scene node's members go first, then the listed ones, matching the order in ReadMembers.
  WriteSceneNodeMembers(&element);
  SaveListedMembers(*this, element, [](const Model& model, auto visit) { VisitModelMembers(model, visit); });
}

void Model::ReadMembers(const vlm::xml::Element& element) {
  ReadSceneNodeMembers(&element);
  LoadListedMembers(*this, element, [](Model& model, auto visit) { VisitModelMembers(model, visit); });
}

void Model::Serialise(vlm::xml::Node* node) const {
  // A null node, or one that is not an element, writes nothing.
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (element) WriteMembers(element);
}

void Model::Deserialise(const vlm::xml::Node* node) {
  // A null node, or one that is not an element, leaves every member as it was.
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (element) ReadMembers(element);
}

}  // namespace tvk::OC
