/*
 * Opens a page on the stack that Navigator::of finds from a context widget, using the short
 * transitions: a push slides in and a replacement fades in.
 */
#include "ui/navigation_helper.h"

namespace NavigationHelper {

bool pushFast(QWidget *context, QWidget *page) {
  return pushFast(context, page, nullptr, {});
}

bool pushFast(QWidget *context, QWidget *page, QObject *receiver, Navigator::ResultHandler onResult) {
  Navigator *nav = Navigator::of(context);
  if (!nav) {
    // No stack will own the page, so it is deleted here. After false the caller must not use it.
    delete page;
    return false;
  }
  nav->pushForResult(page, receiver, std::move(onResult), RouteTransition::FastSlide);
  return true;
}

bool pushReplacementFast(QWidget *context, QWidget *page) {
  return pushReplacementFast(context, page, nullptr, {});
}

bool pushReplacementFast(QWidget *context, QWidget *page, QObject *receiver,
                         Navigator::ResultHandler onResult) {
  Navigator *nav = Navigator::of(context);
  if (!nav) {
    delete page;
    return false;
  }
  nav->replaceForResult(page, receiver, std::move(onResult), RouteTransition::FastFade);
  return true;
}

} // namespace NavigationHelper
