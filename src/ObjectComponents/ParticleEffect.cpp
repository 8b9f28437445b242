/*
 * Gives an object a set of particle emitters kept in ascending priority, with equal priorities
 * staying in insertion order, and drives them each frame for the particle-effects manager.
 * Initialise takes the object's Transform and optional Model, and the effect joins the manager
 * only when a Transform exists. Shutdown and the destructor undo both steps. Update copies the
 * world matrix, culls each emitter against the active camera and updates the visible ones.
 * DrawEmitters draws the running, visible ones using the visibility flag that Update left.
 * Deserialise reads the effect's members, then one emitter per element, and finally restarts the
 * emitters marked as running.
 */
#include "ObjectComponents/ParticleEffect.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>

#include "Graphics/GraphicsManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ParticleEffects/Emitter.h"
#include "ParticleEffects/ParticleEffectsManager.h"
#include "mrl/FileInfo.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// Maps each lower-case script name to the member function of the same role.
void BindParticleEffectMembers(bind::Class<ParticleEffect, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Func("getnumactiveparticles", &ParticleEffect::GetNumActiveParticles)
      .Func("addemitter", &ParticleEffect::AddEmitter)
      .Func("getemitter", &ParticleEffect::GetEmitter)
      .Func("startall", &ParticleEffect::StartAll)
      .Func("partialstartall", &ParticleEffect::PartialStartAll)
      .Func("stopall", &ParticleEffect::StopAll)
      .Func("updatetransform", &ParticleEffect::UpdateTransform)
      .Func("restartall", &ParticleEffect::RestartAll);
}

// Namespace-scope constants built during static initialisation; they hand the component type and
// the binder above to the component-pattern helpers.
const ComponentRegistrar<ParticleEffect> sRegistrar;
const ComponentAccessorBinding<ParticleEffect> sAccessors;
const ScriptClassBinding<ParticleEffect> sScriptClass(&BindParticleEffectMembers);

constexpr const char* kFileElement = "ParticleEffect";
constexpr const char* kEmitterElement = "Emitter";

// The single list of the effect's XML members, shared by writing and reading, so both use the same
// names and order.
template <class P, class Visit>
void VisitEffectMembers(P& effect, Visit visit) {
  visit("AlwaysUpdate", effect.mAlwaysUpdate);
  visit("Priority", effect.mPriority);
}

void WriteEffectMembers(const ParticleEffect& effect, vlm::xml::Element& element) {
  SaveListedMembers(effect, element, [](const ParticleEffect& e, auto visit) { VisitEffectMembers(e, visit); });
}

void ReadEffectMembers(ParticleEffect& effect, const vlm::xml::Element& element) {
  LoadListedMembers(effect, element, [](ParticleEffect& e, auto visit) { VisitEffectMembers(e, visit); });
}

}  // namespace

ParticleEffect::ParticleEffect(mrl::Object& owner) : vlm::XMLObjectComponent(owner) {}

// Leaving first takes the effect out of the manager's set before its emitters are destroyed.
ParticleEffect::~ParticleEffect() {
  LeaveManager();
  DeleteEmitters();
}

// The Model is optional and may be null. Without a Transform the effect never joins the manager,
// so the manager neither updates nor draws it.
void ParticleEffect::Initialise() {
  mTransform = FindRequiredTransform(*this);
  mModel = mObject->GetComponents().Get<Model>();
  if (mTransform) JoinManager();
}

void ParticleEffect::Shutdown() {
  mTransform = nullptr;
  mModel = nullptr;
  DeleteEmitters();
  LeaveManager();
}

// Losing the Model only drops the pointer, and CopyWorldMatrix then falls back to the Transform.
// Losing the Transform also takes the effect out of the manager.
void ParticleEffect::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed == mModel) mModel = nullptr;
  if (&removed != mTransform) return;
  mTransform = nullptr;
  LeaveManager();
}

void ParticleEffect::JoinManager() {
  ParticleEffectsManager* manager = mrl::Services::Get<ParticleEffectsManager>();
  // The flag prevents a second Add. With no manager the flag stays false, so a later call can
  // still join.
  if (!manager || mInManager) return;
  manager->Add(this);
  mInManager = true;
}

void ParticleEffect::LeaveManager() {
  if (!mInManager) return;
  // The flag is cleared even when no manager is found, so a later JoinManager can add the effect
  // again.
  mInManager = false;
  if (ParticleEffectsManager* manager = mrl::Services::Get<ParticleEffectsManager>()) manager->Remove(this);
}

