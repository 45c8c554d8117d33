#pragma once

#include <QUrl>
#include <functional>

// Hands a link to the platform (web browser, mail program). An opener
// returns false when the platform could not open the link; it may also throw.
namespace LinkOpener {
using Opener = std::function<bool(const QUrl &url)>;

// QDesktopServices.
bool openWithDesktop(const QUrl &url);
} // namespace LinkOpener
