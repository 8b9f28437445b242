#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"
#include "mrl/Vector2.h"

namespace tvk {

// Draw order 110: brings the composed image ("DiffuseSpecBuffer", where the
// final and bullet-time passes leave it) to the window's frame buffer with
// "TexturedQuad", then redraws the scene behind every heat-haze volume of
// the scene manager (mHeatHazes) that is on and in view, shifted by the
// scrolling du/dv texture "TEX_MISC_HeathazeDudv" ("HeatHaze").
//
// The copy needs only "TexturedQuad" and the image; without the "HeatHaze"
// program or the du/dv texture the volumes are left out (logged once) and
// the copy still reaches the window.
class HeatHazePass : public RenderPass {
 public:
  // The scroll of the du/dv lookup per drawn frame, whatever the frame rate.
  static constexpr float sScrollPerFrame = 0.002f;

  HeatHazePass();

  // The programs, the image and the du/dv texture (GL_NEAREST, repeated).
  void Initialise() override;
  // Gives the du/dv texture back.
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Looks the new "DiffuseSpecBuffer" up (the G-buffer pass has rebuilt it).
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Obtains "HeatHaze" and "TexturedQuad" and registers their uniforms.
  void LoadShaders() override;

  // The du/dv scroll: x stays 0, y grows per frame and wraps past 1.
  const mrl::Vector2f& GetOffset() const { return mOffset; }

 private:
  void DrawVolumes();

  Texture* mSceneTexture = nullptr;
  ShaderProgram* mHeatHazeProgram = nullptr;
  ShaderProgram* mCopyProgram = nullptr;
  Texture* mDistortion = nullptr;
  mrl::Vector2f mOffset{0.0f, 0.0f};
  PassRequirements mRequirements{"HeatHazePass"};
};

}  // namespace tvk
