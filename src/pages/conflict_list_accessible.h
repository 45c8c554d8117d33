#pragma once

class ConflictListView;

// The conflict list as a screen reader meets it: its rows (section and kind
// headers, tiles), and in an open tile its field rows, reveal toggles and
// choice buttons, each with a name and the actions the keyboard has. Nothing
// is made before a screen reader asks, and nothing of a value is kept.
void installConflictListAccessibility();
// A row's name or state changed (a decision, an opened tile).
void conflictListRowChanged(ConflictListView *view, int row);
// The keyboard moved to part `part` (in the tile's part order) of `row`.
void conflictListFocusMoved(ConflictListView *view, int row, int part);
