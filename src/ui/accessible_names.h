#pragma once

// What the accessibility tree says for widgets whose default interface says
// the wrong thing. Under Linux a combo box is named by its current value;
// here it is named by its accessible name (the list's label) and keeps its
// value as the value. Installed once, before any window is shown.
namespace AccessibleNames {
void install();
}
