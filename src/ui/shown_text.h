#pragma once

#include <QString>

// How a stored text is shown: every bidirectional control character (the
// overrides, embeddings, isolates and marks) becomes a visible "[U+202E]",
// so "\u202Enimda" can never pass for "admin", and a text with right-to-left
// letters is wrapped in a first-strong isolate, so it cannot reorder what is
// shown around it. Plain left-to-right text comes back unchanged.
QString shownText(const QString &text);

// Which characters withVisibleControls() writes as "[U+....]".
enum class VisibleControls {
  Bidi, // the bidirectional controls: a drawn text keeps its tabs and breaks
  All,  // those, and every character a screen reader would pass over or read
        // as a break: C0 and C1 controls (tab and line feed included), DEL,
        // zero-width and invisible format characters, line and paragraph
        // separators
};
// Only the visible controls, for a text that is still to be elided.
QString withVisibleControls(const QString &text, VisibleControls which = VisibleControls::Bidi);
// A stored text as an accessible name or description: every control of
// VisibleControls::All made visible, no isolate around it.
QString accessibleText(const QString &text);
// Only the isolate, around a text that needs one.
QString isolated(const QString &text);
// Whether `c` is one of the bidirectional control characters.
bool isBidiControl(char16_t c);
// Whether `c` is a control of VisibleControls::All.
bool isInvisibleControl(char16_t c);
