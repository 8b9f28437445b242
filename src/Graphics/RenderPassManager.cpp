/*
 * Builds the seventeen deferred render passes once, registers each under its draw order and its
 * name hash, and draws the enabled ones each frame in ascending draw order. Passes share render
 * targets through texture and frame-buffer registries, keyed by name hash, that this manager
 * creates, looks up and deletes. Initialise subscribes to the window-resize and shader-reload
 * events, creates the passes, then adds them in an order chosen so that each pass finds the
 * targets that earlier ones made. Shutdown deletes the targets, shuts down and deletes the passes
 * and unsubscribes; the destructor runs it again and then finds nothing left.
 */
#include "Graphics/RenderPassManager.h"

#include <GL/glew.h>

#include <cstring>
#include <iterator>

#include "Graphics/BulletTimePass.h"
#include "Graphics/CompositePass.h"
#include "Graphics/DynamicObjPass.h"
#include "Graphics/FinalPass.h"
#include "Graphics/FogLayer.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GBufferPassDynamic.h"
#include "Graphics/GBufferPassStatic.h"
#include "Graphics/GammaControl.h"
#include "Graphics/GhostObjectPass.h"
#include "Graphics/GlowPass.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/HeatHazePass.h"
#include "Graphics/Lava.h"
#include "Graphics/LightPass.h"
#include "Graphics/ParticlePass.h"
#include "Graphics/ProjTexturePass.h"
#include "Graphics/RenderPass.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ScreenFlash.h"
#include "Graphics/Texture.h"
#include "Graphics/TranslucentPass.h"
#include "mrl/Hash.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {

namespace {

// Initial capacity of each of the four registries, so the seventeen passes fit without regrowth.
constexpr size_t kReservedEntries = 32;

// The registered object under the key, or null.
template <class Map>
auto Lookup(const Map& map, typename Map::Pair::first_type key) -> typename Map::Pair::second_type {
  // This serves every registry here, since each maps to pointers: a miss gives nullptr rather than
  // a default entry.
  const auto found = map.Find(key);
  return found == map.end() ? nullptr : found->second;
}

// GL calls need a current context with the entry points GLEW loads; a game
// whose context failed never gets that far, but tests and tools build the
// services without one.
bool HasGL() {
  // A current context is not enough on its own: until GLEW has loaded the entry points, these
  // function pointers are still null.
  return vlm::platform::GLContext::HasCurrent() && glGenFramebuffers != nullptr && glUseProgram != nullptr;
}

}  // namespace

RenderPassManager::RenderPassManager(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  // One above SceneManager's 0x7ffffff8: the passes draw from the render buckets that the scene
  // manager's draw fills in the same frame.
  mDrawOrder = 0x7ffffff9;
  mTextures.Reserve(kReservedEntries);
  mFrameBuffers.Reserve(kReservedEntries);
  mPassesByOrder.Reserve(kReservedEntries);
  mPassesByName.Reserve(kReservedEntries);
}

RenderPassManager::~RenderPassManager() { Shutdown(); }

mrl::Uint32 RenderPassManager::NameHash(const char* name) {
  // A null name hashes to 0, so it reads or writes whatever entry sits under hash 0 instead of
  // being refused.
  return name ? mrl::HashFunction<0>::Generate(name, std::strlen(name)) : 0;
}

void RenderPassManager::Initialise() {
  // Once: a second call would make every pass twice.
  if (!mPasses.empty()) return;
  // Setup goes on without GL: every CreateTexture and CreateFrameBuffer call then returns null,
  // and Draw returns early each frame.
  if (!HasGL()) MRL_LOG(mrl::LOG_ERROR) << "No OpenGL context: the render passes get no render targets.";
  // Subscribing before the passes exist is harmless: both handlers walk mPassesByOrder, which
  // stays empty until RegisterPasses.
  SubscribeToEvents();
  CreatePasses();
  RegisterPasses();
  MRL_LOG(mrl::LOG_INFO) << "Initialized.";
}

