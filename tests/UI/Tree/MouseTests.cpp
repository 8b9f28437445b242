// Mouse routing through the mouse manager's window events: hover, press and
// release states, the order of the element events, double clicks, the UI
// input layer, and elements removed during their own events.
#include <gtest/gtest.h>

#include "UITreeFixture.h"

namespace tvk::test {
namespace {

using Names = std::vector<std::string>;

// Writes "<element>.<event>" for each event of the elements it listens to.
class EventLog {
 public:
  struct Listener {
    EventLog* log;
    std::string name;
    void Click(vlm::Mouse::Button) { log->events.push_back(name + ".Click"); }
    void DblClick(vlm::Mouse::Button) { log->events.push_back(name + ".DblClick"); }
    void Release(vlm::Mouse::Button) { log->events.push_back(name + ".Release"); }
    void Over() { log->events.push_back(name + ".Over"); }
    void Out() { log->events.push_back(name + ".Out"); }
  };

  void Listen(UIElement& element, const std::string& name) {
    Listener& listener = *mListeners.emplace_back(std::make_unique<Listener>(Listener{this, name}));
    element.OnClick.Add<Listener, &Listener::Click>(&listener);
    element.OnDblClick.Add<Listener, &Listener::DblClick>(&listener);
    element.OnRelease.Add<Listener, &Listener::Release>(&listener);
    element.OnOver.Add<Listener, &Listener::Over>(&listener);
    element.OnOut.Add<Listener, &Listener::Out>(&listener);
  }

  Names events;

 private:
  std::vector<std::unique_ptr<Listener>> mListeners;
};

class MouseTest : public UITreeFixture {
 protected:
  void Move(int x, int y) { mMouse->OnWindowMouseMove(x, y); }
  void Press(int x, int y) { mMouse->OnWindowMouseDown(x, y, vlm::Mouse::Left); }
  void Release(int x, int y) { mMouse->OnWindowMouseUp(x, y, vlm::Mouse::Left); }

  EventLog mLog;
};

TEST_F(MouseTest, MovingOntoAnOverlappingSiblingFiresTheFirstOnesOutBeforeTheOver) {
  mLog.Listen(*AddProbe(Root(), "A", 0, 0, 100, 100, 0), "A");
  mLog.Listen(*AddProbe(Root(), "B", 50, 0, 100, 100, 1), "B");
  Layout();
  Move(970, 610);
  Move(1040, 610);
  EXPECT_EQ(mLog.events, (Names{"A.Over", "A.Out", "B.Over"}));
}

TEST_F(MouseTest, PressingLeavingAndReleasingAbandonsThePress) {
  ProbeElement* button = AddProbe(Root(), "button", 0, 0, 100, 100);
  mLog.Listen(*button, "button");
  Layout();
  Move(970, 610);
  Press(970, 610);
  EXPECT_EQ(button->mState, kMousePressed);
  Move(1500, 610);
  Release(1500, 610);
  EXPECT_EQ(mLog.events, (Names{"button.Over", "button.Click", "button.Out"}));
  EXPECT_EQ(button->mState, kMouseNormal);
}

TEST_F(MouseTest, AReleaseOverThePressedElementFiresAndLeavesItOver) {
  ProbeElement* button = AddProbe(Root(), "button", 0, 0, 100, 100);
  mLog.Listen(*button, "button");
  Layout();
  Move(970, 610);
  Press(970, 610);
  Release(970, 610);
  EXPECT_EQ(mLog.events, (Names{"button.Over", "button.Click", "button.Release"}));
  EXPECT_EQ(button->mState, kMouseOver);
}

TEST_F(MouseTest, ADoubleClickAlsoClicksAndReleasesOnlyWhenAskedTo) {
  ProbeElement* plain = AddProbe(Root(), "plain", 0, 0, 100, 100);
  ProbeElement* both = AddProbe(Root(), "both", 200, 0, 100, 100);
  both->mClickOnDblClick = true;
  mLog.Listen(*plain, "plain");
  mLog.Listen(*both, "both");
  Layout();
  mUI->HandleMouseDblClick(970, 610, vlm::Mouse::Left);
  mUI->HandleMouseDblClick(1170, 610, vlm::Mouse::Left);
  EXPECT_EQ(mLog.events, (Names{"plain.DblClick", "both.DblClick", "both.Click", "both.Release"}));
}

TEST_F(MouseTest, ThePixelRootIsDrawnButNeverHit) {
  auto* probe = dynamic_cast<ProbeElement*>(mUI->GetScreenRoot()->CreateElement(mrl::Hash("ProbeElement"), "pixel"));
  probe->mRelative = false;
  probe->mWidth = 100;
  probe->mHeight = 100;
  mLog.Listen(*probe, "pixel");
  Layout();
  EXPECT_EQ(mDrawn, (Names{"pixel"}));
  Move(10, 10);
  Press(10, 10);
  EXPECT_TRUE(mLog.events.empty());
  EXPECT_EQ(mUI->GetHovered(), nullptr);
}

TEST_F(MouseTest, TheUILayerIsActiveWhileThePointerIsOverAnElement) {
  AddProbe(Root(), "button", 0, 0, 100, 100);
  Layout();
  Move(970, 610);
  EXPECT_TRUE(mMouse->GetFilter().IsActive(vlm::FILTER_UI));
  Move(1500, 610);
  EXPECT_FALSE(mMouse->GetFilter().IsActive(vlm::FILTER_UI));
}

// A listener of the game's input layer, as object scripts' mouse slots are:
// the layer is switched on and the listener added for the listener's life,
// and removed again however the test ends.
class GameLayerClicks {
  // First in the class: its type is deduced before the members below use it.
  auto& Clicks() { return mMouse.GetFilter().GetEvents(vlm::FILTER_GAME)->OnMouseClick; }

