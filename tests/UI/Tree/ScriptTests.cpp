// The UI from scripts: the element classes and "_ui", and the script
// handlers that turn element events into commands and script functions.
#include <gtest/gtest.h>

#include "UITreeFixture.h"
#include "UI/UIFill.h"
#include "UI/UIImage.h"
#include "UI/UIScriptHandler.h"
#include "UI/UIText.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

class UIScriptTest : public UITreeFixture {
 protected:
  // An image under root at (x, 0) of 100 x 100 reference units, its
  // handler read from the members given.
  UIImage* AddButton(const char* name, float x, const std::string& handlerMembers) {
    auto* image = dynamic_cast<UIImage*>(Root().CreateElement(mrl::Hash("UIImage"), name));
    image->mRelative = false;
    image->mPosition = {x, 0.0f};
    image->mWidth = 100;
    image->mHeight = 100;
    vlm::xml::Document document;
    document.Parse("<UIScriptHandler>" + handlerMembers + "</UIScriptHandler>");
    image->GetHandler()->Read(document.FirstChildElement());
    return image;
  }
  void Click(int x, int y, vlm::Mouse::Button button) {
    mMouse->OnWindowMouseMove(x, y);
    mMouse->OnWindowMouseDown(x, y, button);
    mMouse->OnWindowMouseUp(x, y, button);
  }
};

std::string Member(const char* name, const std::string& text) {
  return "<String name=\"" + std::string(name) + "\">" + text + "</String>";
}

TEST_F(UIScriptTest, ScriptsBuildAPanelAndChangeItForTheNextFrame) {
  mScripts->RunString(
      "local panel = _ui.root().createUIContainer(\"panel\");"
      "panel.relative = false; panel.position = V2(100, 50);"
      "local fill = panel.createUIFill(\"fill\"); fill.size = V2(40, 20);"
      "fill.tint = RGBA(1, 0, 0, 0.5); panel.createUIText(\"label\").text = \"a\\\\nb\";");
  Layout();
  auto* fill = dynamic_cast<UIFill*>(Root().FindElement("panel")->FindElement("fill"));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->GetScreenRect().left, 1060);
  EXPECT_EQ(fill->GetScreenRect().right, 1100);
  EXPECT_FLOAT_EQ(fill->mTint.a, 0.5f);

  mScripts->RunString("local panel = _ui.root().getUIContainer(\"panel\"); panel.position = V2(0, 0);"
                      "panel.getUIFill(\"fill\").show = false; panel.getUIText(\"label\").text = \"c\";");
  EXPECT_EQ(fill->GetScreenRect().left, 1060);  // nothing moves before the next frame
  Layout();
  EXPECT_FALSE(fill->mShow);
  EXPECT_EQ(dynamic_cast<UIText*>(Root().FindElement("panel")->FindElement("label"))->GetText(), "c");
  EXPECT_EQ(Evaluate<float>("_ui.root().getUIContainer(\"panel\").getUIFill(\"fill\").getwidth()"), 40.0f);
}

TEST_F(UIScriptTest, CreateAndGetKeepToTheClassTheyName) {
  LogCapture log;
  ASSERT_TRUE(RunScript("_ui.root().createUIText(\"t\").layer = 3;"));
  EXPECT_EQ(Evaluate<int>("_ui.root().createUIText(\"t\").layer"), 3);
  EXPECT_EQ(Root().GetChildCount(), 1u);
  EXPECT_EQ(log.Matching("UIElement t already exists!").size(), 1u);
  EXPECT_TRUE(Evaluate<bool>("_ui.root().getUIFill(\"nobody\") == null"));

  ASSERT_TRUE(RunScript("_ui.root().createUIFill(\"f\");"));
  EXPECT_TRUE(Evaluate<bool>("_ui.root().createUIText(\"f\") == null"));
  EXPECT_TRUE(log.Contains("UIElement f is a UIFill, not a UIText.", mrl::LOG_ERROR));
  EXPECT_TRUE(Evaluate<bool>("_ui.root().getUIImage(\"f\") == null"));
  // Every element class is a UIContainer.
  EXPECT_TRUE(Evaluate<bool>("_ui.root().getUIContainer(\"f\") != null"));
}

TEST_F(UIScriptTest, AReferenceToARemovedElementIsAScriptError) {
  ASSERT_TRUE(RunScript("held <- _ui.root().createUIFill(\"f\"); _ui.root().removebyname(\"f\");"));
  LogCapture log;
  EXPECT_FALSE(RunScript("held.show = false;"));
  EXPECT_FALSE(log.Matching("was destroyed").empty());
}

