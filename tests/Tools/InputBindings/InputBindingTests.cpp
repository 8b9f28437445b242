// The keyboard and mouse managers and their filter stacks as scripts see
// them ("_keyboard", "_mouse"), driven by scripts that the script manager
// loads and runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ScriptedServicesFixture.h"
#include "Tools/Script.h"

namespace tvk::test {
namespace {

using vlm::KeyboardManager;
using vlm::MouseManager;

// Which filter layer heard each press, in order.
struct LayerLog {
  // Names of the layers whose click handler fired, in call order, so a test can check which layer
  // heard each press.
  std::vector<std::string> heard;
  // The four handlers ignore the key, button and position and record only the layer, so assertions
  // compare layer names.
  void GameKey(vlm::Key::Code, mrl::Uint16) { heard.push_back("game"); }
  void CutsceneKey(vlm::Key::Code, mrl::Uint16) { heard.push_back("cutscene"); }
  void GameButton(mrl::Int32, mrl::Int32, vlm::Mouse::Button) { heard.push_back("game"); }
  void CutsceneButton(mrl::Int32, mrl::Int32, vlm::Mouse::Button) { heard.push_back("cutscene"); }
  // Joins the names with commas and empties the log, so each assertion sees only the presses since
  // the previous Take; two game presses give "game,game", none gives an empty string.
  std::string Take() {
    std::string text;
    for (const std::string& layer : heard) text += (text.empty() ? "" : ",") + layer;
    heard.clear();
    return text;
  }
};

// Reads IsActive for every layer index from 0 up to Size() - 1, giving a snapshot to compare
// before and after scripts change a stack.
template <class Filter>
std::vector<bool> ActiveFlags(const Filter& filter) {
  std::vector<bool> flags;
  for (int layer = 0; layer < static_cast<int>(filter.Size()); ++layer) flags.push_back(filter.IsActive(layer));
  return flags;
}

class InputBindingTest : public ScriptedServicesFixture {
 protected:
  // The game layer is switched on for both devices, so a press with nothing else active is logged
  // as "game". Handlers go on both the game and cutscene layers so a test can tell which of them
  // took a press.
  void SetUp() override {
    ScriptedServicesFixture::SetUp();
    mScripts->Initialise();
    mKeyboard->GetFilter().Set(vlm::FILTER_GAME, true);
    mMouse->GetFilter().Set(vlm::FILTER_GAME, true);
    KeyboardManager::Filter& keys = mKeyboard->GetFilter();
    keys.GetEvents(vlm::FILTER_GAME)->OnKeyClick.Add<LayerLog, &LayerLog::GameKey>(&mLayers);
    keys.GetEvents(vlm::FILTER_CUTSCENE)->OnKeyClick.Add<LayerLog, &LayerLog::CutsceneKey>(&mLayers);
    MouseManager::Filter& buttons = mMouse->GetFilter();
    buttons.GetEvents(vlm::FILTER_GAME)->OnMouseClick.Add<LayerLog, &LayerLog::GameButton>(&mLayers);
    buttons.GetEvents(vlm::FILTER_CUTSCENE)->OnMouseClick.Add<LayerLog, &LayerLog::CutsceneButton>(&mLayers);
  }
  void TearDown() override {
    // Removes the root-table globals the tests create, such as _stack and _pos, so none of them
    // reaches the next test.
    for (const char* slot : {"_keyboard", "_mouse", "_stack", "_pos"}) bind::Table::Root(VM()).DeleteSlot(slot);
    ScriptedServicesFixture::TearDown();
  }

  // Runs the text as a script the script manager loads and runs; false when
  // it logged a script error.
  bool RunManaged(const std::string& text) {
    // A counter makes each id fresh (SCT_Input0, SCT_Input1, ...), so Load never gets back a
    // script already loaded under the same hash.
    const std::string id = "SCT_Input" + std::to_string(mScriptCount++);
    AddScript(id, text);
    Script* script = mScripts->Load(mrl::Hash(id));
    if (script == nullptr) return false;
    // Success is judged by whether the error log grew while the script ran, counted just before
    // Run and compared just after.
    const size_t errorsBefore = mLog.Matching("script error occured").size();
    script->Run();
    return mLog.Matching("script error occured").size() == errorsBefore;
  }


 public:
  // PressKey and PressButton are public so the test body can form &InputBindingTest::PressKey. A
  // protected member named through the base class could not be used that way.
  void PressKey() {
    mKeyboard->OnWindowKeyDown(vlm::Key::A);
    mKeyboard->OnWindowKeyUp(vlm::Key::A);
  }
  void PressButton() {
    mMouse->OnWindowMouseDown(1, 2, vlm::Mouse::Left);
    mMouse->OnWindowMouseUp(1, 2, vlm::Mouse::Left);
  }


