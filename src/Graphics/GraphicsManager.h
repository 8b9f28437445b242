#pragma once
// The OpenGL device of the game. It makes the rendering context on the game
// window, checks for OpenGL 3.3 and sets the GL defaults; each frame it
// first presents the image the previous frame drew and clears the back
// buffer for the scene, the passes and the UI. It keeps a cache of GL
// render states (a request for the state in force makes no GL call), the
// display gamma in "graphics.cfg", the shadow quality, the frames-per-second
// line, and the caches of meshes, animations, textures, shaders, programs
// and materials the renderer and the visual components share.
//
// Without a usable context (none, or one below OpenGL 3.3) start-up stops:
// the reason is logged and shown in a box, the game is asked to exit, and
// the manager makes no GL call at all from then on.
#include <GL/glew.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include "Graphics/Material.h"
#include "mrl/Delegate.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Stopwatch.h"
#include "mrl/Types.h"
#include "mrl/UnreadSettingsFile.h"

namespace vlm {
struct GameWindowSettings;
namespace platform {
class GLContext;
}
}  // namespace vlm

namespace tvk {

class Animation;
class Mesh;
class Shader;
class ShaderProgram;
class Texture;
struct TextureDesc;

class GraphicsManager : public mrl::DrawableGameComponent {
 public:
  // The GL entry points the render-state cache calls; a test may swap in
  // its own to count the calls.
  struct StateCalls {
    void (*enable)(GLenum);
    void (*disable)(GLenum);
    void (*depthMask)(GLboolean);
    void (*colorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
    void (*depthFunc)(GLenum);
    void (*cullFace)(GLenum);
    void (*blendFunc)(GLenum, GLenum);
    void (*color4fv)(const GLfloat*);
    void (*matrixMode)(GLenum);
  };
  static const StateCalls sGLStateCalls;

  static constexpr const char* sSettingsFileName = "graphics.cfg";
  static constexpr GLenum kNotSet = static_cast<GLenum>(-1);

  explicit GraphicsManager(mrl::Game& game);
  ~GraphicsManager() override;

  // Context, GL defaults, the window's resize event, shapes, images, settings.
  void Initialise() override;
  // Presents the previous frame and clears for the next.
  void Draw(const mrl::GameTime& gameTime) override;
  // Saves the settings when start-up read them (a failure is logged and
  // shutdown goes on), then frees every cached resource, the shapes and the
  // context.
  void Shutdown() override;

  // The context on the game window, GLEW, and a first Resize. False, after
  // logging and showing why, when there is no context of OpenGL 3.3.
  bool CreateContext();
  // The GL defaults, through the render-state cache.
  void SetDefaultStates();
  // The window's OnResolutionApplied: the viewport, and a default projection
  // while there is no scene manager to set it from its camera.
  void Resize(mrl::Uint32 resolutionWidth, mrl::Uint32 resolutionHeight, mrl::Uint32 windowWidth,
              mrl::Uint32 windowHeight, mrl::Uint16 bitsPerPixel, float aspectRatio);
  // Whether the context is there and GL may be called.
  bool IsDeviceReady() const { return mDeviceReady; }

  // The aspect ratio of the window's settings; 0 before there are any.
  float GetAspectRatio() const;
  // The window dimensions of the window's settings, read at the call.
  mrl::Uint32 GetWidth() const;
  mrl::Uint32 GetHeight() const;

  // Below 0 becomes 0, above 2 becomes 2; fires OnShadowQualityChanged
  // every time.
  void SetShadowQuality(int quality);
  int GetShadowQuality() const { return mShadowQuality; }
  void SetClearColour(float red, float green, float blue, float alpha);
  float GetGamma() const { return mGamma; }
  // A gamma that is no finite positive number is refused with a level-4
  // line and the old value stays.
  bool SetGamma(float gamma);

  // "graphics.cfg" in the per-user folder: <Graphics><Gamma>2.2</Gamma>,
  // and optionally <ImageTimeLimit>10</ImageTimeLimit>, the seconds one
  // image may take to decode (0.1 to 3600). A missing or damaged file
  // leaves the settings as they are (damage is logged).
  void LoadSettings();
  // Written whole through a temporary file; false, logged, when it fails.
  // A file that could not be read is kept aside first, or left in place.
  bool SaveSettings();
  void LoadGamma(const std::string& path, int row, const std::string& text);
  void LoadImageTimeLimit(const std::string& path, int row, const std::string& text);
  // The settings file's path; tests point it elsewhere.
  std::string mSettingsPath;

  // Render-state cache: each setter records the request and calls GL only
  // on a change. Code that changes these states directly puts the cache out
  // of step until the next change through the setter.
  void SetDepthMask(bool enable);
  void SetColourMask(bool enable);
  void SetAlphaTest(bool enable);
  void SetTexture2D(bool enable);
  // glDepthFunc only while the test is on; turning it off keeps mDepthFunc.
  void SetDepthTest(bool enable, GLenum function);
  void SetCullFace(bool enable, GLenum face);
  void SetBlend(bool enable, GLenum source, GLenum destination);
  // Components within 1e-5 of the recorded ones count as equal.
  void SetColour(float red, float green, float blue, float alpha);
  void SetMatrixMode(GLenum mode);

