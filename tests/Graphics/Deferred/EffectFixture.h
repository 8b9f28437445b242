#pragma once
// The deferred scene of DeferredFixture with the screen effects' resources:
// a floor plane and solid-coloured lava and fog textures registered under
// the ids the lava and fog passes load, a du/dv texture for the heat haze,
// and helpers that place the effect objects and read uniforms back.
#include <array>
#include <string>

#include "DeferredFixture.h"
#include "Graphics/ShaderProgram.h"
#include "mrl/ObjectManager.h"

namespace tvk::test {

class EffectFixture : public DeferredFixture {
 protected:
  using Pixel = tools::ImageFileWriter::Pixel;

  static constexpr Pixel kLavaColour{220, 60, 10, 255};
  static constexpr Pixel kFogColour{255, 255, 255, 255};
  static constexpr Pixel kThickFogColour{40, 40, 255, 255};

  void SetUp() override {
    DeferredFixture::SetUp();
    WhiteAmbientLightOnly();
    ASSERT_TRUE(tools::MeshFileWriter::FloorPlane(1.0f).Write((mFolder / "floor_plane.mdl").string()));
    WriteSolid("lava.tga", kLavaColour);
    WriteSolid("lava_normal.tga", Pixel{128, 128, 255, 255});
    WriteSolid("black.tga", Pixel{0, 0, 0, 255});
    WriteSolid("fog.tga", kFogColour);
    WriteSolid("thick_fog.tga", kThickFogColour);
    ASSERT_TRUE(tools::ImageFileWriter::WriteTga((mFolder / "dudv.tga").string(), 8, 8, [](int x, int y) {
      return Pixel{static_cast<uint8_t>((x * 37 + y * 11) % 256), static_cast<uint8_t>((x * 13 + y * 53) % 256), 0,
                   255};
    }));
    RegisterAs("MDL_FLOR_FloorPlane", "floor_plane.mdl");
    RegisterAs("TEX_DOOD_LavaRepeatDiffuse", "lava.tga");
    RegisterAs("TEX_DOOD_Lava2RepeatDiffuse", "lava.tga");
    RegisterAs("TEX_DOOD_LavaRepeatNormal", "lava_normal.tga");
    RegisterAs("TEX_DOOD_LavaRepeatGlow", "black.tga");
    RegisterAs("TEX_DOOD_FogLayer", "fog.tga");
    RegisterAs("TEX_DOOD_FogLayerThick", "thick_fog.tga");
    RegisterAs("TEX_MISC_HeathazeDudv", "dudv.tga");
  }

  void WriteSolid(const std::string& file, Pixel colour) {
    ASSERT_TRUE(
        tools::ImageFileWriter::WriteTga((mFolder / file).string(), 4, 4, [colour](int, int) { return colour; }));
  }

  void RegisterAs(const std::string& id, const std::string& file) {
    mrl::FileSystem::Instance().AddResource(mrl::Hash(id), (mFolder / file).string());
  }

  // The floor plane under a black-and-white checker: a scene whose every
  // shifted texel shows, for the heat haze to distort.
  OC::Model* MakeCheckerFloor() {
    const auto checker = [](int x, int y) {
      return (x + y) % 2 == 0 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    };
    const bool written = tools::ImageFileWriter::WriteTga((mFolder / "checker.tga").string(), 16, 16, checker);
    if (!written) return nullptr;
    Register("checker.tga");
    return MakeModel("Floor", "floor.mdl", 0, 0, 0, "<String name=\"DiffuseFile\">checker.tga</String>");
  }

  // An object with only a Transform: the lava pool or the fog layer.
  mrl::Object* MakeEffect(const std::string& name, float y, float sizeX, float sizeZ) {
    return Make(name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", 0, y, 0) +
                          Vector("Vector3", "Scale", sizeX, 1, sizeZ) + "</Component></Object>");
  }

  // Switches every pass off but those named.
  void OnlyPasses(std::initializer_list<const char*> enabled) {
    for (const char* pass :
         {"GBufferPassStatic", "Lava", "GhostObjectPass", "GBufferPassDynamic", "LightPass", "DynamicObjPass",
          "CompositePass", "ProjTexturePass", "TranslucentPass", "FogLayer", "GlowPass", "ParticlePass", "FinalPass",
          "BulletTimePass", "HeatHazePass", "GammaControlPass", "ScreenFlash"}) {
      bool on = false;
      for (const char* name : enabled) on = on || std::string(name) == pass;
      mManager->GetRenderPass(pass)->mEnabled = on;
    }
  }

  // One frame of the frame time: the window's depth cleared as the
  // graphics manager clears it, the cull, every enabled pass.
  void FrameOf(double seconds) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::sCurrent = 0;
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    mrl::Services::Get<GraphicsManager>()->mDepthMask = true;
    for (OC::Model* model : mScene->mModels) model->Invalidate();
    mScene->BuildQuadTree();
    mScene->Draw(mrl::GameTime(0.0, seconds));
    mManager->Draw(mrl::GameTime(0.0, seconds));
  }

  // The float uniform of a cached program, as GL holds it.
  float FloatUniform(const char* programName, const char* uniform) const {
    const auto& programs = mrl::Services::Get<GraphicsManager>()->mPrograms;
    const auto found = programs.find(programName);
    if (found == programs.end()) {
      ADD_FAILURE() << "no program " << programName;
      return -1.0f;
    }
    float value = -1.0f;
    const GLuint program = found->second->mProgram;
    glGetUniformfv(program, glGetUniformLocation(program, uniform), &value);
    return value;
  }

  // The window's pixels, bottom row first.
  static std::vector<uint8_t> Screen() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<uint8_t> pixels = ReadPixels(0, 0, kSize, kSize);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FrameBuffer::sCurrent);
    return pixels;
  }

  static int Brightness(const Rgba& pixel) { return pixel.r + pixel.g + pixel.b; }
};

}  // namespace tvk::test
