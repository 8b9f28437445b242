// The platform layer's own services: drawing contexts, message boxes and
// cursor images.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "../../Graphics/ImageBytes.h"
#include "ShownPointer.h"
#include "WindowTestSupport.h"
#include "mrl/FileSystem.h"
#include "vlm/Core/DesktopPlatformWindow.h"
#include "vlm/Core/Platform/Cursor.h"
#include "vlm/Core/Platform/GLContext.h"
#include "vlm/Core/Platform/MessageBox.h"
#include "vlm/Core/Platform/NativeWindow.h"
#include "vlm/util/ImageDecoder.h"

using namespace vlm::platform;
using tvk::test::IconFile;

namespace {

// Exercises the platform layer directly. It covers a GL context made for a bare native window,
// message boxes answered with no person present, and cursors loaded from bitmap and cursor files.
// Small helpers build little-endian file images byte by byte, with PutWord appending the low bytes
// of a value least significant first. Each cursor test therefore controls exact sizes, hot spots
// and pixel colours. Malformed images must be refused with their reason logged. A loaded cursor is
// compared with the pointer the display really shows, after messages are pumped until it appears.
void PutWord(std::vector<unsigned char>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A bitmap header of the given height (twice the image for cursor images).
void PutBitmapInfo(std::vector<unsigned char>& bytes, int width, int height, int bits) {
  const std::vector<unsigned char> header = tvk::test::BitmapInfoHeader(
      static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint16_t>(bits));
  bytes.insert(bytes.end(), header.begin(), header.end());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 4 by 4 plain bitmap, 24 bits a pixel.
void WriteBitmap(const std::string& path) {
  std::vector<unsigned char> bytes = {'B', 'M'};
  // The file size is the 14-byte file header, the 40-byte info header and 16 pixels of 3 bytes.
  // Each 12-byte row is already a multiple of four, so no padding is needed.
  PutWord(bytes, 14 + 40 + 48, 4);
  PutWord(bytes, 0, 4);
  // Pixel data starts right after the two headers, at byte 54.
  PutWord(bytes, 14 + 40, 4);
  PutBitmapInfo(bytes, 4, 4, 24);
  for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), {0x20, 0x80, 0xF0});
  WriteBytes(path, bytes);
}

// A 16 by 16 cursor file, 32 bits a pixel, pointing at (3, 5).
void WriteCursorFile(const std::string& path) {
  std::vector<unsigned char> image;
  // The header height is 32, twice the 16 rows, as cursor images declare it.
  PutBitmapInfo(image, 16, 32, 32);
  for (int i = 0; i < 16 * 16; ++i) image.insert(image.end(), {0x00, 0x00, 0xFF, 0xFF});
  // The mask has 16 rows of 16 bits, each padded to 4 bytes, giving 64 zero bytes.
  for (int i = 0; i < 16 * 4; ++i) image.push_back(0);  // the mask rows
  std::vector<unsigned char> bytes;
  // The directory header is reserved 0, type 2 and one entry.
  PutWord(bytes, 0, 2);
  PutWord(bytes, 2, 2);  // a cursor
  PutWord(bytes, 1, 2);
  // The entry is 16 by 16 pixels, with 0 palette colours and a reserved 0.
  bytes.insert(bytes.end(), {16, 16, 0, 0});
  // In a cursor entry, these two words hold the hot spot, 3 across and 5 down.
  PutWord(bytes, 3, 2);
  PutWord(bytes, 5, 2);
  PutWord(bytes, static_cast<uint32_t>(image.size()), 4);
  // The image begins after the 6-byte directory header and one 16-byte entry, at byte 22.
  PutWord(bytes, 6 + 16, 4);
  bytes.insert(bytes.end(), image.begin(), image.end());
  WriteBytes(path, bytes);
}

TEST(PlatformGLContext, IsACompatibilityContextOfVersion33WithDepthAndStencil) {
  NativeWindow::CreateParams params;
  params.title = "GL";
  std::unique_ptr<NativeWindow> window = NativeWindow::Create(params);
  ASSERT_NE(window, nullptr);
  // The window asks for a 24- or 32-bit depth buffer.
  EXPECT_TRUE(window->GetRequestedDepthBits() == 32 || window->GetRequestedDepthBits() == 24);
  std::unique_ptr<GLContext> context = GLContext::Create(*window);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(context->MakeCurrent());
  const GLContext::Attributes attributes = context->QueryAttributes();
  // Versions compare as major times ten plus minor, so 4.6 gives 46, which passes, and 3.2 gives
  // 32, which fails.
  EXPECT_GE(attributes.majorVersion * 10 + attributes.minorVersion, 33);
  EXPECT_TRUE(attributes.compatibilityProfile);
  EXPECT_TRUE(attributes.doubleBuffered);
  EXPECT_GE(attributes.depthBits, 24);
  EXPECT_EQ(attributes.stencilBits, 8);
  EXPECT_EQ(attributes.redBits, 8);
  EXPECT_EQ(attributes.alphaBits, 8);
  // A non-null glClear shows that function lookup works through the current context.
  EXPECT_NE(GLContext::GetProcAddress("glClear"), nullptr);
  context->SwapBuffers();
}

class PlatformMessageBox : public windowtest::WindowTest {
 protected:
  // The scripted answer is removed, so it cannot reach later tests.
  void TearDown() override {
    unsetenv("TVK_DIALOG_ANSWER");
    WindowTest::TearDown();
  }
};

TEST_F(PlatformMessageBox, WithoutAPersonTheTextIsLoggedAndAnAnswerTaken) {
  ASSERT_FALSE(CanShowDialogs());  // the test run sets TVK_NO_DIALOGS=1
  struct Case {
    const char* scripted;
    MessageBoxButtons buttons;
    MessageBoxAnswer defaultAnswer;
    MessageBoxAnswer expected;
  };
  // With no script, the default answer is taken if its button is offered; otherwise Ok comes back.
  // A scripted answer whose button is not offered also gives Ok.
  const Case cases[] = {
      {nullptr, MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok, MessageBoxAnswer::Ok},
      {nullptr, MessageBoxButtons::YesNo, MessageBoxAnswer::No, MessageBoxAnswer::No},
      {nullptr, MessageBoxButtons::Ok, MessageBoxAnswer::Yes, MessageBoxAnswer::Ok},  // not offered
      {"cancel", MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel},
      {"yes", MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok, MessageBoxAnswer::Ok},  // not offered
      {"no", MessageBoxButtons::YesNoCancel, MessageBoxAnswer::Yes, MessageBoxAnswer::No},
  };
  for (const Case& c : cases) {
    // setenv overwrites any answer left by the previous case.
    if (c.scripted) setenv("TVK_DIALOG_ANSWER", c.scripted, 1);
    else unsetenv("TVK_DIALOG_ANSWER");
    // The log is cleared, so the text checks see only this call's output.
    mLog->Clear();
    EXPECT_EQ(ShowMessageBox("Oh no!", "Game crashed! :(", c.buttons, MessageBoxIcon::Error, c.defaultAnswer),
              c.expected);
    EXPECT_TRUE(mLog->Contains("Oh no!"));
    EXPECT_TRUE(mLog->Contains("Game crashed! :("));
  }
}

class PlatformCursor : public windowtest::WindowTest {};

TEST_F(PlatformCursor, ImagesBecomeColourCursorsAndCursorFilesKeepTheirHotSpot) {
  const std::string bitmap = (mFolder / "pointer.bmp").string();
  const std::string cursorFile = (mFolder / "pointer.cur").string();
  WriteBitmap(bitmap);
  WriteCursorFile(cursorFile);

  std::unique_ptr<Cursor> fromBitmap = Cursor::LoadFromFile(bitmap);
  ASSERT_NE(fromBitmap, nullptr);
  EXPECT_EQ(fromBitmap->GetWidth(), 4);
  // A plain bitmap has no hot spot, so it points from its top-left corner.
  EXPECT_EQ(fromBitmap->GetHotSpotX(), 0);
  std::unique_ptr<Cursor> fromCursorFile = Cursor::LoadFromFile(cursorFile);
  ASSERT_NE(fromCursorFile, nullptr);
  EXPECT_EQ(fromCursorFile->GetWidth(), 16);
  EXPECT_EQ(fromCursorFile->GetHotSpotX(), 3);
  EXPECT_EQ(fromCursorFile->GetHotSpotY(), 5);

  // A missing file gives a null cursor instead of an error object.
  EXPECT_EQ(Cursor::LoadFromFile((mFolder / "missing.png").string()), nullptr);
}

// Cursor images pass the image header check first; icon and cursor files
// are checked as the image library's icon reader reads them.
TEST_F(PlatformCursor, ImagesTheHeaderCheckRefusesAreWarnedAboutWithTheReason) {
  struct Case {
    const char* file;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  // A 2048-pixel-wide, one-row bitmap, wider than the 1024 limit.
  std::vector<unsigned char> tooWide = {'B', 'M'};
  PutWord(tooWide, 14 + 40 + 2048 * 3, 4);
  PutWord(tooWide, 0, 4);
  PutWord(tooWide, 14 + 40, 4);
  PutBitmapInfo(tooWide, 2048, 1, 24);
  // The pixel data is filled out, so the refusal comes from the header check and not from a short
  // file.
  tooWide.resize(14 + 40 + 2048 * 3, 0x40);
  std::vector<unsigned char> png = IconFile(1, 16, 32, 32, 0, 16 * 16 * 4 + 16 * 4);
  // The PNG signature is written at byte 22, where a single entry's image data begins.
  std::copy_n("\x89PNG", 4, png.begin() + 22);
  // 16 x 16 x 4 = 1024 bytes of pixels plus 64 of mask gives 1088.
  const size_t rows32 = 16 * 16 * 4 + 16 * 4;  // 16 x 16, 32 bits, and the mask
  const Case cases[] = {
      {"wide.bmp", tooWide, "beyond the largest side, 1024"},
      {"empty.cur", IconFile(0, 16, 32, 32, 0, rows32), "lists no image"},
      {"short.cur", IconFile(1, 16, 32, 32, 0, rows32 - 1), "icon image 1 runs past the end of the file"},
      {"far.cur", IconFile(1, 16, 32, 32, 0, rows32, 1 << 20), "icon image 1 starts past the end of the file"},
      {"tall.cur", IconFile(1, 16, 2 * 2048, 32, 0, rows32), "beyond the largest side, 1024"},
      {"flat.cur", IconFile(1, 16, 1, 32, 0, rows32), "has a side of 0"},
      {"sixteen.cur", IconFile(1, 16, 32, 16, 0, rows32), "16 bits a pixel, which are not read"},
      // The reader indexes a table of two colours with every 1-bit pixel.
      {"onecolour.cur", IconFile(1, 16, 32, 1, 1, 8 + 16 * 4 * 2), "a table of 1 colours for 1 bits a pixel"},
      {"png.cur", png, "compressed as PNG"},
      // Thousands of entries naming one 64 x 64 image: each is read and kept.
      {"many.cur", IconFile(40000, 64, 128, 32, 0, 64 * 64 * 4 + 64 * 8), "an image may take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (mFolder / c.file).string();
    WriteBytes(path, c.bytes);
    mLog->Clear();
    // Each refused file gives a null cursor and a warning holding its path and its own reason.
    EXPECT_EQ(Cursor::LoadFromFile(path), nullptr);
    EXPECT_TRUE(mLog->Contains("Cursor image \"" + path + "\" did not load: ")) << c.reason;
    EXPECT_TRUE(mLog->Contains(c.reason)) << c.reason;
  }
}

// A cursor shows its image from the top row down, through the image decoder
// asked for rows from the upper left; a texture of the same file is given
// its rows from the bottom, as OpenGL reads them.
TEST_F(PlatformCursor, ShowsItsImageTheRightWayUp) {
  const std::string path = (mFolder / "updown.bmp").string();
  // rows holds the offset of the pixel data, 14 + 40 = 54.
  const size_t rows = 14 + 40;
  std::vector<unsigned char> bmp = tvk::test::Bmp(24, 4, 4, 0, 0, 4 * 12);
  // Pixels as blue, green, red: every row red but the file's first, the bottom one, blue.
  for (size_t at = rows; at < bmp.size(); at += 3) bmp[at + 2] = 0xff;
  // Swapping the first and third bytes in the file's first 12 bytes turns its bottom row from red
  // into blue.
  for (size_t at = rows; at < rows + 12; at += 3) std::swap(bmp[at], bmp[at + 2]);
  WriteBytes(path, bmp);

  vlm::DecodedImage forATexture;
  std::string reason;
  // With a lower-left origin, the first decoded pixel comes from the bottom row. The decoder
  // returns bytes in red, green, blue order, so blue reads 0, 0, 0xff.
  ASSERT_TRUE(vlm::ImageDecoder::Decode(path, 1024, vlm::ImageOrigin::LowerLeft, forATexture, reason)) << reason;
  ASSERT_EQ(forATexture.BytesPerPixel(), 3u);
  EXPECT_EQ(std::vector<unsigned char>(forATexture.Pixels(), forATexture.Pixels() + 3),
            (std::vector<unsigned char>{0, 0, 0xff}));

  StartGame();
  std::unique_ptr<Cursor> cursor = Cursor::LoadFromFile(path);
  ASSERT_NE(cursor, nullptr);
  Cursor::Apply(cursor.get());
  Rect client;
  ASSERT_TRUE(Native().GetClientRectOnScreen(client));
  Cursor::WarpTo(client.left + client.Width() / 2, client.top + client.Height() / 2);
  // The display shows the cursor once it has handled the window's requests.
  windowtest::ShownPointer shown;
  // Polls up to 200 times, 10 ms apart, roughly two seconds, until the shown pointer is 4 by 4.
  for (int look = 0; look < 200 && !(shown.Read() && shown.Width() == 4 && shown.Height() == 4); ++look) {
    Pump();
    usleep(10000);
  }
  ASSERT_EQ(shown.Width(), 4);
  ASSERT_EQ(shown.Height(), 4);
  // Shown pixels read as alpha, red, green, blue: rows 0 to 2 are red and row 3, the file's bottom
  // row, is blue.
  EXPECT_EQ(shown.At(0, 0), 0xffff0000u);
  EXPECT_EQ(shown.At(3, 2), 0xffff0000u);
  EXPECT_EQ(shown.At(0, 3), 0xff0000ffu);
  EXPECT_EQ(shown.At(3, 3), 0xff0000ffu);
}

TEST_F(PlatformCursor, GameWindowCursorsComeFromResourcesAndAreCached) {
  const std::string cursorFile = (mFolder / "pointer.cur").string();
  const std::string brokenFile = (mFolder / "broken.cur").string();
  WriteCursorFile(cursorFile);
  WriteBytes(brokenFile, {'n', 'o', 't'});
  // Resource ids are looked up by their hash, so SetCursor can resolve the names used below.
  mrl::FileSystem::Instance().AddResource(mrl::Hash("CUR_Pointer"), cursorFile);
  mrl::FileSystem::Instance().AddResource(mrl::Hash("CUR_Broken"), brokenFile);
  StartGame();
  vlm::GameWindow& window = mGame->GetWindow();
  // Unchecked downcast to reach the cursor cache count. It is valid only while the desktop back
  // end is in use.
  auto& backEnd = *static_cast<vlm::DesktopPlatformWindow*>(window.GetPlatformWindow());

  window.SetCursor("CUR_Pointer");
  EXPECT_EQ(window.GetCursorResource(), "CUR_Pointer");
  Cursor* pointer = Cursor::GetApplied();
  ASSERT_NE(pointer, nullptr);
  EXPECT_NE(pointer, Cursor::Arrow());
  EXPECT_EQ(pointer->GetHotSpotY(), 5);

  window.SetCursor(nullptr);
  // A null id clears the resource name and brings back the arrow.
  EXPECT_EQ(window.GetCursorResource(), "");
  EXPECT_EQ(Cursor::GetApplied(), Cursor::Arrow());

  window.SetCursor("CUR_Pointer");  // from the cache
  // The second request returns the same Cursor object, and the cache still holds one entry.
  EXPECT_EQ(Cursor::GetApplied(), pointer);
  EXPECT_EQ(backEnd.GetCachedCursorCount(), 1u);

  // A file that exists but does not load: the arrow, not cached.
  window.SetCursor("CUR_Broken");
  EXPECT_EQ(Cursor::GetApplied(), Cursor::Arrow());
  // The failed load is not cached, so the count stays at one.
  EXPECT_EQ(backEnd.GetCachedCursorCount(), 1u);

  // Hidden, a replaced cursor stays hidden until shown again.
  window.ShowCursor(false);
  window.SetCursor("CUR_Pointer");
  EXPECT_FALSE(Cursor::IsPointerShown());
  window.ShowCursor(true);
  // Showing the pointer again applies the cursor set while it was hidden.
  EXPECT_EQ(Cursor::GetApplied(), pointer);
  // The registered ids are removed, so later tests do not resolve them.
  mrl::FileSystem::Instance().ClearResources();
}

}  // namespace
