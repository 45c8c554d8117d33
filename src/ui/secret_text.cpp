#include "ui/secret_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <openssl/crypto.h>

namespace SecretText {

void wipe(const QString &text) {
  // Literals and raw data have no header of their own and may be read-only.
  if (text.isEmpty() || !text.data_ptr().isMutable())
    return;
  OPENSSL_cleanse(const_cast<QChar *>(text.constData()), size_t(text.size()) * sizeof(QChar));
}

void wipeUnshared(const QString &text, int holders) {
  if (text.isEmpty() || !text.data_ptr().isMutable())
    return;
  // Read through the header: asking for it neither copies nor detaches.
  if (const_cast<QString &>(text).data_ptr().d_ptr()->ref_.loadRelaxed() > holders)
    return;
  wipe(text);
}

void wipeWidgets(QWidget *root) {
  if (!root)
    return;
  for (QWidget *w : root->findChildren<QWidget *>()) {
    // Held by the widget and by the copy taken here.
    if (auto *line = qobject_cast<QLineEdit *>(w))
      wipeUnshared(line->text(), 2);
    else if (auto *label = qobject_cast<QLabel *>(w))
      wipeUnshared(label->text(), 2);
  }
}

} // namespace SecretText