void RenderPassManager::SubscribeToEvents() {
  // The flag is set even when neither service exists, so UnsubscribeFromEvents pairs with the
  // attempt rather than with a successful Add.
  if (mSubscribed) return;
  mSubscribed = true;
  if (vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>()) {
    window->OnResolutionApplied.Add<RenderPassManager, &RenderPassManager::OnResolutionApplied>(this);
  }
  if (GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>()) {
    graphics->OnReloadShaders.Add<RenderPassManager, &RenderPassManager::OnReloadShaders>(this);
  }
}

void RenderPassManager::UnsubscribeFromEvents() {
  if (!mSubscribed) return;
  mSubscribed = false;
  if (vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>()) {
    window->OnResolutionApplied.Remove<RenderPassManager, &RenderPassManager::OnResolutionApplied>(this);
  }
  if (GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>()) {
    graphics->OnReloadShaders.Remove<RenderPassManager, &RenderPassManager::OnReloadShaders>(this);
  }
}

// The passes in the order of their draw orders.
void RenderPassManager::CreatePasses() {
  mPasses = {new GBufferPassStatic, new Lava,        new GhostObjectPass, new GBufferPassDynamic, new LightPass,
             new DynamicObjPass,    new CompositePass, new ProjTexturePass, new TranslucentPass,  new FogLayer,
             new GlowPass,          new ParticlePass,  new FinalPass,       new BulletTimePass,   new HeatHazePass,
             new GammaControl,      new ScreenFlash};
}

