// The game's deferred renderer against a minimal one written here, on the
// demo level with 16 point lights in view, at 1024 x 768.
//
// The game's frame is the scene's cull and the passes of the deferred
// renderer (the G-buffer, the lights with the directional light and the NPC
// lantern's shadow map, the composite, glow, final and the heat-haze copy
// to the window). The minimal renderer draws the same models with the same
// meshes into a two-target G-buffer, the same 16 point lights as additive
// sphere volumes (back faces, no stencil), and composites albedo × (ambient
// + light) into the window: a G-buffer, light volumes and a composite,
// nothing more. The two are drawn in turn, frame by frame. Each frame ends
// with glFinish, so the times are the GPU's (llvmpipe under Xvfb) as much
// as the CPU's. The render thread's own CPU time per frame (engine, driver
// state changes, vertex work and binning, without the rasteriser's threads)
// is printed beside them.
//
// The minimal renderer then draws its volumes as the light pass does:
// eight lights to a stencil clear, each marking its bit with one draw of
// the volume's front and back faces, then lit over its bit with culling off. The game
// against that shows what the engine adds beyond the technique.
//
// Then the full frame on the demo level's overhead camera: every pass but
// the particle and screen-flash passes at work (lava, ghosts, the NPC
// lantern's shadow, projectors, translucent models, fog, bullet time, heat
// haze, gamma) against the deferred-lighting passes with the heat-haze copy
// alone, and each pass's cost.
//
//   DISPLAY=:N build-release/bin/bench_deferred [frames]
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchObjects.h"
#include "BenchWindow.h"
#include "FrameTiming.h"
#include "Core/GlobalLighting.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/HeatHazeVolume.h"
#include "Graphics/Material.h"
#include "Graphics/Mesh.h"
#include "Graphics/RenderPass.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/ProjectiveTexture.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Unit.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindowSettings.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLightRows = 4;
constexpr int kLightColumns = 4;

std::string Vector(const char* type, const char* name, float x, float y, float z) {
  return std::string("<") + type + " name=\"" + name + "\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></" + type + ">";
}

// 16 point lights of several colours over the floor, 2.5 apart, radius 3.
void CreatePointLights() {
  for (int index = 0; index < kLightRows * kLightColumns; ++index) {
    const float x = -3.75f + 2.5f * static_cast<float>(index % kLightColumns);
    const float z = -3.75f + 2.5f * static_cast<float>(index / kLightColumns);
    const float red = (index % 3 == 0) ? 1.0f : 0.4f;
    const float green = (index % 3 == 1) ? 1.0f : 0.4f;
    const float blue = (index % 3 == 2) ? 1.0f : 0.4f;
    bench::CreateObject("BenchLight" + std::to_string(index),
                 "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, 1.0f, z) +
                     "</Component><Component type=\"Light\"><LightType name=\"Type\">1</LightType>"
                     "<Float32 name=\"Intensity\">1</Float32><Float32 name=\"mSphereRadius\">3</Float32>"
                     "<Colour name=\"Diffuse\"><Float32 name=\"R\">" +
                     std::to_string(red) + "</Float32><Float32 name=\"G\">" + std::to_string(green) +
                     "</Float32><Float32 name=\"B\">" + std::to_string(blue) +
                     "</Float32><Float32 name=\"A\">1</Float32></Colour></Component></Object>");
  }
}

GLuint Compile(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "minimal renderer shader: %s\n", log);
  }
  return shader;
}

GLuint Program(const char* vertex, const char* fragment) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, vertex));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
  glBindAttribLocation(program, 0, "in_Pos");
  glBindAttribLocation(program, 1, "in_Normal");
  glBindAttribLocation(program, 2, "in_TexCoord");
  glBindFragDataLocation(program, 0, "out0");
  glBindFragDataLocation(program, 1, "out1");
  glLinkProgram(program);
  return program;
}

