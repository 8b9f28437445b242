#pragma once
#include <array>
#include <utility>
#include <vector>

#include "Graphics/PassRequirements.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/WindowTargetPass.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"

namespace tvk {

namespace OC {
class Light;
class Model;
class Type_Camera;
}  // namespace OC

// Draw order 20: the lighting stage of the deferred renderer. Each frame it
// renders the shadow maps of the shadow-casting spot and NPC lights, then
// adds the directional light, every point light and every spot light that
// is on and in view into "LightBuffer" (encoding in game/shaders/README.md),
// reading the view-space normals and depths of "NormalDepthBuffer".
//
// Point and spot lights are drawn as volumes, eight to a batch: each light
// of a batch first marks, in one stencil bit of its own, the pixels whose
// scene geometry lies inside its volume ("LightBuffer_FBO" shares the
// G-buffer's depth-stencil renderbuffer), then lights exactly those pixels.
//
// The shadow-map frame buffers "Spotlight_FBO" (1024 x 1024) and
// "NPClight_FBO" (256 x 256) keep their size across resizes. A static spot
// light renders its map once; dynamic models never enter a spot light's
// map. A light set to cast shadows without a map (a script switched it on
// where no map could be made) is lit without shadow and renders no map.
//
// Every frame it runs it clears "LightBuffer"; without that target or its
// frame buffer the pass draws nothing. Each part needs its own programs and
// targets: the shadow maps ("ShadowDepthMapping", the two shadow frame
// buffers; without them spot lights are lit without shadow), the
// directional light ("DirLight"), the light volumes ("Basic", the shared
// G-buffer stencil), point lights ("PointLight") and spot lights
// ("SpotLight"). A part whose program did not link or whose target is
// missing is left out, logged once (level 8, naming the part and the thing);
// the other parts draw.
class LightPass : public WindowTargetPass {
 public:
  static constexpr mrl::Uint32 sSpotlightShadowSize = 1024;
  static constexpr mrl::Uint32 sNPClightShadowSize = 256;
  static constexpr mrl::Uint32 sBatchSize = 8;

  // What the last frame drew, for diagnostics and tests.
  struct FrameRecord {
    // The size of each batch of lights, in drawing order.
    std::vector<mrl::Uint32> mBatchSizes;
    // The lights whose shadow map was rendered.
    std::vector<const OC::Light*> mShadowMaps;
    // Every shadow caster drawn, with the light whose map it went into.
    std::vector<std::pair<const OC::Light*, const OC::Model*>> mShadowCasters;
  };

  LightPass();

  // The window targets, the shadow-map frame buffers, the programs, and the
  // shadow-quality subscription.
  void Initialise() override;
  // Drops the subscription, the targets and the frame buffers.
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // The five programs: "PointLight", "SpotLight", "DirLight",
  // "ShadowDepthMapping", "Basic".
  void LoadShaders() override;

  // Sets stencil bit i (1 << i) where the scene lies inside the volume of
  // light i, n from 1 to 8, with colour writes off and no colour target
  // drawn (the frame buffer's draw buffers are back when it returns). The
  // caller has depth writes off and the stencil test on; the frame buffer's
  // stencil is cleared first.
  void MarkLightVolumes(OC::Light* const* lights, mrl::Uint32 count, const mrl::Matrix4& viewProjection,
                        FrameBuffer& frameBuffer);
  // Before the draws that light marked volumes over their bits: colour
  // writes on, culling and the depth test off, each lit pixel's bit cleared.
  void BeginLitVolumes();

  // The view-space direction towards the directional light, given its
  // world direction and the camera's view matrix: a direction longer than 1
  // is normalised first.
  static mrl::Vector3f LightDirectionInView(const mrl::Vector3f& direction, const mrl::Matrix4& view);

  const FrameRecord& GetLastFrame() const { return mLastFrame; }

  // Draws the light's volume with the program in use: the sphere of a point
  // light, the cone of a spot or NPC light, nothing for another type.
  static void DrawVolume(const OC::Light& light);
  // A light-volume program whose fragment shader looks shadows up: the
  // program under the name, built from "SHD_VERT_LightVolume", the PCF
  // shader of the current shadow quality ("SHD_FRAG_Pcf1x1", "SHD_FRAG_Pcf2x2"
  // or "SHD_FRAG_Pcf3x3", the quality clamped to 0 to 2) and the fragment
  // shader, linked, with the shadow uniforms registered; null when the
  // manager gives no program.
  static ShaderProgram* BuildShadowedVolumeProgram(GraphicsManager& graphics, const char* programName,
                                                   const char* fragmentShader);

