#pragma once

#include <cstddef>
#include <functional>

class QWidget;

// A field that does not decrypt goes into an export file empty: before such a
// file is written or sent, the user is told how many entries it concerns and
// decides. `answer` gets true to go on; it is not called when `context` has
// gone meanwhile. Without such entries it gets true at once, with no prompt.
void askExportUnreadable(QWidget *context, size_t entries, std::function<void(bool)> answer);
