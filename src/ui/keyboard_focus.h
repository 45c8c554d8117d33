#pragma once

#include <QMarginsF>
#include <QString>

class QAbstractButton;
class QLineEdit;
class QPainter;
class QRectF;
class QWidget;

// Enter (or the keypad's Enter) in `edit` clicks `button` when the button is
// enabled and visible, and does nothing while it is not; the key never goes
// on to the parents (so a dialog's default action does not run as well).
// A second call replaces the link; a null button removes it.
void linkSubmit(QLineEdit *edit, QAbstractButton *button);
// The button `edit` submits to, if any.
QAbstractButton *submitTarget(const QLineEdit *edit);

// Enter (or the keypad's Enter) on a focused button presses it, as Space
// does, in every window of the application; check boxes and radio buttons
// leave Enter to what they lie in. Installs the one filter; later calls do
// nothing.
void installEnterPressesButtons();

// Moves the focus to `field` each time `page` is shown, unless something in
// the page already has it (a page uncovered again keeps its focus).
void focusOnShow(QWidget *page, QWidget *field);

// The focus ring: a 2 px outline in the theme's primary colour around a
// widget that took the focus from the keyboard (not from a click).
namespace FocusRing {
enum class Shape { Rounded, Ellipse };
// Paints the ring over `widget` after its own painting; `margins` move the
// ring inside the widget's rectangle (shadow room, say).
void install(QWidget *widget, Shape shape = Shape::Rounded, double radius = 8, QMarginsF margins = {});
// Only follows where the focus came from, for widgets that paint the ring
// themselves (on a part of them, say) with shown() and paint().
void track(QWidget *widget);
// Whether `widget` has the focus from the keyboard now.
bool shown(const QWidget *widget);
// For widgets that paint the ring themselves.
void paint(QPainter &painter, const QRectF &rect, Shape shape, double radius);
} // namespace FocusRing

// Keeps the accessible name of `widget` equal to its tooltip, also when the
// tooltip changes later (a new language).
void nameFromToolTip(QWidget *widget);
