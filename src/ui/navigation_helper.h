#pragma once

#include "ui/navigator.h"

// The short transitions of the pages opened often: add/edit and detail pages
// slide in, the sign-in page's next page fades in (150 ms in, 100 ms out).
namespace NavigationHelper {
// Pushes `page` on the stack of `context`; returns false when there is none.
bool pushFast(QWidget *context, QWidget *page);
bool pushFast(QWidget *context, QWidget *page, QObject *receiver, Navigator::ResultHandler onResult);
// Replaces the top page of the stack of `context` by `page`.
bool pushReplacementFast(QWidget *context, QWidget *page);
bool pushReplacementFast(QWidget *context, QWidget *page, QObject *receiver,
                         Navigator::ResultHandler onResult);
} // namespace NavigationHelper
