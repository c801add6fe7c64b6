#pragma once

// A press on a scroll bar leaves the keyboard where it was, as on every desktop. Qt hands a press
// that lands on a control taking no focus to the nearest ancestor that takes it by click (the
// navigator, a sheet), so a person who typed in a cell or a field, moved the view by its bar and
// typed on lost the keys to a control that shows nothing. One filter on the application does it
// for every window; installing it again changes nothing.
class QCoreApplication;

void installScrollBarsKeepFocus(QCoreApplication* app);