  // Resource caches. Keys are the exact texts: two ids whose hashes agree
  // still get entries of their own.
  // A mesh of an existing ".mdl" resource, one more use counted; null with
  // a level-4 line otherwise. The keep flag is set by the first request.
  Mesh* GetMesh(const char* resourceId, bool keep);
  // An ".anim" resource's clip; animations have no use count.
  Animation* GetAnimation(const char* resourceId);
  // A texture of an existing image resource, one more use counted; null,
  // without a line, for an id without a file, and for an image that fails
  // to load (the loader says why).
  Texture* GetTexture(const char* resourceId, TextureDesc& description);
  // Stage 0 vertex, any other fragment. Null when the id has no file or the
  // source does not compile. Textures, shaders and programs are null, with a
  // level-4 line, while no GL context is current.
  Shader* GetShader(const char* resourceId, int stage);
  // The program cached under the name, else a new one: with both ids null
  // empty and unlinked, for the caller to fill; else with the shaders of
  // the ids attached and linked (also when linking fails).
  ShaderProgram* GetProgram(const char* name, const char* vertexId, const char* fragmentId);
  void RemoveProgram(ShaderProgram* program);
  // The material of the four textures and the cull flag, one more use
  // counted; the keep flag is set by the first request.
  Material* GetMaterial(Texture* const textures[4], bool cull, bool keep);
  // The key of a material: "_" and each texture's GL name ("_0" for none),
  // then "_1" or "_0" for the cull flag.
  static std::string MaterialKey(Texture* const textures[4], bool cull);
  // Frees the meshes, materials and textures without users and not kept,
  // except a texture that a material left in the cache still points at;
  // the scene manager calls it when a level has loaded. Animations, shaders
  // and programs stay until Shutdown.
  void UnloadUnusedResources();
  void UnloadUnusedAssets() { UnloadUnusedResources(); }

  // The frames-per-second line, "FPS: " and the rate of the last 60 frames
  // ("FPS: " alone before the first 60). Counted only while mShowFPS is set:
  // the first frame drawn with it set starts the count, and a frame drawn
  // without it stops it.
  std::string GetFPSLine() const { return "FPS: " + mFPSText; }
  void CountFrame();
  void StopCountingFrames();

  // The image decoder program (vlm::ImageDecoder), started before the first
  // texture loads so that it does not wait for it, and ended after.
  static void StartImageLibrary();
  static void ShutdownImageLibrary();

  float mGamma = 1.0f;
  // Show the frames-per-second line; the game toggles it on Ctrl+R.
  bool mShowFPS = false;
  DelegateList<> OnReloadShaders;
  DelegateList<int> OnShadowQualityChanged;
  // Shadow filtering quality, 0 to 2.
  int mShadowQuality = 2;
  GLenum mMatrixMode = kNotSet;

  // The render-state cache, public: passes, textures and UI read it; the
  // start values stand for a state not yet requested.
  bool mDepthMask = false;
  bool mColourMask = false;
  bool mAlphaTest = false;
  bool mDepthTest = false;
  GLenum mDepthFunc = kNotSet;
  bool mTexture2D = false;
  bool mCullFace = false;
  GLenum mCullFaceMode = kNotSet;
  bool mBlend = false;
  GLenum mBlendSrc = kNotSet;
  GLenum mBlendDst = kNotSet;
  std::array<float, 4> mColour{-1, -1, -1, -1};
  StateCalls mStateCalls = sGLStateCalls;

  // The viewport last set: x, y, width, height.
  std::array<mrl::Int32, 4> mViewport{0, 0, 0, 0};
  // The settings of the game window, from Initialise on; null before.
  const vlm::GameWindowSettings* mWindowSettings = nullptr;

  template <class T>
  using Cache = std::unordered_map<std::string, std::unique_ptr<T>>;
  Cache<Mesh> mMeshes;
  Cache<Animation> mAnimations;
  Cache<Texture> mTextures;
  Cache<Shader> mShaders;
  Cache<ShaderProgram> mPrograms;
  Cache<Material> mMaterials;

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration sFrameTime = std::chrono::microseconds(16667);
  static constexpr int sFramesPerRate = 60;

  void StopStartUp(const std::string& reason);
  // GL objects need a current context; without one (a start-up that
  // stopped) a level-4 line says what was not made.
  bool HasContext(const char* what, const char* name) const;
  void SetEnabled(GLenum capability, bool enable, bool& record);
  void ReleaseResources();
  void HookWindow(bool hook);
  std::string SettingsPath() const;

  std::unique_ptr<vlm::platform::GLContext> mContext;
  bool mDeviceReady = false;
  bool mWindowHooked = false;
  // Shutdown saves the settings only once start-up came to read them; a
  // file it could not read is kept aside by the save (mUnreadSettings).
  bool mSettingsLoaded = false;
  mrl::UnreadSettingsFile mUnreadSettings;
  mrl::Stopwatch mStopwatch;
  int mFrameCounter = 0;
  std::string mFPSText;
  Clock::time_point mNextFrame{};
};

}  // namespace tvk
