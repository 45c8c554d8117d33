// The input-to-frame probe of the long work bench: it drives the real
// pointer and reads the screen on the X display, whose libraries only that
// bench links.
#pragma once

#include "bench_window.h"
#include "x_screen.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace bench {

// What the user sees of the UI thread, on the real X display the window is
// on. A thread of its own, over an X connection of its own, moves the real
// pointer (XTest) every 20 ms from the centre of one of two hover-tracked
// controls to the other's, and reads the screen's pixels every ~2 ms until
// the move is shown. The figure is the longest time from a move to the
// frame that shows it; a move not yet shown when the next is due stays
// pending (the gap runs from the earliest unshown move), and the next moves
// then stay over the same control, a few pixels apart: the screen must
// change for the gap to end, which a move back to a control that never lost
// its hovered look would not give.
//
// A move is shown when the control it went to shows its hovered look (a
// patch of it as it was while hovered, read before the timing), or when a
// marker in the window's corner shows the colour of a position sent since
// the earliest unshown move: every move that reaches the window has the
// marker take that position's colour, painted in the same frame as the
// window's own answer. The controls can be covered (the prompt's scrim, the
// work's layer over the window, a page pushed on top), and then nothing
// hovers at all: the marker still tells when the UI thread has taken the
// move in and put a frame on the screen, which is what the user waits for
// whatever is under the pointer. Stale frames do not end a gap: the colours
// of positions sent before it are not among those it waits for.
class InputToFrame : public QObject {
public:
  // A gap over kReportedMs: when its first move went out (nowNs()) and how
  // long until it was shown.
  struct Gap {
    int64_t sentNs;
    double ms;
  };
  static constexpr double kReportedMs = 50;

  InputToFrame(QWidget &window, std::vector<QWidget *> hoverTargets)
      : window_(window), screen_(XScreen::open()) {
    if (!screen_ || hoverTargets.size() < 2 || !window.windowHandle()) {
      std::fprintf(stderr, "no X display with XTest for the input probe\n");
      std::exit(1);
    }
    // Positions on the screen, taken here on the UI thread: the centres of
    // the two controls and a point a few pixels right of each; the patch read
    // is the left end of the control, clear of any icon or text.
    for (int i = 0; i < 2; ++i) {
      QWidget *w = hoverTargets[size_t(i)];
      const QPoint centre = w->mapToGlobal(w->rect().center());
      positions_[i * 2] = centre;
      positions_[i * 2 + 1] = centre + QPoint(4, 0);
      patches_[i] = QRect(w->mapToGlobal(QPoint(16, w->height() / 2 - 3)), QSize(8, 6));
    }
    marker_ = new Marker(&window_);
    marker_->setGeometry(0, window_.height() - kMarkerSize, kMarkerSize, kMarkerSize);
    marker_->show();
    markerAt_ = marker_->mapToGlobal(QPoint(kMarkerSize / 2, kMarkerSize / 2));
    window_.windowHandle()->installEventFilter(this);
    calibrate();
  }
  ~InputToFrame() override {
    stop();
    if (window_.windowHandle())
      window_.windowHandle()->removeEventFilter(this);
  }
  void start() {
    stop();
    longest_ = 0;
    gaps_.clear();
    counts_ = {};
    pendingAtStop_.reset();
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  // Stops the moves; the longest gap so far in ms, a move still waiting for
  // its frame included.
  double stopMs() {
    const int64_t now = nowNs();
    stop();
    if (pendingAtStop_) {
      longest_ = std::max(longest_, now - *pendingAtStop_);
      if (double(now - *pendingAtStop_) / 1e6 > kReportedMs)
        gaps_.push_back({*pendingAtStop_, double(now - *pendingAtStop_) / 1e6});
    }
    pendingAtStop_.reset();
    return static_cast<double>(longest_) / 1e6;
  }
  // The gaps over kReportedMs of the last start() to stopMs().
  const std::vector<Gap> &gaps() const { return gaps_; }
  // Of the last start() to stopMs(): the moves sent, and the gaps ended by
  // the control's hovered look and by the marker alone.
  struct Counts {
    int moves = 0, byHover = 0, byMarker = 0;
  };
  Counts counts() const { return counts_; }

protected:
  // UI thread: a move the window has been handed.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::MouseMove && running_.load()) {
      const QPoint at = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
      const auto *hit = std::find(positions_, positions_ + 4, at);
      marker_->colour = QColor::fromRgb(QRgb(kColours[hit - positions_]));
      // Above whatever was put over the window since (a layer, a page).
      if (window_.children().last() != marker_)
        marker_->raise();
      marker_->update();
    }
    return false;
  }

