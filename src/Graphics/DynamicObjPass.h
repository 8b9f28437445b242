#pragma once
#include <vector>

#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

class LightPass;

namespace OC {
class Light;
class Type_Camera;
}  // namespace OC

// Draw order 22: the shadows of the NPC lights (type 4) on the light
// buffer, after the light pass filled it and before the composite reads it.
// Each qualifying light marks its volume in a stencil bit of its own (eight
// lights to a batch, through LightPass::MarkLightVolumes) and then, inside
// that volume only, "LightBuffer" is multiplied by the output of "NpcLight",
// which compares the scene's depth with the light's shadow map (filtered by
// the PCF shader of the shadow quality; game/shaders/README.md).
//
// A light qualifies when it casts shadows and has its shadow map, is on and
// visible this frame, and its object's Model is visible, casts shadows and
// is opaque (alpha 1). Without its program or a target the pass draws
// nothing and logs that once (level 8).
class DynamicObjPass : public RenderPass {
 public:
  DynamicObjPass();

  // The program, the targets and the shadow-quality subscription.
  void Initialise() override;
  // Drops the targets and the subscription.
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Builds "NpcLight": "SHD_VERT_LightVolume", the PCF shader of the shadow
  // quality and "SHD_FRAG_NpcLight".
  void LoadShaders() override;

  // Whether the light joins a batch this frame.
  static bool Qualifies(const OC::Light& light);
  // The size of each batch the last frame drew, in order.
  const std::vector<mrl::Uint32>& GetLastBatchSizes() const { return mLastBatchSizes; }

 private:
  void LookUpTargets();
  void SubscribeShadowQuality(bool subscribe);
  void OnShadowQualityChanged(int quality);
  void DrawBatch(OC::Type_Camera& camera, const mrl::Matrix4& viewProjection);

  ShaderProgram* mProgram = nullptr;
  FrameBuffer* mLightFrameBuffer = nullptr;
  Texture* mNormalDepth = nullptr;
  Texture* mLightBuffer = nullptr;
  LightPass* mLightPass = nullptr;
  bool mSubscribed = false;
  std::vector<OC::Light*> mBatch;
  std::vector<mrl::Uint32> mLastBatchSizes;
  PassRequirements mRequirements{"DynamicObjPass"};
};

}  // namespace tvk
