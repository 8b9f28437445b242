#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/WindowTargetPass.h"
#include "mrl/Colour.h"

namespace tvk {

// Draw order 30: lights the scene. It combines "DiffuseSpecBuffer",
// "GlowBuffer", "LightBuffer" and the global ambient light into
// "SceneTexture", which it owns, drawing through "ScreenSize_Ubyte_FBO"
// (the ghost pass's); the passes up to the particles draw over it and the
// final pass reads it. The formula is in game/shaders/README.md.
class CompositePass : public WindowTargetPass {
 public:
  CompositePass();

  void Initialise() override;
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Obtains "CompositeShader" and registers its uniforms.
  void LoadShaders() override;

  // The level's ambient colour times its ambient intensity, alpha included
  // (the products in double precision). The level manager sets both from
  // the level and its light transitions; scripts set the intensity as the
  // scene's "globallightintensity".
  static mrl::Colour GetGlobalAmbient();

 protected:
  void CreateWindowTargets() override;

 private:
  ShaderProgram* mProgram = nullptr;
  Texture* mSceneTexture = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  PassRequirements mRequirements{"CompositePass"};
};

}  // namespace tvk
