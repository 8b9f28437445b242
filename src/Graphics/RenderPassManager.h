#pragma once
#include <vector>

#include "Graphics/SortedVectorMap.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Types.h"

namespace tvk {

class BulletTimePass;
class FogLayer;
class FrameBuffer;
class RenderPass;
class ScreenFlash;
class Texture;
struct TextureDesc;

// Owns the deferred render passes and the named render targets they share,
// and draws the enabled passes in ascending draw order after the scene
// manager has culled the scene. Passes and targets are made once and rebuilt
// only on a window resize. Names are known by their hashes alone.
//
// While a level builds or a checkpoint restores, the level manager and the
// checkpoint system clear mVisible, so the game loop skips Draw.
class RenderPassManager : public mrl::DrawableGameComponent {
 public:
  explicit RenderPassManager(mrl::Game& game);
  // Releases whatever Shutdown did not.
  ~RenderPassManager() override;

  // Joins the window's resolution event and the graphics manager's shader
  // reload, then creates, registers and initialises the seventeen passes.
  void Initialise() override;
  // Releases every target, shuts the passes down, deletes them and leaves
  // both events. The getters answer null afterwards.
  void Shutdown() override;
  // Only while the scene has an active camera: every enabled pass in
  // ascending draw order, then no program and the window's frame buffer.
  void Draw(const mrl::GameTime& gameTime) override;

  // Registers the pass by draw order and by name, then initialises it. The
  // caller keeps ownership. A null pass, or one whose draw order or name is
  // taken, is refused with a log line and not initialised.
  void AddPass(RenderPass* pass);

  // Null, creating nothing, when the name is registered already.
  Texture* CreateTexture(const char* name, const TextureDesc& desc);
  Texture* GetTexture(const char* name) const;
  // Deletes the GL texture and forgets the name; nothing when unknown.
  void DestroyTexture(const char* name);

  // A frame buffer with the attachment points and no renderbuffer; null,
  // creating nothing, when the name is registered already.
  FrameBuffer* CreateFrameBuffer(const char* name, mrl::Uint32 width, mrl::Uint32 height,
                                 mrl::Uint32 attachmentCount);
  FrameBuffer* GetFrameBuffer(const char* name) const;
  // Deletes the frame buffer with its renderbuffer; nothing when unknown.
  void DestroyFrameBuffer(const char* name);

  // By pass name ("GammaControlPass", not the class name); null if none.
  RenderPass* GetRenderPass(const char* name) const;
  // The named pass when it is of that class; null otherwise.
  FogLayer* GetFogLayer() const;
  BulletTimePass* GetBulletTimePass() const;
  ScreenFlash* GetScreenFlash() const;

  // Every pass, enabled or not, in ascending draw order, gets the new
  // window size.
  void OnResolutionApplied(mrl::Uint32 resolutionWidth, mrl::Uint32 resolutionHeight, mrl::Uint32 windowWidth,
                           mrl::Uint32 windowHeight, mrl::Uint16 bitsPerPixel, float aspectRatio);
  // Every pass, enabled or not, in ascending draw order, reloads its shaders.
  void OnReloadShaders();

  // The name hash every registry is keyed by.
  static mrl::Uint32 NameHash(const char* name);

 private:
  void CreatePasses();
  void RegisterPasses();
  void SubscribeToEvents();
  void UnsubscribeFromEvents();
  void DestroyTargets();
  void ShutdownPasses();
  template <class Pass>
  Pass* FindPass(const char* name) const;

  SortedVectorMap<mrl::Uint32, Texture*> mTextures;
  SortedVectorMap<mrl::Uint32, FrameBuffer*> mFrameBuffers;
  SortedVectorMap<mrl::Int32, RenderPass*> mPassesByOrder;
  SortedVectorMap<mrl::Uint32, RenderPass*> mPassesByName;
  // Owned, in creation order.
  std::vector<RenderPass*> mPasses;
  bool mSubscribed = false;
};

}  // namespace tvk
