// tvk::FontManager with the sample game's debug font registered as
// "FONT_DebugFont": adding, looking up, failures, scale and shutdown, and the
// script class "Font" through the global "_fonts".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FontTestSupport.h"
#include "Tools/ScriptManager/ScriptManagerFixture.h"
#include "Tools/ScriptTestSupport.h"
#include "UI/FontManager.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"

namespace tvk::test {
namespace {

// Runs on GLTest's context with a resource table that holds only the debug font; each test owns a
// FontManager built on a game named "UI".
class FontManagerTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    mrl::FileSystem::Instance().ClearResources();
    // The table is cleared first so that ids registered by earlier tests cannot resolve here.
    mrl::FileSystem::Instance().AddResource(mrl::Hash("FONT_DebugFont"), DebugFontPath());
  }
  void TearDown() override {
    // Shutdown runs before GLTest::TearDown, while the GL context that owns the fonts' textures
    // and lists is still up.
    mFonts.Shutdown();
    mrl::FileSystem::Instance().ClearResources();
    GLTest::TearDown();
  }

  // Some pixel of the text lit when the font prints it.
  static bool DrawsPixels(const Font& font) {
    // The canvas is bound and cleared to black, then Print draws into it at (2, 2); any red value
    // above 128 counts as lit text.
    TextCanvas canvas;
    font.Print(2, 2, "Hello");
    for (const uint8_t value : canvas.Red()) {
      if (value > 128) return true;
    }
    return false;
  }

  // Members are built in declaration order, so mGame exists before FontManager is constructed with
  // it and is destroyed after it.
  mrl::Game mGame{"UI"};
  FontManager mFonts{mGame};
};

// A second AddFont with the same id and size logs an error and keeps the first Font, so the load
// message appears exactly once.
TEST_F(FontManagerTest, AddingTwiceLogsAndKeepsTheFirstFont) {
  LogCapture log;
  mFonts.AddFont("FONT_DebugFont", 12);
  Font* first = mFonts.GetFont("FONT_DebugFont", 12);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), mrl::Hash("FONT_DebugFont"));
  EXPECT_TRUE(log.Contains("FONT_DebugFont:12 font loaded."));
  EXPECT_TRUE(log.Matching("already added").empty());

  mFonts.AddFont("FONT_DebugFont", 12);
  EXPECT_TRUE(log.Contains("Font resource and size already added. FONT_DebugFont:12", mrl::LOG_ERROR));
  EXPECT_EQ(mFonts.GetFont("FONT_DebugFont", 12), first);
  EXPECT_EQ(log.Matching("font loaded.").size(), 1u);
}

// Each size of one resource is its own Font with its own texture and list base; a size or id never
// added gives null, with no fallback to a near size.
TEST_F(FontManagerTest, SizesOfOneResourceAreIndependentFonts) {
  mFonts.AddFont("FONT_DebugFont", 12);
  mFonts.AddFont("FONT_DebugFont", 24);
  Font* small = mFonts.GetFont("FONT_DebugFont", 12);
  Font* large = mFonts.GetFont("FONT_DebugFont", 24);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  EXPECT_EQ(small->GetHeight(), 12.0f);
  EXPECT_EQ(large->GetHeight(), 24.0f);
  EXPECT_NE(small->GetTexture(), large->GetTexture());
  EXPECT_NE(small->GetListBase(), large->GetListBase());
  EXPECT_GT(large->GetTextWidth("ab"), small->GetTextWidth("ab"));
  EXPECT_EQ(mFonts.GetFont("FONT_DebugFont", 13), nullptr);
  EXPECT_EQ(mFonts.GetFont("FONT_Other", 12), nullptr);
}

// mScale, set here before AddFont, multiplies the drawn height (12 x 2 = 24), while GetSize keeps
// the requested 12.
TEST_F(FontManagerTest, TheScaleMultipliesEverySize) {
  mFonts.mScale = 2.0f;
  mFonts.AddFont("FONT_DebugFont", 12);
  Font* font = mFonts.GetFont("FONT_DebugFont", 12);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetSize(), 12u);
  EXPECT_EQ(font->GetHeight(), 24.0f);
}

