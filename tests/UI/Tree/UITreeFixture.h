#pragma once
// A bare game with the script manager, a mouse manager with four filter
// layers and the UI manager (no window, no GL: drawing runs the layout
// only), registered as services, with "_ui" bound for scripts and a scratch
// folder as working directory. ProbeElement is a box that records when it is
// drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "Tools/ScriptBindings.h"
#include "Tools/ScriptManager.h"
#include "UI/UI2DElement.h"
#include "UI/UIContainer.h"
#include "UI/UIElementFactoryRegistry.h"
#include "UI/UIManager.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "mrl/Services.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::test {

// A box of a given size that logs its name on every draw.
class ProbeElement : public UI2DElement {
 public:
  const char* GetTypeName() const override { return "ProbeElement"; }
  void Draw(GraphicsManager*, float&, float&, float, RenderStateStack&) override {
    if (sDrawn) sDrawn->push_back(GetName() ? GetName()->GetText() : std::string("?"));
  }
  static inline std::vector<std::string>* sDrawn = nullptr;
};

// Script helpers for values: V2(x, y) and RGBA(r, g, b, a).
inline constexpr const char* kScriptHelpers =
    "function V2(x, y) { local v = mrl.Vector2f(); v.X = x; v.Y = y; return v; }\n"
    "function RGBA(r, g, b, a) { local c = mrl.Colour(); c.R = r; c.G = g; c.B = b; c.A = a; return c; }\n";

class UITreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mScratch = std::make_unique<ScratchFolder>("tvk_ui_tree");
    mrl::FileSystem::Instance().ClearResources();
    mGame = std::make_unique<mrl::Game>("UITest");
    mScripts = std::make_unique<ScriptManager>(*mGame);
    mMouse = std::make_unique<vlm::MouseManager>(*mGame);
    mMouse->GetFilter().Resize(vlm::kFilterLayerCount);
    mUI = std::make_unique<UIManager>(*mGame);
    mrl::Services::Add<ScriptManager>(mScripts.get());
    mrl::Services::Add<vlm::MouseManager>(mMouse.get());
    mrl::Services::Add<UIManager>(mUI.get());
    mUI->Initialise();
    BindServiceToScript("_ui", mUI.get());
    ProbeElement::sDrawn = &mDrawn;
    RunScript("foreach (name in [\"calls\", \"OnClick\", \"OnDblClick\", \"OnRelease\", \"OnOver\", \"OnOut\", "
              "\"held\"]) if (name in getroottable()) delete getroottable()[name];");
    RunScript("calls <- [];");
    RunScript(kScriptHelpers);
  }

  void TearDown() override {
    ProbeElement::sDrawn = nullptr;
    bind::Table::Root(VM()).DeleteSlot("_ui");
    mUI->Shutdown();
    mrl::Services::Remove<UIManager>();
    mrl::Services::Remove<vlm::MouseManager>();
    mrl::Services::Remove<ScriptManager>();
    mUI.reset();
    mMouse.reset();
    mScripts->Shutdown();
    mScripts.reset();
    mGame.reset();
    mrl::FileSystem::Instance().ClearResources();
    mScratch.reset();
  }

  UIContainer& Root() { return *mUI->GetRoot(); }
  // One frame's layout at the window size.
  void Layout(float width = 1920.0f, float height = 1200.0f) {
    mDrawn.clear();
    mUI->RenderTrees(nullptr, width, height);
  }

  // A probe of the size under the parent, placed at an absolute offset.
  static ProbeElement* AddProbe(UIElement& parent, const char* name, float x, float y, float width, float height,
                                mrl::Int32 layer = 0) {
    auto* probe = dynamic_cast<ProbeElement*>(parent.CreateElement(mrl::Hash("ProbeElement"), name));
    probe->mRelative = false;
    probe->mPosition = {x, y};
    probe->mWidth = width;
    probe->mHeight = height;
    probe->mLayer = layer;
    return probe;
  }

  std::unique_ptr<ScratchFolder> mScratch;
  std::unique_ptr<mrl::Game> mGame;
  std::unique_ptr<ScriptManager> mScripts;
  std::unique_ptr<vlm::MouseManager> mMouse;
  std::unique_ptr<UIManager> mUI;
  std::vector<std::string> mDrawn;
};

}  // namespace tvk::test