// Each pass initialises as it is added, so this order decides which targets
// already exist: the G-buffer before the ghost pass, "ScreenSize_Ubyte_FBO"
// before the composite pass, "LightBuffer" and "SceneTexture" before the
// projective-texture pass.
void RenderPassManager::RegisterPasses() {
  // Indices into mPasses. Traced, the add order is GBufferPassStatic, GhostObjectPass,
  // GBufferPassDynamic, Lava, LightPass, CompositePass, ProjTexturePass, DynamicObjPass, then
  // TranslucentPass through ScreenFlash in creation order. A change to CreatePasses must keep
  // every index listed once; the static_assert checks only the count.
  static constexpr size_t kAddOrder[] = {0, 2, 3, 1, 4, 6, 7, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static_assert(std::size(kAddOrder) == 17);
  for (const size_t index : kAddOrder) AddPass(mPasses[index]);
}

void RenderPassManager::AddPass(RenderPass* pass) {
  if (!pass) return;
  const mrl::Uint32 nameHash = NameHash(pass->GetName());
  // Both keys are checked before either insert, so a refused pass changes neither map and the two
  // registries stay in step. A refused pass that came from mPasses is still deleted by
  // ShutdownPasses, but its Shutdown is never called.
  if (mPassesByOrder.Find(pass->GetDrawOrder()) != mPassesByOrder.end() ||
      mPassesByName.Find(nameHash) != mPassesByName.end()) {
    MRL_LOG(mrl::LOG_ERROR) << "Render pass \"" << pass->GetName() << "\" (draw order " << pass->GetDrawOrder()
                            << ") not added: its name or draw order is taken.";
    return;
  }
  mPassesByOrder.Insert(pass->GetDrawOrder(), pass);
  mPassesByName.Insert(nameHash, pass);
  // Registration comes first, so a pass can already find itself through GetRenderPass while it
  // initialises.
  pass->Initialise();
}

void RenderPassManager::Draw(const mrl::GameTime& gameTime) {
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  // Without a camera, SceneManager culled nothing this frame, so the buckets hold nothing current
  // to draw.
  if (!scene || !scene->GetActiveCamera() || !HasGL()) return;
  for (const auto& [order, pass] : mPassesByOrder) {
    // mEnabled is read every frame, so a pass switched through its script-bound "enabled" flag
    // takes effect on the next draw.
    if (pass->mEnabled) pass->Draw(gameTime);
  }
  // Leaves GL with no bound program and the window's frame buffer bound, whatever the last pass
  // left.
  glUseProgram(0);
  FrameBuffer::BindWindow();
}

void RenderPassManager::Shutdown() {
  // Read before teardown, because the steps below clear both; a second call, such as the
  // destructor's after an explicit Shutdown, logs nothing.
  const bool running = mSubscribed || !mPasses.empty();
  DestroyTargets();
  ShutdownPasses();
  UnsubscribeFromEvents();
  if (running) MRL_LOG(mrl::LOG_INFO) << "Shutdown.";
}

void RenderPassManager::DestroyTargets() {
  for (auto& [hash, texture] : mTextures) delete texture;
  mTextures.Clear();
  for (auto& [hash, frameBuffer] : mFrameBuffers) delete frameBuffer;
  mFrameBuffers.Clear();
}

void RenderPassManager::ShutdownPasses() {
  // Only registered passes are shut down, in draw order; deletion then goes through mPasses, which
  // owns them.
  for (const auto& [order, pass] : mPassesByOrder) pass->Shutdown();
  mPassesByOrder.Clear();
  mPassesByName.Clear();
  for (RenderPass*& pass : mPasses) {
    delete pass;
    pass = nullptr;
  }
  mPasses.clear();
}

Texture* RenderPassManager::CreateTexture(const char* name, const TextureDesc& desc) {
  const mrl::Uint32 hash = NameHash(name);
  // Without GL nothing is made, and an existing name is never replaced: both cases answer null, so
  // a null result alone does not tell which happened.
  if (!HasGL() || mTextures.Find(hash) != mTextures.end()) return nullptr;
  auto* texture = new Texture(desc);
  mTextures.Insert(hash, texture);
  return texture;
}

Texture* RenderPassManager::GetTexture(const char* name) const { return Lookup(mTextures, NameHash(name)); }

void RenderPassManager::DestroyTexture(const char* name) {
  const auto found = mTextures.Find(NameHash(name));
  if (found == mTextures.end()) return;
  delete found->second;
  mTextures.Erase(found);
}

FrameBuffer* RenderPassManager::CreateFrameBuffer(const char* name, mrl::Uint32 width, mrl::Uint32 height,
                                                  mrl::Uint32 attachmentCount) {
  const mrl::Uint32 hash = NameHash(name);
  if (!HasGL() || mFrameBuffers.Find(hash) != mFrameBuffers.end()) return nullptr;
  auto* frameBuffer = new FrameBuffer(width, height, attachmentCount);
  mFrameBuffers.Insert(hash, frameBuffer);
  return frameBuffer;
}

FrameBuffer* RenderPassManager::GetFrameBuffer(const char* name) const {
  return Lookup(mFrameBuffers, NameHash(name));
}

void RenderPassManager::DestroyFrameBuffer(const char* name) {
  const auto found = mFrameBuffers.Find(NameHash(name));
  if (found == mFrameBuffers.end()) return;
  delete found->second;
  mFrameBuffers.Erase(found);
}

RenderPass* RenderPassManager::GetRenderPass(const char* name) const { return Lookup(mPassesByName, NameHash(name)); }

template <class Pass>
Pass* RenderPassManager::FindPass(const char* name) const {
  return dynamic_cast<Pass*>(GetRenderPass(name));
}

FogLayer* RenderPassManager::GetFogLayer() const { return FindPass<FogLayer>("FogLayer"); }

BulletTimePass* RenderPassManager::GetBulletTimePass() const { return FindPass<BulletTimePass>("BulletTimePass"); }

ScreenFlash* RenderPassManager::GetScreenFlash() const { return FindPass<ScreenFlash>("ScreenFlash"); }

void RenderPassManager::OnResolutionApplied(mrl::Uint32, mrl::Uint32, mrl::Uint32 windowWidth,
                                            mrl::Uint32 windowHeight, mrl::Uint16, float) {
  // Each pass gets the window size; the resolution, bit depth and aspect-ratio arguments are
  // ignored.
  for (const auto& [order, pass] : mPassesByOrder) pass->OnResize(windowWidth, windowHeight);
}

void RenderPassManager::OnReloadShaders() {
  for (const auto& [order, pass] : mPassesByOrder) pass->LoadShaders();
}

}  // namespace tvk