 protected:
  void CreateWindowTargets() override;

 private:
  // Whether any of a light volume's mesh may lie before the near plane or
  // beyond the far plane.
  struct ClipPlaneReach {
    bool mNear = false;
    bool mFar = false;
  };
  static ClipPlaneReach ReachOfVolume(const mrl::Matrix4& modelViewProjection, bool cone);
  void MarkInOneDraw(const OC::Light& light, GLenum depthFail, GLenum depthPass);
  void MarkInTwoDraws(const OC::Light& light, GLuint bit);

  void CreateShadowFrameBuffer(const char* name, mrl::Uint32 size, FrameBuffer*& frameBuffer) const;
  void BuildSpotLightProgram();
  void BuildShadowDepthProgram();
  void SubscribeShadowQuality(bool subscribe);
  void OnShadowQualityChanged(int quality);

  // Whether each part has what it needs; each logs what goes missing once.
  bool HasLightBuffer();
  bool CanRenderShadowMaps();
  bool CanDrawDirectionalLight();
  bool CanDrawVolumes();

  void CopyFarCorners(const OC::Type_Camera& camera);
  void RenderShadowMaps();
  void RenderSpotShadowMaps();
  void RenderNPCShadowMaps();
  void BeginShadowMap(OC::Light& light, FrameBuffer& frameBuffer);
  void DrawShadowCaster(const OC::Light& light, OC::Model& model, const mrl::Matrix4& viewProjection,
                        const mrl::Matrix4& view, bool cull, GLenum face);
  void AccumulateLights(OC::Type_Camera& camera);
  void StartWithDirectionalLight(OC::Type_Camera& camera);
  void DrawDirectionalLight(OC::Type_Camera& camera);
  void FeedFarCorners();
  void GatherLights();
  void AddLitLights(const std::vector<OC::Light*>& lights);
  void DrawBatch(OC::Type_Camera& camera, const mrl::Matrix4& viewProjection, mrl::Uint32 first, mrl::Uint32 count);
  void UseProgram(ShaderProgram* program, const OC::Type_Camera& camera);
  void SetPointLightUniforms(OC::Light& light, const mrl::Matrix4& view);
  void SetSpotLightUniforms(OC::Light& light, const OC::Type_Camera& camera);
  void BindNormalDepth(ShaderProgram& program);
  void SetViewport(mrl::Int32 width, mrl::Int32 height);

  ShaderProgram* mShadowDepthMapping = nullptr;
  ShaderProgram* mBasic = nullptr;
  ShaderProgram* mSpotLight = nullptr;
  ShaderProgram* mPointLight = nullptr;
  ShaderProgram* mDirLight = nullptr;
  ShaderProgram* mCurrentProgram = nullptr;
  // The attribute location of "in_FrustumCorner" in "DirLight"; −1 none.
  GLint mFrustumCornerAttribute = -1;

  FrameBuffer* mSpotlightFrameBuffer = nullptr;
  FrameBuffer* mNPClightFrameBuffer = nullptr;
  FrameBuffer* mLightFrameBuffer = nullptr;
  Texture* mLightBuffer = nullptr;
  Texture* mNormalDepthBuffer = nullptr;
  // Set once "LightBuffer_FBO" shares the G-buffer's depth and stencil.
  bool mSharesSceneDepth = false;

  // The camera's far-plane corners in view space, in the order of the
  // full-screen quad's vertices: top left, bottom left, top right, bottom
  // right. "DirLight" gets them as the vertex attribute "in_FrustumCorner".
  std::array<mrl::Vector3f, 4> mFarCorners{};
  VertexBuffer mCornerBuffer;

  bool mSubscribed = false;
  PassRequirements mRequirements{"LightPass"};
  PassRequirements mShadowRequirements{"LightPass (shadow maps)"};
  PassRequirements mDirectionalRequirements{"LightPass (directional light)"};
  PassRequirements mVolumeRequirements{"LightPass (light volumes)"};
  PassRequirements mPointRequirements{"LightPass (point lights)"};
  PassRequirements mSpotRequirements{"LightPass (spot lights)"};
  // Whether this frame's shadow maps were rendered.
  bool mShadowMapsReady = false;
  // The lights of the frame, kept to reuse their storage.
  std::vector<OC::Light*> mLights;
  std::vector<OC::Model*> mCasters;
  FrameRecord mLastFrame;
};

}  // namespace tvk
