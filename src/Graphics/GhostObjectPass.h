#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/WindowTargetPass.h"
#include "mrl/Colour.h"

namespace tvk {

namespace OC {
class Model;
class Type_Camera;
}  // namespace OC

// Draw order 5: half-transparent silhouettes of the animated units where
// static geometry hides them, into "GhostObjectTexture", which the final
// pass lays over the image. The player's model (the first of the group
// "Type_Player") is drawn in its own colour, the other units in the unit
// colour. It runs between the static and the dynamic G-buffer passes:
// "NormalDepthBuffer" then holds the static scene alone, and the shader
// keeps a fragment only where that scene lies in front of it.
//
// It also makes "ScreenSize_Ubyte_FBO", the frame buffer through which the
// composite and later passes draw; it has no depth buffer of its own (passes
// attach the G-buffer's). The pass clears only its colour, with depth writes
// off, so an attached G-buffer depth keeps the static scene for the dynamic
// pass.
class GhostObjectPass : public WindowTargetPass {
 public:
  static constexpr const char* sProgramName = "GhostObject";
  // (145, 87, 179) of 255 and red, both at half alpha.
  static const mrl::Colour sPlayerColour;
  static const mrl::Colour sUnitColour;

  GhostObjectPass();

  void Initialise() override;
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Takes "GhostObject" from the program cache (made empty when absent),
  // attaches the skinning, ghost vertex and ghost fragment shaders, links
  // and registers the uniforms.
  void LoadShaders() override;

  // Whether this frame's "GhostObjectTexture" holds any silhouette; the
  // final pass lays the overlay over the image only then.
  // A disabled pass has none: its texture may still hold an old frame.
  bool HasSilhouettes() const { return mEnabled && mSilhouettesDrawn > 0; }

  // A model that gets a silhouette: dynamic, visible, ghost drawing on, its
  // object a unit. (Whether it has a pose to draw is decided apart.)
  static bool CastsGhost(const OC::Model& model);
  // The model of the first object of the group "Type_Player"; null when
  // the group is missing or empty, or that object has no model.
  static OC::Model* FindPlayerModel();

 protected:
  void CreateWindowTargets() override;

 private:
  void ClearTarget();
  void DrawSilhouette(OC::Model& model, const mrl::Matrix4& viewProjection, const mrl::Matrix4& view,
                      const mrl::Colour& colour);

  ShaderProgram* mProgram = nullptr;
  Texture* mGhostTexture = nullptr;
  Texture* mNormalDepth = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  mrl::Uint32 mSilhouettesDrawn = 0;
  PassRequirements mRequirements{"GhostObjectPass"};
};

}  // namespace tvk
