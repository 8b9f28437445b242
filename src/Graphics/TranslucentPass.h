#pragma once
#include <utility>
#include <vector>

#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

namespace OC {
class Model;
class Type_Camera;
}  // namespace OC

// Draw order 50: the models whose alpha is below 1 (the scene's translucent
// list; the G-buffer passes leave them out), alpha-blended over the lit
// scene in "SceneTexture" from the farthest to the nearest, depth-tested
// against the G-buffer's depth without writing it, lit from "LightBuffer"
// and the global ambient, skinned once posed. It owns no target: it looks
// them up, and attaches the G-buffer's depth to "ScreenSize_Ubyte_FBO" each
// frame itself rather than trusting an earlier pass to have left it there.
class TranslucentPass : public RenderPass {
 public:
  static constexpr const char* sProgramName = "Translucent";

  TranslucentPass();

  void Initialise() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Looks the targets up again (their owners, earlier in draw order, have
  // rebuilt them).
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Takes "Translucent" from the program cache (made empty when absent),
  // attaches the skinning, translucent vertex and fragment shaders, links
  // and registers the uniforms.
  void LoadShaders() override;

  // The frame's translucent models in drawing order, with their view-space
  // depth: visible ones with a mesh and a material whose world box meets
  // the camera's frustum, the farthest first; equal depths keep the order
  // of the scene's list.
  using DepthSortedModels = std::vector<std::pair<float, OC::Model*>>;
  const DepthSortedModels& CollectModels(OC::Type_Camera& camera);

 private:
  void FetchTargets();
  void DrawModel(OC::Model& model, const mrl::Matrix4& viewProjection, const Texture& white);
  void SetModelParams(OC::Model& model, const mrl::Matrix4& viewProjection, const Texture& white);

  ShaderProgram* mProgram = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  Texture* mSceneTexture = nullptr;
  // Kept between frames so that sorting allocates only while it grows.
  DepthSortedModels mModels;
  PassRequirements mRequirements{"TranslucentPass"};
};

}  // namespace tvk
