/*
 * Keeps a priority-ordered multiset of particle-effect components, updates each once a frame and
 * draws them all inside one shared GL state. Draw checks for effects, an active camera, the
 * graphics manager and a usable program; then BeginDraw sets the depth, blend, point-sprite,
 * matrix, uniform and client-array state, each effect draws its emitters, and EndDraw undoes part
 * of that state. The program is fetched at Initialise and again on every shader reload, through a
 * hook that Shutdown and the destructor remove.
 */
#include "ParticleEffects/ParticleEffectsManager.h"

#include <GL/glew.h>

#include "Graphics/CompositePass.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/PassRequirements.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "Graphics/VertexBuffer.h"
#include "ObjectComponents/ParticleEffect.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace tvk {

namespace {

// LoadShaders registers these after each fetch; BeginDraw sets six of them every frame, and
// "uTex", "uTextured" and "uLighted" are not set in this file.
constexpr const char* kUniforms[] = {"uTex",          "uTextured",    "uWidth",   "uHeight",       "uFarClipPlane",
                                     "uLightBuffer", "uLighted",     "uAtten",   "uGlobalAmbient"};
constexpr const char* kAttributes[] = {"aSize", "aRot"};
// Given to GL as GL_POINT_FADE_THRESHOLD_SIZE, in pixels.
constexpr float kPointFadeThreshold = 60.0f;
// The particle textures use unit 0.
constexpr unsigned kLightBufferUnit = 1;

}  // namespace

// Compares priority only, so effects of equal priority are equivalent and the multiset keeps them
// in the order they were inserted.
bool ParticleEffectsManager::CompareEffectPriority::operator()(const OC::ParticleEffect* a,
                                                               const OC::ParticleEffect* b) const {
  return a->mPriority < b->mPriority;
}

ParticleEffectsManager::ParticleEffectsManager(mrl::Game& game) : mrl::GameComponent(game) {}

// Removes the reload hook, so the graphics manager cannot call LoadShaders on a destroyed manager;
// after Shutdown, mHookedReload makes this a no-op.
ParticleEffectsManager::~ParticleEffectsManager() { HookShaderReload(false); }

void ParticleEffectsManager::Initialise() {
  LoadShaders();
  HookShaderReload(true);
  MRL_LOG(mrl::LOG_INFO) << "Initialized.";
}

// Forgets the pointers only; a component that calls Remove later finds nothing and returns.
void ParticleEffectsManager::Shutdown() {
  mEffects.clear();
  HookShaderReload(false);
  MRL_LOG(mrl::LOG_INFO) << "Shutdown.";
}

// mHookedReload keeps Add and Remove paired, so a repeated hook or unhook returns early. Without a
// graphics manager the flag is left unchanged, so a later call tries again.
void ParticleEffectsManager::HookShaderReload(bool hook) {
  if (hook == mHookedReload) return;
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  if (!graphics) return;
  mHookedReload = hook;
  if (hook)
    graphics->OnReloadShaders.Add<ParticleEffectsManager, &ParticleEffectsManager::LoadShaders>(this);
  else
    graphics->OnReloadShaders.Remove<ParticleEffectsManager, &ParticleEffectsManager::LoadShaders>(this);
}

// Asks the cache on every call, reloads included. A program that is not usable gets no locations,
// and Draw then stops at its own IsUsable check.
void ParticleEffectsManager::LoadShaders() {
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  if (!graphics) return;
  mProgram = graphics->GetProgram(sProgramName, "SHD_VERT_ParticleEffect", "SHD_FRAG_ParticleEffect");
  if (!PassRequirements::IsUsable(mProgram)) return;
  for (const char* uniform : kUniforms) mProgram->AddParam(uniform);
  for (const char* attribute : kAttributes) mProgram->AddAttribute(attribute);
}

void ParticleEffectsManager::Add(OC::ParticleEffect* effect) {
  if (effect) mEffects.insert(effect);
}

// Scans by pointer instead of calling find: find compares priorities and would match any effect of
// equal priority. Erasing one iterator removes only this entry.
void ParticleEffectsManager::Remove(OC::ParticleEffect* effect) {
  for (auto entry = mEffects.begin(); entry != mEffects.end(); ++entry) {
    if (*entry != effect) continue;
    mEffects.erase(entry);
    return;
  }
}

// Effects run in ascending priority.
void ParticleEffectsManager::Update(const mrl::GameTime& gameTime) {
  for (OC::ParticleEffect* effect : mEffects) effect->Update(gameTime);
}

// Every early return comes before BeginDraw, so BeginDraw and EndDraw always run in pairs.
void ParticleEffectsManager::Draw(const Texture* lightBuffer) {
  if (mEffects.empty()) return;
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  OC::Type_Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
  if (!camera || !mrl::Services::Get<GraphicsManager>() || !PassRequirements::IsUsable(mProgram)) return;
  BeginDraw(*camera, lightBuffer);
  for (OC::ParticleEffect* effect : mEffects) effect->DrawEmitters(*mProgram);
  EndDraw();
}

void ParticleEffectsManager::BeginDraw(OC::Type_Camera& camera, const Texture* lightBuffer) {
  GraphicsManager& graphics = *mrl::Services::Get<GraphicsManager>();
  // Depth is tested but not written: the scene hides particles, but particles do not hide each
  // other.
  graphics.SetDepthMask(false);
  graphics.SetDepthTest(true, GL_LEQUAL);
  graphics.SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);

  // The pushed modelview holds the camera view; EndDraw pops it.
  graphics.SetMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  camera.UpdateViewMatrix();
  glLoadMatrixf(camera.mView.m[0]);

  glUseProgram(mProgram->mProgram);
  mProgram->SetParam("uWidth", static_cast<float>(graphics.GetWidth()));
  mProgram->SetParam("uHeight", static_cast<float>(graphics.GetHeight()));
  mProgram->SetParam("uFarClipPlane", camera.mCurFarPlane);
  mProgram->SetParam("uAtten", mAttenuation);
  mProgram->SetParam("uGlobalAmbient", CompositePass::GetGlobalAmbient());
  // Texture 0 samples as black: no light arrives but the ambient.
  if (lightBuffer) {
    lightBuffer->Bind(kLightBufferUnit);
  } else {
    // The unit is selected explicitly because glBindTexture acts on whichever unit is active.
    Texture::SetActiveUnit(kLightBufferUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  mProgram->SetParam("uLightBuffer", kLightBufferUnit);

  // Unit 0 is made active first, so glLoadIdentity resets that unit's texture matrix; EndDraw does
  // not restore it.
  graphics.SetMatrixMode(GL_TEXTURE);
  Texture::SetActiveUnit(0);
  glLoadIdentity();

  glEnable(GL_POINT_SPRITE);
  // Each point sprite gets texture coordinates that span the whole point.
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, kPointFadeThreshold);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  // The emitters hand client memory to GL: vertex array object 0 and no
  // buffer bound.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // The VertexBuffer bind caches are set to match the GL bindings just cleared.
  VertexBuffer::sBoundArrayBuffer = 0;
  VertexBuffer::sBoundElementBuffer = 0;
}

// Reverses the client arrays, point sprites and modelview push. The depth mask, the blend function
// and the unit-1 texture stay as BeginDraw left them.
void ParticleEffectsManager::EndDraw() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
  glDisable(GL_POINT_SPRITE);
  // The matrix mode must be switched back from GL_TEXTURE, so that the pop acts on the modelview
  // stack pushed in BeginDraw.
  if (GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>()) graphics->SetMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
}

}  // namespace tvk