TEST_F(UIScriptTest, TextWithABackslashNPairHasTwoLinesAndReadsBackWithALineBreak) {
  ASSERT_TRUE(RunScript("held <- _ui.root().createUIText(\"t\"); held.text = \"one\\\\ntwo\";"));
  auto* text = dynamic_cast<UIText*>(Root().FindElement("t"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetLines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Evaluate<std::string>("held.text"), "one\ntwo");
}

TEST_F(UIScriptTest, AButtonCommandRunsOnlyForItsButton) {
  AddButton("button", 0, Member("LeftClickCmd", "calls.append(\"left\");"));
  Layout();
  Click(970, 610, vlm::Mouse::Right);
  Click(970, 610, vlm::Mouse::Left);
  EXPECT_EQ(JoinArray("calls"), "left");
}

TEST_F(UIScriptTest, AClickRunsTheCommandThenTheScriptThenItsFunctionWithTheElement) {
  mScratch->AddScript("SCT_Button",
                      "calls.append(\"top\");\n"
                      "function OnClick(element) { calls.append(\"OnClick \" + element.layer); }\n"
                      "function OnRelease(element) { calls.append(\"OnRelease\"); }\n");
  UIImage* button = AddButton("button", 0,
                              Member("ScriptFile", "SCT_Button") + Member("LeftClickCmd", "calls.append(\"cmd\");"));
  button->mLayer = 7;
  Layout();
  Click(970, 610, vlm::Mouse::Left);
  Click(970, 610, vlm::Mouse::Middle);
  // No OnOver or OnOut in the script: those events run only its top level.
  EXPECT_EQ(JoinArray("calls"), "top,cmd,top,OnClick 7,top,OnRelease,top,OnClick 7,top,OnRelease");
}

TEST_F(UIScriptTest, HandlerMembersReadAgainKeepCommandsGivenNoText) {
  UIImage* button = AddButton("button", 0, Member("OverCmd", "calls.append(\"over\");"));
  vlm::xml::Document document;
  document.Parse("<UIScriptHandler>" + Member("ScriptFile", "[EMPTY]") + Member("OverCmd", "") + "</UIScriptHandler>");
  button->GetHandler()->Read(document.FirstChildElement());
  EXPECT_TRUE(button->GetHandler()->GetScriptId().IsEmpty());
  ASSERT_TRUE(button->GetHandler()->mOverCmd.has_value());
  EXPECT_EQ(*button->GetHandler()->mOverCmd, "calls.append(\"over\");");

  vlm::xml::Document written;
  vlm::xml::Element node = written.AppendElement("UIScriptHandler");
  button->GetHandler()->Write(node);
  const std::string text = written.ToString();
  EXPECT_NE(text.find("<String name=\"ScriptFile\">[EMPTY]</String>"), std::string::npos) << text;
  EXPECT_NE(text.find("<String name=\"OverCmd\">calls.append(&quot;over&quot;);</String>"), std::string::npos)
      << text;
}

TEST_F(UIScriptTest, AnUnloadedScriptIsAskedForAgainAndNeverRunFromFreedCode) {
  mScratch->AddScript("SCT_Gone", "function OnClick(element) { calls.append(\"ran\"); }\n");
  AddButton("button", 0, Member("ScriptFile", "SCT_Gone"));
  Layout();
  mScripts->Unload(mrl::Hash("SCT_Gone"));
  LogCapture log;
  Click(970, 610, vlm::Mouse::Left);
  EXPECT_EQ(JoinArray("calls"), "");
  EXPECT_TRUE(log.Contains("SCT_Gone script not loaded."));
}

TEST_F(UIScriptTest, AClickCommandRemovingItsOwnPanelIsClean) {
  mScratch->AddScript("SCT_Panel", "function OnClick(element) { calls.append(\"after \" + element.layer); }\n");
  ASSERT_TRUE(RunScript("_ui.root().createUIContainer(\"panel\");"));
  auto* image =
      dynamic_cast<UIImage*>(Root().FindElement("panel")->CreateElement(mrl::Hash("UIImage"), "button"));
  image->mRelative = false;
  image->mWidth = 100;
  image->mHeight = 100;
  image->mClickOnDblClick = true;
  vlm::xml::Document document;
  document.Parse("<UIScriptHandler>" + Member("ScriptFile", "SCT_Panel") +
                 Member("LeftClickCmd", "_ui.root().removebyname(\"panel\");") +
                 Member("LeftDblClickCmd", "_ui.root().removebyname(\"panel\");") + "</UIScriptHandler>");
  image->GetHandler()->Read(document.FirstChildElement());
  Layout();
  Click(970, 610, vlm::Mouse::Left);
  EXPECT_EQ(Root().FindElement("panel"), nullptr);
  EXPECT_EQ(mUI->GetHovered(), nullptr);
  EXPECT_EQ(JoinArray("calls"), "after 0");
  Layout();
  Click(970, 610, vlm::Mouse::Left);
  EXPECT_EQ(JoinArray("calls"), "after 0");
}

}  // namespace
}  // namespace tvk::test
