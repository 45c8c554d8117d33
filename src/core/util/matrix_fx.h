#pragma once

#include "core/util/password_generator.h"

#include <QObject>
#include <QString>
#include <functional>

class QTimer;

// The short scramble before a generated password is shown: every 50 ms a
// random text of the password's length, five times; in the fifth tick the
// final text replaces it.
class MatrixEffect : public QObject {
  Q_OBJECT
public:
  static constexpr int kFrameMs = 50;
  static constexpr int kFrames = 5;
  // The 88 characters of the frames: lower, upper, digits, special.
  static const QString kAlphabet;

  using Generate = std::function<QString(int length)>;
  using OnUpdate = std::function<void(const QString &text)>;

  // Lives as long as `owner` at most, so a frame never reaches a field that
  // is gone; deletes itself once it has finished.
  MatrixEffect(Generate generate, int length, OnUpdate onUpdate, QObject *owner,
               RandomSource random = secureRandom());

  // Hands over the final text now and stops (a confirm during the scramble
  // must see the real password, never a frame). Does nothing once finished.
  void finish();
  bool isFinished() const { return finished_; }

private:
  void tick();

  Generate generate_;
  int length_;
  OnUpdate onUpdate_;
  RandomSource random_;
  QTimer *timer_;
  int elapsedMs_ = 0;
  bool finished_ = false;
};

// Starts the effect and returns at once; `owner` bounds its life.
MatrixEffect *startMatrixEffect(MatrixEffect::Generate generate, int length, MatrixEffect::OnUpdate onUpdate,
                                QObject *owner, RandomSource random = secureRandom());
