#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"
#include "mrl/Vector2.h"

namespace tvk {

struct Material;
class Mesh;

// Draw order 2: the lava floor, drawn into the G-buffer right after the
// static G-buffer pass, with the frame buffer and states that pass left.
// One floor-plane mesh ("MDL_FLOR_FloorPlane") placed by the Transform of
// the object named "LavaEffect": two diffuse layers, the second scrolling,
// a normal map and a glow map whose brightness pulses with time.
//
// The animation advances only on frames that draw the lava (while
// "GBuffer_FBO" and "LavaEffect" exist), so it keeps its phase across
// levels. Without its program, mesh, textures, material or the Transform
// of "LavaEffect" the pass draws nothing and logs that once (level 8).
class Lava : public RenderPass {
 public:
  static constexpr float sTwoPi = 6.2831855f;
  static constexpr float sHeightMultiplier = 150.0f;

  Lava();

  // The program, the mesh (with its tangent array) and the material.
  void Initialise() override;
  // Gives the material, its textures, the second diffuse and the mesh back.
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Obtains "Lava", registers its uniforms and links it again with its
  // three outputs on the three G-buffer targets.
  void LoadShaders() override;

  // One step of the animation by dt seconds: the phase, the scroll, the
  // glow brightness and the timer.
  void Advance(float seconds);

  float GetPhase() const { return mPhase; }
  float GetTimer() const { return mTimer; }
  float GetGlowBrightness() const { return mGlowBrightness; }
  const mrl::Vector2f& GetScrollOffset() const { return mScrollOffset; }
  void SetScrollOffset(const mrl::Vector2f& offset) { mScrollOffset = offset; }

 private:
  void LoadResources();
  void BindTextures();

  static constexpr float sGlowBase = 0.1f;
  static constexpr float sGlowAmplitude = 0.01f;
  // Radians per second.
  static constexpr float sPhaseSpeed = 1.0f;
  // Texture widths per second.
  static constexpr mrl::Vector2f sScrollRate{0.025f, 0.02f};
  static constexpr mrl::Vector2f sTextureScale{25.0f, 25.0f};
  // The still layer's offset.
  static constexpr mrl::Vector2f sTextureOffset{0.0f, 0.0f};

  ShaderProgram* mProgram = nullptr;
  float mGlowBrightness = 0.0f;
  float mPhase = 0.0f;
  mrl::Vector2f mScrollOffset{0.5f, 0.5f};
  float mTimer = 0.0f;
  Material* mMaterial = nullptr;
  Texture* mSecondDiffuse = nullptr;
  Mesh* mMesh = nullptr;
  PassRequirements mRequirements{"Lava"};
};

}  // namespace tvk
