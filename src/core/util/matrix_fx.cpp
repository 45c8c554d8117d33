/*
 * Runs a timer-driven scramble: each kFrameMs tick passes a random kAlphabet string of the target
 * length to onUpdate. After kFrames ticks, finish hands over generate_'s real text and schedules
 * the object's deletion.
 */
#include "core/util/matrix_fx.h"

#include <QTimer>

const QString MatrixEffect::kAlphabet =
    QString::fromLatin1(kLowerChars) + kUpperChars + kDigitChars + kSpecialChars;

MatrixEffect::MatrixEffect(Generate generate, int length, OnUpdate onUpdate, QObject *owner,
                           RandomSource random)
    : QObject(owner), generate_(std::move(generate)), length_(length), onUpdate_(std::move(onUpdate)),
      random_(std::move(random)), timer_(new QTimer(this)) {
  // The timer is the effect's child, so it goes away with it.
  timer_->setInterval(kFrameMs);
  connect(timer_, &QTimer::timeout, this, &MatrixEffect::tick);
  timer_->start();
}

void MatrixEffect::tick() {
  if (finished_)
    return;
  QString frame;
  frame.reserve(length_);
  for (int i = 0; i < length_; ++i)
    frame += kAlphabet.at(uniformIndex(static_cast<uint32_t>(kAlphabet.size()), random_));
  onUpdate_(frame);
  elapsedMs_ += kFrameMs;
  // With 50 ms and 5 frames the fifth tick reaches 250 ≥ 250, so it shows its random frame and
  // then, at once, the final text.
  if (elapsedMs_ >= kFrames * kFrameMs)
    finish();
}

void MatrixEffect::finish() {
  if (finished_)
    return;
  finished_ = true;
  timer_->stop();
  onUpdate_(generate_(length_));
  deleteLater();
}

MatrixEffect *startMatrixEffect(MatrixEffect::Generate generate, int length, MatrixEffect::OnUpdate onUpdate,
                                QObject *owner, RandomSource random) {
  return new MatrixEffect(std::move(generate), length, std::move(onUpdate), owner, std::move(random));
}
