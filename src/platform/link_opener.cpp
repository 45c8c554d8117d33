/*
 * Opens a link through QDesktopServices, passing on whether that succeeded.
 */
#include "platform/link_opener.h"

#include <QDesktopServices>

namespace LinkOpener {
bool openWithDesktop(const QUrl &url) {
  return QDesktopServices::openUrl(url);
}
} // namespace LinkOpener
