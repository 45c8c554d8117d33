#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The few icons the shell draws itself, as vector shapes in a square box.
namespace AppIcons {
enum class Icon { Eye, EyeOff, InfoOutline, Lock, Key, Restore, Check, Close, ErrorOutline };
void paint(QPainter &p, Icon icon, const QRectF &box, const QColor &color);
QIcon icon(Icon icon, const QColor &color, int size = 24);
} // namespace AppIcons
