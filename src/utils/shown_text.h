#pragma once

#include <QString>

// How a stored text is shown: every bidirectional control character (the
// overrides, embeddings, isolates and marks) becomes a visible "[U+202E]",
// so "\u202Enimda" can never pass for "admin", and the whole is wrapped in
// a first-strong isolate, so it cannot reorder the texts around it.
QString shownText(const QString &text);
// The same without the isolate, for a text that is drawn on its own (and
// may still be elided).
QString withVisibleControls(const QString &text);
// Wraps an already visible text in the isolate.
QString isolated(const QString &text);
// Whether `c` is one of the bidirectional control characters.
bool isBidiControl(char16_t c);
