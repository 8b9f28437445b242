#pragma once
#include "mrl/Matrix4.h"
#include "mrl/Types.h"

namespace tvk {

class GraphicsManager;
class RenderBucketMap;
class ShaderProgram;
class Texture;
struct Material;

namespace OC {
class Model;
class Type_Camera;
}  // namespace OC

// The drawing both G-buffer passes share: walks the frame's render buckets
// model by model, takes the models of one kind (static or dynamic, judged
// model by model, so a bucket holding both kinds is split correctly), binds
// each material once for the run of models that share it and draws every
// opaque visible model into the G-buffer with the "GBufferPass" program,
// which is in use.
//
// Texture units: 0 normal map, 1 diffuse, 2 glow map, 3 specular map. A
// material without a diffuse texture gets the white texture, so the model
// shows its tint.
class GBufferFill {
 public:
  // Texture mask bits, sent as "uFlag" and "uFlagV".
  enum MaskBit : int { kSkinned = 1, kNormalMap = 2, kGlowMap = 4, kSpecularMap = 8 };

  GBufferFill(GraphicsManager& graphics, ShaderProgram& program, const Texture& white, OC::Type_Camera& camera);

  // Draws the models of the buckets whose "IsDynamic" equals dynamic.
  void DrawModels(RenderBucketMap& buckets, bool dynamic);

  // The bone matrices of the model's current pose; null while it has none
  // (no animation controller, or one that has not computed a pose yet):
  // then the model is drawn unskinned.
  static const mrl::Matrix4* PoseOf(const OC::Model& model);

 private:
  void BindMaterial(const Material& material);
  void DrawModel(OC::Model& model);
  void SetSurfaceUniforms(OC::Model& model);
  void SetMatrices(OC::Model& model);

  GraphicsManager& mGraphics;
  ShaderProgram& mProgram;
  const Texture& mWhite;
  OC::Type_Camera& mCamera;
  const Material* mMaterial = nullptr;
  int mMask = 0;
};

}  // namespace tvk