const char* const kGBufferVertex = R"(#version 330 core
uniform mat4 uMVP; uniform mat4 uModelView;
in vec3 in_Pos; in vec3 in_Normal; in vec2 in_TexCoord;
out vec3 vNormal; out vec2 vUv; out float vDepth;
void main() {
  vNormal = mat3(uModelView) * in_Normal; vUv = in_TexCoord;
  vDepth = -(uModelView * vec4(in_Pos, 1.0)).z; gl_Position = uMVP * vec4(in_Pos, 1.0);
})";
const char* const kGBufferFragment = R"(#version 330 core
uniform sampler2D uDiffuse; uniform vec3 uTint; uniform float uFar;
in vec3 vNormal; in vec2 vUv; in float vDepth;
out vec4 out0; out vec4 out1;
void main() {
  out0 = vec4(normalize(vNormal), vDepth / uFar);
  out1 = vec4(texture(uDiffuse, vUv).rgb * uTint, 0.0);
})";
const char* const kLightVertex = R"(#version 330 core
uniform mat4 uMVP; uniform mat4 uModelView;
in vec3 in_Pos; out vec3 vView;
void main() { vView = (uModelView * vec4(in_Pos, 1.0)).xyz; gl_Position = uMVP * vec4(in_Pos, 1.0); })";
const char* const kLightFragment = R"(#version 330 core
uniform sampler2D uNormalDepth; uniform vec2 uScreen; uniform float uFar;
uniform vec3 uLightPos; uniform float uRadius; uniform vec3 uColour;
in vec3 vView; out vec4 out0;
void main() {
  vec4 nd = texture(uNormalDepth, gl_FragCoord.xy / uScreen);
  vec3 p = vView * (nd.a * uFar / -vView.z);
  vec3 toLight = uLightPos - p; float d = length(toLight);
  float fade = clamp(1.0 - d / uRadius, 0.0, 1.0);
  out0 = vec4(uColour * max(dot(nd.xyz, toLight / d), 0.0) * fade * fade, 0.0);
})";
const char* const kMarkVertex = R"(#version 330 core
uniform mat4 uMVP; in vec3 in_Pos;
void main() { gl_Position = uMVP * vec4(in_Pos, 1.0); })";
const char* const kMarkFragment = R"(#version 330 core
out vec4 out0;
void main() { out0 = vec4(1.0, 0.0, 0.0, 1.0); })";
const char* const kCompositeVertex = R"(#version 330 core
in vec3 in_Pos; out vec2 vUv;
void main() { vUv = in_Pos.xy * 0.5 + 0.5; gl_Position = vec4(in_Pos.xy, 0.0, 1.0); })";
const char* const kCompositeFragment = R"(#version 330 core
uniform sampler2D uAlbedo; uniform sampler2D uLight; uniform vec3 uAmbient;
in vec2 vUv; out vec4 out0;
void main() { out0 = vec4(texture(uAlbedo, vUv).rgb * (uAmbient + texture(uLight, vUv).rgb), 1.0); })";

GLuint Target(GLenum internalFormat, GLenum type) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), kWidth, kHeight, 0, GL_RGBA, type, nullptr);
  return texture;
}

void SetMatrix(GLuint program, const char* name, const mrl::Matrix4& matrix) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, matrix[0]);
}

// A G-buffer, light volumes and a composite, with raw GL.
class MinimalRenderer {
 public:
  // How the light volumes are drawn: each light's back faces once, or
  // stencil-marked in batches of eight as the game's light pass does.
  enum class Volumes { kBackFaces, kStencilMarked };

