#include "ShownPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace windowtest {

bool ShownPointer::Read() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSync(display, False);  // what the window's connection asked for is done first
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  const bool read = image != nullptr;
  if (read) {
    mWidth = image->width;
    mHeight = image->height;
    // The library hands each pixel over as an unsigned long.
    mArgb.assign(image->pixels, image->pixels + static_cast<size_t>(mWidth) * mHeight);
    XFree(image);
  }
  XCloseDisplay(display);
  return read;
}

}  // namespace windowtest
