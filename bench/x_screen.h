// The real X display the window benchmarks run on, reached over a connection
// of its own (not Qt's): the pointer moved through the XTest extension, as a
// device would, and the screen's pixels read back as the X server holds them.
// The X headers stay in x_screen.cpp: their macros clash with Qt's names.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

class XScreen {
public:
  // Opens the display of $DISPLAY; null when there is none or it lacks XTest.
  static std::unique_ptr<XScreen> open();
  ~XScreen();
  XScreen(const XScreen &) = delete;
  XScreen &operator=(const XScreen &) = delete;

  // Moves the pointer to (x, y) on the screen and flushes the request.
  void movePointer(int x, int y);
  // The pixels of a rectangle of the screen, row after row; empty when it
  // cannot be read (off the screen).
  std::vector<uint8_t> grab(int x, int y, int width, int height);
  // The 0xRRGGBB of the pixel at (x, y) on the screen, -1 when unreadable.
  int64_t rgbAt(int x, int y);

private:
  struct Impl;
  explicit XScreen(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace bench