  MinimalRenderer() {
    mGBuffer = Program(kGBufferVertex, kGBufferFragment);
    mLight = Program(kLightVertex, kLightFragment);
    mMark = Program(kMarkVertex, kMarkFragment);
    mComposite = Program(kCompositeVertex, kCompositeFragment);
    mNormalDepth = Target(GL_RGBA16F, GL_FLOAT);
    mAlbedo = Target(GL_RGBA8, GL_UNSIGNED_BYTE);
    mLightBuffer = Target(GL_RGBA16F, GL_FLOAT);
    mFrames[static_cast<int>(Volumes::kBackFaces)] = MakeFrames(GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT, false);
    mFrames[static_cast<int>(Volumes::kStencilMarked)] =
        MakeFrames(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A white texel for models without a diffuse texture.
    const unsigned white = 0xffffffffu;
    glGenTextures(1, &mWhite);
    glBindTexture(GL_TEXTURE_2D, mWhite);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  }

  void Draw(tvk::SceneManager& scene, tvk::OC::Type_Camera& camera, const std::vector<tvk::OC::Light*>& lights,
            Volumes volumes) {
    camera.UpdateViewMatrix();
    const mrl::Matrix4& view = camera.mView;
    const mrl::Matrix4& viewProjection = camera.GetViewProjectionMatrix();
    const float farPlane = camera.mCurFarPlane;

    const Frames& frames = mFrames[static_cast<int>(volumes)];
    glBindFramebuffer(GL_FRAMEBUFFER, frames.mGBuffer);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(mGBuffer);
    glUniform1f(glGetUniformLocation(mGBuffer, "uFar"), farPlane);
    glUniform1i(glGetUniformLocation(mGBuffer, "uDiffuse"), 0);
    glActiveTexture(GL_TEXTURE0);
    scene.mRenderBuckets.Begin();
    while (tvk::OC::Model* model = scene.mRenderBuckets.Next()) {
      if (!model->mVisible || model->mAlpha < 1.0f || !model->GetMesh()) continue;
      const tvk::Material* material = model->GetMaterial();
      const tvk::Texture* diffuse = material ? material->mTextures[tvk::Material::kDiffuse] : nullptr;
      glBindTexture(GL_TEXTURE_2D, diffuse ? diffuse->mName : mWhite);
      const mrl::Matrix4& world = model->GetWorldMatrix();
      SetMatrix(mGBuffer, "uMVP", viewProjection.Concatenate(world));
      SetMatrix(mGBuffer, "uModelView", view.Concatenate(world));
      glUniform3f(glGetUniformLocation(mGBuffer, "uTint"), model->mTint.x, model->mTint.y, model->mTint.z);
      model->GetMesh()->Draw(false);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, frames.mLight);
    glDrawBuffers(1, both);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(mLight);
    glBindTexture(GL_TEXTURE_2D, mNormalDepth);
    glUniform1i(glGetUniformLocation(mLight, "uNormalDepth"), 0);
    glUniform2f(glGetUniformLocation(mLight, "uScreen"), kWidth, kHeight);
    glUniform1f(glGetUniformLocation(mLight, "uFar"), farPlane);
    if (volumes == Volumes::kBackFaces) {
      glCullFace(GL_FRONT);
      glEnable(GL_BLEND);
      for (tvk::OC::Light* each : lights) DrawLight(*each, view, viewProjection);
    } else {
      glEnable(GL_STENCIL_TEST);
      for (size_t first = 0; first < lights.size(); first += 8)
        DrawMarkedBatch(lights.data() + first, std::min<size_t>(8, lights.size() - first), view, viewProjection);
      glStencilMask(0xFF);
      glDisable(GL_STENCIL_TEST);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(mComposite);
    glBindTexture(GL_TEXTURE_2D, mAlbedo);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mLightBuffer);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(mComposite, "uAlbedo"), 0);
    glUniform1i(glGetUniformLocation(mComposite, "uLight"), 1);
    const mrl::Colour& ambient = tvk::GlobalLighting::Current().AmbientLight;
    const float intensity = tvk::GlobalLighting::Current().AmbientIntensity;
    glUniform3f(glGetUniformLocation(mComposite, "uAmbient"), ambient.r * intensity, ambient.g * intensity,
                ambient.b * intensity);
    tvk::Shapes::DrawFullScreenQuad(false);
    glUseProgram(0);
  }

 private:
  // The G-buffer's frame buffer and depth, and the light buffer's frame
  // buffer, for one way of drawing the volumes.
  struct Frames {
    GLuint mDepth = 0, mGBuffer = 0, mLight = 0;
  };