private:
  static constexpr int kMarkerSize = 8;
  // One colour per position, then the one for any other position.
  static constexpr uint32_t kColours[5] = {0xe8112d, 0x13a35b, 0x1f4fe0, 0xf0b400, 0x808080};

  class Marker : public QWidget {
  public:
    explicit Marker(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QColor colour = QColor::fromRgb(QRgb(kColours[4]));

  protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
  };

  std::vector<uint8_t> patch(int i) {
    const QRect &r = patches_[i];
    return screen_->grab(r.x(), r.y(), r.width(), r.height());
  }
  // Lets the window answer a move while nothing else runs.
  static void idle(int ms) {
    const int64_t until = nowNs() + int64_t(ms) * 1'000'000;
    while (nowNs() < until)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Each control's hovered look, read off the screen; it must differ from
  // its look while the pointer is on the other one. Ends with the pointer
  // on the second, so that the first move changes the screen.
  void calibrate() {
    screen_->movePointer(positions_[2].x(), positions_[2].y());
    idle(300);
    const std::vector<uint8_t> plainFirst = patch(0);
    screen_->movePointer(positions_[0].x(), positions_[0].y());
    idle(300);
    hovered_[0] = patch(0);
    const std::vector<uint8_t> plainSecond = patch(1);
    screen_->movePointer(positions_[2].x(), positions_[2].y());
    idle(300);
    hovered_[1] = patch(1);
    if (hovered_[0].empty() || hovered_[0] == plainFirst || hovered_[1] == plainSecond) {
      std::fprintf(stderr, "the probe's controls show no hovered look on the screen\n");
      std::exit(1);
    }
  }
  // The probe's own thread: moves, and reads the screen until each is shown.
  void run() {
    int64_t next = nowNs();
    int target = 1; // where calibrate() left the pointer
    int wiggle = 0;
    std::optional<int64_t> pending; // when the earliest unshown move went out
    std::vector<int64_t> awaited;   // the marker's colours that would show it
    while (running_.load()) {
      int64_t now = nowNs();
      if (now >= next) {
        if (!pending) {
          target ^= 1;
          wiggle = 0;
          awaited.clear();
          pending = now;
        } else {
          wiggle ^= 1;
        }
        const int at = target * 2 + wiggle;
        if (std::find(awaited.begin(), awaited.end(), int64_t(kColours[at])) == awaited.end())
          awaited.push_back(kColours[at]);
        screen_->movePointer(positions_[at].x(), positions_[at].y());
        ++counts_.moves;
        while (next <= now)
          next += 20'000'000;
      }
      if (pending) {
        bool shown = patch(target) == hovered_[target];
        if (shown) {
          ++counts_.byHover;
        } else {
          const int64_t rgb = screen_->rgbAt(markerAt_.x(), markerAt_.y());
          shown = std::find(awaited.begin(), awaited.end(), rgb) != awaited.end();
          counts_.byMarker += shown ? 1 : 0;
        }
        if (shown) {
          now = nowNs();
          longest_ = std::max(longest_, now - *pending);
          if (double(now - *pending) / 1e6 > kReportedMs)
            gaps_.push_back({*pending, double(now - *pending) / 1e6});
          pending.reset();
        }
      }
      now = nowNs();
      std::this_thread::sleep_for(std::chrono::nanoseconds(std::clamp<int64_t>(next - now, 0, 2'000'000)));
    }
    pendingAtStop_ = pending;
  }
  void stop() {
    running_ = false;
    if (thread_.joinable())
      thread_.join();
  }

  QWidget &window_;
  std::unique_ptr<XScreen> screen_;
  QPoint positions_[4];
  QRect patches_[2];
  std::vector<uint8_t> hovered_[2];
  Marker *marker_ = nullptr;
  QPoint markerAt_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  // Written by the probe's thread while it runs, read after it has joined.
  int64_t longest_ = 0;
  std::vector<Gap> gaps_;
  Counts counts_;
  std::optional<int64_t> pendingAtStop_;
};

} // namespace bench
