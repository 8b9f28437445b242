// suspend() in a script the engine calls: every entry point is a call that
// returns, so the suspend is a script error where it is called, logged with
// its place and catchable, and the machine is idle for the next call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../ScriptedServicesFixture.h"
#include "Core/ScriptState.h"
#include "Tools/ScriptBindings.h"
#include "UI/UIImage.h"
#include "UI/UIManager.h"
#include "UI/UIScriptHandler.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

// Every handler calls Probe, which suspends on line 6 (or line 4 in a try
// block when ::caught is true).
const char* const kSuspendingScript = R"(function Probe(where) {
    ::calls.append(where);
    if (::caught) {
        try { suspend(where); } catch (e) { ::calls.append("caught: " + e); }
    } else {
        suspend(where);
    }
    ::calls.append("went on");
}
function Update(state, seconds) { Probe("update"); }
function OnMessage(state, id, first, second) { Probe("message"); }
function OnClick(element) { Probe("click"); }
)";

constexpr mrl::Uint32 kMessageId = 31;

class SuspendInHandlersTest : public ScriptedServicesFixture {
 protected:
  void SetUp() override {
    ScriptedServicesFixture::SetUp();
    AddScript("SCT_Suspender", kSuspendingScript);
    mUI = std::make_unique<UIManager>(*mGame);
    mrl::Services::Add<UIManager>(mUI.get());
    mUI->Initialise();
    mState = std::make_unique<ScriptState>(mrl::Hash("SCT_Suspender"));
    bind::Table::Root(VM()).SetValue("st", mState.get());
    ASSERT_TRUE(RunScript("st.regupdate(); st.regmessages(" + std::to_string(kMessageId) + "); caught <- false;"));
    AddButton();
  }

  void TearDown() override {
    RunScript("foreach (name in [\"st\", \"caught\", \"Probe\", \"OnClick\"]) "
              "if (name in getroottable()) delete getroottable()[name];");
    mState.reset();
    mUI->Shutdown();
    mrl::Services::Remove<UIManager>();
    mUI.reset();
    ScriptedServicesFixture::TearDown();
  }

  // A 100 x 100 image at the window's top left corner whose clicks call the
  // script's OnClick.
  void AddButton() {
    auto* image = dynamic_cast<UIImage*>(mUI->GetRoot()->CreateElement(mrl::Hash("UIImage"), "button"));
    ASSERT_NE(image, nullptr);
    image->mRelative = false;
    image->mPosition = {0.0f, 0.0f};
    image->mWidth = 100;
    image->mHeight = 100;
    vlm::xml::Document document;
    document.Parse("<UIScriptHandler><String name=\"ScriptFile\">SCT_Suspender</String></UIScriptHandler>");
    image->GetHandler()->Read(document.FirstChildElement());
    mUI->RenderTrees(nullptr, 1920.0f, 1200.0f);
  }

  void Click() {
    const mrl::Int32 x = 970;
    const mrl::Int32 y = 610;
    mMouse->OnWindowMouseMove(x, y);
    mMouse->OnWindowMouseDown(x, y, vlm::Mouse::Left);
    mMouse->OnWindowMouseUp(x, y, vlm::Mouse::Left);
  }

  // What one call of the entry point did: the calls the script recorded,
  // then the logged error and the innermost frame of its call stack.
  std::string Outcome(const std::function<void()>& enter) {
    LogCapture log;
    enter();
    std::string outcome = TakeCalls();
    for (const mrl::LogMessage& message : log.Matching("A script error occured: ")) outcome += " | " + message.text;
    const std::vector<mrl::LogMessage> frames = log.Matching("*FUNCTION [");
    if (!frames.empty()) outcome += " | " + WithoutFolders(frames.front().text);
    return outcome;
  }

  // "*FUNCTION [f()] /folder/name.nut line [n]" without the folders.
  static std::string WithoutFolders(const std::string& text) {
    const size_t start = text.find("] ");
    const size_t slash = text.rfind('/');
    if (start == std::string::npos || slash == std::string::npos || slash < start) return text;
    return text.substr(0, start + 2) + text.substr(slash + 1);
  }

  // A thread the script makes suspends and wakes.
  static std::string ThreadRoundTrip() {
    return Evaluate<std::string>(
        "(function() { local th = newthread(function(x) { return \"woken \" + suspend(x); });"
        "return th.call(\"suspended\") + \", \" + th.wakeup(2) + \", \" + th.getstatus(); })()",
        "error");
  }

  std::unique_ptr<UIManager> mUI;
  std::unique_ptr<ScriptState> mState;
};

struct EntryPoint {
  const char* name;
  const char* where;  // what Probe records first
  std::function<void()> enter;
};

TEST_F(SuspendInHandlersTest, ASuspendInAnEngineCallIsAScriptErrorAndTheNextCallRunsAlike) {
  const EntryPoint entries[] = {
      {"an update handler", "update", [this] { Tick(0.1); }},
      {"a message handler", "message", [this] { mMessages->SendNow(kMessageId, "first", "second"); }},
      {"a UI click handler", "click", [this] { Click(); }},
  };
  const std::string refusal = "cannot suspend through native calls/metamethods";
  for (const EntryPoint& entry : entries) {
    SCOPED_TRACE(entry.name);
    const std::string where = entry.where;
    const SQInteger top = sq_gettop(VM());
    for (const bool caught : {false, true}) {
      SCOPED_TRACE(caught ? "inside try" : "without try");
      ASSERT_TRUE(RunScript(std::string("caught <- ") + (caught ? "true;" : "false;")));
      const std::string expected =
          caught ? where + ",caught: " + refusal + ",went on"
                 : where + " | A script error occured: " + refusal + " | *FUNCTION [Probe()] SCT_Suspender.nut line [6]";
      // The second call finds the machine as the first did.
      for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(Outcome(entry.enter), expected) << "call " << call;
        EXPECT_EQ(sq_getvmstate(VM()), SQ_VMSTATE_IDLE);
        EXPECT_EQ(sq_gettop(VM()), top);
      }
      EXPECT_EQ(ThreadRoundTrip(), "suspended, woken 2, idle");
    }
  }
}

}  // namespace
}  // namespace tvk::test
