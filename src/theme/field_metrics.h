#pragma once

// The inner columns every field-like row shares, measured from the row's outer edge: a line
// field, an option picker, a button drawn as a field and an info row put their leading icon at
// `iconInset` and start their value at `valueInset`, so icons and values line up down a form
// whatever widget draws each row. The style sheet pads fields by these, and the widgets that lay
// out their own rows place their icon and text by them.
namespace FieldMetrics {
inline constexpr int iconInset = 12;
inline constexpr int iconSize = 20;
inline constexpr int iconGap = 10;  // from the icon's end to the value
inline constexpr int valueInset = iconInset + iconSize + iconGap;
}  // namespace FieldMetrics