void ParticleEffect::DeleteEmitters() { mEmitters.clear(); }

// Emitters

void ParticleEffect::Place(std::unique_ptr<Emitter> emitter) {
  // upper_bound yields the first emitter whose priority is greater. With priorities [0, 0, 5], a
  // new 0 goes at index 2 and a new 5 goes at the end.
  const auto before = [](mrl::Int32 priority, const std::unique_ptr<Emitter>& other) {
    return priority < other->mPriority;
  };
  const auto at = std::upper_bound(mEmitters.begin(), mEmitters.end(), emitter->mPriority, before);
  mEmitters.insert(at, std::move(emitter));
}

void ParticleEffect::Replace(Emitter* emitter) {
  // Matches by address. An emitter not in the set is left alone. The Emitter object itself does
  // not move, so the caller's pointer stays valid.
  const auto found = std::find_if(mEmitters.begin(), mEmitters.end(),
                                  [emitter](const std::unique_ptr<Emitter>& entry) { return entry.get() == emitter; });
  if (found == mEmitters.end()) return;
  std::unique_ptr<Emitter> owned = std::move(*found);
  mEmitters.erase(found);
  Place(std::move(owned));
}

Emitter* ParticleEffect::AddEmitter(const std::string& name) {
  // A duplicate name returns the existing emitter unchanged, so no name appears twice.
  if (Emitter* existing = GetEmitter(name)) return existing;
  auto emitter = std::make_unique<Emitter>(this, name);
  Emitter* added = emitter.get();
  Place(std::move(emitter));
  return added;
}

Emitter* ParticleEffect::GetEmitter(const std::string& name) const {
  // Compares name hashes, not strings.
  const mrl::Hash hash(name);
  for (const auto& emitter : mEmitters)
    if (emitter->GetName() == hash) return emitter.get();
  return nullptr;
}

mrl::Int32 ParticleEffect::GetNumActiveParticles() const {
  mrl::Int32 count = 0;
  // Sums every emitter's count, casting each to Int32.
  for (const auto& emitter : mEmitters) count += static_cast<mrl::Int32>(emitter->GetActiveCount());
  return count;
}

void ParticleEffect::StartAll() {
  for (const auto& emitter : mEmitters) emitter->Start();
}

void ParticleEffect::PartialStartAll() {
  for (const auto& emitter : mEmitters) emitter->PartialStart();
}

void ParticleEffect::StopAll() {
  for (const auto& emitter : mEmitters) emitter->Stop();
}

void ParticleEffect::RestartAll() {
  for (const auto& emitter : mEmitters) emitter->Restart();
}

// Frame

void ParticleEffect::UpdateTransform() { CopyWorldMatrix(mTransform, mModel); }

// With no Transform nothing is copied and the last matrix stays. The Model's matrix is preferred,
// and it is recomputed only when marked invalid and the Model has a transform.
void ParticleEffect::CopyWorldMatrix(Transform* transform, Model* model) {
  if (!transform) return;
  transform->UpdateWorldMatrix();
  if (model) {
    if (!model->mWorldMatrixValid && model->GetTransform()) model->UpdateWorldMatrix();
    mWorldMatrix = model->mWorldMatrix;
    return;
  }
  mWorldMatrix = transform->mWorldMatrix;
}

void ParticleEffect::Update(const mrl::GameTime& time) {
  UpdateTransform();
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  const Type_Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
  // With no scene or camera no emitter is updated, and each emitter's visibility flag keeps its
  // previous value.
  if (!camera) return;
  for (const auto& emitter : mEmitters) {
    emitter->mVisible = camera->mFrustum.IntersectsBox(emitter->GetWorldBoundingBox());
    // An emitter out of view still advances when mAlwaysUpdate is set, but DrawEmitters skips it.
    if (emitter->mVisible || mAlwaysUpdate) emitter->Update(time);
  }
}

int ParticleEffect::DrawEmitters(ShaderProgram& program) {
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  int drawn = 0;
  for (const auto& emitter : mEmitters) {
    if (!emitter->IsRunning() || !emitter->mVisible) continue;
    // Only the additive and alpha modes set a blend. Any other mode keeps whatever blend state was
    // set before.
    if (graphics && emitter->mBlend == Emitter::kAdditive) graphics->SetBlend(true, GL_SRC_ALPHA, GL_ONE);
    if (graphics && emitter->mBlend == Emitter::kAlpha)
      graphics->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    emitter->Draw(program);
    ++drawn;
  }
  return drawn;
}

