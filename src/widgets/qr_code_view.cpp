#include "widgets/qr_code_view.h"

#include "core/i18n/own_texts.h"
#include "ui/app_style.h"
#include "ui/secret_text.h"
#include "ui/shown_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <openssl/crypto.h>
#include <qrcodegen.hpp>

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

namespace {
constexpr int kQuietModules = 2;
}

std::unique_ptr<QrCode> QrCodeView::encode(const QString &text) {
  QByteArray utf8 = text.toUtf8();
  // The text may be a sync code: its bytes go once the symbol is made.
  struct Wipe {
    QByteArray &bytes;
    ~Wipe() { OPENSSL_cleanse(bytes.data(), size_t(bytes.size())); }
  } wipe{utf8};
  try {
    std::vector<QrSegment> segments;
    if (QrSegment::isNumeric(utf8.constData()) || QrSegment::isAlphanumeric(utf8.constData())) {
      segments = QrSegment::makeSegments(utf8.constData());
    } else {
      // Bytes, as makeSegments would make them, but from a buffer of one
      // size that is wiped here.
      std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
      segments.push_back(QrSegment::makeBytes(bytes));
      OPENSSL_cleanse(bytes.data(), bytes.size());
    }
    // Other than ASCII: say it is UTF-8, so readers need not guess.
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      segments.insert(segments.begin(), QrSegment::makeEci(26));
    // Level L as asked: the library would otherwise raise the level when
    // the version leaves room for it.
    return std::make_unique<QrCode>(QrCode::encodeSegments(segments, QrCode::Ecc::LOW, QrCode::MIN_VERSION,
                                                           QrCode::MAX_VERSION, -1, false));
  } catch (const std::exception &) {
    return nullptr;
  }
}

QrCodeView::QrCodeView(const QString &text, QWidget *parent) : QWidget(parent), code_(encode(text)) {
  setObjectName("syncQrCode");
  setFixedSize(kSide, kSide);
  // Controls written out, so a screen reader reads what the symbol holds;
  // a copy of its own, wiped with the widget.
  QString name = accessibleText(text);
  if (name.constData() == text.constData())
    name = QString(text.constData(), text.size());
  setAccessibleName(name);
  if (!code_) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    tooLong_ = new QLabel(OwnTexts::of().syncQrTooLong(), this);
    tooLong_->setTextFormat(Qt::PlainText);
    tooLong_->setWordWrap(true);
    tooLong_->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(tooLong_, TextRole::bodySmall);
    column->addWidget(tooLong_);
  }
}

QrCodeView::~QrCodeView() {
  // Held by the widget and by the copy taken here.
  SecretText::wipeUnshared(accessibleName(), 2);
}

void QrCodeView::paintEvent(QPaintEvent *) {
  if (!code_)
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int n = code_->getSize();
  const double cell = double(kSide) / (n + 2 * kQuietModules);
  const double origin = kQuietModules * cell;
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::current().secondary);
  const double radius = cell * 0.3;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (code_->getModule(x, y))
        // A hair larger than the cell, so neighbours join into one shape.
        p.drawRoundedRect(QRectF(origin + x * cell - 0.15, origin + y * cell - 0.15, cell + 0.3, cell + 0.3),
                          radius, radius);
}
