#pragma once

#include <QString>

// How a stored text is shown: every bidirectional control character (the
// overrides, embeddings, isolates and marks) becomes a visible "[U+202E]",
// so "\u202Enimda" can never pass for "admin", and a text with right-to-left
// letters is wrapped in a first-strong isolate, so it cannot reorder what is
// shown around it. Plain left-to-right text comes back unchanged.
QString shownText(const QString &text);
// Only the visible controls, for a text that is still to be elided.
QString withVisibleControls(const QString &text);
// Only the isolate, around a text that needs one.
QString isolated(const QString &text);
// Whether `c` is one of the bidirectional control characters.
bool isBidiControl(char16_t c);