// A resource the file system does not know and a truncated font file are
// logged and register nothing; the debug font still loads and draws.
TEST_F(FontManagerTest, FailuresRegisterNothingAndTheDebugFontStillDraws) {
  // The truncated copy keeps only the first third of the font file's bytes.
  TemporaryFile truncated("truncated.ttf");
  std::vector<char> bytes = ReadBytes(DebugFontPath());
  bytes.resize(bytes.size() / 3);
  WriteBytes(truncated.Path(), bytes);
  mrl::FileSystem::Instance().AddResource(mrl::Hash("FONT_Truncated"), truncated.Path());
  TemporaryFile broken("broken.ttf");
  // This copy damages the glyph of 'q', character 113, which the expected log line names.
  WriteBytes(broken.Path(), FontWithBrokenGlyph(DebugFontPath(), 'q'));
  mrl::FileSystem::Instance().AddResource(mrl::Hash("FONT_Broken"), broken.Path());

  LogCapture log;
  mFonts.AddFont("FONT_Missing", 12);
  EXPECT_TRUE(log.Contains("Font resource not found. FONT_Missing", mrl::LOG_ERROR));
  mFonts.AddFont("FONT_Truncated", 12);
  EXPECT_TRUE(log.Contains("FT_New_Face failed (there is probably a problem with your font file)", mrl::LOG_ERROR));
  mFonts.AddFont("FONT_Broken", 12);
  EXPECT_TRUE(log.Contains("FT_Load_Glyph failed (font FONT_Broken, character 113)", mrl::LOG_ERROR));
  EXPECT_EQ(mFonts.GetFont("FONT_Missing", 12), nullptr);
  EXPECT_EQ(mFonts.GetFont("FONT_Truncated", 12), nullptr);
  EXPECT_EQ(mFonts.GetFont("FONT_Broken", 12), nullptr);
  EXPECT_TRUE(log.Matching("font loaded.").empty());

  // FindOrAddFont then loads the debug font, which shows the earlier failures left the manager
  // usable.
  Font* debug = mFonts.FindOrAddFont("FONT_DebugFont", 12);
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(DrawsPixels(*debug));
}

// A caller asking every frame for a font that fails logs the failure once;
// a font found is the registered one.
TEST_F(FontManagerTest, FindOrAddTriesAFailingFontOnce) {
  LogCapture log;
  // All three calls return null, but only the first logs the failure.
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(mFonts.FindOrAddFont("FONT_Missing", 12), nullptr);
  EXPECT_EQ(log.Matching("Font resource not found.").size(), 1u);
  Font* font = mFonts.FindOrAddFont("FONT_DebugFont", 12);
  ASSERT_NE(font, nullptr);
  // A second lookup returns the same pointer and loads nothing new.
  EXPECT_EQ(mFonts.FindOrAddFont("FONT_DebugFont", 12), font);
  EXPECT_EQ(log.Matching("font loaded.").size(), 1u);
}

TEST_F(FontManagerTest, ShutdownDeletesEveryFontAndItsGLObjects) {
  mFonts.AddFont("FONT_DebugFont", 12);
  mFonts.AddFont("FONT_DebugFont", 24);
  const GLuint texture = mFonts.GetFont("FONT_DebugFont", 12)->GetTexture();
  const GLuint lists = mFonts.GetFont("FONT_DebugFont", 24)->GetListBase();
  mFonts.Shutdown();
  EXPECT_EQ(mFonts.GetFont("FONT_DebugFont", 12), nullptr);
  EXPECT_EQ(mFonts.GetFont("FONT_DebugFont", 24), nullptr);
  // Once Shutdown has freed them, glIsTexture and glIsList report false for the saved names.
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_FALSE(glIsList(lists));
  mFonts.AddFont("FONT_DebugFont", 12);  // the table takes fonts again
  EXPECT_NE(mFonts.GetFont("FONT_DebugFont", 12), nullptr);
}

// Scripts load fonts through "_fonts", an instance of "Font".
class FontScriptTest : public ScriptManagerFixture {
 protected:
  // The GL context is checked before the script fixture starts, because adding a font needs it.
  void SetUp() override {
    ASSERT_NE(GLTestContext::Get(), nullptr);
    ScriptManagerFixture::SetUp();
    mrl::FileSystem::Instance().AddResource(mrl::Hash("FONT_DebugFont"), DebugFontPath());
    // BindServices runs after the resource is added; the test then finds FontManager in the
    // registry and "_fonts" in scripts.
    mScripts->BindServices();
  }
};

TEST_F(FontScriptTest, AddLoadsAFontByResourceAndSize) {
  auto* fonts = mrl::Services::Get<FontManager>();
  ASSERT_NE(fonts, nullptr);
  EXPECT_TRUE(Evaluate<bool>("_fonts instanceof ::tvk.Font"));
  LogCapture log;
  ASSERT_TRUE(RunScript("_fonts.add(\"FONT_DebugFont\", 24);"));
  Font* font = fonts->GetFont("FONT_DebugFont", 24);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetHeight(), 24.0f);
  // Adding the same size from script hits the same duplicate check as in C++ and keeps the first
  // Font.
  ASSERT_TRUE(RunScript("_fonts.add(\"FONT_DebugFont\", 24);"));
  EXPECT_TRUE(log.Contains("Font resource and size already added. FONT_DebugFont:24", mrl::LOG_ERROR));
  EXPECT_EQ(fonts->GetFont("FONT_DebugFont", 24), font);
}

}  // namespace
}  // namespace tvk::test
