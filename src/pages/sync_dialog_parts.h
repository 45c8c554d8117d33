#pragma once

#include <QString>

class AppDialog;
class IconButton;
class QWidget;

// The code of a download link: what follows its last "/download/", or the
// whole link when it has none.
QString syncCodeFromLink(const QString &downloadUrl);

// The title row of both sync dialogs: bold title, close cross at the end.
QWidget *syncDialogHeader(AppDialog *dialog, const QString &title, IconButton **close);