 protected:
  LogCapture mLog;
  LayerLog mLayers;
  int mScriptCount = 0;
};

TEST_F(InputBindingTest, TheCutsceneLayerTakesKeysAndButtonsWhileSwitchedOn) {
  struct Device {
    const char* global;
    // Called through this->*, so a single loop body drives either device.
    void (InputBindingTest::*press)();
  };
  for (const Device& device : {Device{"_keyboard", &InputBindingTest::PressKey},
                               Device{"_mouse", &InputBindingTest::PressButton}}) {
    SCOPED_TRACE(device.global);
    const std::string filter = std::string(device.global) + ".filter";
    ASSERT_TRUE(RunManaged(filter + ".set(g_IF.FILTER_CUTSCENE, true);"));
    (this->*device.press)();
    // Only "cutscene" is expected, not "cutscene,game", so the game layer must not also hear the
    // press while the cutscene layer is on.
    EXPECT_EQ(mLayers.Take(), "cutscene");
    ASSERT_TRUE(RunManaged(filter + ".set(g_IF.FILTER_CUTSCENE, false);"));
    (this->*device.press)();
    EXPECT_EQ(mLayers.Take(), "game");
  }
}

TEST_F(InputBindingTest, AnIndexOutsideTheStackChangesNothing) {
  const std::vector<bool> keysBefore = ActiveFlags(mKeyboard->GetFilter());
  const std::vector<bool> buttonsBefore = ActiveFlags(mMouse->GetFilter());
  // Besides -1 and 4, the list has the largest 32-bit int and a value one below the smallest. None
  // of them may wrap onto a real layer, and no script error is expected.
  for (const char* index : {"4", "-1", "2147483647", "-2147483649"}) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(RunManaged(std::string("_keyboard.filter.set(") + index + ", true);"
                           "_mouse.filter.set(" + index + ", true);"));
  }
  // Every layer flag must equal its snapshot, and a press must still land only on the game layer.
  EXPECT_EQ(ActiveFlags(mKeyboard->GetFilter()), keysBefore);
  EXPECT_EQ(ActiveFlags(mMouse->GetFilter()), buttonsBefore);
  PressKey();
  EXPECT_EQ(mLayers.Take(), "game");
}

TEST_F(InputBindingTest, TheFilterReadsLiveAndIsWrittenByCopy) {
  EXPECT_TRUE(Evaluate<bool>("_keyboard.filter instanceof vlm.KeyInputFilter"));
  EXPECT_TRUE(Evaluate<bool>("_mouse.filter instanceof vlm.MouseInputFilter"));

  // A stack of the script's own (made here, as scripts cannot build one)
  // given to the manager: the manager holds a copy sharing its blocks.
  KeyboardManager::Filter stack;
  // Sized to the full layer count so the assigned stack has as many layers as the manager's own.
  stack.Resize(vlm::kFilterLayerCount);
  stack.Set(vlm::FILTER_UI, true);
  bind::Table::Root(VM()).SetValue("_stack", &stack);
  ASSERT_TRUE(RunManaged("_keyboard.filter = _stack;"));
  EXPECT_TRUE(mKeyboard->GetFilter().IsActive(vlm::FILTER_UI));
  // Equal event pointers show the manager's stack shares the per-layer event blocks with the
  // script's stack.
  EXPECT_EQ(mKeyboard->GetFilter().GetEvents(vlm::FILTER_UI), stack.GetEvents(vlm::FILTER_UI));
  stack.Set(vlm::FILTER_UI, false);
  EXPECT_TRUE(mKeyboard->GetFilter().IsActive(vlm::FILTER_UI)) << "a copy, not the script's stack";

  // A keyboard stack is no mouse stack.
  EXPECT_FALSE(RunScript("_mouse.filter = _stack;"));
  // The mismatch must be reported in the log, not just fail the script.
  EXPECT_FALSE(mLog.Matching("expected MouseInputFilter").empty());
}

TEST_F(InputBindingTest, ThePositionIsANewVectorOfTheManagersPosition) {
  mMouse->OnWindowMouseMove(120, 45);
  ASSERT_TRUE(RunManaged("_pos <- _mouse.position();"));
  EXPECT_TRUE(Evaluate<bool>("_pos instanceof mrl.Vector2i"));
  EXPECT_EQ(Evaluate<int>("_pos.X"), 120);
  EXPECT_EQ(Evaluate<int>("_pos.Y"), 45);
  // A copy: writing it moves nothing, and a later move leaves it alone.
  ASSERT_TRUE(RunScript("_pos.X = 7;"));
  mMouse->OnWindowMouseMove(130, 50);
  // Extra parentheses stop the comma inside the braces from splitting the macro arguments.
  EXPECT_EQ(mMouse->GetPosition(), (MouseManager::Position{130, 50}));
  EXPECT_EQ(Evaluate<int>("_pos.Y"), 45);

  ASSERT_TRUE(RunManaged("_mouse.clipcursor(true);"));
  EXPECT_TRUE(mMouse->GetClipCursor());
  ASSERT_TRUE(RunManaged("_mouse.clipcursor(false);"));
  EXPECT_FALSE(mMouse->GetClipCursor());
}

TEST_F(InputBindingTest, AWrongNumberOfArgumentsIsAScriptError) {
  for (const char* call : {"_keyboard.filter.set(1)", "_mouse.filter.set(1, true, 2)", "_mouse.position(1)",
                           "_mouse.clipcursor()", "_mouse.setcursor()", "_mouse.setcursor(\"a\", \"b\")"}) {
    SCOPED_TRACE(call);
    const size_t errorsBefore = mLog.Matching("script error occured").size();
    EXPECT_FALSE(RunManaged(std::string(call) + ";"));
    EXPECT_EQ(mLog.Matching("script error occured").size(), errorsBefore + 1);
  }
  // The malformed set(1) call must not have switched the cutscene layer on.
  EXPECT_FALSE(mKeyboard->GetFilter().IsActive(vlm::FILTER_CUTSCENE));
}

}  // namespace
}  // namespace tvk::test
