// Gui files: loading the sample menu by either file name, and damaged copies
// of it, which log a line naming the file and leave root as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "UITreeFixture.h"
#include "UI/UIImage.h"
#include "UI/UIText.h"

namespace tvk::test {
namespace {

// Reads the sample game's menu text. The tests below write it into the scratch directory as
// gui/menu.xml.
std::string SampleMenu() {
  std::ifstream file(std::string(TVK_GAME_DIR) + "/gui/menu.xml");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class LoadFileTest : public UITreeFixture {};

TEST_F(LoadFileTest, TheSampleMenuLoadsByEitherFileNameOnce) {
  mScratch->Write("gui/menu.xml", SampleMenu());
  // The bare name menu here and menu.xml below both reach gui/menu.xml. The first argument names
  // the loaded element.
  UIElement* menu = mUI->LoadFile("menu", "menu");
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->FindElement("Panel"), nullptr);
  auto* button = dynamic_cast<UIImage*>(menu->FindElement("Button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->mImgResource, "TEX_UiButton");
  ASSERT_TRUE(button->GetHandler()->mClickCmd[vlm::Mouse::Left].has_value());
  auto* title = dynamic_cast<UIText*>(menu->FindElement("Title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetLines(), (std::vector<std::string>{"Tavik", "Demo level"}));
  EXPECT_NE(dynamic_cast<UIText*>(button->FindElement("Label")), nullptr);

  LogCapture log;
  // A second load under an element name already in use is refused with an error, but the same file
  // loads again under a new name.
  EXPECT_EQ(mUI->LoadFile("menu", "menu.xml"), nullptr);
  EXPECT_TRUE(log.Contains("menu already exists.", mrl::LOG_ERROR));
  EXPECT_NE(mUI->LoadFile("again", "menu.xml"), nullptr);
}

struct DamagedCopy {
  const char* name;
  // The sample menu's text in, the damaged file's text out.
  std::string (*damage)(const std::string& menu);
};

// Each turns the sample menu into a damaged file: cut in half, empty, a Window root tag holding a
// UIFill, or the full menu with a ThrowingElement inserted just before the Button's opening tag.
const DamagedCopy kDamagedCopies[] = {
    {"Truncated", [](const std::string& menu) { return menu.substr(0, menu.size() / 2); }},
    {"Empty", [](const std::string&) { return std::string(); }},
    {"UnknownRootTag", [](const std::string&) { return std::string("<Window><UIFill name=\"f\"/></Window>"); }},
    {"ThrowingElementType",
     [](const std::string& menu) {
       std::string damaged = menu;
       const std::string button = "<UIImage name=\"Button\">";
       damaged.insert(damaged.find(button), "<ThrowingElement name=\"Broken\"/>");
       return damaged;
     }},
};

class DamagedMenuTest : public UITreeFixture, public ::testing::WithParamInterface<DamagedCopy> {};

TEST_P(DamagedMenuTest, LogsTheFileReturnsNullAndLeavesRootAsItWas) {
  mScratch->Write("gui/menu.xml", GetParam().damage(SampleMenu()));
  // A child made before the load lets the counts show that the failed load neither added to root
  // nor removed anything from it.
  Root().CreateElement(mrl::Hash("UIContainer"), "existing");
  LogCapture log;
  EXPECT_EQ(mUI->LoadFile("menu", "menu"), nullptr);
  // Some logged line must name the file's path.
  EXPECT_FALSE(log.Matching("gui/menu.xml").empty());
  EXPECT_EQ(Root().GetChildCount(), 1u);
  EXPECT_NE(Root().FindElement("existing"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedMenuTest, ::testing::ValuesIn(kDamagedCopies),
                         [](const ::testing::TestParamInfo<DamagedCopy>& info) { return info.param.name; });

TEST_F(LoadFileTest, AnEmptyNameIsRefused) {
  mScratch->Write("gui/menu.xml", SampleMenu());
  LogCapture log;
  EXPECT_EQ(mUI->LoadFile("", "menu"), nullptr);
  EXPECT_EQ(mUI->LoadFile(nullptr, "menu"), nullptr);
  // Both the empty name and the null name are refused, and two logged lines mention menu.
  EXPECT_EQ(log.Matching("menu").size(), 2u);
  EXPECT_EQ(Root().GetChildCount(), 0u);
}

TEST_F(LoadFileTest, AMissingFileIsNamed) {
  LogCapture log;
  // The missing name is reported with the gui/ folder and the .xml suffix added.
  EXPECT_EQ(mUI->LoadFile("menu", "nowhere"), nullptr);
  EXPECT_TRUE(log.Contains("gui/nowhere.xml does not exist.", mrl::LOG_ERROR));
}

}  // namespace
}  // namespace tvk::test
