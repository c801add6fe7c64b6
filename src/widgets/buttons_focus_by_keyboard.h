#pragma once

// A button pressed with the mouse does not take the keyboard focus: only the keyboard (Tab, a
// shortcut) or the code moves it there. The focus ring then marks where the keyboard is, never the
// last button clicked ("Add Service" kept its ring after a click), and the focus stays where the
// keyboard left it. One filter on the application does it for every button there is or will be
// (each as it is first polished); installing it again changes nothing.
class QCoreApplication;

void installButtonsFocusByKeyboard(QCoreApplication* app);