  // The back-face volumes need no stencil and leave the light buffer
  // without depth; the marked ones test the scene's depth and keep their
  // bits in its stencil, so the light buffer shares the G-buffer's.
  Frames MakeFrames(GLenum depthFormat, GLenum depthAttachment, bool depthOnLight) const {
    Frames frames;
    glGenRenderbuffers(1, &frames.mDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, frames.mDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, kWidth, kHeight);
    glGenFramebuffers(1, &frames.mGBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frames.mGBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mNormalDepth, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, mAlbedo, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, frames.mDepth);
    glGenFramebuffers(1, &frames.mLight);
    glBindFramebuffer(GL_FRAMEBUFFER, frames.mLight);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mLightBuffer, 0);
    if (depthOnLight) glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, frames.mDepth);
    return frames;
  }

  // One light's volume with the light program, additively.
  void DrawLight(tvk::OC::Light& light, const mrl::Matrix4& view, const mrl::Matrix4& viewProjection) {
    const mrl::Matrix4 volume = light.GetVolumeMatrix();
    SetMatrix(mLight, "uMVP", viewProjection.Concatenate(volume));
    SetMatrix(mLight, "uModelView", view.Concatenate(volume));
    const mrl::Vector3<float> position = light.GetWorldPosition();
    const mrl::Matrix4 placed = view.Concatenate(mrl::Matrix4::Translation(position));
    glUniform3f(glGetUniformLocation(mLight, "uLightPos"), placed[3][0], placed[3][1], placed[3][2]);
    glUniform1f(glGetUniformLocation(mLight, "uRadius"), light.mSphereRadius);
    glUniform3f(glGetUniformLocation(mLight, "uColour"), light.mDiffuse.r * light.mCurrentIntensity,
                light.mDiffuse.g * light.mCurrentIntensity, light.mDiffuse.b * light.mCurrentIntensity);
    tvk::Shapes::DrawSphere();
  }

  // Up to eight lights: one stencil clear, each light's bit set where the
  // scene lies inside its volume (front faces set it, back faces before
  // the scene clear it; depth-fail when the camera's near plane cuts the
  // volume) with no colour target drawn, then each light drawn over its bit
  // with culling off, a pixel clearing the bit as it is lit.
  void DrawMarkedBatch(tvk::OC::Light* const* lights, size_t count, const mrl::Matrix4& view,
                       const mrl::Matrix4& viewProjection) {
    glUseProgram(mMark);
    glDrawBuffer(GL_NONE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glStencilMask(0xFF);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 0xFF, 0xFF);
    for (size_t i = 0; i < count; ++i) {
      glStencilMask(1u << i);
      SetMatrix(mMark, "uMVP", viewProjection.Concatenate(lights[i]->GetVolumeMatrix()));
      // Both faces in one draw: the bit inverted where a face passes the
      // depth test, or fails it where the near plane cuts the volume.
      const bool crossed = lights[i]->mNearPlaneCrossed;
      glStencilOp(GL_KEEP, crossed ? GL_INVERT : GL_KEEP, crossed ? GL_KEEP : GL_INVERT);
      tvk::Shapes::DrawSphere();
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    glUseProgram(mLight);
    for (size_t i = 0; i < count; ++i) {
      const GLuint bit = 1u << i;
      glStencilMask(bit);
      glStencilFunc(GL_EQUAL, 0xFF, bit);
      DrawLight(*lights[i], view, viewProjection);
    }
  }

  GLuint mGBuffer = 0, mLight = 0, mMark = 0, mComposite = 0;
  GLuint mNormalDepth = 0, mAlbedo = 0, mLightBuffer = 0, mWhite = 0;
  Frames mFrames[2];
};

