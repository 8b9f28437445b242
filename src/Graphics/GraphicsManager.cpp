/*
 * Owns the OpenGL context and the caches of meshes, animations, textures, shaders, programs and
 * materials. It records GL state so that a repeated request skips the driver call. Initialise
 * makes the context, sets default states, hooks the window's resolution event, builds the shared
 * shapes, starts the image decoder and reads the settings file. Draw presents the frame, clears
 * the window and paces the loop. Shutdown saves the settings when they were read, frees the caches
 * while the context is current and drops the context. Meshes, materials and textures carry a use
 * count, and UnloadUnusedResources removes those that are unused and not kept.
 */
#include "Graphics/GraphicsManager.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "Core/MiniDumper.h"
#include "Graphics/Animation.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Mesh.h"
#include "Graphics/SceneManager.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureLoader.h"
#include "Graphics/VertexBuffer.h"
#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/GLContext.h"
#include "vlm/Core/Platform/MessageBox.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/ImageDecoder.h"

namespace tvk {

namespace {

// The full-screen quad: x, y, z, u, v for each corner of the strip.
constexpr float kQuad[20] = {-1, 1, -1, 0, 1, -1, -1, -1, 0, 0, 1, 1, -1, 1, 1, 1, -1, -1, 1, 0};

// How far a requested colour channel may differ from the recorded one and still count as equal.
constexpr float kColourTolerance = 1e-5f;

bool SameColour(float recorded, float requested) {
  // The bounds are computed in double and rounded to float: a recorded 0.5 accepts requests from
  // about 0.49999 to 0.50001.
  const float low = static_cast<float>(static_cast<double>(recorded) - kColourTolerance);
  const float high = static_cast<float>(static_cast<double>(recorded) + kColourTolerance);
  return requested >= low && requested <= high;
}

// The file of a resource id, when it names one that exists.
const mrl::FileInfo* ExistingResource(const char* resourceId) {
  if (!resourceId) return nullptr;
  const mrl::FileInfo* file = mrl::FileSystem::Instance()[resourceId];
  return file && file->Exists() ? file : nullptr;
}

// Deletes the entries whose resource has no user and is not kept; returns
// how many went.
template <class T>
int UnloadUnused(GraphicsManager::Cache<T>& cache) {
  // Matches an entry that nothing uses and that is not kept; std::erase_if on the map returns the
  // number erased.
  return static_cast<int>(
      std::erase_if(cache, [](const auto& entry) { return entry.second->mUseCount == 0 && !entry.second->mKeep; }));
}

}  // namespace

const GraphicsManager::StateCalls GraphicsManager::sGLStateCalls = {
    glEnable, glDisable, glDepthMask, glColorMask, glDepthFunc, glCullFace, glBlendFunc, glColor4fv, glMatrixMode};

GraphicsManager::GraphicsManager(mrl::Game& game) : mrl::DrawableGameComponent(game) { mDrawOrder = 0x7ffffff7; }

// The caches' resources go with the maps; Shutdown has freed their GL
// objects while the context was current.
GraphicsManager::~GraphicsManager() = default;

void GraphicsManager::Initialise() {
  // Without a context nothing else starts, because StopStartUp has already asked the game to exit.
  if (!CreateContext()) return;
  SetDefaultStates();
  HookWindow(true);
  MRL_LOG(mrl::LOG_INFO) << "Initialized.";
  Shapes::CreateQuad(kQuad);
  Shapes::CreateCone();
  Shapes::CreateSphere();
  Shapes::CreateCube();
  Shapes::CreatePyramid();
  // The decoder is started before the settings are read, and reading them may set its time limit.
  StartImageLibrary();
  LoadSettings();
}

void GraphicsManager::StopStartUp(const std::string& reason) {
  MRL_LOG(mrl::LOG_ERROR) << reason;
  vlm::platform::ShowMessageBox("ERROR", reason, vlm::platform::MessageBoxButtons::Ok,
                                vlm::platform::MessageBoxIcon::Error, vlm::platform::MessageBoxAnswer::Ok);
  // The context goes and the device counts as not ready, so Shutdown skips the image decoder and
  // the shapes.
  mContext.reset();
  mDeviceReady = false;
  GetGame().Exit();
}

bool GraphicsManager::CreateContext() {
  vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>();
  vlm::platform::NativeWindow* handle = window ? window->GetGameWindowHandle() : nullptr;
  // The settings are recorded even when the handle is missing, so the size getters still answer.
  if (window) mWindowSettings = &window->GetSettings();
  if (!handle) {
    StopStartUp("Can't Create A GL Rendering Context: the game window did not open.");
    return false;
  }
  // The platform layer asks for 32 depth bits and takes 24 where the
  // display refuses 32.
  mContext = vlm::platform::GLContext::Create(*handle);
  if (!mContext || !mContext->MakeCurrent()) {
    StopStartUp("Can't Create A GL Rendering Context.");
    return false;
  }
  // Lets GLEW load entry points that a core profile does not advertise through the extension list.
  glewExperimental = GL_TRUE;
  const GLenum glewResult = glewInit();
  // Refused both when GLEW fails and when the driver offers less than OpenGL 3.3.
  if (glewResult != GLEW_OK || !GLEW_VERSION_3_3) {
    StopStartUp("Oops your computer doesn't support OpenGL version 3.3. Please update your video card drivers!");
    return false;
  }
  glGetError();  // GLEW's probing may leave an error behind
  mDeviceReady = true;
  const vlm::GameWindowSettings& settings = window->GetSettings();
  // Sets the first viewport from the window's size; the first two arguments are not read.
  Resize(0, 0, settings.WindowDimensions.Width, settings.WindowDimensions.Height, settings.Resolution.BitsPerPixel,
         settings.AspectRatio);
  return true;
}

void GraphicsManager::SetDefaultStates() {
  // A new context has nothing bound. The records outlive contexts, and a
  // new context hands out the names of the old one again: a stale record
  // would skip the binding of a reused name.
  VertexBuffer::sBoundArrayBuffer = 0;
  VertexBuffer::sBoundElementBuffer = 0;
  FrameBuffer::sCurrent = 0;
  Texture::sActiveUnit = 0;
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  SetDepthTest(true, GL_LEQUAL);
  glClearStencil(0);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  SetDepthMask(true);
  SetTexture2D(true);
  SetCullFace(true, GL_BACK);
  SetBlend(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  SetAlphaTest(true);
  // Set directly, with no record: fragments pass the alpha test only when their alpha is above 0.
  glAlphaFunc(GL_GREATER, 0.0f);
  SetColourMask(true);
  SetColour(1, 1, 1, 1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // Byte alignment, so uploads and read-backs of rows of any width need no padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

void GraphicsManager::HookWindow(bool hook) {
  vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>();
  // Hooking twice, or unhooking while unhooked, does nothing.
  if (!window || hook == mWindowHooked) return;
  if (hook) {
    window->OnResolutionApplied.Add<GraphicsManager, &GraphicsManager::Resize>(this);
  } else {
    window->OnResolutionApplied.Remove<GraphicsManager, &GraphicsManager::Resize>(this);
  }
  mWindowHooked = hook;
}

void GraphicsManager::Resize(mrl::Uint32, mrl::Uint32, mrl::Uint32 windowWidth, mrl::Uint32 windowHeight, mrl::Uint16,
                             float aspectRatio) {
  // Nothing is touched without a current context, and the viewport record is left as it was too.
  if (!vlm::platform::GLContext::HasCurrent()) return;
  mViewport = {0, 0, static_cast<mrl::Int32>(windowWidth), static_cast<mrl::Int32>(windowHeight)};
  glViewport(0, 0, static_cast<GLsizei>(windowWidth), static_cast<GLsizei>(windowHeight));
  // The scene manager sets the projection from its camera.
  if (mrl::Services::Get<SceneManager>()) return;
  SetMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, aspectRatio, 0.1, 100.0);
  SetMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void GraphicsManager::Draw(const mrl::GameTime&) {
  // Hiding the line resets the stopwatch, so showing it again starts a fresh count.
  if (mShowFPS) CountFrame();
  else StopCountingFrames();
  if (vlm::platform::GLContext::HasCurrent()) {
    if (mContext) mContext->SwapBuffers();
    // glClear obeys the write masks, so both are turned on first; otherwise the clear could skip
    // depth or colour.
    SetDepthMask(true);
    SetColourMask(true);
    FrameBuffer::BindWindow();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Presenting need not wait for the display (no vertical sync under a
  // software renderer): hold the loop to the display's pace.
  std::this_thread::sleep_until(mNextFrame);
  // The next deadline is one frame later, but never more than one frame behind now. At 150 ms,
  // with a deadline of 100 ms and a 16 ms frame, it becomes max(100, 134) + 16 = 150, so a late
  // frame is not followed by a burst of catch-up frames.
  mNextFrame = std::max(mNextFrame, Clock::now() - sFrameTime) + sFrameTime;
}

// The count starts at the first frame drawn with the line shown: start-up,
// a level load or a time with the line hidden never enter the rate.
void GraphicsManager::CountFrame() {
  // The first call only starts the stopwatch; that frame is not counted.
  if (!mStopwatch.IsRunning()) {
    mStopwatch.Restart();
    mFrameCounter = 0;
    return;
  }
  if (++mFrameCounter < sFramesPerRate) return;
  const double seconds = mStopwatch.GetElapsed().GetSeconds();
  mStopwatch.Restart();
  char text[32];
  // Frames over seconds, to two decimals: sFramesPerRate frames in 2 s shows half that number, and
  // a zero elapsed time shows 0.00.
  std::snprintf(text, sizeof text, "%.2f", seconds > 0.0 ? sFramesPerRate / seconds : 0.0);
  mFPSText = text;
  // The count only ever reaches sFramesPerRate here, so the subtraction brings it back to zero.
  mFrameCounter -= sFramesPerRate;
}

void GraphicsManager::StopCountingFrames() {
  mStopwatch.Reset();
  mFrameCounter = 0;
}

void GraphicsManager::Shutdown() {
  // A start-up that stopped before the settings were read must not replace
  // the file of a run that read them.
  if (mSettingsLoaded) SaveSettings();
  mStopwatch.Stop();
  // Resources are freed while the context is still current, before mContext is reset.
  ReleaseResources();
  // Only a start-up that got a context started the decoder and built the shapes.
  if (mDeviceReady) {
    ShutdownImageLibrary();
    Shapes::Shutdown();
  }
  mContext.reset();
  mDeviceReady = false;
  // Unhooked, so a later resolution change does not reach a manager that has shut down.
  HookWindow(false);
  MRL_LOG(mrl::LOG_INFO) << "Shutdown.";
}

void GraphicsManager::ReleaseResources() {
  // Programs detach their shaders, so they go before the shaders.
  mMeshes.clear();
  mAnimations.clear();
  mPrograms.clear();
  mShaders.clear();
  mMaterials.clear();
  mTextures.clear();
}

// Zero until CreateContext has found the window; the width and height getters below behave the
// same way.
float GraphicsManager::GetAspectRatio() const { return mWindowSettings ? mWindowSettings->AspectRatio : 0.0f; }

mrl::Uint32 GraphicsManager::GetWidth() const { return mWindowSettings ? mWindowSettings->WindowDimensions.Width : 0; }

mrl::Uint32 GraphicsManager::GetHeight() const {
  return mWindowSettings ? mWindowSettings->WindowDimensions.Height : 0;
}

void GraphicsManager::SetShadowQuality(int quality) {
  // Clamped before the event fires: a request of 5 stores and announces 2, and a request of -1
  // stores 0.
  mShadowQuality = std::clamp(quality, 0, 2);
  OnShadowQualityChanged.Fire(mShadowQuality);
}

void GraphicsManager::SetClearColour(float red, float green, float blue, float alpha) {
  // Not recorded, so the call is lost when no context is current.
  if (vlm::platform::GLContext::HasCurrent()) glClearColor(red, green, blue, alpha);
}

bool GraphicsManager::SetGamma(float gamma) {
  // NaN, infinities, zero and negative values are refused, and the old gamma stays.
  if (!std::isfinite(gamma) || gamma <= 0.0f) {
    MRL_LOG(mrl::LOG_WARNING) << "Gamma " << gamma << " refused: it must be a finite positive number; it stays "
                              << mGamma << ".";
    return false;
  }
  mGamma = gamma;
  return true;
}

std::string GraphicsManager::SettingsPath() const {
  // A path set explicitly wins; otherwise the settings file name in the user folder is used.
  return mSettingsPath.empty() ? UserFolder.GetPath() + sSettingsFileName : mSettingsPath;
}

namespace {

// A setting's text and where it stands in the settings file.
struct SettingText {
  // False when the element is missing; row then stays 0 and the text stays empty.
  bool present = false;
  int row = 0;
  std::string text;
};

SettingText ReadSettingText(const vlm::xml::Element& graphics, const char* name) {
  SettingText setting;
  // A null graphics element reads as no setting.
  const vlm::xml::Element element = graphics ? graphics.FirstChildElement(name) : vlm::xml::Element();
  if (element) {
    setting.present = true;
    setting.row = element.GetRow();
    setting.text = element.GetText();
  }
  return setting;
}

// The whole text as a number (infinite or not a number too); none when it
// holds anything else.
std::optional<double> SettingNumber(const std::string& text) {
  char* end = nullptr;
  // strtod skips leading blanks and reads inf and nan, and the end pointer must reach the
  // terminator: 2.2 gives 2.2, while 2.2x and an empty text give none.
  const double number = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') return std::nullopt;
  return number;
}

// The image decoder's time limit, as the settings file gives it: seconds.
constexpr double kShortestImageTimeLimit = 0.1;
constexpr double kLongestImageTimeLimit = 3600.0;

std::string ImageTimeLimitText() {
  std::ostringstream seconds;
  // The limit is held in milliseconds, so 250 prints as 0.25.
  seconds << static_cast<double>(vlm::ImageDecoder::TimeLimit().count()) / 1000.0;
  return seconds.str();
}

}  // namespace

void GraphicsManager::LoadSettings() {
  // Marked as read first, so a missing or broken file still lets Shutdown call SaveSettings.
  mSettingsLoaded = true;
  mUnreadSettings.Clear();
  const std::string path = SettingsPath();
  // A missing file is no error: the current values stand.
  if (!mrl::FileInfo(path).Exists()) return;
  SettingText gamma;
  SettingText imageTimeLimit;
  try {
    vlm::xml::Document document;
    document.LoadFile(path);
    const vlm::xml::Element graphics = document.FirstChildElement("Graphics");
    if (!graphics) {
      MRL_LOG(mrl::LOG_WARNING) << path << ": no <Graphics> element; the gamma stays " << mGamma << ".";
      // Recorded, so SaveSettings consults it before writing over this file.
      mUnreadSettings.LoadFailed(path);
      return;
    }
    gamma = ReadSettingText(graphics, "Gamma");
    // Only the texts are taken inside the try; the values are parsed after the document is gone.
    imageTimeLimit = ReadSettingText(graphics, "ImageTimeLimit");
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_WARNING) << path << ":" << error.GetRow() << ": " << error.what() << "; the gamma stays "
                              << mGamma << ".";
    mUnreadSettings.LoadFailed(path);
    return;
  }
  // Always called: an absent <Gamma> arrives as empty text at row 0 and is reported as no number,
  // while an absent time limit is skipped.
  LoadGamma(path, gamma.row, gamma.text);
  if (imageTimeLimit.present) LoadImageTimeLimit(path, imageTimeLimit.row, imageTimeLimit.text);
}

void GraphicsManager::LoadGamma(const std::string& path, int row, const std::string& text) {
  const std::optional<double> gamma = SettingNumber(text);
  if (!gamma) {
    MRL_LOG(mrl::LOG_WARNING) << path << ":" << row << ": no number in <Graphics><Gamma>; the gamma stays " << mGamma
                              << ".";
    return;
  }
  // SetGamma refuses what is no finite positive number.
  if (!SetGamma(static_cast<float>(*gamma)))
    MRL_LOG(mrl::LOG_WARNING) << path << ":" << row << ": the gamma read was refused.";
}

void GraphicsManager::LoadImageTimeLimit(const std::string& path, int row, const std::string& text) {
  const std::optional<double> seconds = SettingNumber(text);
  // Written so that a NaN is out of range too.
  if (!seconds || !(*seconds >= kShortestImageTimeLimit && *seconds <= kLongestImageTimeLimit)) {
    MRL_LOG(mrl::LOG_WARNING) << path << ":" << row << ": <Graphics><ImageTimeLimit> is no number of seconds from "
                              << kShortestImageTimeLimit << " to " << kLongestImageTimeLimit
                              << "; an image may still take " << ImageTimeLimitText() << " s.";
    return;
  }
  // Seconds are rounded to whole milliseconds: 0.25 gives 250 ms.
  vlm::ImageDecoder::SetTimeLimit(std::chrono::milliseconds(std::llround(*seconds * 1000.0)));
}

bool GraphicsManager::SaveSettings() {
  const std::string path = SettingsPath();
  // Nothing is written when the unread-settings record refuses this path.
  if (!mUnreadSettings.KeepAsideBeforeSave(path)) return false;
  try {
    vlm::xml::Document document;
    std::ostringstream gamma;
    // Default stream formatting keeps six significant digits, so 1.23456789 is saved as 1.23457.
    gamma << mGamma;
    vlm::xml::Element graphics = document.AppendElement("Graphics");
    graphics.AppendElement("Gamma").SetText(gamma.str());
    // The image time limit is written only once it was set to another.
    if (vlm::ImageDecoder::TimeLimit() != vlm::ImageDecoder::kDefaultTimeLimit)
      graphics.AppendElement("ImageTimeLimit").SetText(ImageTimeLimitText());
    // Errors from building or saving the document are logged and reported as false, not passed on.
    document.SaveFile(path);
    return true;
  } catch (const std::exception& error) {
    MRL_LOG(mrl::LOG_WARNING) << path << ": the graphics settings were not saved: " << error.what();
    return false;
  }
}

bool GraphicsManager::HasContext(const char* what, const char* name) const {
  // Warns and answers false when no context is current; what and name only fill in the message.
  if (vlm::platform::GLContext::HasCurrent()) return true;
  MRL_LOG(mrl::LOG_WARNING) << "No OpenGL context: the " << what << " " << name << " is not made.";
  return false;
}

void GraphicsManager::SetEnabled(GLenum capability, bool enable, bool& record) {
  // An unchanged request costs no GL call.
  if (enable == record) return;
  record = enable;
  if (enable) {
    mStateCalls.enable(capability);
  } else {
    mStateCalls.disable(capability);
  }
}

void GraphicsManager::SetDepthMask(bool enable) {
  if (enable == mDepthMask) return;
  mDepthMask = enable;
  mStateCalls.depthMask(enable ? GL_TRUE : GL_FALSE);
}

void GraphicsManager::SetColourMask(bool enable) {
  if (enable == mColourMask) return;
  mColourMask = enable;
  const GLboolean value = enable ? GL_TRUE : GL_FALSE;
  mStateCalls.colorMask(value, value, value, value);
}

void GraphicsManager::SetAlphaTest(bool enable) { SetEnabled(GL_ALPHA_TEST, enable, mAlphaTest); }

void GraphicsManager::SetTexture2D(bool enable) { SetEnabled(GL_TEXTURE_2D, enable, mTexture2D); }

void GraphicsManager::SetDepthTest(bool enable, GLenum function) {
  SetEnabled(GL_DEPTH_TEST, enable, mDepthTest);
  // The function is applied and recorded only while the test is on; a request with the test off
  // leaves the recorded function as it was.
  if (!mDepthTest || function == mDepthFunc) return;
  mDepthFunc = function;
  mStateCalls.depthFunc(function);
}

void GraphicsManager::SetCullFace(bool enable, GLenum face) {
  SetEnabled(GL_CULL_FACE, enable, mCullFace);
  // As with depth, the face is set only while culling is on.
  if (!mCullFace || face == mCullFaceMode) return;
  mCullFaceMode = face;
  mStateCalls.cullFace(face);
}

void GraphicsManager::SetBlend(bool enable, GLenum source, GLenum destination) {
  SetEnabled(GL_BLEND, enable, mBlend);
  // The factors are set only while blending is on, and only when either differs from the record.
  if (!mBlend || (source == mBlendSrc && destination == mBlendDst)) return;
  mBlendSrc = source;
  mBlendDst = destination;
  mStateCalls.blendFunc(source, destination);
}

void GraphicsManager::SetColour(float red, float green, float blue, float alpha) {
  const std::array<float, 4> colour{red, green, blue, alpha};
  bool same = true;
  // Equal only when all four channels lie within the tolerance of the record.
  for (size_t i = 0; i < colour.size(); ++i) same = same && SameColour(mColour[i], colour[i]);
  if (same) return;
  mColour = colour;
  mStateCalls.color4fv(mColour.data());
}

void GraphicsManager::SetMatrixMode(GLenum mode) {
  if (mode == mMatrixMode) return;
  mMatrixMode = mode;
  mStateCalls.matrixMode(mode);
}

Mesh* GraphicsManager::GetMesh(const char* resourceId, bool keep) {
  const mrl::FileInfo* file = ExistingResource(resourceId);
  if (!file) {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid file name for mesh resource: " << (resourceId ? resourceId : "(null)");
    return nullptr;
  }
  if (file->GetExtension() != "mdl") {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid file extension for file: " << resourceId
                              << ". Only .mdl files are supported. ";
    return nullptr;
  }
  // The map entry is created empty on first use and filled right below, so the file is loaded once
  // per id.
  std::unique_ptr<Mesh>& mesh = mMeshes[resourceId];
  if (!mesh) {
    mesh = std::make_unique<Mesh>(file->GetPath());
    // Only the first request sets the keep flag; later requests leave it.
    mesh->mKeep = keep;
  }
  // Every request, first or cached, adds one use.
  ++mesh->mUseCount;
  return mesh.get();
}

Animation* GraphicsManager::GetAnimation(const char* resourceId) {
  const mrl::FileInfo* file = ExistingResource(resourceId);
  if (!file) {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid file name for animation resource: "
                              << (resourceId ? resourceId : "(null)");
    return nullptr;
  }
  if (file->GetExtension() != "anim") {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid file extension: " << file->GetExtension() << " for file: " << resourceId
                              << ". only .anim files are supported. ";
    return nullptr;
  }
  std::unique_ptr<Animation>& animation = mAnimations[resourceId];
  // Animations carry no use count, and UnloadUnusedResources never removes them; they go only when
  // the caches are released.
  if (!animation) animation = std::make_unique<Animation>(resourceId, file->GetPath().c_str());
  return animation.get();
}

Texture* GraphicsManager::GetTexture(const char* resourceId, TextureDesc& description) {
  const mrl::FileInfo* file = ExistingResource(resourceId);
  // The context is checked before the cache, so without one even a cached texture is not returned.
  if (!file || !HasContext("texture", resourceId)) return nullptr;
  const auto found = mTextures.find(resourceId);
  if (found != mTextures.end()) {
    // A cached texture ignores description; only the first load uses it.
    ++found->second->mUseCount;
    return found->second.get();
  }
  std::unique_ptr<Texture> texture(TextureLoader::Load(file->GetPath(), description));
  // A failed load adds no entry, so the next request tries again.
  if (!texture) return nullptr;
  texture->mUseCount = 1;
  return (mTextures[resourceId] = std::move(texture)).get();
}

Shader* GraphicsManager::GetShader(const char* resourceId, int stage) {
  if (!resourceId) return nullptr;
  const auto found = mShaders.find(resourceId);
  // Shaders are cached without a use count.
  if (found != mShaders.end()) return found->second.get();
  const mrl::FileInfo* file = mrl::FileSystem::Instance().GetResource(resourceId);
  if (!file) {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid resource: " << resourceId << ".";
    return nullptr;
  }
  if (!HasContext("shader", resourceId)) return nullptr;
  // The shader keeps its id by pointer: it points at the cache's own copy,
  // which lives as long as the shader.
  const auto entry = mShaders.emplace(resourceId, nullptr).first;
  entry->second = std::make_unique<Shader>(entry->first.c_str());
  // Load gets false for stage 0 and true for any other stage. A failed load removes the entry, so
  // a later request reads the file again.
  if (!entry->second->Load(file->GetPath(), stage != 0)) {
    mShaders.erase(entry);
    return nullptr;
  }
  return entry->second.get();
}

ShaderProgram* GraphicsManager::GetProgram(const char* name, const char* vertexId, const char* fragmentId) {
  // A null name is cached under the empty key.
  const std::string key = name ? name : "";
  const auto found = mPrograms.find(key);
  if (found != mPrograms.end()) return found->second.get();
  if (!HasContext("program", key.c_str())) return nullptr;
  // The program keeps its name by pointer: the cache's copy.
  const auto entry = mPrograms.emplace(key, nullptr).first;
  entry->second = std::make_unique<ShaderProgram>(entry->first.c_str());
  ShaderProgram& program = *entry->second;
  // With no shader ids the program is returned empty and unlinked, for the caller to fill.
  if (!vertexId && !fragmentId) return &program;
  if (vertexId) program.AttachShader(GetShader(vertexId, 0));
  if (fragmentId) program.AttachShader(GetShader(fragmentId, 1));
  program.Link();
  return &program;
}

void GraphicsManager::RemoveProgram(ShaderProgram* program) {
  // Erases whichever entry owns this program, which destroys it; an unknown pointer changes
  // nothing.
  std::erase_if(mPrograms, [program](const auto& entry) { return entry.second.get() == program; });
}

std::string GraphicsManager::MaterialKey(Texture* const textures[4], bool cull) {
  std::string key;
  // The key joins the four texture names, with 0 for an empty slot, and then the cull flag: names
  // 3, none, 7, none with culling give _3_0_7_0_1.
  for (int slot = 0; slot < 4; ++slot) key += "_" + std::to_string(textures[slot] ? textures[slot]->mName : 0u);
  return key + (cull ? "_1" : "_0");
}

Material* GraphicsManager::GetMaterial(Texture* const textures[4], bool cull, bool keep) {
  std::unique_ptr<Material>& material = mMaterials[MaterialKey(textures, cull)];
  if (!material) {
    material = std::make_unique<Material>();
    material->mKeep = keep;
    // Filled only on first creation; a later request with the same key shares this material.
    std::copy(textures, textures + 4, material->mTextures.begin());
    material->mCull = cull;
  }
  ++material->mUseCount;
  return material.get();
}

void GraphicsManager::UnloadUnusedResources() {
  // Meshes and materials go before textures, so a texture held only by a material removed here can
  // go in the same call.
  MRL_LOG(mrl::LOG_INFO) << "Unloaded " << UnloadUnused(mMeshes) << " meshes.";
  MRL_LOG(mrl::LOG_INFO) << "Unloaded " << UnloadUnused(mMaterials) << " materials.";
  // A texture's own keep flag is set by whoever loaded it first: one that a
  // material still in the cache (kept or used) points at stays all the same.
  std::unordered_set<const Texture*> held;
  for (const auto& [key, material] : mMaterials)
    for (const Texture* texture : material->mTextures)
      if (texture) held.insert(texture);
  const int textures = static_cast<int>(std::erase_if(mTextures, [&held](const auto& entry) {
    return entry.second->mUseCount == 0 && !entry.second->mKeep && !held.contains(entry.second.get());
  }));
  MRL_LOG(mrl::LOG_INFO) << "Unloaded " << textures << " textures.";
}

void GraphicsManager::StartImageLibrary() { vlm::ImageDecoder::Start(); }

void GraphicsManager::ShutdownImageLibrary() { vlm::ImageDecoder::Stop(); }

}  // namespace tvk
