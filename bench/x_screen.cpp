/*
 * Reaches the screen through its own X connection, which `open` makes after checking for XTest,
 * with a do-nothing error handler and the root window's size recorded in `Impl`. `movePointer`
 * sends a fake motion through XTest, while `grab` and `rgbAt` check the rectangle against that
 * recorded size and then read the root window with `XGetImage`. `Impl` owns the display, so every
 * early return from `open` closes it.
 */
#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cstring>

namespace bench {

struct XScreen::Impl {
  Display *display = nullptr;
  Window root = 0;
  int width = 0, height = 0;
  ~Impl() {
    if (display)
      XCloseDisplay(display);
  }
};

namespace {

// The 8 bits of a colour channel that `mask` selects in a pixel value.
int channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no set bit, and without this return the shift loop below would never end.
  if (mask == 0)
    return 0;
  int shift = 0;
  while (!((mask >> shift) & 1))
    ++shift;
  const unsigned long bits = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  // Channels of 8 bits or more keep their top 8 bits; narrower ones are scaled. For example, mask
  // 0xF800 gives shift 11 and bits 31, so a value of 16 becomes 16*255/31 = 131.
  return bits >= 255 ? int(value >> (__builtin_popcountl(bits) - 8)) : int(value * 255 / bits);
}

// A failed GetImage (a rectangle off the screen) is answered with null, not
// with the default handler's exit.
int ignoreErrors(Display *, XErrorEvent *) {
  return 0;
}

} // namespace

std::unique_ptr<XScreen> XScreen::open() {
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(nullptr);
  if (!impl->display)
    return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(impl->display, &event, &error, &major, &minor))
    return nullptr;
  // The handler applies to every Xlib call in the process, not only to this display's calls.
  XSetErrorHandler(ignoreErrors);
  impl->root = DefaultRootWindow(impl->display);
  impl->width = DisplayWidth(impl->display, DefaultScreen(impl->display));
  impl->height = DisplayHeight(impl->display, DefaultScreen(impl->display));
  return std::unique_ptr<XScreen>(new XScreen(std::move(impl)));
}

XScreen::XScreen(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XScreen::~XScreen() = default;

void XScreen::movePointer(int x, int y) {
  XTestFakeMotionEvent(impl_->display, -1, x, y, CurrentTime);
  XFlush(impl_->display);
}

std::vector<uint8_t> XScreen::grab(int x, int y, int width, int height) {
  // Rejects any rectangle that reaches past the recorded screen size before asking the server, so
  // that request never fails.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > impl_->width || y + height > impl_->height)
    return {};
  XImage *image =
      XGetImage(impl_->display, impl_->root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image)
    return {};
  // Each row is `bytes_per_line` long, which may include padding past width times pixel size.
  std::vector<uint8_t> out(size_t(image->bytes_per_line) * size_t(height));
  std::memcpy(out.data(), image->data, out.size());
  XDestroyImage(image);
  return out;
}

int64_t XScreen::rgbAt(int x, int y) {
  if (x < 0 || y < 0 || x >= impl_->width || y >= impl_->height)
    return -1;
  XImage *image = XGetImage(impl_->display, impl_->root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return -1;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  // Packs the three scaled channels as 0xRRGGBB.
  const int64_t rgb = (int64_t(channel(pixel, image->red_mask)) << 16) |
                      (int64_t(channel(pixel, image->green_mask)) << 8) | channel(pixel, image->blue_mask);
  XDestroyImage(image);
  return rgb;
}

} // namespace bench