 public:
  explicit GameLayerClicks(vlm::MouseManager& mouse) : mMouse(mouse) {
    mMouse.GetFilter().Set(vlm::FILTER_GAME, true);
    Clicks().Add<GameLayerClicks, &GameLayerClicks::Click>(this);
  }
  ~GameLayerClicks() { Clicks().Remove<GameLayerClicks, &GameLayerClicks::Click>(this); }
  GameLayerClicks(const GameLayerClicks&) = delete;
  GameLayerClicks& operator=(const GameLayerClicks&) = delete;

  int count = 0;

 private:
  void Click(mrl::Int32, mrl::Int32, vlm::Mouse::Button) { ++count; }

  vlm::MouseManager& mMouse;
};

TEST_F(MouseTest, OverAnElementTheGameLayerHearsNoClickBesideItItDoes) {
  AddProbe(Root(), "button", 0, 0, 100, 100);
  GameLayerClicks game(*mMouse);
  Layout();
  Move(970, 610);
  Press(970, 610);
  Release(970, 610);
  EXPECT_EQ(game.count, 0);
  Move(1500, 610);
  Press(1500, 610);
  Release(1500, 610);
  EXPECT_EQ(game.count, 1);
}

struct HoverLoss {
  const char* name;
  // Takes the hovered button (in its panel) away without a mouse move.
  void (*lose)(UIElement& root, UIElement& panel, UIElement& button);
};

const HoverLoss kHoverLosses[] = {
    {"ButtonRemoved", [](UIElement&, UIElement& panel, UIElement& button) { panel.RemoveElement(&button); }},
    {"PanelRemoved", [](UIElement& root, UIElement& panel, UIElement&) { root.RemoveElement(&panel); }},
    {"ButtonHidden", [](UIElement&, UIElement&, UIElement& button) { button.mShow = false; }},
    {"PanelHidden", [](UIElement&, UIElement& panel, UIElement&) { panel.mShow = false; }},
};

class HoverLossTest : public MouseTest, public ::testing::WithParamInterface<HoverLoss> {};

// A menu closed under a still pointer: the next click is the game's.
TEST_P(HoverLossTest, TheUILayerGoesOffAndTheNextClickReachesTheGame) {
  UIElement* panel = Root().CreateElement(mrl::Hash("UIContainer"), "panel");
  ProbeElement* button = AddProbe(*panel, "button", 0, 0, 100, 100);
  GameLayerClicks game(*mMouse);
  Layout();
  Move(970, 610);
  ASSERT_TRUE(mMouse->GetFilter().IsActive(vlm::FILTER_UI));
  GetParam().lose(Root(), *panel, *button);
  mUI->Draw(mrl::GameTime());
  EXPECT_FALSE(mMouse->GetFilter().IsActive(vlm::FILTER_UI));
  EXPECT_EQ(mUI->GetHovered(), nullptr);
  Press(970, 610);
  Release(970, 610);
  EXPECT_EQ(game.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, HoverLossTest, ::testing::ValuesIn(kHoverLosses),
                         [](const ::testing::TestParamInfo<HoverLoss>& info) { return info.param.name; });

// Removes its element's parent from inside the element's own event.
struct PanelRemover {
  UIElement* panel;
  UIElement* root;
  void Remove(vlm::Mouse::Button) { root->RemoveElement(panel); }
};

TEST_F(MouseTest, AnElementRemovedInItsOwnEventLeavesAtOnceAndGetsNoLaterEvent) {
  UIElement* panel = Root().CreateElement(mrl::Hash("UIContainer"), "panel");
  ProbeElement* button = AddProbe(*panel, "button", 0, 0, 100, 100);
  button->mClickOnDblClick = true;
  PanelRemover remover{panel, &Root()};
  button->OnDblClick.Add<PanelRemover, &PanelRemover::Remove>(&remover);
  mLog.Listen(*button, "button");
  Layout();
  mUI->HandleMouseDblClick(970, 610, vlm::Mouse::Left);
  // The listener after the remover still hears the event under way; the
  // click and release that would follow do not fire.
  EXPECT_EQ(mLog.events, (Names{"button.DblClick"}));
  EXPECT_EQ(Root().FindElement("panel"), nullptr);
  Layout();
  EXPECT_TRUE(mDrawn.empty());
  EXPECT_EQ(Root().FindClick(970, 610, vlm::Mouse::Left), nullptr);
}

}  // namespace
}  // namespace tvk::test