// XML

void ParticleEffect::Serialise(const mrl::FileInfo& file) const {
  // The file form writes only the two effect members, never the emitters.
  vlm::XMLTools::SaveToFile(kFileElement, file.GetPath(),
                            [this](vlm::xml::Element& root) { WriteEffectMembers(*this, root); });
}

void ParticleEffect::Deserialise(const mrl::FileInfo& file) {
  vlm::XMLTools::LoadFromFile(kFileElement, file.GetPath(),
                              [this](const vlm::xml::Element& root) { ReadEffectMembers(*this, root); });
}

void ParticleEffect::Serialise(vlm::xml::Node* node) const {
  // A null node, or one that is not an element, writes nothing.
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  WriteEffectMembers(*this, element);
  for (const auto& emitter : mEmitters) {
    // Emitters are written in set order, that is by priority, each with its name attribute and
    // then its own members.
    vlm::xml::Element emitterElement = element.AppendElement(kEmitterElement);
    emitterElement.SetAttribute(vlm::XMLTools::sNameAttribute, emitter->GetName().GetText());
    SaveListedMembers(*emitter, emitterElement,
                      [](const Emitter& e, auto visit) { Emitter::VisitMembers(e, visit); });
  }
}

void ParticleEffect::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  // The old priority is kept to detect whether reading changed it.
  const mrl::Int32 priority = mPriority;
  ReadEffectMembers(*this, element);
  // The manager's order is by priority: an effect in it is placed anew.
  if (mInManager && priority != mPriority) {
    LeaveManager();
    JoinManager();
  }
  // Every element from the first "Emitter" on is read as an emitter.
  for (vlm::xml::Element child = element.FirstChildElement(kEmitterElement); child; child = child.NextSiblingElement())
    ReadEmitter(child);
  // Runs after all emitters are read, so each restart sees its final members.
  RestartRunningEmitters();
}

void ParticleEffect::RestartRunningEmitters() {
  // Read before Initialise the effect knows no Transform yet: the particles
  // of the restart are born where the object stands all the same.
  const mrl::ObjectComponentTable& components = mObject->GetComponents();
  CopyWorldMatrix(components.Get<Transform>(), components.Get<Model>());
  // Only emitters whose mRunning was read as true are restarted; the others keep their state.
  for (const auto& emitter : mEmitters)
    if (emitter->mRunning) emitter->Restart();
}

void ParticleEffect::ReadEmitter(const vlm::xml::Element& element) {
  // A missing or empty name skips the element. A name already in the set reuses that emitter, so a
  // repeated element overwrites its members.
  const std::string name = element.GetAttribute(vlm::XMLTools::sNameAttribute);
  if (name.empty()) {
    vlm::XMLTools::ReportSkipped(element, "an emitter needs a name");
    return;
  }
  // A new emitter is placed with the default priority first, then moved if
  // the element gives it another.
  Emitter* emitter = AddEmitter(name);
  const mrl::Int32 priority = emitter->mPriority;
  // Members absent from the element keep their current values, which are the defaults for a new
  // emitter.
  LoadListedMembers(*emitter, element, [](Emitter& e, auto visit) { Emitter::VisitMembers(e, visit); });
  const std::string& file = vlm::XMLTools::ReadSource::Current();
  // Labels the pool bound with its source and row. With no current source file and row 12, the
  // label is "XML:12".
  emitter->BoundPoolSize((file.empty() ? std::string("XML") : file) + ":" + std::to_string(element.GetRow()));
  // Moving only on a change keeps an emitter whose priority is unchanged in its place among
  // equals, because Replace would put it after them.
  if (emitter->mPriority != priority) Replace(emitter);
  const std::string textureName = emitter->mTextureName;
  // An empty texture name is not reported even when SetTexture fails.
  if (!emitter->SetTexture(textureName) && !textureName.empty()) {
    vlm::xml::Element textureElement = element.FirstChildElement("String");
    // Looks for the String child named "TextureName" so the report points at its row. If none is
    // found, the emitter element is used.
    while (textureElement && textureElement.GetAttribute(vlm::XMLTools::sNameAttribute) != "TextureName")
      textureElement = textureElement.NextSiblingElement("String");
    vlm::XMLTools::ReportSkipped(textureElement ? textureElement : element,
                                 "there is no texture \"" + textureName + "\"; the emitter draws untextured");
  }
}

}  // namespace tvk::OC
