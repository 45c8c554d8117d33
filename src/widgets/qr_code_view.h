#pragma once

#include <QString>
#include <QWidget>
#include <memory>

namespace qrcodegen {
class QrCode;
}
class QLabel;

// The QR code of a text at error-correction level L, the version the
// text's length needs, drawn with rounded modules in the theme's secondary
// colour. A text no symbol can hold shows a line of text instead.
class QrCodeView : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSide = 120;

  explicit QrCodeView(const QString &text, QWidget *parent = nullptr);
  ~QrCodeView() override;

  // Nothing when the text is too long for any QR symbol.
  static std::unique_ptr<qrcodegen::QrCode> encode(const QString &text);
  const qrcodegen::QrCode *code() const { return code_.get(); }
  QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  std::unique_ptr<qrcodegen::QrCode> code_;
  QLabel *tooLong_ = nullptr;
};