// Every render pass of the game, in draw order.
constexpr const char* kAllPasses[] = {"GBufferPassStatic", "Lava",           "GhostObjectPass", "GBufferPassDynamic",
                                      "LightPass",         "DynamicObjPass", "CompositePass",   "ProjTexturePass",
                                      "TranslucentPass",   "FogLayer",       "GlowPass",        "ParticlePass",
                                      "FinalPass",         "BulletTimePass", "HeatHazePass",    "GammaControlPass",
                                      "ScreenFlash"};
// The full frame leaves out only these.
constexpr const char* kLeftOut[] = {"ParticlePass", "ScreenFlash"};
// The frame it is measured against: the deferred-lighting passes and the
// heat-haze copy (its volumes switched off).
constexpr const char* kDeferredPasses[] = {"GBufferPassStatic", "GBufferPassDynamic", "LightPass", "CompositePass",
                                           "GlowPass",          "FinalPass",          "HeatHazePass"};

template <size_t N>
bool Listed(const char* const (&names)[N], const std::string& name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

void EnableFullFrame(tvk::RenderPassManager& passes, tvk::SceneManager& scene) {
  for (const char* name : kAllPasses) passes.GetRenderPass(name)->mEnabled = !Listed(kLeftOut, name);
  for (tvk::HeatHazeVolume* volume : scene.mHeatHazes) volume->mOn = true;
}

void EnableDeferredOnly(tvk::RenderPassManager& passes, tvk::SceneManager& scene) {
  for (const char* name : kAllPasses) passes.GetRenderPass(name)->mEnabled = Listed(kDeferredPasses, name);
  for (tvk::HeatHazeVolume* volume : scene.mHeatHazes) volume->mOn = false;
}

// The object file's text with its Transform placed at the position.
std::string PlacedTemplate(const char* path, float x, float z) {
  std::ifstream file(path);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string bare = "<Component type=\"Transform\" />";
  const size_t at = text.find(bare);
  if (at == std::string::npos) return text;
  return text.replace(at, bare.size(),
                      "<Component type=\"Transform\">" + Vector("Vector3", "Position", x, 0.0f, z) + "</Component>");
}

// In front of the overhead camera, beside the level's own: two more
// heat-haze volumes, two translucent boxes, and two ghost figures half
// behind a wall. The wall is static: the tree is built again afterwards.
void CreateFrameExtras() {
  for (int index = 0; index < 2; ++index) {
    const float step = static_cast<float>(index);
    bench::CreateObject("BenchHaze" + std::to_string(index),
                        "<Object><Component type=\"Transform\">" +
                            Vector("Vector3", "Position", 2.0f - 3.0f * step, 1.0f, 2.0f) +
                            Vector("Vector3", "Scale", 2.0f, 2.0f, 2.0f) +
                            "</Component><Component type=\"HeatHaze\"/></Object>");
    bench::CreateObject("BenchGlass" + std::to_string(index),
                        "<Object><Component type=\"Transform\">" +
                            Vector("Vector3", "Position", -2.0f + step, 1.0f, 4.0f - 0.5f * step) +
                            "</Component><Component type=\"Model\"><Boolean name=\"IsDynamic\">true</Boolean>"
                            "<String name=\"MeshFile\">MDL_Cube</String><String name=\"DiffuseFile\">TEX_Diffuse"
                            "</String><Float32 name=\"Alpha\">0.5</Float32></Component></Object>");
    bench::CreateObject("BenchGhost" + std::to_string(index),
                        PlacedTemplate("objects/ghost_figure.xml", 3.5f + 1.2f * step, 0.3f));
  }
  bench::CreateObject("BenchGhostWall", "<Object><Component type=\"Transform\">" +
                                            Vector("Vector3", "Position", 4.1f, 0.6f, 1.0f) +
                                            Vector("Vector3", "Scale", 3.0f, 1.2f, 0.3f) +
                                            "</Component><Component type=\"Model\"><String name=\"MeshFile\">"
                                            "MDL_Cube</String><String name=\"DiffuseFile\">TEX_Diffuse</String>"
                                            "</Component></Object>");
}

// What the full frame has in view, after a cull.
void PrintInView(tvk::SceneManager& scene) {
  unsigned hazes = 0, translucent = 0, projectors = 0, units = 0;
  for (const tvk::HeatHazeVolume* volume : scene.mHeatHazes) hazes += volume->mInView ? 1u : 0u;
  for (const tvk::OC::Model* model : scene.mTranslucentModels) translucent += model->mInView ? 1u : 0u;
  for (const tvk::OC::ProjectiveTexture* projector : scene.mProjectiveTextures)
    projectors += projector->mVisible && projector->mOn ? 1u : 0u;
  for (tvk::OC::Model* model : scene.mModels) {
    const bool posed = model->mAnimationController && model->mAnimationController->HasPose();
    units += model->mInView && posed && model->mObject->GetComponents().Get<tvk::OC::Type_Unit>() ? 1u : 0u;
  }
  std::printf("in view: %u heat-haze volumes, %u projectors, %u translucent models, %u posed units\n", hazes,
              projectors, translucent, units);
}

// CPU time of the calling thread: the render thread's own work (the
// engine, the driver's state changes, vertex processing and binning), not
// the rasteriser's threads.
double ThreadCpuMs() { return bench::ThreadSeconds() * 1e3; }

double Median(const std::vector<double>& values) { return bench::Summarise(values).median; }

// Medians of frame time and of the render thread's CPU time per frame.
struct AlternatingTimes {
  double firstMs, secondMs, firstCpuMs, secondCpuMs;
};

// The medians of two set-ups drawn in turn, frame by frame, so that a
// change in the machine's load weighs on both alike.
template <class SetFirst, class SetSecond, class DrawFrame>
AlternatingTimes AlternatingMedians(int frames, SetFirst setFirst, SetSecond setSecond, DrawFrame drawFrame) {
  std::vector<double> first, second, firstCpu, secondCpu;
  const auto timeOne = [&](std::vector<double>& times, std::vector<double>& cpu) {
    const double cpuStart = ThreadCpuMs();
    times.push_back(bench::MedianFrameMs(1, drawFrame));
    cpu.push_back(ThreadCpuMs() - cpuStart);
  };
  for (int frame = 0; frame < frames; ++frame) {
    setFirst();
    timeOne(first, firstCpu);
    setSecond();
    timeOne(second, secondCpu);
  }
  return {Median(first), Median(second), Median(firstCpu), Median(secondCpu)};
}

template <class SetFirst, class SetSecond, class DrawFrame>
std::pair<double, double> AlternatingMedianMs(int frames, SetFirst setFirst, SetSecond setSecond,
                                              DrawFrame drawFrame) {
  const AlternatingTimes times = AlternatingMedians(frames, setFirst, setSecond, drawFrame);
  return {times.firstMs, times.secondMs};
}

// The cost of something in a frame: the frame set up by setWith less the
// frame set up by setWithout, drawn in turn.
template <class SetWith, class SetWithout, class DrawFrame>
void PrintCost(const char* what, int frames, SetWith setWith, SetWithout setWithout, DrawFrame drawFrame) {
  const auto [withMs, withoutMs] = AlternatingMedianMs(frames, setWith, setWithout, drawFrame);
  std::printf("  %-20s %6.2f ms\n", what, withMs - withoutMs);
}

// The cost of each pass that setFrame enables: the frame less the frame
// with that pass alone disabled.
template <class SetFrame, class DrawFrame>
void PrintPassCosts(tvk::RenderPassManager& passes, int frames, SetFrame setFrame, DrawFrame drawFrame) {
  setFrame();
  std::vector<const char*> enabled;
  for (const char* name : kAllPasses)
    if (passes.GetRenderPass(name)->mEnabled) enabled.push_back(name);
  for (const char* name : enabled)
    PrintCost(name, frames, setFrame, [&] {
      setFrame();
      passes.GetRenderPass(name)->mEnabled = false;
    }, drawFrame);
  setFrame();
}

// The full frame of the demo level (every pass but particles and screen
// flash, bullet time on, seen by the level's overhead camera) against the
// deferred-lighting passes with the heat-haze copy alone, and the cost of
// each pass: the full frame less the frame with that pass alone disabled
// (the heat-haze volumes: less the frame with them switched off).
template <class DrawFrame>
void TimeFullFrame(tvk::RenderPassManager& passes, tvk::SceneManager& scene, int frames, DrawFrame drawFrame) {
  const auto full = [&] { EnableFullFrame(passes, scene); };
  full();
  drawFrame();
  PrintInView(scene);
  const auto [fullMs, deferredMs] =
      AlternatingMedianMs(frames, full, [&] { EnableDeferredOnly(passes, scene); }, drawFrame);
  std::printf("full frame (every pass but particles and screen flash): %7.2f ms/frame\n", fullMs);
  std::printf("deferred-lighting passes + heat-haze copy:              %7.2f ms/frame\n", deferredMs);
  std::printf("ratio (full / deferred): %.2f (bar 2.0, goal 1.5)\n", fullMs / deferredMs);
  std::printf("cost of each pass in the full frame:\n");
  PrintPassCosts(passes, frames, full, drawFrame);
  PrintCost("heat-haze volumes", frames, full, [&] {
    full();
    for (tvk::HeatHazeVolume* volume : scene.mHeatHazes) volume->mOn = false;
  }, drawFrame);
  full();
  passes.GetRenderPass("BulletTimePass")->mEnabled = false;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  std::filesystem::current_path(TVK_GAME_DIR);
  bench::Window window;
  if (!window.Open("bench_deferred", kWidth, kHeight)) {
    std::fprintf(stderr, "no OpenGL 3.3 window (is DISPLAY set?)\n");
    return 1;
  }

  tvk::ProjectGame game;
  vlm::GameWindowSettings settings;
  bench::StartRenderer(settings, kWidth, kHeight);
  auto* passes = mrl::Services::Get<tvk::RenderPassManager>();

  // The demo level, built as the game builds it, its scripts with the
  // services they call.
  auto* scripts = mrl::Services::Get<tvk::ScriptManager>();
  scripts->BindServices();
  scripts->BindConstants();
  if (tvk::Script* constants = scripts->Load(mrl::Hash("SCT_Constants"))) constants->Run();
  auto* levels = mrl::Services::Get<tvk::LevelManager>();
  levels->Load("level01");
  for (int frame = 0; frame < 600 && levels->IsBuilding(); ++frame) game.Tick(1.0 / 60.0);
  auto* scene = mrl::Services::Get<tvk::SceneManager>();
  // The scene builds its tree on the level's load event when it runs in
  // the game; here it is not subscribed.
  scene->BuildQuadTree();
  // The lights of the level stay dark: both renderers light with the 16 alone.
  for (auto* list : {&scene->mPointLights, &scene->mSpotLights})
    for (tvk::OC::Light* light : *list) light->mOn = false;
  CreatePointLights();
  tvk::OC::Type_Camera* camera = scene->GetActiveCamera();
  if (levels->IsBuilding() || !camera) {
    std::fprintf(stderr, "the demo level did not load\n");
    return 1;
  }
  // The level's heat haze waits for the full frame below.
  for (tvk::HeatHazeVolume* volume : scene->mHeatHazes) volume->mOn = false;
  std::vector<tvk::OC::Light*> benchLights;
  for (tvk::OC::Light* light : scene->mPointLights)
    if (light->mOn) benchLights.push_back(light);

  double seconds = 0.0;
  const auto cull = [&] {
    seconds += 1.0 / 60.0;
    for (tvk::OC::Model* model : scene->mModels) model->Invalidate();
    for (tvk::OC::Light* light : scene->mPointLights) light->Invalidate();
    camera->Invalidate();
    scene->Draw(mrl::GameTime(seconds, 1.0 / 60.0));
  };
  cull();
  unsigned lightsInView = 0;
  for (tvk::OC::Light* light : benchLights) lightsInView += light->mVisible ? 1u : 0u;

  MinimalRenderer minimal;
  // The game draws what the deferred renderer is made of: the G-buffer,
  // light, composite, glow and final passes and the heat-haze copy. The
  // later screen effects are timed against this frame below.
  EnableDeferredOnly(*passes, *scene);
  bool drawMinimal = false;
  MinimalRenderer::Volumes minimalVolumes = MinimalRenderer::Volumes::kBackFaces;
  const auto drawFrame = [&] {
    cull();
    if (drawMinimal)
      minimal.Draw(*scene, *camera, benchLights, minimalVolumes);
    else
      passes->Draw(mrl::GameTime(seconds, 1.0 / 60.0));
  };
  // Warm-up: programs, caches and textures are made before timing.
  const auto warmUp = [&] {
    for (int frame = 0; frame < 6; ++frame) {
      drawMinimal = frame % 2 == 1;
      drawFrame();
    }
    glFinish();
  };
  warmUp();
  const auto [gameMs, minimalMs, gameCpuMs, minimalCpuMs] = AlternatingMedians(
      frames, [&] { drawMinimal = false; }, [&] { drawMinimal = true; }, drawFrame);

  std::printf("%d x %d, %u point lights in view, %u models bucketed, %d frames each (median)\n", kWidth, kHeight,
              lightsInView, scene->mRenderBuckets.GetModelCount(), frames);
  std::printf("game renderer:    %7.2f ms/frame  %7.1f fps\n", gameMs, 1000.0 / gameMs);
  std::printf("minimal renderer: %7.2f ms/frame  %7.1f fps\n", minimalMs, 1000.0 / minimalMs);
  std::printf("ratio of frame times (game / minimal): %.2f (bar 1.5, goal 1.2)\n", gameMs / minimalMs);
  std::printf("render thread's CPU per frame: game %.2f ms, minimal %.2f ms\n", gameCpuMs, minimalCpuMs);
  // Measured after the back-face volumes: once llvmpipe has drawn the
  // marked volumes, the back-face frames take longer (about 14 against 24
  // ms here), which would flatter the ratio above.
  minimalVolumes = MinimalRenderer::Volumes::kStencilMarked;
  warmUp();
  const auto [gameAgainMs, markedMs] = AlternatingMedianMs(
      frames, [&] { drawMinimal = false; }, [&] { drawMinimal = true; }, drawFrame);
  std::printf("minimal renderer, volumes marked in the stencil as the light pass marks them:\n");
  std::printf("  %7.2f ms/frame against the game's %.2f: ratio %.2f\n", markedMs, gameAgainMs,
              gameAgainMs / markedMs);
  std::printf("cost of each pass in the game's frame:\n");
  drawMinimal = false;
  PrintPassCosts(*passes, frames, [&] { EnableDeferredOnly(*passes, *scene); }, drawFrame);

  // The screen effects, with the level's own lights back on.
  for (auto* list : {&scene->mPointLights, &scene->mSpotLights})
    for (tvk::OC::Light* light : *list) light->mOn = true;
  if (mrl::Object* overhead = mrl::ObjectManager::Instance().Get(mrl::Hash("LightingCamera01"))) {
    if (auto* overheadCamera = overhead->GetComponents().Get<tvk::OC::Type_Camera>()) {
      overheadCamera->SetAsActive();
      camera = overheadCamera;
    }
  }
  CreateFrameExtras();
  scene->BuildQuadTree();
  // One cull and one animation step pose the figures in view.
  cull();
  scene->Update(mrl::GameTime(seconds, 1.0 / 60.0));
  TimeFullFrame(*passes, *scene, frames, [&] {
    cull();
    for (tvk::OC::Light* light : scene->mNPCLights) light->Invalidate();
    passes->Draw(mrl::GameTime(seconds, 1.0 / 60.0));
  });

  passes->Shutdown();
  levels->Unload();
  mrl::ObjectManager::Instance().DestroyAll();
  mrl::GameStateManager::Instance().Clear();
  tvk::Shapes::Shutdown();
  return 0;
}
