#pragma once

// Sizes in logical pixels. A ResponsiveSize holds a small, medium and large
// value; the fixed 400 x 800 window always uses the large one.
struct ResponsiveSize {
  double small;
  double medium;
  double large;
  constexpr double value() const { return large; }
};

namespace AppSizes {
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 800;

// Corner radii.
constexpr double kCardRadius = 10;
constexpr double kRaisedButtonRadius = 8;
constexpr double kTextButtonRadius = 7;
constexpr double kOutlinedButtonRadius = 13;
constexpr double kFieldRadius = 7;
constexpr double kMessageRadius = 7;
constexpr double kMenuRadius = 7;
constexpr double kFabRadius = 14;
constexpr double kCheckBoxRadius = 3;

// Elevations (shadow depth).
constexpr int kCardElevation = 4;
constexpr int kRaisedButtonElevation = 6;
constexpr int kMenuElevation = 7;
constexpr int kMessageElevation = 6;

constexpr int kCardPadding = 18;
constexpr int kCardMargin = 4;
constexpr int kIconSize = 20;
constexpr int kFieldHeight = 52;
constexpr int kButtonHeight = 40;

constexpr ResponsiveSize kPagePadding{12, 16, 20};
constexpr ResponsiveSize kGap{8, 12, 16};
} // namespace AppSizes
