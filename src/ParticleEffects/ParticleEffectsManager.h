#pragma once
// The service that knows every initialised particle-effect component and
// owns the particle program's place in the graphics manager's cache. Once a
// frame it updates the effects in priority order; the particle render pass
// calls Draw, which sets the point-sprite GL state once for every effect
// and lets each draw its emitters.
#include <set>

#include "mrl/GameComponent.h"

namespace tvk {

class ShaderProgram;
class Texture;

namespace OC {
class ParticleEffect;
class Type_Camera;
}  // namespace OC

class ParticleEffectsManager : public mrl::GameComponent {
 public:
  static constexpr const char* sProgramName = "particleShader";
  static constexpr float kDefaultAttenuation = 0.3f;

  explicit ParticleEffectsManager(mrl::Game& game);
  ~ParticleEffectsManager() override;

  // Loads the program and reloads it whenever the graphics manager reloads
  // its shaders, until Shutdown.
  void Initialise() override;
  // Forgets every effect (the components are not touched).
  void Shutdown() override;
  void Update(const mrl::GameTime& gameTime) override;
  // The particle draw of the frame, its render target bound by the pass:
  // nothing without effects, without an active camera or without a usable
  // program. Lit emitters ("Lighted") take the light that reached the scene
  // behind them, the light buffer's texel under the fragment ("uLightBuffer",
  // texture unit 1), plus the global ambient; without a light buffer they
  // take the ambient alone.
  void Draw(const Texture* lightBuffer = nullptr);

  // Fetches "particleShader" and registers the locations it lacks of the
  // uniforms and of the attributes "aSize" and "aRot". A program that did not
  // link gets no locations (the pass reports it).
  void LoadShaders();

  // Joins the effect by its priority, after those of equal priority; the
  // priority must not change while it is in the set.
  void Add(OC::ParticleEffect* effect);
  // The first entry of this very effect leaves; nothing when it is absent.
  void Remove(OC::ParticleEffect* effect);

  struct CompareEffectPriority {
    bool operator()(const OC::ParticleEffect* a, const OC::ParticleEffect* b) const;
  };
  using EffectSet = std::multiset<OC::ParticleEffect*, CompareEffectPriority>;

  ShaderProgram* GetProgram() const { return mProgram; }
  const EffectSet& GetEffects() const { return mEffects; }

  // Sent as "uAtten" at every draw.
  float mAttenuation = kDefaultAttenuation;

 private:
  void HookShaderReload(bool hook);
  // The shared state of the frame's particle draw, and its undoing.
  void BeginDraw(OC::Type_Camera& camera, const Texture* lightBuffer);
  static void EndDraw();

  EffectSet mEffects;
  ShaderProgram* mProgram = nullptr;
  bool mHookedReload = false;
};

}  // namespace tvk
